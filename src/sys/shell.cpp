#include "sys/shell.h"

#include <windows.h>
#include <shellapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <vector>

#include "core/language_files.h"
#include "core/texts.h"
#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/process.h"
#include "sys/setup_log.h"

namespace ks {

Language choose_language(std::string_view asked) {
  if (const auto named = find_language(asked)) return *named;
  // A language the vendor added is matched by the user's locale name ("sv-SE", then "sv").
  const LANGID ui = GetUserDefaultUILanguage();
  wchar_t locale[LOCALE_NAME_MAX_LENGTH];
  if (LCIDToLocaleName(MAKELCID(ui, SORT_DEFAULT), locale, LOCALE_NAME_MAX_LENGTH, 0) > 0)
    if (const auto added = added_language_for_locale(from_wide(locale))) return *added;
  return language_for(ui);
}

namespace {

// An empty result leaves its HRESULT in the thread's last-error value, where known_folder picks it
// up; read it before any other call can replace it.
std::optional<Path> known_folder_path(const KNOWNFOLDERID& id, DWORD flags) {
  PWSTR raw = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(id, flags, nullptr, &raw);
  // The caller has to free this string even when the lookup fails, so it gets its owner before the
  // check.
  unique_cotaskmem<wchar_t> owned(raw);
  if (FAILED(hr) || !raw) {
    SetLastError(static_cast<DWORD>(hr));
    return std::nullopt;
  }
  return Path(std::wstring(raw));
}

}  // namespace

std::expected<Path, Failure> known_folder(KnownFolder folder, FolderLookup lookup) {
  struct Entry {
    const KNOWNFOLDERID* id;
    const char* name;
  };
  // Indexed by the value of KnownFolder, so both must keep the same order: programs is 2 and picks
  // the third entry.
  static const Entry kFolders[] = {{&FOLDERID_LocalAppData, "LocalAppData"},
                                   {&FOLDERID_RoamingAppData, "RoamingAppData"},
                                   {&FOLDERID_Programs, "Programs"},
                                   {&FOLDERID_Desktop, "Desktop"}};
  const Entry& entry = kFolders[static_cast<int>(folder)];
  // A folder the user deleted is made again, as the shell itself does.
  const DWORD flags = lookup == FolderLookup::create ? KF_FLAG_CREATE : KF_FLAG_DONT_VERIFY;
  if (auto found = known_folder_path(*entry.id, flags)) return *found;
  // Saved before the second lookup, which may overwrite the last-error value.
  const auto hr = static_cast<HRESULT>(GetLastError());
  // Asks again without creating or checking, only to learn which path the folder should have. The
  // message then names that path, or the short name when even this fails.
  const auto expected = known_folder_path(*entry.id, KF_FLAG_DONT_VERIFY);
  return std::unexpected(Failure{Action::find_known_folder, expected ? display(*expected) : entry.name, hresult_cause(hr)});
}

std::vector<Path> shell_folders() {
  // The folders the shell and the system own: deleting one, or a folder above
  // one, takes something from the user that no uninstall may take.
  static const KNOWNFOLDERID* const kIds[] = {
      &FOLDERID_Profile,         &FOLDERID_UserProfiles,      &FOLDERID_Public,
      &FOLDERID_Desktop,         &FOLDERID_PublicDesktop,     &FOLDERID_Documents,
      &FOLDERID_PublicDocuments, &FOLDERID_Downloads,         &FOLDERID_PublicDownloads,
      &FOLDERID_Music,           &FOLDERID_Pictures,          &FOLDERID_Videos,
      &FOLDERID_SavedGames,      &FOLDERID_Contacts,          &FOLDERID_Links,
      &FOLDERID_Favorites,       &FOLDERID_Recent,
      &FOLDERID_SendTo,          &FOLDERID_Templates,         &FOLDERID_CommonTemplates,
      &FOLDERID_LocalAppData,    &FOLDERID_LocalAppDataLow,   &FOLDERID_RoamingAppData,
      &FOLDERID_ProgramData,     &FOLDERID_UserProgramFiles,  &FOLDERID_UserProgramFilesCommon,
      &FOLDERID_StartMenu,       &FOLDERID_CommonStartMenu,   &FOLDERID_Programs,
      &FOLDERID_CommonPrograms,  &FOLDERID_Startup,           &FOLDERID_CommonStartup,
      &FOLDERID_AdminTools,      &FOLDERID_CommonAdminTools,  &FOLDERID_QuickLaunch,
      &FOLDERID_InternetCache,   &FOLDERID_Cookies,           &FOLDERID_History,
      &FOLDERID_NetHood,         &FOLDERID_PrintHood,         &FOLDERID_CDBurning,
      &FOLDERID_ProgramFiles,    &FOLDERID_ProgramFilesX86,   &FOLDERID_ProgramFilesCommon,
      &FOLDERID_ProgramFilesCommonX86, &FOLDERID_Windows,     &FOLDERID_System,
      &FOLDERID_SystemX86,       &FOLDERID_Fonts,             &FOLDERID_ResourceDir};
  std::vector<Path> folders;
  // Unchecked lookups also list folders that do not exist at the moment. Identifiers the system
  // cannot resolve are skipped, and a folder reached through two identifiers appears twice.
  for (const KNOWNFOLDERID* id : kIds)
    if (auto found = known_folder_path(*id, KF_FLAG_DONT_VERIFY)) folders.push_back(std::move(*found));
  if (auto temp = temporary_folder()) folders.push_back(std::move(*temp));
  return folders;
}

std::expected<void, Failure> launch_program(const Path& program,
                                                std::span<const std::string> args) {
  std::vector<std::u16string> wide_args;
  for (const auto& arg : args) wide_args.push_back(to_utf16(arg));
  const ProcessLaunch launch{program, command_line_for(program, wide_args), program.parent_path()};
  auto started = start_process(launch);
  if (!started) return std::unexpected(Failure{Action::start_program, display(program), started.error()});
  return {};
}

unsigned message_box_reading(Language lang) { return right_to_left(lang) ? MB_RTLREADING | MB_RIGHT : 0; }

void show_error_box(std::string_view caption, std::string_view text, Language lang) {
  MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(caption).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | message_box_reading(lang));
}

bool is_web_address(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

void open_url(std::string_view url) {
  // The shell's "open" would also run a program or open a file given by its path, so only text
  // with a web prefix gets past this line.
  if (!is_web_address(url)) return;
  // No box of the shell's own when nothing can open it: the setup has nothing to add to it.
  const std::wstring address = to_wide(url);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOASYNC makes the call finish its work before returning, which matters when the calling thread
  // ends soon or runs no message loop.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = address.c_str();
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&info);
}

}  // namespace ks
