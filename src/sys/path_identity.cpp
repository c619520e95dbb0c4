#include "sys/path_identity.h"

#include <windows.h>

#include <string>

#include "sys/files.h"
#include "sys/handle.h"

namespace ks {
namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "\\?\C:\x" and "\\.\C:\x" as "C:\x", "\\?\UNC\server\share" as "\\server\share":
// the prefixes change how a name is parsed, never which folder it is.
std::wstring without_prefix(std::wstring text) {
  const bool prefixed = text.size() >= 4 && is_separator(text[0]) && is_separator(text[1]) &&
                        (text[2] == L'?' || text[2] == L'.') && is_separator(text[3]);
  if (!prefixed) return text;
  std::wstring rest = text.substr(4);
  if (rest.size() >= 4 && same_name(std::wstring_view(rest).substr(0, 3), L"UNC") && is_separator(rest[3]))
    return L"\\\\" + rest.substr(4);
  return rest;
}

std::wstring without_end_separators(std::wstring text) {
  // A root keeps its separator: "C:" alone is the drive's working folder.
  while (text.size() > 3 && is_separator(text.back())) text.pop_back();
  return text;
}

struct FileId {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

unique_handle open_for_identity(const Path& path) {
  if (path.empty()) return {};
  // No access asked for: a running executable opens too. Folders need backup semantics.
  return unique_handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<FileId> file_id(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  return FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

}  // namespace

bool same_name(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

Path comparable_path(const Path& path) {
  if (path.empty()) return path;
  auto full = absolute_path(Path(without_prefix(path.native())));
  std::wstring text = without_end_separators(full ? full->native() : without_prefix(path.native()));
  // The deepest part that exists, as the system resolves it, and the rest as written.
  std::wstring rest;
  for (std::wstring head = text; !head.empty();) {
    if (auto resolved = final_path(Path(head))) {
      return Path(without_end_separators(without_prefix(resolved->native())) +
                  (rest.empty() || is_separator(resolved->native().back()) ? L"" : L"\\") + rest);
    }
    const std::size_t cut = head.find_last_of(L"\\/");
    if (cut == std::wstring::npos || cut + 1 >= head.size() || cut < 2) break;
    const std::wstring component = head.substr(cut + 1);
    rest = rest.empty() ? component : component + L"\\" + rest;
    head.resize(cut == 2 ? 3 : cut);  // "C:\" stays a root
  }
  return Path(text);
}

bool same_file(const Path& a, const Path& b) {
  const unique_handle first = open_for_identity(a);
  const unique_handle second = open_for_identity(b);
  if (!first || !second) return false;
  const auto first_id = file_id(first.get());
  const auto second_id = file_id(second.get());
  if (first_id && second_id && *first_id == *second_id) return true;
  // One folder under two drive letters may report two volumes: its final path decides.
  const auto first_path = final_path(a);
  const auto second_path = final_path(b);
  return first_path && second_path && same_name(first_path->native(), second_path->native());
}

bool same_path(const Path& a, const Path& b) {
  if (a.empty() || b.empty()) return false;
  if (same_file(a, b)) return true;
  return same_name(comparable_path(a).native(), comparable_path(b).native());
}

bool is_within(const Path& inner, const Path& outer) {
  const std::wstring in = comparable_path(inner).native();
  const std::wstring out = comparable_path(outer).native();
  if (in.empty() || out.empty() || in.size() < out.size()) return false;
  if (!same_name(std::wstring_view(in).substr(0, out.size()), out)) return false;
  return in.size() == out.size() || is_separator(out.back()) || is_separator(in[out.size()]);
}

}  // namespace ks
