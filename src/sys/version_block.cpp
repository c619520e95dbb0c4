/*
 * Reads the product and company names from a file's version resource with functions of version.dll
 * looked up at run time. read_version_names first gets past a holder of the file, then loads the
 * whole block into one buffer, names the string table after the first translation, and has
 * string_value look up both names there. Only the open can give an error: a later failure, or one
 * name without the other, gives nothing.
 */
#include "sys/version_block.h"

#include <windows.h>
#include <winver.h>

#include <cstdint>
#include <vector>

#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/system_library.h"

namespace ks {
namespace {

using SizeFunction = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
using ReadFunction = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
using QueryFunction = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);

std::optional<std::string> string_value(QueryFunction query, const std::vector<std::uint8_t>& block,
                                        const std::wstring& table, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring key = L"\\StringFileInfo\\" + table + L"\\" + name;
  // The value returned points into the block, so the text is copied out while the buffer lives.
  if (!query(block.data(), key.c_str(), &value, &length) || !value) return std::nullopt;
  // For strings the length counts characters, terminator included: "Zari" arrives as 5 and is
  // trimmed to 4.
  std::wstring_view text(static_cast<const wchar_t*>(value), length);
  while (!text.empty() && text.back() == L'\0') text.remove_suffix(1);
  return from_wide(text);
}

}  // namespace

std::expected<std::optional<VersionNames>, SystemCause> read_version_names(const Path& file) {
  // The system's reader gives up at once on a held file, which would then
  // look like a file without names, another product's: wait for it first.
  // Our own open shares everything, so it never holds the reader back.
  const auto opened = open_file_with_retry(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           OPEN_EXISTING);
  if (!opened) {
    const DWORD code = opened.error().code;
    // A missing file is an answer, not an error; with other codes the file may still hold names,
    // so the cause is passed on.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::nullopt;
    return std::unexpected(opened.error());
  }
  // version.dll is not on the system's known-library list: never from the setup's folder.
  const auto size_of = system_function_as<SizeFunction>(L"version.dll", "GetFileVersionInfoSizeW");
  const auto read = system_function_as<ReadFunction>(L"version.dll", "GetFileVersionInfoW");
  const auto query = system_function_as<QueryFunction>(L"version.dll", "VerQueryValueW");
  if (!size_of || !read || !query) return std::nullopt;

  DWORD ignored = 0;
  const DWORD size = size_of(file.c_str(), &ignored);
  if (size == 0) return std::nullopt;
  std::vector<std::uint8_t> block(size);
  if (!read(file.c_str(), 0, size, block.data())) return std::nullopt;

  struct Translation {
    WORD language;
    WORD code_page;
  };
  void* raw = nullptr;
  UINT length = 0;
  // Here the length is in bytes; fewer than 4 would let the read below run past the value.
  if (!query(block.data(), L"\\VarFileInfo\\Translation", &raw, &length) || length < sizeof(Translation))
    return std::nullopt;
  const auto* translation = static_cast<const Translation*>(raw);
  std::wstring table;
  // Four hex digits for each part, leading zeros kept: language 0x041F and code page 0x04B0 give
  // "041f04b0".
  for (const WORD part : {translation->language, translation->code_page})
    for (int shift = 12; shift >= 0; shift -= 4) table += L"0123456789abcdef"[(part >> shift) & 0xF];

  auto product = string_value(query, block, table, L"ProductName");
  auto company = string_value(query, block, table, L"CompanyName");
  if (!product || !company) return std::nullopt;
  return VersionNames{std::move(*product), std::move(*company)};
}

}  // namespace ks
