#pragma once
// A language file of the setup's own texts (texts/<code>.json): checked against
// English's keys and fill-ins, and written in the form the setup reads, where
// the failure words are a list in the order of the failure kinds.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace ks_tools {

using ordered_json = nlohmann::ordered_json;

struct LanguageReference {
  ordered_json english;                   // texts/en.json as written
  std::vector<std::string> failure_kinds;  // the failure kinds' names, in their order
};

// "{subject}", "{name:accusative}" (a grammatical form of the fill-in, named
// after the colon) count as the fill-in before the colon.
inline std::set<std::string> fill_ins(const std::string& text) {
  static const std::regex pattern(R"(\{([A-Za-z]+)(?::[A-Za-z]+)?\})");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    names.insert((*it)[1].str());
  return names;
}

inline std::string joined(const std::set<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += (out.empty() ? "{" : ", {") + name + "}";
  return out.empty() ? "none" : out;
}

// The forms a fill-in may take; only the page knows how to make them.
inline std::optional<std::string> form_fault(const std::string& text) {
  static const std::regex pattern(R"(\{([A-Za-z]+):([A-Za-z]+)\})");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
    if ((*it)[1].str() != "name" || (*it)[2].str() != "accusative")
      return "the form {" + (*it)[1].str() + ":" + (*it)[2].str() + "} is not one the setup makes (only {name:accusative})";
  return std::nullopt;
}

// The switch a help line starts with, without the word that stands for its value.
inline std::string switch_of(const std::string& line) {
  const auto end = line.find_first_of("=\t ");
  return line.substr(0, end == std::string::npos ? line.size() : end + (line[end] == '=' ? 1 : 0));
}

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (true) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return lines;
    at = end + 1;
  }
}

// Every text of `english` has its counterpart in `own`, of the same kind and
// with the same fill-ins; `own` has nothing English lacks. Error: the key at
// fault ("page.doneSub.withDesktop") and what is wrong with it.
inline std::optional<std::string> texts_fault(const ordered_json& english, const ordered_json& own,
                                              const std::string& where) {
  if (english.is_string()) {
    if (!own.is_string()) return where + ": must be a text";
    const std::string text = own.get<std::string>();
    if (auto fault = form_fault(text)) return where + ": " + *fault;
    const auto wanted = fill_ins(english.get<std::string>()), found = fill_ins(text);
    if (wanted != found) return where + ": fill-ins " + joined(found) + ", English has " + joined(wanted);
    if (text.empty() && !english.get<std::string>().empty()) return where + ": is empty";
    return std::nullopt;
  }
  if (!own.is_object()) return where + ": must be an object of texts";
  for (const auto& [key, value] : english.items()) {
    const std::string inner = where.empty() ? key : where + "." + key;
    if (!own.contains(key)) return inner + ": missing";
    if (auto fault = texts_fault(value, own[key], inner)) return fault;
  }
  for (const auto& [key, value] : own.items())
    if (!english.contains(key)) return (where.empty() ? key : where + "." + key) + ": not a key of English's texts";
  return std::nullopt;
}

// The language code: "de", "pt-BR", "zh-CN", "sv".
inline bool is_language_code(const std::string& code) {
  static const std::regex pattern(R"([a-z]{2,3}(-[A-Za-z0-9]{2,8})*)");
  return std::regex_match(code, pattern);
}

inline std::optional<std::string> help_fault(const std::string& english, const std::string& own) {
  const auto wanted = lines_of(english), found = lines_of(own);
  if (wanted.size() != found.size())
    return "help: " + std::to_string(found.size()) + " lines, English has " + std::to_string(wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const std::string where = "help: line " + std::to_string(i + 1) + " (\"" + found[i] + "\")";
    // A heading or the blank line between the switches and the statuses.
    if (wanted[i].find('\t') == std::string::npos) {
      if (found[i].find('\t') != std::string::npos || wanted[i].empty() != found[i].empty())
        return where + " must be, as English's, " + (wanted[i].empty() ? "empty" : "a heading without a tab");
      continue;
    }
    if (switch_of(wanted[i]) != switch_of(found[i]) || found[i].find('\t') == std::string::npos)
      return where + " must start as English's (\"" + switch_of(wanted[i]) + "\", then a tab)";
  }
  return std::nullopt;
}

// Error: the member at fault and why, e.g. "failures.create_folder: missing".
inline std::optional<std::string> language_fault(const ordered_json& file, const LanguageReference& reference) {
  if (!file.is_object()) return std::string("the file must hold one JSON object");
  const ordered_json& english = reference.english;
  for (const char* member : {"code", "numberLocale", "help", "title"})
    if (!file.contains(member) || !file[member].is_string() || file[member].get<std::string>().empty())
      return std::string(member) + ": missing or not a text";
  if (!is_language_code(file["code"].get<std::string>()))
    return "code: \"" + file["code"].get<std::string>() + "\" is not a language code such as \"de\" or \"pt-BR\"";
  if (file.contains("direction") && file["direction"] != "rtl" && file["direction"] != "ltr")
    return std::string("direction: must be \"rtl\" or \"ltr\"");
  for (const auto& [key, value] : file.items())
    if (key != "direction" && !english.contains(key)) return key + ": not a member of a language file";
  if (auto fault = texts_fault(english["title"], file["title"], "title")) return fault;
  if (auto fault = help_fault(english["help"].get<std::string>(), file["help"].get<std::string>())) return fault;
  for (const char* table : {"native", "page"}) {
    if (!file.contains(table)) return std::string(table) + ": missing";
    if (auto fault = texts_fault(english[table], file[table], table)) return fault;
  }
  if (!file.contains("failures") || !file["failures"].is_object()) return std::string("failures: missing or not an object");
  for (const auto& kind : reference.failure_kinds) {
    if (!english["failures"].contains(kind)) return "failures." + kind + ": missing in English's texts";
    if (!file["failures"].contains(kind)) return "failures." + kind + ": missing";
    if (auto fault = texts_fault(english["failures"][kind], file["failures"][kind], "failures." + kind)) return fault;
  }
  for (const auto& [key, value] : file["failures"].items())
    if (std::ranges::find(reference.failure_kinds, key) == reference.failure_kinds.end())
      return "failures." + key + ": not a kind of failure";
  return std::nullopt;
}

// The members of "native" in the order of the setup's NativeTexts.
inline const std::vector<std::string>& native_keys() {
  static const std::vector<std::string> keys{"message_box_caption", "runtime_missing", "folder_dialog_title",
                                             "folder_not_writable", "window_stopped",  "window_not_opened"};
  return keys;
}

// What the page reads of a language: its code, number format, direction and words.
inline ordered_json page_form(const ordered_json& file) {
  ordered_json out;
  out["code"] = file["code"];
  out["numberLocale"] = file["numberLocale"];
  out["direction"] = file.value("direction", "ltr");
  out["page"] = file["page"];
  return out;
}

// The form the setup reads, so that its native side needs no JSON reader: the
// native texts, the help, the title, the direction and the failure words in
// the kinds' order, each ended by a NUL, then the page's part as JSON.
// `file` must have passed language_fault.
inline std::string setup_form(const ordered_json& file, const LanguageReference& reference) {
  std::string out;
  const auto add = [&out](const ordered_json& text) {
    const auto& words = text.get_ref<const std::string&>();
    if (words.find('\0') != std::string::npos) throw std::runtime_error("a text holds a NUL character");
    out += words;
    out += '\0';
  };
  for (const auto& key : native_keys()) add(file["native"][key]);
  add(file["help"]);
  add(file["title"]);
  add(ordered_json(file.value("direction", "ltr")));
  for (const auto& kind : reference.failure_kinds) add(file["failures"][kind]);
  return out + page_form(file).dump();
}

// The failure kinds' names in their order, from the header that declares them:
// the enumerators of `enum class Action` before `count_`.
inline std::vector<std::string> failure_kinds_of(const std::string& header) {
  const auto start = header.find("enum class Action");
  const auto open = header.find('{', start);
  const auto end = header.find("count_", open);
  if (start == std::string::npos || open == std::string::npos || end == std::string::npos)
    throw std::runtime_error("no enum class Action ending in count_");
  std::string body = header.substr(open + 1, end - open - 1);
  body = std::regex_replace(body, std::regex("//[^\n]*"), "");
  std::vector<std::string> kinds;
  static const std::regex name(R"([A-Za-z_][A-Za-z0-9_]*)");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), name); it != std::sregex_iterator(); ++it)
    kinds.push_back(it->str());
  return kinds;
}

}  // namespace ks_tools
