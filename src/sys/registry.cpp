#include "sys/registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/wide.h"
#include "sys/error_text.h"

namespace ks {
namespace {

// The system reads a key path up to its first NUL: a path holding one would
// name a shorter path, an ancestor of the key meant.
bool whole_path(const std::wstring& path) { return path.find(L'\0') == std::wstring::npos; }

}  // namespace

unique_hkey open_key_for_reading(HKEY root, const std::wstring& path, REGSAM extra_access) {
  HKEY key = nullptr;
  if (!whole_path(path)) return {};
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | extra_access, &key) != ERROR_SUCCESS) return {};
  return unique_hkey(key);
}

std::optional<std::string> read_string_value(HKEY key, const std::wstring& name) {
  auto units = read_wide_string_value(key, name);
  if (!units) return std::nullopt;
  return from_wide(*units);
}

std::optional<std::wstring> read_wide_string_value(HKEY key, const std::wstring& name) {
  std::vector<BYTE> buffer(2048);
  DWORD type = 0;
  LSTATUS status;
  while (true) {
    DWORD size = static_cast<DWORD>(buffer.size());
    status = RegQueryValueExW(key, name.empty() ? nullptr : name.c_str(), nullptr, &type, buffer.data(), &size);
    if (status == ERROR_MORE_DATA) {
      buffer.resize(std::max<size_t>(buffer.size() * 2, size + 2));
      continue;
    }
    buffer.resize(size);
    break;
  }
  if (status != ERROR_SUCCESS) return std::nullopt;
  if (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_MULTI_SZ) return std::nullopt;

  std::wstring text(buffer.size() / 2, L'\0');
  std::memcpy(text.data(), buffer.data(), text.size() * 2);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  if (type == REG_MULTI_SZ)
    for (auto& c : text)
      if (c == L'\0') c = L'\n';
  return text;
}

std::expected<unique_hkey, SystemCause> create_key(HKEY root, const std::wstring& path) {
  if (!whole_path(path)) return std::unexpected(os_cause(ERROR_INVALID_PARAMETER));
  HKEY key = nullptr;
  const LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                         nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return std::unexpected(os_cause(static_cast<DWORD>(status)));
  return unique_hkey(key);
}

std::expected<void, SystemCause> set_string_value(HKEY key, const std::wstring& name, std::string_view text) {
  return set_string_value(key, name, to_wide(text));
}

std::expected<void, SystemCause> set_string_value(HKEY key, const std::wstring& name, const std::wstring& data) {
  const DWORD size = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  const LSTATUS status = RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(data.c_str()), size);
  if (status != ERROR_SUCCESS) return std::unexpected(os_cause(static_cast<DWORD>(status)));
  return {};
}

std::expected<void, SystemCause> set_dword_value(HKEY key, const std::wstring& name, DWORD value) {
  const LSTATUS status = RegSetValueExW(key, name.empty() ? nullptr : name.c_str(), 0, REG_DWORD,
                                        reinterpret_cast<const BYTE*>(&value), sizeof value);
  if (status != ERROR_SUCCESS) return std::unexpected(os_cause(static_cast<DWORD>(status)));
  return {};
}

void delete_key_tree(HKEY root, const std::wstring& path) {
  // With a NUL inside, the call would delete a whole ancestor tree, so such a path does nothing.
  if (whole_path(path)) RegDeleteTreeW(root, path.c_str());
}

void delete_key_if_empty(HKEY root, const std::wstring& path) {
  DWORD sub_keys = 0, values = 0;
  {
    // The inner scope closes this handle before the deletion, because a deleted key lingers until
    // its last handle is closed. A path with a NUL comes back as an empty owner and ends the
    // function here.
    const unique_hkey key = open_key_for_reading(root, path);
    if (!key) return;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &sub_keys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
      return;
  }
  if (sub_keys == 0 && values == 0) RegDeleteKeyExW(root, path.c_str(), 0, 0);
}

}  // namespace ks
