#pragma once
// Owners for every kind of system handle the program holds. Each one keeps
// the thread's last error across its close: an owner that goes out of scope
// between a failed call and the reading of its error must not change it.
#include <windows.h>
#include <objbase.h>

#include <memory>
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

template <typename Handle, void (*release)(Handle)>
struct Closer {
  void operator()(Handle h) const noexcept {
    const LastErrorKept kept;
    release(h);
  }
};

// INVALID_HANDLE_VALUE is no handle: an owner may have been given one.
inline void close_handle(HANDLE h) {
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}
inline void close_key(HKEY k) { RegCloseKey(k); }
inline void free_cotaskmem(void* p) { CoTaskMemFree(p); }
inline void free_local(void* p) { LocalFree(p); }
inline void free_environment_strings(wchar_t* p) { FreeEnvironmentStringsW(p); }

using unique_handle = std::unique_ptr<void, Closer<HANDLE, close_handle>>;

// CreateFile and the snapshot functions fail with INVALID_HANDLE_VALUE, the
// others with null; both become an empty owner.
inline unique_handle own_handle(HANDLE h) noexcept {
  return unique_handle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// The two handles CreateProcess hands back, closed together.
struct ProcessHandles {
  unique_handle process;
  unique_handle thread;
};
inline ProcessHandles own_process(const PROCESS_INFORMATION& info) noexcept {
  return {unique_handle(info.hProcess), unique_handle(info.hThread)};
}

using unique_hkey = std::unique_ptr<std::remove_pointer_t<HKEY>, Closer<HKEY, close_key>>;

// An owner for a handle whose "no handle" is not null: it knows its type's
// invalid value, so a failed open makes an empty owner, never a held one.
template <typename Traits>
class UniqueResource {
 public:
  using Type = typename Traits::Type;

  UniqueResource() noexcept = default;
  explicit UniqueResource(Type value) noexcept : value_(value) {}
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueResource() { reset(); }

  [[nodiscard]] Type get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return value_ != Traits::invalid(); }
  [[nodiscard]] Type release() noexcept { return std::exchange(value_, Traits::invalid()); }
  void reset(Type value = Traits::invalid()) noexcept {
    const Type old = std::exchange(value_, value);
    if (old != Traits::invalid()) {
      const LastErrorKept kept;
      Traits::close(old);
    }
  }

 private:
  Type value_ = Traits::invalid();
};

// FindFirstFile fails with INVALID_HANDLE_VALUE, and null is no find handle either.
struct FindHandleTraits {
  using Type = HANDLE;
  static Type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(Type h) noexcept { FindClose(h); }
};
using unique_find = UniqueResource<FindHandleTraits>;
template <typename T>
using unique_cotaskmem = std::unique_ptr<T, Closer<void*, free_cotaskmem>>;
template <typename T>
using unique_localmem = std::unique_ptr<T, Closer<void*, free_local>>;
// The block GetEnvironmentStringsW hands out.
using unique_environment_strings = std::unique_ptr<wchar_t, Closer<wchar_t*, free_environment_strings>>;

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
