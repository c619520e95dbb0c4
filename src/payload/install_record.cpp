#include "payload/install_record.h"

#include <nlohmann/json.hpp>

#include "payload/container.h"

namespace ks {
namespace {

using json = nlohmann::ordered_json;

std::vector<std::string> paths_in(const json& doc, const char* key) {
  std::vector<std::string> paths;
  if (!doc.contains(key)) return paths;
  for (const auto& path : doc.at(key)) {
    std::string text = path.get<std::string>();
    // A record damaged or written by hand names nothing outside the folder.
    if (tree_path_fault(text) && text != kUninstallerName) throw std::runtime_error("bad path \"" + text + "\"");
    paths.push_back(std::move(text));
  }
  return paths;
}

}  // namespace

std::string record_text(const InstallRecord& record) {
  json files = json::array();
  for (const RecordedFile& file : record.files)
    files.push_back({{"path", file.path}, {"size", file.size}, {"sha256", file.sha256}});
  json doc = {{"version", record.version}, {"files", files}, {"folders", record.folders}};
  for (const auto& [key, list] : {std::pair{"aside", &record.aside}, {"added", &record.added}, {"made", &record.made},
                                  {"leaving", &record.leaving}})
    if (!list->empty()) doc[key] = *list;
  return doc.dump(1);
}

std::expected<InstallRecord, std::string> parse_record(std::string_view text) {
  try {
    const json doc = json::parse(text);
    InstallRecord record;
    record.version = doc.at("version").get<std::string>();
    for (const auto& file : doc.at("files")) {
      RecordedFile entry{file.at("path").get<std::string>(), file.at("size").get<std::uint64_t>(),
                         file.at("sha256").get<std::string>()};
      if (tree_path_fault(entry.path) && entry.path != kUninstallerName)
        return std::unexpected("bad path \"" + entry.path + "\"");
      record.files.push_back(std::move(entry));
    }
    record.folders = paths_in(doc, "folders");
    record.aside = paths_in(doc, "aside");
    record.added = paths_in(doc, "added");
    record.made = paths_in(doc, "made");
    record.leaving = paths_in(doc, "leaving");
    return record;
  } catch (const std::exception& e) {
    return std::unexpected(e.what());
  }
}

}  // namespace ks
