#include "sys/registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sys/wide.h"

namespace ks {

unique_hkey open_key_for_reading(HKEY root, const std::wstring& path, REGSAM extra_access) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | extra_access, &key) != ERROR_SUCCESS) return {};
  return unique_hkey(key);
}

std::optional<std::string> read_string_value(HKEY key, const std::wstring& name) {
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
  return from_wide(text);
}

}  // namespace ks
