#pragma once
// Helpers for test programs under Wine: paths of the built programs, running
// a program and waiting for it, scratch folders.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "test_paths.h"

namespace ks {

// A failure in a test's message: the text the user would be shown.
inline std::ostream& operator<<(std::ostream& out, const Failure& failure) { return out << user_text(failure, ks::Language::turkish); }

}  // namespace ks

namespace ks::test {

// A host path as Wine sees it (the Z: drive maps the host's root).
std::filesystem::path wine_path(std::string_view host_path);

std::filesystem::path setup_exe();
std::filesystem::path demo_setup_exe();
std::filesystem::path sample_app();
std::filesystem::path fixture(std::string_view name);  // e.g. "ks-file-locker.exe"

struct Process {
  DWORD exit_code = STILL_ACTIVE;
  bool finished = false;
  std::string out;  // standard output, when captured
  std::string err;  // standard error, when captured
};

struct RunOptions {
  std::map<std::wstring, std::wstring> env;  // added to (or replacing in) this process's environment
  std::chrono::milliseconds timeout{120000};
  bool capture = false;  // capture standard output and error
  std::filesystem::path working_dir;  // empty: this process's own
};

// Runs the program with the arguments quoted as the system splits them, waits for it.
Process run(const std::filesystem::path& exe, const std::vector<std::string>& args, const RunOptions& options = {});
// Starts the program and returns its process handle without waiting.
HANDLE start(const std::filesystem::path& exe, const std::vector<std::string>& args, const RunOptions& options = {});
// The same with the arguments as UTF-16 units, for those no UTF-8 text can hold (an unpaired surrogate).
Process run_units(const std::filesystem::path& exe, const std::vector<std::u16string>& args,
                  const RunOptions& options = {});

// A fresh folder under the temporary folder, removed with everything inside at the end of scope.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view name_hint = "ks-test");
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes `folder` this process's working folder until the end of scope.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::wstring saved_;
};

std::string read_text_file(const std::filesystem::path& path);
void write_text_file(const std::filesystem::path& path, std::string_view text);

// A registry value under HKEY_CURRENT_USER, as text (REG_SZ) or number (REG_DWORD).
std::optional<std::wstring> reg_string(const std::wstring& key, const std::wstring& value);
std::optional<DWORD> reg_dword(const std::wstring& key, const std::wstring& value);
bool reg_key_exists(const std::wstring& key);

// The host's own path of a file under Wine, for a host program to act on it;
// empty outside Wine.
std::string unix_path_of(const std::filesystem::path& path);
// Whether links can be made through Wine's host file system.
bool host_links_available();

// A symbolic link made in the prefix's file system by the host. Wine shows a
// link to a file as that file, and one to a folder as a folder link (a
// reparse point); it cannot remove either as a link, so the host removes them again.
class HostLink {
 public:
  HostLink(const std::filesystem::path& target, const std::filesystem::path& link);
  ~HostLink();
  HostLink(const HostLink&) = delete;
  HostLink& operator=(const HostLink&) = delete;

 private:
  std::filesystem::path link_;
  std::string host_link_;
};

}  // namespace ks::test
