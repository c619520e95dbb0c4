#pragma once
// One owner for every kind of system handle the program holds. A kind's
// traits say what "no handle" is and how to close one; the owner keeps the
// thread's last error across its close: an owner that goes out of scope
// between a failed call and the reading of its error must not change it.
#include <windows.h>
#include <objbase.h>

#include <utility>

namespace ks {

// Puts the thread's last error back as it was when this was made.
class LastErrorKept {
 public:
  LastErrorKept() noexcept : error_(GetLastError()) {}
  ~LastErrorKept() { SetLastError(error_); }
  LastErrorKept(const LastErrorKept&) = delete;
  LastErrorKept& operator=(const LastErrorKept&) = delete;

 private:
  DWORD error_;
};

// Traits: `Type`; `none()`, the value an empty owner holds; `valid(value)`,
// false for every value a failed open hands back; `close(value)`. Whatever is
// not valid becomes `none()` on the way in, so a failed open can never pass
// for a handle, whichever failure value its function uses.
template <typename Traits>
class unique_any {
 public:
  using Type = typename Traits::Type;

  unique_any() noexcept = default;
  explicit unique_any(Type value) noexcept : value_(kept(value)) {}
  unique_any(unique_any&& other) noexcept : value_(other.release()) {}
  unique_any& operator=(unique_any&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~unique_any() { reset(); }

  [[nodiscard]] Type get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Traits::none(); }
  [[nodiscard]] Type release() noexcept { return std::exchange(value_, Traits::none()); }
  void reset(Type value = Traits::none()) noexcept {
    const Type old = std::exchange(value_, kept(value));
    if (old != Traits::none()) {
      const LastErrorKept kept_error;
      Traits::close(old);
    }
  }

 private:
  static Type kept(Type value) noexcept { return Traits::valid(value) ? value : Traits::none(); }

  Type value_ = Traits::none();
};

// Traits for a kind whose only "no handle" is null.
template <typename T, void (*release)(T)>
struct NullIsNone {
  using Type = T;
  static Type none() noexcept { return nullptr; }
  static bool valid(Type value) noexcept { return value != nullptr; }
  static void close(Type value) noexcept { release(value); }
};

// Kernel objects: CreateFile and the snapshot functions fail with
// INVALID_HANDLE_VALUE, the others with null; neither is a handle.
struct KernelHandleTraits {
  using Type = HANDLE;
  static Type none() noexcept { return nullptr; }
  static bool valid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(Type h) noexcept { CloseHandle(h); }
};
using unique_handle = unique_any<KernelHandleTraits>;

// FindFirstFile fails with INVALID_HANDLE_VALUE, and null is no find handle either.
struct FindHandleTraits {
  using Type = HANDLE;
  static Type none() noexcept { return INVALID_HANDLE_VALUE; }
  static bool valid(Type h) noexcept { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void close(Type h) noexcept { FindClose(h); }
};
using unique_find = unique_any<FindHandleTraits>;

// The two handles CreateProcess hands back, closed together.
struct ProcessHandles {
  unique_handle process;
  unique_handle thread;
};
inline ProcessHandles own_process(const PROCESS_INFORMATION& info) noexcept {
  return {unique_handle(info.hProcess), unique_handle(info.hThread)};
}

inline void close_key(HKEY k) { RegCloseKey(k); }
using unique_hkey = unique_any<NullIsNone<HKEY, close_key>>;

inline void free_cotaskmem(void* p) { CoTaskMemFree(p); }
inline void free_local(void* p) { LocalFree(p); }
template <typename T>
inline void free_cotaskmem_as(T* p) {
  free_cotaskmem(p);
}
template <typename T>
inline void free_local_as(T* p) {
  free_local(p);
}
template <typename T>
using unique_cotaskmem = unique_any<NullIsNone<T*, free_cotaskmem_as<T>>>;
template <typename T>
using unique_localmem = unique_any<NullIsNone<T*, free_local_as<T>>>;

// The block GetEnvironmentStringsW hands out.
inline void free_environment_strings(wchar_t* p) { FreeEnvironmentStringsW(p); }
using unique_environment_strings = unique_any<NullIsNone<wchar_t*, free_environment_strings>>;

// Undoes a successful CoInitializeEx on the same thread when it goes out of scope.
class ComApartment {
 public:
  ComApartment() noexcept : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    const LastErrorKept kept;
    if (initialised_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

}  // namespace ks
