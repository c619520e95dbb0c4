#include "payload/install_record.h"

#include <algorithm>
#include <charconv>

#include "payload/container.h"

namespace ks {
namespace {

// One line per entry, its kind and fields apart by tabs: a path holds no
// control character, so neither a tab nor a line break can end one early.
constexpr std::string_view kFirstLine = "ks-record 1";

struct Lists {
  const char* kind;
  std::vector<std::string> InstallRecord::*list;
};
constexpr Lists kLists[] = {{"folder", &InstallRecord::folders},
                            {"aside", &InstallRecord::aside},
                            {"added", &InstallRecord::added},
                            {"made", &InstallRecord::made},
                            {"leaving", &InstallRecord::leaving}};

// A record damaged or written by hand names nothing outside the folder.
bool sound_path(const std::string& path) { return path == kUninstallerName || !tree_path_fault(path); }

std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos; line.remove_prefix(tab + 1))
    fields.push_back(line.substr(0, tab));
  fields.push_back(line);
  return fields;
}

}  // namespace

std::string record_text(const InstallRecord& record) {
  std::string text = std::string(kFirstLine) + "\nversion\t" + record.version + "\n";
  for (const RecordedFile& file : record.files)
    text += "file\t" + std::to_string(file.size) + "\t" + file.sha256 + "\t" + file.path + "\n";
  for (const auto& [kind, list] : kLists)
    for (const std::string& path : record.*list) text += std::string(kind) + "\t" + path + "\n";
  return text + "end\n";
}

std::expected<InstallRecord, std::string> parse_record(std::string_view text) {
  InstallRecord record;
  bool first = true, ended = false;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos || ended) return std::unexpected("the record is cut short or runs on");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::string where = "line " + std::to_string(number);
    if (first) {
      if (line != kFirstLine) return std::unexpected(where + " is not a record's first line");
      first = false;
      continue;
    }
    const auto fields = fields_of(line);
    if (fields[0] == "end" && fields.size() == 1) {
      ended = true;
    } else if (fields[0] == "version" && fields.size() == 2) {
      record.version = fields[1];
    } else if (fields[0] == "file" && fields.size() == 4) {
      RecordedFile file{std::string(fields[3]), 0, std::string(fields[2])};
      const auto [at, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), file.size);
      if (error != std::errc{} || at != fields[1].data() + fields[1].size() || !sound_path(file.path))
        return std::unexpected(where + " names no file of the folder");
      record.files.push_back(std::move(file));
    } else {
      const auto kind = std::ranges::find(kLists, fields[0], &Lists::kind);
      if (kind == std::end(kLists) || fields.size() != 2 || !sound_path(std::string(fields[1])))
        return std::unexpected(where + " is not an entry of a record");
      (record.*kind->list).emplace_back(fields[1]);
    }
  }
  if (!ended) return std::unexpected("the record is cut short");
  return record;
}

}  // namespace ks
