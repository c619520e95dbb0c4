#pragma once
// Owners for every kind of system handle the program holds.
#include <windows.h>
#include <objbase.h>

#include <memory>

namespace ks {

struct HandleCloser {
  void operator()(HANDLE h) const noexcept {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using unique_handle = std::unique_ptr<void, HandleCloser>;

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

struct KeyCloser {
  void operator()(HKEY k) const noexcept { RegCloseKey(k); }
};
using unique_hkey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

struct FindCloser {
  void operator()(HANDLE h) const noexcept {
    if (h && h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};
using unique_find = std::unique_ptr<void, FindCloser>;

struct CoTaskMemFreer {
  void operator()(void* p) const noexcept { CoTaskMemFree(p); }
};
template <typename T>
using unique_cotaskmem = std::unique_ptr<T, CoTaskMemFreer>;

struct LocalFreer {
  void operator()(void* p) const noexcept { LocalFree(p); }
};
template <typename T>
using unique_localmem = std::unique_ptr<T, LocalFreer>;

struct EnvironmentStringsFreer {
  void operator()(wchar_t* p) const noexcept { FreeEnvironmentStringsW(p); }
};
// The block GetEnvironmentStringsW hands out.
using unique_environment_strings = std::unique_ptr<wchar_t, EnvironmentStringsFreer>;

// Undoes a successful CoInitializeEx on the same thread when it goes out of scope.
class ComApartment {
 public:
  ComApartment() noexcept : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (initialised_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool initialised_;
};

}  // namespace ks
