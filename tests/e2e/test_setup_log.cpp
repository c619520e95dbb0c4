// The log an administrator asks for with "/LOG=FILE" or "/LOG", and "/?":
// the real setup under Wine, its log read back from outside.
#include <set>

#include "e2e_support.h"
#include "sys/sha256.h"

namespace ks::test {
namespace {

std::string sha256_of(const fs::path& file) {
  const auto bytes = read_bytes(file);
  auto sha = Sha256::start().value();
  EXPECT_TRUE(sha.update(bytes));
  return to_hex(sha.finish().value());
}

std::size_t count_of(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Every line the setup writes is a timed line ending in CR LF: two processes
// appending to one file never mix inside a line.
void expect_only_timed_lines(const std::string& log) {
  std::size_t start = 0;
  while (start < log.size()) {
    const auto end = log.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "unfinished line at " << start;
    const std::string line = log.substr(start, end - start);
    EXPECT_GE(line.size(), 13u) << line;
    EXPECT_EQ(line.substr(7, 1), ".") << line;
    EXPECT_EQ(line.substr(11, 2), "  ") << line;
    start = end + 2;
  }
}

// The visible message box of process `pid`, once it shows.
HWND wait_for_box(DWORD pid) {
  HWND box = nullptr;
  wait_until([&] {
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, L"#32770", nullptr));) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == pid && IsWindowVisible(window)) box = window;
    }
    return box != nullptr;
  }, 30s);
  return box;
}

std::wstring box_text(HWND box) {
  std::wstring text(4096, L'\0');
  text.resize(GetDlgItemTextW(box, 0xFFFF, text.data(), static_cast<int>(text.size())));
  return text;
}

class SetupLog : public EndToEnd {
 protected:
  ScratchDir scratch{"ks-e2e-setup-log"};
  const fs::path log = scratch.path() / L"kurulum günlüğü.log";

  std::string read_log() const { return read_text_file(log); }
  void expect_says(const std::string& text, std::string_view part) const {
    EXPECT_NE(text.find(part), std::string::npos) << "missing: " << part << "\n" << text;
  }
  void expect_nothing_installed() const {
    EXPECT_FALSE(fs::exists(default_dir));
    EXPECT_FALSE(reg_key_exists(uninstall_key));
    EXPECT_FALSE(fs::exists(start_menu_lnk));
  }
};

// Install, update over the running application and uninstall through the
// stored quiet command, all into one file: four processes, four headers.
TEST_F(SetupLog, InstallUpdateAndQuietUninstallWriteOneLog) {
  ASSERT_EQ(setup({"/S", "/LOG=" + display(log)}).exit_code, 0u);
  std::string text = read_log();
  const std::string dir = display(default_dir);
  expect_says(text, "command line: /S /LOG=\"" + display(log) + "\"");
  expect_says(text, "install folder: " + dir + " (the default)");
  expect_says(text, "single-instance lock taken at once");
  expect_says(text, "unpacked " + display(temp_exe_path(product, default_dir)) + ": " +
                        std::to_string(fs::file_size(sample_app())) + " bytes, SHA-256 " + sha256_of(sample_app()) +
                        ", as the manifest says");
  expect_says(text, "renamed " + display(temp_exe_path(product, default_dir)) + " over " +
                        display(app_in(default_dir)));
  expect_says(text, "uninstaller placed: " + display(uninstaller_path(default_dir)) + ": " +
                        std::to_string(fs::file_size(setup_exe())) + " bytes, SHA-256 " + sha256_of(setup_exe()));
  expect_says(text, "shortcut written: " + display(start_menu_lnk));
  expect_says(text, "shortcut written: " + display(desktop_lnk));
  for (const char* value : {"DisplayName", "DisplayVersion", "Publisher", "DisplayIcon", "InstallLocation",
                            "UninstallString", "QuietUninstallString", "URLInfoAbout", "MainBinaryName", "InstallDate",
                            "NoModify", "NoRepair", "EstimatedSize"})
    expect_says(text, "registry value written: HKCU\\" + from_wide(uninstall_key) + "\\" + value + " = ");
  expect_says(text, "registry value written: HKCU\\" + from_wide(app_key) + "\\(default) = \"" + dir + "\"");
  expect_says(text, "exit status 0 (the job is done)");

  // An update over the running application: how it was closed is in the log.
  const unique_handle running(start(app_in(default_dir), {}));
  ASSERT_TRUE(wait_until([&] { return has_visible_window(GetProcessId(running.get())); }, 30s));
  ASSERT_EQ(setup({"/S", "/UPDATE", "/LOG=" + display(log)}).exit_code, 0u);
  text = read_log();
  expect_says(text, "the application is running as process " + std::to_string(GetProcessId(running.get())) + ": ");
  expect_says(text, "process " + std::to_string(GetProcessId(running.get())) + " closed on request");
  expect_says(text, "install folder: " + dir + " (the installed copy's, version 1.0.0)");

  // Windows' quiet uninstall command, with the log switch added at its end.
  const auto quiet = from_wide(reg_string(uninstall_key, L"QuietUninstallString").value());
  ASSERT_EQ(quiet, "\"" + display(uninstaller_path(default_dir)) + "\" /UNINSTALL /S");
  ASSERT_EQ(run(uninstaller_path(default_dir), {"/UNINSTALL", "/S", "/LOG=" + display(log)}).exit_code, 0u);
  // The copy goes on after the first process has ended; its last line is its status.
  ASSERT_TRUE(wait_until([&] { return count_of(read_log(), "exit status 0") == 4; }, 60s)) << read_log();
  text = read_log();
  EXPECT_EQ(count_of(text, "==== setup "), 4u);
  expect_says(text, "uninstall handed to the temporary copy ");
  expect_says(text, "command line: /S /UNINSTALL /RELAUNCHED /LOG=\"" + display(log) + "\" /D=\"" + dir + "\"");
  expect_says(text, "deleted " + display(app_in(default_dir)));
  expect_says(text, "deleted " + display(uninstaller_path(default_dir)));
  expect_says(text, "folder removed: " + dir);
  expect_says(text, "registry keys deleted: HKCU\\" + from_wide(uninstall_key));
  expect_says(text, "data folders kept");
  expect_only_timed_lines(text);
  EXPECT_FALSE(fs::exists(default_dir));
  // What a log must never hold: the environment.
  EXPECT_EQ(text.find("PATH="), std::string::npos);
  EXPECT_EQ(text.find("WINEPREFIX"), std::string::npos);
}

// A refused install and a failed one: the cause is in the log, with the text
// the user would see and, where Windows gave one, its error code.
TEST_F(SetupLog, RefusalsAndFailuresCarryTheirCause) {
  const fs::path foreign_dir = scratch.path() / L"Başka Uygulama";
  fs::create_directories(foreign_dir);
  fs::copy_file(fixture("ks-echo-args.exe"), foreign_dir / L"uninstall.exe");
  EXPECT_EQ(setup({"/S", "/LOG=" + display(log), "/D=" + display(foreign_dir)}).exit_code, 1u);
  std::string text = read_log();
  expect_says(text, "failed: install folder refused: the uninstaller is another product's: " +
                        display(foreign_dir / L"uninstall.exe"));
  expect_says(text, "failure text: " + display(foreign_dir / L"uninstall.exe") +
                        " başka bir uygulamaya ait; bu klasöre kurulamaz.");
  expect_says(text, "exit status 1 (failed or refused");

  // A folder under a file cannot be made: Windows says why, with its code.
  const fs::path file = scratch.path() / L"dosya";
  write_text_file(file, "x");
  EXPECT_EQ(setup({"/S", "/LOG=" + display(log), "/D=" + display(file / L"Korvena Reza")}).exit_code, 1u);
  text = read_log();
  expect_says(text, "failure text: " + display(file / L"Korvena Reza") + " oluşturulamadı (");
  expect_says(text, "(os error ");
  expect_says(text, "failed: could not create the folder " + display(file / L"Korvena Reza") + ": Windows error ");
  EXPECT_EQ(count_of(text, "exit status 1"), 2u);
  expect_nothing_installed();
}

// A silent run whose log cannot be made does nothing and ends with 1; "/LOG"
// alone writes into the temporary folder, and a relative file is made absolute.
TEST_F(SetupLog, LogThatCannotBeCreatedStopsASilentRunBeforeAnything) {
  // (A read-only file is refused the same way on Windows; Wine run as root writes to it.)
  const std::pair<const char*, fs::path> refused[] = {
      {"a folder", scratch.path()},
      {"a missing folder", scratch.path() / L"yok" / L"k.log"},
      {"a device", L"NUL"},
      {"the install folder itself", default_dir},
  };
  for (const auto& [what, file] : refused) {
    SCOPED_TRACE(what);
    EXPECT_EQ(setup({"/S", "/LOG=" + display(file)}).exit_code, 1u);
    expect_nothing_installed();
  }

  // Relative: against the working folder, once; the run itself is unchanged.
  RunOptions in_scratch;
  in_scratch.working_dir = scratch.path();
  EXPECT_EQ(setup({"/S", "/NS", "/LOG=göreli.log"}, in_scratch).exit_code, 0u);
  expect_says(read_text_file(scratch.path() / L"göreli.log"), "exit status 0");

  // "/LOG" alone: the product's name and the start time, in the temporary folder.
  const auto default_logs = [] {
    std::set<fs::path> found;
    for (const auto& entry : fs::directory_iterator(known_folder_temp())) {
      const std::string name = display(entry.path().filename());
      if (name.starts_with("Korvena Reza-") && name.ends_with(".log")) found.insert(entry.path());
    }
    return found;
  };
  const auto earlier = default_logs();
  EXPECT_EQ(setup({"/S", "/NS", "/LOG"}).exit_code, 0u);
  std::vector<fs::path> written;
  for (const auto& file : default_logs())
    if (!earlier.contains(file)) written.push_back(file);
  ASSERT_EQ(written.size(), 1u);
  expect_says(read_text_file(written[0]), "command line: /S /NS /LOG=\"" + display(written[0]) + "\"\r\n");
  fs::remove(written[0]);
}

// "/?" and "/HELP" show the switches in a box titled with the product's name
// and do nothing else; with "/S" nothing is shown.
TEST_F(SetupLog, HelpChangesNothing) {
  EXPECT_EQ(setup({"/S", "/HELP", "/LOG=" + display(log)}).exit_code, 0u);
  const unique_handle shown(start(setup_exe(), {"/?", "/LOG=" + display(log)}));
  const HWND box = wait_for_box(GetProcessId(shown.get()));
  ASSERT_TRUE(box);
  std::wstring caption(256, L'\0');
  caption.resize(GetWindowTextW(box, caption.data(), static_cast<int>(caption.size())));
  EXPECT_TRUE(caption == L"Korvena Dazed" || caption == L"Korvena Reza") << from_wide(caption);
  const std::wstring text = box_text(box);
  EXPECT_NE(text.find(L"/LOG=FILE"), std::wstring::npos) << from_wide(text);
  EXPECT_NE(text.find(L"101\t"), std::wstring::npos) << from_wide(text);
  PostMessageW(box, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(shown.get(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(shown.get()), 0u);
  EXPECT_FALSE(fs::exists(log));
  expect_nothing_installed();
}

// A window run whose log cannot be made says why and goes on without it: here
// to the next step of a machine without the runtime, which asks to fetch it.
TEST_F(SetupLog, WindowRunShowsWhyThereIsNoLogAndGoesOn) {
  const unique_handle run(start(setup_exe(), {"/LOG=" + display(scratch.path())}));
  const HWND refused = wait_for_box(GetProcessId(run.get()));
  ASSERT_TRUE(refused);
  const std::string said = from_wide(box_text(refused));
  EXPECT_TRUE(said.starts_with("Günlük dosyası oluşturulamadı: " + display(scratch.path()) + " (") ||
              said.starts_with("The log file could not be created: " + display(scratch.path()) + " ("))
      << said;
  PostMessageW(refused, WM_CLOSE, 0, 0);

  // The run went on: the next box is the missing runtime's question.
  HWND next = nullptr;
  ASSERT_TRUE(wait_until([&] {
    next = wait_for_box(GetProcessId(run.get()));
    return next && next != refused && box_text(next) != box_text(refused);
  }, 30s));
  PostMessageW(next, WM_COMMAND, IDNO, 0);
  ASSERT_EQ(WaitForSingleObject(run.get(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(run.get()), 3u);  // the runtime is missing: not 1, the log's refusal ended nothing
  EXPECT_TRUE(fs::is_empty(scratch.path()));
  expect_nothing_installed();
}

}  // namespace
}  // namespace ks::test
