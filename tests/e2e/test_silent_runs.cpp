// The real setup executable started as Windows and scripts start it, checked
// from outside: files, shortcuts, registry values, processes, exit statuses.
#include "e2e_support.h"
#include "sys/files.h"

namespace ks::test {
namespace {

class SilentRuns : public EndToEnd {};

TEST_F(SilentRuns, FreshInstallPutsEverythingInPlace) {
  const Process run = setup({"/S"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_code, 0u);

  const fs::path app = app_in(default_dir);
  EXPECT_EQ(read_bytes(app), read_bytes(sample_app()));
  // The installed uninstaller is the setup executable itself, byte for byte. Only the "/UNINSTALL"
  // switch makes it remove the program instead of installing it.
  EXPECT_EQ(read_bytes(uninstaller_path(default_dir)), read_bytes(setup_exe()));
  // Neither temporary name may survive a successful run; the files must stand under their final
  // names alone.
  EXPECT_FALSE(fs::exists(temp_exe_path(product, default_dir)));
  EXPECT_FALSE(fs::exists(temp_uninstaller_path(default_dir)));
  for (const auto& lnk : {start_menu_lnk, desktop_lnk}) {
    const LinkProperties link = read_link(lnk);
    EXPECT_TRUE(link.loaded) << display(lnk);
    EXPECT_EQ(link.target, app.native());
    EXPECT_EQ(link.working_dir, default_dir.native());
  }
  EXPECT_TRUE(registered_at(default_dir));
  EXPECT_EQ(reg_string(uninstall_key, L"DisplayVersion"), L"1.0.0");
  // The path is put in quotes because an install folder may contain spaces, and the switches must
  // stay outside them.
  EXPECT_EQ(reg_string(uninstall_key, L"QuietUninstallString"),
            L"\"" + uninstaller_path(default_dir).native() + L"\" /UNINSTALL /S");
}

TEST_F(SilentRuns, NoShortcutsSwitchTouchesNoShortcut) {
  EXPECT_EQ(setup({"/S", "/NS"}).exit_code, 0u);
  EXPECT_TRUE(fs::exists(app_in(default_dir)));
  EXPECT_TRUE(registered_at(default_dir));
  EXPECT_FALSE(fs::exists(start_menu_lnk));
  EXPECT_FALSE(fs::exists(desktop_lnk));
}

// A second "/S" run over an existing installation counts as an update without any extra switch. A
// missing desktop shortcut is then taken as the user's choice, while the Start menu one is made
// again.
TEST_F(SilentRuns, UpdateKeepsADeletedDesktopShortcutDeleted) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  // fs::remove returns false when there was no file, so this also proves that the first install
  // made the shortcut. Without that, its absence after the update would mean nothing.
  ASSERT_TRUE(fs::remove(desktop_lnk));
  fs::remove(start_menu_lnk);
  EXPECT_EQ(setup({"/S"}).exit_code, 0u);
  EXPECT_FALSE(fs::exists(desktop_lnk));
  EXPECT_TRUE(fs::exists(start_menu_lnk));  // refreshed
}

TEST_F(SilentRuns, UpdateClosesTheRunningAppAndRestartsItWithItsArguments) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  ScratchDir scratch("ks-e2e-log");
  const fs::path log = scratch.path() / L"app.log";
  RunOptions options;
  options.env[L"KS_SAMPLE_LOG"] = log.native();  // the setup passes its environment on
  const unique_handle running(start(app_in(default_dir), {}, options));
  // The setup asks the app to close through its window, so the window must be there before the
  // setup starts.
  ASSERT_TRUE(wait_until([&] { return has_visible_window(GetProcessId(running.get())); }, 30s));

  // What follows "/ARGS" belongs to the app. The four values are hard cases for Windows quoting: a
  // space, an empty argument, embedded quotes, and a final backslash that would escape the closing
  // quote if it were not doubled.
  const Process run = setup({"/S", "/UPDATE", "/R", "/ARGS", "bir iki", "", "--mode=\"x y\"", "C:\\a b\\"}, options);
  EXPECT_EQ(run.exit_code, 0u);
  // Closed through its own window, not terminated.
  ASSERT_EQ(WaitForSingleObject(running.get(), 5000), WAIT_OBJECT_0);
  // A status of 0 means the app ended by itself; the test of the stubborn app below expects 1
  // after a termination.
  EXPECT_EQ(exit_code(running.get()), 0u);

  // The first start had no arguments, so this text can only come from the restarted app.
  ASSERT_TRUE(wait_until([&] { return read_text_file(log).find("bir iki") != std::string::npos; }, 30s));
  // Skips the log's first line, so that the first start cannot satisfy the checks below. With no
  // newline, npos + 1 wraps to 0 and the whole text is kept.
  const std::string restarted = read_text_file(log).substr(read_text_file(log).find('\n') + 1);
  EXPECT_NE(restarted.find(R"("args":["bir iki","","--mode=\"x y\"","C:\\a b\\"])"), std::string::npos) << restarted;
  EXPECT_NE(restarted.find(R"("cwd":")" + [&] {
              std::string cwd;  // JSON-escaped install folder
              // Doubles each backslash, so C:\x becomes C:\\x. The searched text has no closing
              // quote, so the folder is matched as the beginning of the value.
              for (char c : display(default_dir)) cwd += c == '\\' ? std::string("\\\\") : std::string(1, c);
              return cwd;
            }()),
            std::string::npos)
      << restarted;
}

TEST_F(SilentRuns, AppIgnoringTheCloseRequestIsTerminatedAfterTheLimit) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  RunOptions stubborn;
  stubborn.env[L"KS_SAMPLE_IGNORE_CLOSE"] = L"1";
  const unique_handle running(start(app_in(default_dir), {}, stubborn));
  ASSERT_TRUE(wait_until([&] { return has_visible_window(GetProcessId(running.get())); }, 30s));

  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(setup({"/S"}).exit_code, 0u);
  // Only a lower bound is checked, since the measured time also includes the rest of the
  // installation.
  EXPECT_GE(elapsed_since(began), 5s);  // the limit without /UPDATE
  ASSERT_EQ(WaitForSingleObject(running.get(), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(running.get()), 1u);
  EXPECT_EQ(read_bytes(app_in(default_dir)), read_bytes(sample_app()));
}

TEST_F(SilentRuns, UninstallRunsFromATemporaryCopyAndKeepsTheData) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  const fs::path roaming = roaming_data_path(product).value();
  const fs::path local = local_data_path(product).value();
  for (const auto& data : {roaming, local}) {
    fs::create_directories(data);
    write_text_file(data / L"stok.db", "veri");
  }

  const unique_handle first(start(uninstaller_path(default_dir), {"/UNINSTALL", "/S"}));
  ASSERT_EQ(WaitForSingleObject(first.get(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(first.get()), 0u);
  const fs::path copy = join(known_folder_temp(), "korvena-stok-kaldir-" +
                                                      std::to_string(GetProcessId(first.get())) + ".exe");
  EXPECT_TRUE(fs::exists(copy)) << display(copy);
  // Status 0 is the uninstall's: done when it is given, all but the file the
  // first process ran from and its folder, which the copy removes once it has ended.
  EXPECT_FALSE(reg_key_exists(uninstall_key));
  EXPECT_FALSE(fs::exists(app_in(default_dir)));
  EXPECT_FALSE(fs::exists(start_menu_lnk));

  EXPECT_TRUE(wait_until([&] { return !fs::exists(default_dir) && !reg_key_exists(publisher_key); }, 60s));
  EXPECT_FALSE(fs::exists(start_menu_lnk));
  EXPECT_FALSE(fs::exists(desktop_lnk));
  EXPECT_FALSE(reg_key_exists(uninstall_key));
  EXPECT_FALSE(reg_key_exists(app_key));
  EXPECT_FALSE(reg_key_exists(publisher_key));
  EXPECT_EQ(read_text_file(roaming / L"stok.db"), "veri");
  EXPECT_EQ(read_text_file(local / L"stok.db"), "veri");
  // The hidden interpreter deletes the copy a few seconds after it has ended.
  EXPECT_TRUE(wait_until([&] { return !fs::exists(copy); }, 60s)) << display(copy);
}

// The quiet uninstall command as deployment tools run it ends with the status
// of the uninstall its copy performs: an application held past the wait for
// held files is a failure, with the installation still in place.
TEST_F(SilentRuns, QuietUninstallOfAHeldApplicationEndsWithItsCopysFailure) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  HeldFile held(app_in(default_dir), 45000ms);
  const auto began = std::chrono::steady_clock::now();
  const Process run = test::run(uninstaller_path(default_dir), {"/UNINSTALL", "/S"});
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_GE(elapsed_since(began), kHeldFileWait);
  EXPECT_LT(elapsed_since(began), kHeldFileWait + 8s);
  EXPECT_TRUE(registered_at(default_dir));
  EXPECT_TRUE(fs::exists(app_in(default_dir)));
  EXPECT_TRUE(fs::exists(uninstaller_path(default_dir)));
}

// A copy that ends without reporting (killed, even with status 0) leaves the
// uninstall unknown: the uninstaller that waits for it ends with 1.
TEST_F(SilentRuns, QuietUninstallWhoseCopyDiesEndsWithAFailure) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  HeldFile held(app_in(default_dir), 20000ms);  // keeps the copy at work
  const unique_handle first(start(uninstaller_path(default_dir), {"/UNINSTALL", "/S"}));
  const std::wstring copy_name = L"korvena-stok-kaldir-" + std::to_wstring(GetProcessId(first.get())) + L".exe";
  unique_handle copy;
  ASSERT_TRUE(wait_until([&] { return static_cast<bool>(copy = open_process_named(copy_name, PROCESS_TERMINATE)); },
                         30s));
  Sleep(1000);
  ASSERT_TRUE(TerminateProcess(copy.get(), 0));
  ASSERT_EQ(WaitForSingleObject(first.get(), 10000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(first.get()), 1u);
  EXPECT_TRUE(registered_at(default_dir));
}

TEST_F(SilentRuns, FolderWithSpacesFromInstallToUninstall) {
  ScratchDir scratch("ks-e2e");
  // Spaces and Turkish letters stand in both the folder and its parent. The parent does not exist
  // yet, so the setup has to create it too.
  const fs::path dir = scratch.path() / L"Kullanıcı Uygulamaları" / L"Korvena Reza";
  // "/D=" takes the rest of the line, so the folder's words arrive as separate arguments.
  EXPECT_EQ(setup({"/S", "/D=" + display(dir)}).exit_code, 0u);
  EXPECT_EQ(read_bytes(app_in(dir)), read_bytes(sample_app()));
  EXPECT_TRUE(registered_at(dir));
  EXPECT_EQ(read_link(start_menu_lnk).working_dir, dir.native());

  EXPECT_EQ(run(uninstaller_path(dir), {"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(dir) && !reg_key_exists(uninstall_key); }, 60s));
  // Repeats half of the condition above, so that after a timeout the report tells whether the key
  // was what remained.
  EXPECT_FALSE(reg_key_exists(uninstall_key));
  // Uninstalling removes the install folder alone, not the parent that was created for it.
  EXPECT_TRUE(fs::exists(dir.parent_path()));
}

TEST_F(SilentRuns, FolderThatCannotBeCreatedFails) {
  ScratchDir scratch("ks-e2e");
  // A plain file stands where a parent folder is needed, so creating the folder below it must
  // fail, even for an administrator.
  write_text_file(scratch.path() / L"dosya", "x");
  const fs::path dir = scratch.path() / L"dosya" / L"Korvena Reza";
  EXPECT_EQ(setup({"/S", "/D=" + display(dir)}).exit_code, 1u);
  EXPECT_FALSE(reg_key_exists(uninstall_key));
  EXPECT_FALSE(fs::exists(start_menu_lnk));
}

TEST_F(SilentRuns, UninstallerGivenAFolderPassesThatFolderToItsCopy) {
  ScratchDir scratch("ks-e2e");
  const fs::path dir = scratch.path() / L"başka yer";
  ASSERT_EQ(setup({"/S", "/D=" + display(dir)}).exit_code, 0u);
  // Started from the build tree, not from the install folder.
  EXPECT_EQ(setup({"/UNINSTALL", "/S", "/D=" + display(dir)}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(dir) && !reg_key_exists(uninstall_key); }, 60s));
  EXPECT_FALSE(reg_key_exists(uninstall_key));
}

TEST_F(SilentRuns, RelaunchedCopyUninstallsItselfAndThenGoes) {
  ScratchDir scratch("ks-e2e");
  const fs::path dir = scratch.path() / L"Korvena Reza";
  const fs::path copy = scratch.path() / L"korvena-stok-kaldir-1.exe";
  ASSERT_EQ(setup({"/S", "/D=" + display(dir)}).exit_code, 0u);
  fs::copy_file(setup_exe(), copy);

  // The test plays the part of the first uninstaller. "/S" comes after "/INSTDIR=", so this switch
  // must end with its own argument, unlike "/D=", which takes the rest of the line.
  const unique_handle process(start(copy, {"/UNINSTALL", "/RELAUNCHED", "/INSTDIR=" + display(dir), "/S"}));
  ASSERT_EQ(WaitForSingleObject(process.get(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(process.get()), 0u);
  // It did the work itself instead of copying itself again.
  EXPECT_FALSE(fs::exists(dir));
  // A second copy would carry this process's id in its name.
  EXPECT_FALSE(fs::exists(join(known_folder_temp(), "korvena-stok-kaldir-" +
                                                       std::to_string(GetProcessId(process.get())) + ".exe")));
  EXPECT_TRUE(wait_until([&] { return !fs::exists(copy); }, 60s));
}

// No copy can be made in the temporary folder (as when a policy blocks
// programs there, the copy could not start): the uninstaller does the job
// itself, and its own file and folder go once it has ended.
TEST_F(SilentRuns, UninstallerWhoseCopyCannotBeMadeUninstallsItself) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  ScratchDir scratch("ks-e2e");
  RunOptions no_temp;
  const fs::path temp = scratch.path() / L"yok" / L"yok";
  for (const wchar_t* name : {L"TMP", L"TEMP"}) no_temp.env[name] = temp.native();
  const fs::path log = scratch.path() / L"kurulum.log";
  const Process run = test::run(uninstaller_path(default_dir), {"/UNINSTALL", "/S", "/LOG=" + display(log)}, no_temp);
  ASSERT_TRUE(run.finished);  // no box with "/S"
  EXPECT_EQ(run.exit_code, 0u);
  // Why, in English: the copy it could not make, and the system's code.
  const std::string text = read_text_file(log);
  const std::string why =
      "the temporary copy could not take over: could not copy the uninstaller to " + display(temp / L"korvena-stok-kaldir-");
  EXPECT_NE(text.find(why), std::string::npos) << text;
  EXPECT_NE(text.find(".exe: Windows error 3 (0x00000003)"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(app_in(default_dir)));
  EXPECT_FALSE(reg_key_exists(uninstall_key));
  EXPECT_FALSE(fs::exists(start_menu_lnk));
  EXPECT_FALSE(fs::exists(desktop_lnk));
  EXPECT_TRUE(wait_until([&] { return !fs::exists(default_dir); }, 60s));
  EXPECT_FALSE(fs::exists(scratch.path() / L"yok"));
}

// A user file in the folder: the uninstaller that did the job itself leaves
// the folder with that file, and goes alone.
TEST_F(SilentRuns, UninstallerThatUninstalledItselfKeepsTheUsersFiles) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  write_text_file(default_dir / L"notlar.txt", "kalsın");
  RunOptions no_temp;
  for (const wchar_t* name : {L"TMP", L"TEMP"}) no_temp.env[name] = L"C:\\yok\\yok";
  EXPECT_EQ(test::run(uninstaller_path(default_dir), {"/UNINSTALL", "/S"}, no_temp).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(uninstaller_path(default_dir)); }, 60s));
  // The uninstaller's file has just gone; the pause gives a wrong removal of the folder time to
  // happen before the user's file is read.
  Sleep(1000);
  EXPECT_EQ(read_text_file(default_dir / L"notlar.txt"), "kalsın");
}

TEST_F(SilentRuns, DamagedApplicationFailsAndLeavesThePreviousInstallation) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  // Told apart from what a damaged setup would unpack, even a complete one.
  const std::vector<std::uint8_t> previous = {'o', 'l', 'd'};
  write_bytes(app_in(default_dir), previous);
  // Each failed run must leave the installation as it was, so one installation serves all three
  // variants.
  for (const char* variant : {"e2e-flipped-stream", "e2e-cut-stream", "e2e-wrong-digest"}) {
    SCOPED_TRACE(variant);
    EXPECT_EQ(run(setup_variant(variant), {"/S"}).exit_code, 1u);
    EXPECT_EQ(read_bytes(app_in(default_dir)), previous);
    // Still the bytes of the first setup: the failing one did not put itself in as the
    // uninstaller.
    EXPECT_EQ(read_bytes(uninstaller_path(default_dir)), read_bytes(setup_exe()));
    EXPECT_FALSE(fs::exists(temp_exe_path(product, default_dir)));
    EXPECT_TRUE(registered_at(default_dir));
  }
}

// Each test starts from a complete installation whose executable is then overwritten with bytes
// unlike the sample app's, so a comparison tells a replaced file from an untouched one.
class LockedExecutable : public EndToEnd {
 protected:
  // An older executable that the update must replace, or leave untouched.
  std::vector<std::uint8_t> previous = {'o', 'l', 'd', ' ', 'b', 'u', 'i', 'l', 'd'};
  void SetUp() override {
    EndToEnd::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a half-made
    // installation.
    ASSERT_EQ(setup({"/S"}).exit_code, 0u);
    write_bytes(app_in(default_dir), previous);
  }
};

TEST_F(LockedExecutable, ReleasedAfterTwoSecondsIsReplaced) {
  {
    // The hold is shorter than the setup's wait, so the run must try again after being refused and
    // then succeed.
    HeldFile held(app_in(default_dir), 2000ms);
    EXPECT_EQ(setup({"/S"}).exit_code, 0u);
  }
  EXPECT_EQ(read_bytes(app_in(default_dir)), read_bytes(sample_app()));
  EXPECT_FALSE(fs::exists(temp_exe_path(product, default_dir)));
}

TEST_F(LockedExecutable, HeldBeyondTheWaitFailsAndLeavesThePreviousOne) {
  {
    // This must stay longer than kHeldFileWait. If that wait grew past 40 seconds, the file would
    // be released in time and the setup would succeed.
    HeldFile held(app_in(default_dir), 40000ms);
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(setup({"/S"}).exit_code, 1u);
    EXPECT_GE(elapsed_since(began), kHeldFileWait);
  }
  // An empty result is taken as a file that cannot be read yet, so the comparison waits until the
  // hold is over.
  EXPECT_TRUE(wait_until([&] { return !read_bytes(app_in(default_dir)).empty(); }, 30s));
  EXPECT_EQ(read_bytes(app_in(default_dir)), previous);
  EXPECT_FALSE(fs::exists(temp_exe_path(product, default_dir)));
}

}  // namespace
}  // namespace ks::test
