/*
 * Builds a shell link in memory through COM, then saves it as a file. write_shortcut fills one
 * link object, has set_app_id store the AppUserModel ID in that object's property store, and saves
 * last. The first COM call on the link that fails ends the work and becomes a Failure naming the
 * shortcut, so a half-filled link is never saved.
 */
#include "sys/shortcut.h"

#include <windows.h>
#include <objidl.h>
#include <propidl.h>
#include <propsys.h>
#include <propkey.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <cstring>

#include "core/texts.h"
#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

using Microsoft::WRL::ComPtr;

HRESULT set_app_id(IPropertyStore& store, std::string_view app_id) {
  const std::wstring id = to_wide(app_id);
  // Counted in bytes with the terminator: an ID of 10 characters takes 22.
  const size_t bytes = (id.size() + 1) * sizeof(wchar_t);
  // PropVariantClear releases a VT_LPWSTR with CoTaskMemFree, so the string must come from this
  // allocator.
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, id.c_str(), bytes);

  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  value.pwszVal = copy;  // owned by the value from here on
  // The taskbar groups windows and pinned shortcuts by this property.
  HRESULT hr = store.SetValue(PKEY_AppUserModel_ID, value);
  if (SUCCEEDED(hr)) hr = store.Commit();
  // Reached after a failed SetValue or Commit too, so the copy is freed on both outcomes.
  PropVariantClear(&value);
  return hr;
}

}  // namespace

std::expected<void, Failure> write_shortcut(const Path& shortcut, const Path& target, std::string_view description,
                                            std::string_view app_id) {
  // Declared first so that it is undone last, after every interface is released.
  const ComApartment apartment;
  const auto failed = [&](HRESULT hr) -> std::expected<void, Failure> {
    return std::unexpected(Failure{Action::create_shortcut, display(shortcut), hresult_cause(hr)});
  };

  // A failure here shows up as the save's own error below.
  (void)create_folder_chain(shortcut.parent_path());

  ComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link));
  if (FAILED(hr)) return failed(hr);

  if (FAILED(hr = link->SetPath(target.c_str()))) return failed(hr);
  if (target.has_parent_path()) {
    if (FAILED(hr = link->SetWorkingDirectory(target.parent_path().c_str()))) return failed(hr);
  }
  if (FAILED(hr = link->SetDescription(to_wide(description).c_str()))) return failed(hr);
  if (FAILED(hr = link->SetIconLocation(target.c_str(), 0))) return failed(hr);

  ComPtr<IPropertyStore> store;
  // Another interface of the same object, so the ID must be committed before Save to reach the
  // file.
  if (FAILED(hr = link.As(&store))) return failed(hr);
  if (FAILED(hr = set_app_id(*store.Get(), app_id))) return failed(hr);

  ComPtr<IPersistFile> file;
  if (FAILED(hr = link.As(&file))) return failed(hr);
  if (FAILED(hr = file->Save(shortcut.c_str(), TRUE))) return failed(hr);
  return {};
}

}  // namespace ks
