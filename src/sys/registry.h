#pragma once
// Reading and writing the per-user registry through owned keys.
#include <windows.h>

#include <expected>
#include <optional>
#include <string>

#include "sys/handle.h"

namespace ks {

// Opens an existing key for reading; empty when it cannot be opened.
unique_hkey open_key_for_reading(HKEY root, const std::wstring& path, REGSAM extra_access = 0);

// A string value (REG_SZ, REG_EXPAND_SZ unexpanded, REG_MULTI_SZ with its
// separators as line feeds), trailing NULs dropped; nothing for any other type
// or a value that cannot be read. An empty name reads the key's default value.
std::optional<std::string> read_string_value(HKEY key, const std::wstring& name);

}  // namespace ks
