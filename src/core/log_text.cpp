/*
 * Builds the log's texts: an event with its time as one finished line, and readable forms of the
 * switches, the exit status and the local time. The functions share no state, and each returns a
 * new string.
 */
#include "core/log_text.h"

#include <cstdio>

#include "core/log_part.h"
#include "core/text.h"

namespace ks {

std::string log_line(std::chrono::milliseconds since_start, std::string_view event) {
  const long long ms = since_start.count() < 0 ? 0 : since_start.count();
  char stamp[32];
  // Seconds padded to seven places, then milliseconds: 61234 gives "     61.234  ". A negative
  // time counts as 0.
  std::snprintf(stamp, sizeof stamp, "%7lld.%03lld  ", ms / 1000, ms % 1000);
  std::string line = stamp;
  // One event is one line: a line break inside it (a system message, a file
  // name) would make a second line without a time. The log is UTF-8 for
  // whatever reads it: bytes that are not (a damaged manifest's, quoted by the
  // JSON reader's error) become U+FFFD.
  for (const char c : to_utf8(to_utf16(event))) line += (c == '\r' || c == '\n') ? ' ' : c;
  line += "\r\n";
  return line;
}

std::string describe_switches(const Switches& switches) {
  std::string text;
  // The space goes before a whole group, not between its parts, so "/LOG=", the quotes and the
  // path stay together.
  const auto add = [&](std::initializer_list<LogPart> parts) {
    if (!text.empty()) text += ' ';
    for (const LogPart& part : parts) part.append_to(text);
  };
  const std::pair<bool, const char*> flags[] = {
      {switches.silent, "/S"},          {switches.passive, "/P"},     {switches.update, "/UPDATE"},
      {switches.restart, "/R"},         {switches.no_shortcut, "/NS"}, {switches.uninstall, "/UNINSTALL"},
      {switches.relaunched, "/RELAUNCHED"}, {switches.help, "/?"},
  };
  for (const auto& [set, name] : flags)
    if (set) add({name});
  // A named log file wins over the plain switch, so "/LOG" appears once at most.
  if (switches.log_file)
    add({"/LOG=\"", *switches.log_file, "\""});
  else if (switches.log)
    add({"/LOG"});
  if (!switches.language.empty()) add({"/LANG=", switches.language});
  if (switches.dir) add({"/D=\"", *switches.dir, "\""});
  if (!switches.app_args.empty()) {
    add({"/ARGS"});
    for (const std::string& arg : switches.app_args) add({"\"", arg, "\""});
  }
  return text.empty() ? "(no switches)" : text;
}

std::string describe_exit_status(ExitStatus status) {
  // Stays empty for a status not listed below, which then shows as its number and "()".
  const char* meaning = "";
  switch (status) {
    case ExitStatus::ok: meaning = "the job is done"; break;
    case ExitStatus::failed: meaning = "failed or refused; nothing after the failure was done"; break;
    case ExitStatus::unreadable_payload: meaning = "the setup file is damaged"; break;
    case ExitStatus::runtime_missing: meaning = "the WebView2 runtime is missing"; break;
    case ExitStatus::window_failed: meaning = "the window could not be opened"; break;
  }
  return join_log_parts({static_cast<int>(status), " (", meaning, ")"});
}

std::string format_local_time(const LocalTime& t) {
  char text[40];
  // The remainders hold each field to its width, so the text always fits the buffer; a minute of
  // 160 would print as 60.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

std::string default_log_file_name(std::string_view product_name, const LocalTime& t) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "-%04u%02u%02u-%02u%02u%02u.log", t.year % 10000, t.month % 100, t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  // The product name goes in unchanged, so it must already be fit for a file name.
  return std::string(product_name) + stamp;
}

}  // namespace ks
