#include "sys/shortcut.h"

#include <windows.h>
#include <objidl.h>
#include <propidl.h>
#include <propsys.h>
#include <shlobj.h>

#include <cstring>

#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/wide.h"

namespace ks {
namespace {

constexpr CLSID kShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID kPropertyStore = {0x886D8EEB, 0x8CF2, 0x4446, {0x8D, 0x02, 0xCD, 0xBA, 0x1D, 0xBD, 0xCF, 0x99}};
constexpr IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The taskbar groups windows and pinned shortcuts by this property.
constexpr PROPERTYKEY kAppUserModelId = {
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

HRESULT set_app_id(IPropertyStore& store, std::string_view app_id) {
  const std::wstring id = to_wide(app_id);
  const size_t bytes = (id.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, id.c_str(), bytes);

  PROPVARIANT value;
  PropVariantInit(&value);
  value.vt = VT_LPWSTR;
  value.pwszVal = copy;  // owned by the value from here on
  HRESULT hr = store.SetValue(kAppUserModelId, value);
  if (SUCCEEDED(hr)) hr = store.Commit();
  PropVariantClear(&value);
  return hr;
}

}  // namespace

std::expected<void, std::string> write_shortcut(const std::filesystem::path& shortcut,
                                                const std::filesystem::path& target, std::string_view description,
                                                std::string_view app_id) {
  // Declared first so that it is undone last, after every interface is released.
  const ComApartment apartment;
  const auto failed = [&](HRESULT hr) -> std::expected<void, std::string> {
    return std::unexpected("Kısayol oluşturulamadı (" + display(shortcut) + "): " + hresult_text(hr));
  };

  // A failure here shows up as the save's own error below.
  std::error_code ignored;
  std::filesystem::create_directories(shortcut.parent_path(), ignored);

  IShellLinkW* raw_link = nullptr;
  HRESULT hr = CoCreateInstance(kShellLink, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW,
                                reinterpret_cast<void**>(&raw_link));
  unique_com<IShellLinkW> link(raw_link);
  if (FAILED(hr)) return failed(hr);

  if (FAILED(hr = link->SetPath(target.c_str()))) return failed(hr);
  if (target.has_parent_path()) {
    if (FAILED(hr = link->SetWorkingDirectory(target.parent_path().c_str()))) return failed(hr);
  }
  if (FAILED(hr = link->SetDescription(to_wide(description).c_str()))) return failed(hr);
  if (FAILED(hr = link->SetIconLocation(target.c_str(), 0))) return failed(hr);

  IPropertyStore* raw_store = nullptr;
  hr = link->QueryInterface(kPropertyStore, reinterpret_cast<void**>(&raw_store));
  unique_com<IPropertyStore> store(raw_store);
  if (FAILED(hr)) return failed(hr);
  if (FAILED(hr = set_app_id(*store, app_id))) return failed(hr);

  IPersistFile* raw_file = nullptr;
  hr = link->QueryInterface(kPersistFile, reinterpret_cast<void**>(&raw_file));
  unique_com<IPersistFile> file(raw_file);
  if (FAILED(hr)) return failed(hr);
  if (FAILED(hr = file->Save(shortcut.c_str(), TRUE))) return failed(hr);
  return {};
}

}  // namespace ks
