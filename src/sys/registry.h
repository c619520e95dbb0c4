#pragma once
// Reading and writing the per-user registry through owned keys.
#include <windows.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/failure.h"
#include "sys/handle.h"

namespace ks {

// Opens an existing key for reading; empty when it cannot be opened.
unique_hkey open_key_for_reading(HKEY root, const std::wstring& path, REGSAM extra_access = 0);

// A string value (REG_SZ, REG_EXPAND_SZ unexpanded, REG_MULTI_SZ with its
// separators as line feeds), trailing NULs dropped; nothing for any other type
// or a value that cannot be read. An empty name reads the key's default value.
std::optional<std::string> read_string_value(HKEY key, const std::wstring& name);
// The same value's UTF-16 units as stored: a path keeps its unpaired surrogates.
std::optional<std::wstring> read_wide_string_value(HKEY key, const std::wstring& name);

// Creates the key, or opens it when it exists, for all access. Error: the system's cause.
[[nodiscard]] std::expected<unique_hkey, SystemCause> create_key(HKEY root, const std::wstring& path);
// REG_SZ: UTF-16 with one NUL, the NUL counted in the size. An empty name sets the default value.
[[nodiscard]] std::expected<void, SystemCause> set_string_value(HKEY key, const std::wstring& name, std::string_view text);
// The units as they are, for a path that the system or the next run opens.
[[nodiscard]] std::expected<void, SystemCause> set_string_value(HKEY key, const std::wstring& name,
                                                                const std::wstring& units);
[[nodiscard]] std::expected<void, SystemCause> set_dword_value(HKEY key, const std::wstring& name, DWORD value);

// Deletes the key with all its values and sub-keys; failures are not reported.
void delete_key_tree(HKEY root, const std::wstring& path);
// Deletes the key only when it holds neither sub-keys nor values; failures are not reported.
void delete_key_if_empty(HKEY root, const std::wstring& path);

}  // namespace ks
