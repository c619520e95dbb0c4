#include "main/run_log.h"

#include <windows.h>

#include <cstdio>

#include "core/language_files.h"
#include "core/log_text.h"
#include "core/wide.h"
#include "ops/locations.h"
#include "payload/product_names.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/path_identity.h"
#include "sys/process.h"
#include "sys/setup_log.h"
#include "sys/shell.h"

namespace ks {
namespace {

LocalTime local_now() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

// Why the run speaks its language: asked for, or the user's (then a code the setup lacks is told).
std::string language_reason(const Switches& switches, Language lang) {
  if (switches.language.empty()) {
    char id[8];
    std::snprintf(id, sizeof id, "%04X", GetUserDefaultUILanguage());
    return std::string(" (the user's, LANGID 0x") + id + ")";
  }
  if (find_language(switches.language) == lang) return " (asked for by /LANG=)";
  return " (the user's: /LANG=" + switches.language + " is not one of this setup's languages and is ignored)";
}

// The version the system really is: GetVersionEx answers what the manifest lists.
void log_language_and_windows(const Switches& switches, Language lang) {
  using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");  // in every process, from the system folder
  const auto get_version = ntdll ? reinterpret_cast<RtlGetVersion>(
                                       reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                                 : nullptr;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const std::string reason = language_reason(switches, lang);
  if (!get_version || get_version(&info) != 0)
    return log_event("language: ", language_code(lang), reason, "; Windows unknown");
  log_event("language: ", language_code(lang), reason, "; Windows ", info.dwMajorVersion, ".", info.dwMinorVersion, ".",
            info.dwBuildNumber);
}

// Used for the default log name only. Without a payload there is no product to name, so the
// setup's own caption stands in.
std::string product_name_for_files(const std::optional<Payload>& payload, Language lang) {
  if (payload) return payload->product.name;
  return std::string(texts(lang).message_box_caption);
}

// The file "/LOG" alone writes, or the one "/LOG=" names, made absolute once.
std::expected<Path, SystemCause> log_file_path(const Switches& switches, const std::optional<Payload>& payload,
                                               Language lang) {
  if (switches.log_file) {
    auto absolute = absolute_path(*switches.log_file);
    if (!absolute) return std::unexpected(absolute.error());
    return *absolute;
  }
  auto temp = temporary_folder();
  if (!temp) return std::unexpected(temp.error());
  return join(*temp, default_log_file_name(product_name_for_files(payload, lang), local_now()));
}

// A log in the place of the install folder or of a file the setup writes
// there would change what the run does: the folder could not be made, or the
// log would be renamed over. Any other file, in that folder too, is the
// administrator's choice.
bool takes_a_place_of_the_setup(const Path& log, const Switches& switches, const Product& product) {
  std::optional<Path> dir;
  if (switches.uninstall) {
    if (auto exe = running_executable_path()) dir = uninstall_dir(switches.dir, product, *exe);
  } else if (auto resolved = resolve_install_dir(switches.dir, product)) {
    dir = resolved->dir;
  }
  if (!dir) return false;
  for (const Path& place : {*dir, app_exe_path(product, *dir), temp_exe_path(product, *dir), uninstaller_path(*dir),
                            temp_uninstaller_path(*dir)})
    if (same_path(place, log)) return true;
  return false;
}

void write_header(const Switches& switches, const std::optional<Payload>& payload, Language lang) {
  const auto exe = running_executable_path();
  log_event("==== setup " KS_VERSION " (", exe ? *exe : Path(L"?"), "), started ", format_local_time(local_now()),
            " local time, process ", GetCurrentProcessId());
  if (payload) {
    const Product& product = payload->product;
    log_event("product: ", product.name, " ", product.version, " (", product.identifier, ", ", product.exe, ", ",
              product.size, " bytes, SHA-256 ", product.sha256, ")");
  } else {
    log_event("product: none (a setup without payload: nothing is installed)");
  }
  log_event("command line: ", describe_switches(switches));
  log_language_and_windows(switches, lang);
}

}  // namespace

bool start_run_log(Switches& switches, const std::optional<Payload>& payload, Language lang) {
  if (!switches.log) return true;
  auto file = log_file_path(switches, payload, lang);
  std::expected<void, SystemCause> opened;
  if (!file) {
    opened = std::unexpected(file.error());
  } else if (payload && takes_a_place_of_the_setup(*file, switches, payload->product)) {
    opened = std::unexpected(os_cause(ERROR_ALREADY_EXISTS));
  } else {
    opened = open_setup_log(*file);
  }
  if (!opened) {
    switches.log = false;
    switches.log_file.reset();
    if (!switches.silent) {
      const std::string shown = file ? display(*file) : std::string();
      const std::string_view caption = message_box_caption(setup_names(payload), lang);
      show_error_box(caption, user_text(Failure{Action::create_log, shown, opened.error()}, lang), lang);
    }
    return false;
  }
  switches.log_file = *file;
  write_header(switches, payload, lang);
  return true;
}

// Hands the status back unchanged, so that a caller can log and return it in one statement.
ExitStatus log_exit_status(ExitStatus status) {
  log_event("exit status ", describe_exit_status(status));
  return status;
}

}  // namespace ks
