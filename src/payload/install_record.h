#pragma once
// The record an installation keeps of what the setup placed in its folder:
// every file with its size and digest, every folder it made. What it does not
// name is the user's. While an update swaps files the same record, as the
// update will leave it, lies beside it as a pending one that also names what
// the swap sets aside and adds, so a run killed halfway can be reversed.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ks {

struct RecordedFile {
  std::string path;  // inside the install folder, "/" between components
  std::uint64_t size = 0;
  std::string sha256;
};

struct InstallRecord {
  std::string version;
  std::vector<RecordedFile> files;   // the uninstaller included
  std::vector<std::string> folders;  // made by the setup, a parent before its children
  // Of the swap: the files renamed aside (their old copies end in ".eski")
  // and the files that were not there before; both empty once it is done.
  std::vector<std::string> aside;
  std::vector<std::string> added;
  std::vector<std::string> made;     // folders this run made (a pending record's)
  std::vector<std::string> leaving;  // recorded folders the new version lacks, removed when empty
};

[[nodiscard]] std::string record_text(const InstallRecord& record);
// Error: the reader's description of the fault.
[[nodiscard]] std::expected<InstallRecord, std::string> parse_record(std::string_view text);

}  // namespace ks
