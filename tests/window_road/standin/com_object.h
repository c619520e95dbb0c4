#pragma once
// Reference counting and QueryInterface for the stand-in's objects. Each
// object has one vtable: the newest interface version it implements, whose
// older versions are its prefixes, so every answered IID gets the same pointer.
#include <windows.h>

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

template <typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    for (const GUID& answered : answered_) {
      if (iid == answered || iid == IID_IUnknown) {
        *out = static_cast<Interface*>(this);
        this->AddRef();
        return S_OK;
      }
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  explicit ComObject(std::initializer_list<GUID> answered) : answered_(answered) {}
  // Appended after the interface's slots, so the runtime's layout is untouched.
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
  std::vector<GUID> answered_;
};

// Owns one reference, like the host's smart pointer would.
template <typename T>
class Ref {
 public:
  Ref() = default;
  explicit Ref(T* taken) : pointer_(taken) {}  // takes over a reference
  Ref(const Ref& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  Ref& operator=(Ref other) {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~Ref() {
    if (pointer_) pointer_->Release();
  }
  static Ref borrow(T* borrowed) {
    if (borrowed) borrowed->AddRef();
    return Ref(borrowed);
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // Hands a new reference to a caller's out parameter.
  HRESULT copy_to(T** out) const {
    if (!out) return E_POINTER;
    *out = pointer_;
    if (pointer_) pointer_->AddRef();
    return S_OK;
  }

 private:
  T* pointer_ = nullptr;
};

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// A copy the caller frees with CoTaskMemFree, as every [out] text of the runtime.
HRESULT task_text(std::string_view text, LPWSTR* out);

}  // namespace standin
