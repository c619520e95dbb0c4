// The install procedure on real files, registry keys and shell links under Wine.
#include <gtest/gtest.h>

#include "ops/install.h"
#include "ops_support.h"
#include "sys/files.h"

namespace ks::test {
namespace {

using namespace std::chrono_literals;

// Runs perform_install on a scratch folder, then reads the placed files, registry values and
// shortcuts back and compares them with the sources they came from. The fixture loads the sample
// payload and gives it a product derived from the running test's name, so tests do not share
// registry keys or shortcuts. Tests of an update install once to set the scene, alter or hold
// files, and install again into the same folder. Failing runs check the error text, what was
// already placed and how far the reported steps got. The last two suites need no fixture: they
// call copy_file_with_retry and same_file directly.
class Install : public ::testing::Test {
 protected:
  ScratchDir scratch{"ks-install"};
  // Members are initialised in the order they are declared, and the ones below depend on it:
  // payload is made from sample, product refers into payload, and cleanup and dir read payload and
  // scratch. Moving one above what it reads would use an object that is not constructed yet.
  LoadedPayload sample{"sample.ksp"};
  Payload payload = with_product(unique_product(sample.payload.product, test_tag()));
  // A reference into payload, so the paths and keys computed in the tests belong to the same
  // product that perform_install receives.
  const Product& product = payload.product;
  ProductCleanup cleanup{payload.product};
  // Two levels that do not exist yet, with spaces and letters outside ASCII, so each install also
  // exercises wide paths and quoting.
  Path dir = join(scratch.path(), "Kullanıcı Uygulamaları\\Korvena Reza");

  static std::string test_tag() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  // Runs while payload is being initialised, so it may touch only members declared before payload.
  // It copies the sample and replaces just the product, leaving the loaded payload as it was.
  Payload with_product(Product p) const {
    Payload copy = sample.payload;
    copy.product = std::move(p);
    return copy;
  }
  Path start_menu() const { return start_menu_shortcut_path(product).value(); }
  Path desktop() const { return desktop_shortcut_path(product).value(); }
};

TEST_F(Install, FreshInstallPlacesEverythingAndReportsTheExactSteps) {
  // With even the parent absent, success shows that perform_install creates all missing levels,
  // not just the last one.
  ASSERT_FALSE(path_exists(dir.parent_path()));
  ProgressLog log;
  // The first flag asks for shortcuts at all, the second for the desktop one among them. Later
  // tests rely on the difference: false, false touches no shortcut, while true, false removes the
  // desktop one.
  const auto result = perform_install(payload, {dir, true, true}, setup_exe(), log.sink());
  ASSERT_TRUE(result) << result.error();

  EXPECT_EQ(read_bytes(app_exe_path(product, dir)), read_bytes(sample_app()));
  EXPECT_EQ(read_bytes(uninstaller_path(dir)), read_bytes(setup_exe()));
  EXPECT_FALSE(path_exists(temp_exe_path(product, dir)));
  EXPECT_FALSE(path_exists(temp_uninstaller_path(dir)));
  EXPECT_TRUE(is_file(start_menu()));
  EXPECT_TRUE(is_file(desktop()));
  // The folder is recorded twice: in the uninstall entry and as the default value (empty name) of
  // the application key, which read_installed falls back to.
  EXPECT_EQ(reg_string(uninstall_key_path(product), L"InstallLocation"), dir.native());
  EXPECT_EQ(reg_string(app_key_path(product), L""), dir.native());
  const auto installed = read_installed(product);
  ASSERT_TRUE(installed);
  EXPECT_EQ(installed->dir, dir);
  EXPECT_EQ(installed->version, product.version);
  EXPECT_TRUE(installed->desktop);

  // The entry before the shortcuts: a refused shortcut leaves an installation Windows' list can remove.
  EXPECT_EQ(log.steps(), (std::vector<std::string>{"prepare", "files", "registry", "shortcuts", "done"}));
  // Six is the least that makes the checks below meaningful: the opening report, the four of the
  // tail and at least one from the unpacking in between. It is an ASSERT because end() - 4 on a
  // shorter vector would be undefined.
  ASSERT_GE(log.reports.size(), 6u);
  EXPECT_EQ(log.reports.front(), (std::pair<std::string, double>("prepare", 0.02)));
  const std::vector<std::pair<std::string, double>> tail(log.reports.end() - 4, log.reports.end());
  EXPECT_EQ(tail, (std::vector<std::pair<std::string, double>>{
                      {"files", 0.9}, {"registry", 0.92}, {"shortcuts", 0.96}, {"done", 1.0}}));
  // Visits what lies between the first report and the last four: with 6 reports only i = 1, with
  // 10 reports i = 1 to 5. Writing i + 4 < size avoids the unsigned wrap that size - 4 could give.
  for (std::size_t i = 1; i + 4 < log.reports.size(); ++i) {
    EXPECT_GT(log.reports[i].second, 0.04);
    EXPECT_LE(log.reports[i].second, 0.86);
  }
  EXPECT_TRUE(log.never_decreases());
}

TEST_F(Install, UpdateOverwritesTheExecutableAndKeepsUserFiles) {
  ASSERT_TRUE(perform_install(payload, {dir, false, false}, setup_exe(), ignore_progress));
  // The first run already placed the right bytes, so without this change the comparison below
  // would pass even if the second run wrote nothing.
  write_text_file(app_exe_path(product, dir), "an older version");
  write_text_file(join(dir, "notlar.txt"), "kept");
  // A file already standing at the temporary name must not stop the unpacking, and must be gone
  // once the run ends.
  write_text_file(temp_exe_path(product, dir), "leftover of an interrupted run");
  const auto result = perform_install(payload, {dir, false, false}, setup_exe(), ignore_progress);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_bytes(app_exe_path(product, dir)), read_bytes(sample_app()));
  EXPECT_EQ(read_text_file(join(dir, "notlar.txt")), "kept");
  EXPECT_FALSE(path_exists(temp_exe_path(product, dir)));
}

TEST_F(Install, WithoutShortcutsExistingOnesAreLeftExactlyAsTheyAre) {
  std::filesystem::create_directories(start_menu().parent_path());
  std::filesystem::create_directories(desktop().parent_path());
  // Plain text in place of real links: rewriting or removing either file would change what is read
  // back, so equal text shows both were left alone.
  write_text_file(start_menu(), "start menu placeholder");
  write_text_file(desktop(), "desktop placeholder");
  ProgressLog log;
  const auto result = perform_install(payload, {dir, false, false}, setup_exe(), log.sink());
  ASSERT_TRUE(result) << result.error();
  // With shortcuts off the step is not reported at all, rather than reported and passed over.
  EXPECT_EQ(log.steps(), (std::vector<std::string>{"prepare", "files", "registry", "done"}));
  EXPECT_EQ(read_text_file(start_menu()), "start menu placeholder");
  EXPECT_EQ(read_text_file(desktop()), "desktop placeholder");
}

TEST_F(Install, WithoutDesktopTheDesktopShortcutGoesAndTheStartMenuOneIsRefreshed) {
  // Creates both shortcuts first. Otherwise the missing desktop shortcut at the end would prove
  // nothing.
  ASSERT_TRUE(perform_install(payload, {dir, true, true}, setup_exe(), ignore_progress));
  ASSERT_TRUE(is_file(desktop()));
  write_text_file(start_menu(), "stale");
  const auto result = perform_install(payload, {dir, true, false}, setup_exe(), ignore_progress);
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(path_exists(desktop()));
  EXPECT_TRUE(is_file(start_menu()));
  // The bytes of a link are not known beforehand, so the check is only that the stale text was
  // replaced.
  EXPECT_NE(read_text_file(start_menu()), "stale");
  EXPECT_FALSE(read_installed(product)->desktop);
}

TEST_F(Install, RunningTheInstalledUninstallerAsSetupDoesNotCopyItOverItself) {
  // The uninstaller here is the sample application, so it can run and hold its own file.
  ASSERT_TRUE(perform_install(payload, {dir, false, false}, sample_app(), ignore_progress));
  const Path uninstaller = uninstaller_path(dir);
  const unique_handle running(start(uninstaller, {}));
  ASSERT_TRUE(running);
  // Gives the process time to start. The wait of 0 ms that follows only polls: WAIT_TIMEOUT means
  // it is still running and so still holds its image file, without which the test would not cover
  // the case it is named for.
  Sleep(500);
  ASSERT_EQ(WaitForSingleObject(running.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // Source and destination are the same file here, and Windows refuses to write to the image of a
  // running process. The run has to succeed by leaving the file alone.
  const auto result = perform_install(payload, {dir, false, false}, uninstaller, ignore_progress);
  // EXPECT and not ASSERT, so that a failure still reaches the lines that end the process.
  EXPECT_TRUE(result) << result.error();
  EXPECT_EQ(read_bytes(uninstaller), read_bytes(sample_app()));
  EXPECT_FALSE(path_exists(temp_uninstaller_path(dir)));
  TerminateProcess(running.get(), 0);
  // TerminateProcess returns before the process is gone. Waiting lets the image file be released
  // before the scratch folder is cleaned up.
  WaitForSingleObject(running.get(), 5000);
}

TEST_F(Install, OldUninstallerHeldOpenIsReplacedOnceReleased) {
  // Installs the sample application as uninstaller, so its bytes differ from the setup's and the
  // replacement can be seen.
  ASSERT_TRUE(perform_install(payload, {dir, false, false}, sample_app(), ignore_progress));
  // The hold of 2 s starts before the install does, so the first attempts to replace the file meet
  // it in use.
  const HeldFile held(uninstaller_path(dir), 2000ms);
  const auto result = perform_install(payload, {dir, false, false}, setup_exe(), ignore_progress);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_bytes(uninstaller_path(dir)), read_bytes(setup_exe()));
}

TEST_F(Install, FolderThatCannotBeCreatedIsNamed) {
  write_text_file(join(scratch.path(), "a file"), "");
  const Path under_file = join(scratch.path(), "a file\\Korvena Reza");
  ProgressLog log;
  const auto result = perform_install(payload, {under_file, false, false}, setup_exe(), log.sink());
  ASSERT_FALSE(result);
  EXPECT_TRUE(user_text(result.error(), ks::Language::turkish).starts_with(display(under_file) + " oluşturulamadı (")) << result.error();
  EXPECT_TRUE(user_text(result.error(), ks::Language::turkish).ends_with(").")) << result.error();
  EXPECT_NE(user_text(result.error(), ks::Language::turkish).find(" (os error "), std::string::npos) << result.error();
  EXPECT_EQ(log.steps(), std::vector<std::string>{"prepare"});
}

TEST_F(Install, SetupThatCannotBeCopiedNamesTheUninstaller) {
  const Path missing_setup = join(scratch.path(), "missing-setup.exe");
  const auto result = perform_install(payload, {dir, false, false}, missing_setup, ignore_progress);
  ASSERT_FALSE(result);
  EXPECT_TRUE(user_text(result.error(), ks::Language::turkish).starts_with(display(uninstaller_path(dir)) + " yazılamadı (")) << result.error();
  EXPECT_TRUE(user_text(result.error(), ks::Language::turkish).ends_with(").")) << result.error();
}

// An installation whose entry could not be written: into a folder that was
// there before (an update, a reinstall) its files stay, as every step
// overwrites and the next run repairs it; a first install into a folder it
// made takes it away again.
TEST_F(Install, RegistryFailureReportsNoDoneAndKeepsOnlyAnEarlierFolder) {
  Payload unwritable = payload;
  unwritable.product.name = std::string(300, 'k');  // longer than a registry key name may be
  for (const bool folder_was_there : {true, false}) {
    SCOPED_TRACE(folder_was_there ? "existing folder" : "new folder");
    if (folder_was_there) std::filesystem::create_directories(dir);
    ProgressLog log;
    const auto result = perform_install(unwritable, {dir, false, false}, setup_exe(), log.sink());
    ASSERT_FALSE(result);
    EXPECT_TRUE(user_text(result.error(), ks::Language::turkish).starts_with("Kayıt defterine yazılamadı (")) << result.error();
    EXPECT_EQ(log.steps(), (std::vector<std::string>{"prepare", "files", "registry"}));
    EXPECT_EQ(is_file(app_exe_path(product, dir)), folder_was_there);
    EXPECT_EQ(is_file(uninstaller_path(dir)), folder_was_there);
    EXPECT_EQ(path_exists(dir), folder_was_there);
    std::filesystem::remove_all(dir);
  }
}

// A first install that fails takes away what it made: the install folder it
// had to create with the files it put there, and nothing of a folder that was there.
TEST_F(Install, FailedFirstInstallLeavesNothingButWhatWasThereBefore) {
  std::vector<std::uint8_t> damaged_stream(payload.stream.begin(), payload.stream.end());
  damaged_stream[1] ^= 0xFF;
  Payload damaged = payload, mismatched = payload;
  damaged.stream = damaged_stream;
  mismatched.product.sha256 = mismatched.files[0].sha256 = std::string(64, '0');
  const Path missing_setup = join(scratch.path(), "missing-setup.exe");
  const struct {
    const char* what;
    const Payload& payload;
    Path setup;
  } cases[] = {
      {"damaged stream", damaged, setup_exe()},
      {"digest that does not match", mismatched, setup_exe()},
      {"uninstaller that cannot be copied (the executable was in place)", payload, missing_setup},
  };
  std::filesystem::create_directories(dir.parent_path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(path_exists(dir));
    ASSERT_FALSE(perform_install(c.payload, {dir, true, true}, c.setup, ignore_progress));
    EXPECT_FALSE(path_exists(dir));
    EXPECT_TRUE(is_folder(dir.parent_path()));  // there before the failed install
    EXPECT_FALSE(read_installed(product));
    EXPECT_FALSE(path_exists(start_menu()));

    // The user's own folder, with the user's files: they stay, and only the
    // install's temporary files are gone.
    std::filesystem::create_directories(dir);
    write_text_file(join(dir, "notlar.txt"), "the user's");
    ASSERT_FALSE(perform_install(c.payload, {dir, true, true}, c.setup, ignore_progress));
    EXPECT_EQ(read_text_file(join(dir, "notlar.txt")), "the user's");
    EXPECT_FALSE(path_exists(temp_exe_path(product, dir)));
    EXPECT_FALSE(path_exists(temp_uninstaller_path(dir)));
    std::filesystem::remove_all(dir);
  }
}

// What a scanner does on real Windows, imitated by another process holding
// the file: a leftover it is still reading, the executable it checks, for
// longer than the old wait of 8 s. Each is waited for, none fails the install.
TEST_F(Install, FilesHeldByAnotherProgramAreWaitedFor) {
  ASSERT_TRUE(perform_install(payload, {dir, false, false}, sample_app(), ignore_progress));
  const struct {
    const char* what;
    Path path;
    std::chrono::milliseconds hold;
  } cases[] = {
      {"the unpacking's leftover", temp_exe_path(product, dir), 3000ms},
      {"the uninstaller's leftover", temp_uninstaller_path(dir), 3000ms},
      {"the executable", app_exe_path(product, dir), 10000ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A finished install leaves no temporary files, so those two cases need one created to be
    // held. The executable exists already and keeps its contents.
    if (!is_file(c.path)) write_text_file(c.path, "held");
    // Reset in each round, because the round before left the setup's bytes there and the
    // comparison below would pass without a new copy.
    write_text_file(uninstaller_path(dir), "an older uninstaller");
    {
      // The inner scope destroys the holder before the files are read back. The failure check
      // inside is an EXPECT, so the remaining cases still run.
      const HeldFile held(c.path, c.hold);
      const auto result = perform_install(payload, {dir, false, false}, setup_exe(), ignore_progress);
      EXPECT_TRUE(result) << result.error();
    }
    EXPECT_EQ(read_bytes(app_exe_path(product, dir)), read_bytes(sample_app()));
    EXPECT_EQ(read_bytes(uninstaller_path(dir)), read_bytes(setup_exe()));
    EXPECT_FALSE(path_exists(temp_exe_path(product, dir)));
    EXPECT_FALSE(path_exists(temp_uninstaller_path(dir)));
  }
}

// A scanner that quarantines the executable right after it was renamed into
// place (imitated at the progress report that follows): no entry is written
// for an installation that is not there.
TEST_F(Install, ExecutableGoneOrChangedAfterItsRenameFailsBeforeTheEntry) {
  const struct {
    const char* what;
    void (*act)(const Path&);
    const char* detail;
  } cases[] = {
      {"deleted", [](const Path& exe) { DeleteFileW(exe.c_str()); }, nullptr},
      {"emptied", [](const Path& exe) { write_text_file(exe, ""); }, "boyutu 0 bayt, olması gereken "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Path exe = app_exe_path(product, dir);
    ProgressLog log;
    ProgressSink sink = [&](std::string_view step, double value) {
      if (step == "files" && value == 0.9) c.act(exe);
      log.sink()(step, value);
    };
    const auto result = perform_install(payload, {dir, true, true}, setup_exe(), sink);
    ASSERT_FALSE(result);
    EXPECT_TRUE(user_text(result.error(), ks::Language::turkish).starts_with(display(exe) + " yerleştirildikten sonra okunamadı (")) << result.error();
    EXPECT_TRUE(user_text(result.error(), ks::Language::turkish).ends_with("). Bir güvenlik programı dosyayı karantinaya almış olabilir."))
        << result.error();
    if (c.detail) EXPECT_NE(user_text(result.error(), ks::Language::turkish).find(c.detail), std::string::npos) << result.error();
    EXPECT_FALSE(reg_key_exists(uninstall_key_path(product)));
    EXPECT_FALSE(path_exists(start_menu()));
    EXPECT_NE(log.steps().back(), "done");
  }
}

// The shell refuses the desktop shortcut (controlled folder access on real
// Windows; here a folder stands where the shortcut would go): the run fails,
// but the installation has its entry and Windows' list can remove it.
TEST_F(Install, RefusedShortcutLeavesAnInstallationWindowsListCanRemove) {
  std::filesystem::create_directories(desktop());
  const auto result = perform_install(payload, {dir, true, true}, setup_exe(), ignore_progress);
  ASSERT_FALSE(result);
  EXPECT_TRUE(user_text(result.error(), ks::Language::turkish).starts_with("Kısayol oluşturulamadı (" + display(desktop()) + "): ")) << result.error();
  EXPECT_TRUE(is_file(app_exe_path(product, dir)));
  EXPECT_EQ(reg_string(uninstall_key_path(product), L"UninstallString"),
            L"\"" + uninstaller_path(dir).native() + L"\" /UNINSTALL");
  std::filesystem::remove(desktop());
}

// The setup downloaded from the web carries the zone it came from in a named
// stream; neither the uninstaller nor its temporary copy may inherit it, or
// Windows asks before every uninstall.
TEST(CopyWithoutStreams, TakesTheContentsAndNoNamedStream) {
  ScratchDir scratch("ks-copy");
  const Path source = join(scratch.path(), "indirilen-kurulum.exe");
  const Path target = join(scratch.path(), "uninstall.exe.yeni");
  write_text_file(source, "setup bytes");
  write_text_file(target, "an older, longer leftover of an interrupted run");
  const Path zone = Path(source.native() + L":Zone.Identifier");
  const bool streams_kept = [&] {
    const unique_handle stream(
        CreateFileW(zone.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!stream) return false;
    DWORD written = 0;
    return WriteFile(stream.get(), "[ZoneTransfer]\r\nZoneId=3\r\n", 26, &written, nullptr) == TRUE;
  }();
  ASSERT_TRUE(copy_file_with_retry(source, target));
  EXPECT_EQ(read_text_file(target), "setup bytes");
  if (!streams_kept) GTEST_SKIP() << "this Wine prefix keeps no named streams: the copy's streams cannot be seen";
  EXPECT_TRUE(path_exists(zone));
  EXPECT_FALSE(path_exists(Path(target.native() + L":Zone.Identifier")));
}

TEST(SameFile, ComparesWhatTheSystemResolvesNotTheSpelling) {
  ScratchDir scratch("ks-same");
  const Path file = join(scratch.path(), "Uninstall.exe");
  const Path other = join(scratch.path(), "other.exe");
  write_text_file(file, "x");
  write_text_file(other, "x");
  std::filesystem::create_directory(join(scratch.path(), "sub"));

  EXPECT_TRUE(same_file(file, file));
  EXPECT_TRUE(same_file(file, join(scratch.path(), "UNINSTALL.EXE")));
  EXPECT_TRUE(same_file(file, join(scratch.path(), "sub\\..\\Uninstall.exe")));
  EXPECT_FALSE(same_file(file, other));  // same bytes, another file
  // A path that cannot be opened gives false and not an error.
  EXPECT_FALSE(same_file(file, join(scratch.path(), "missing.exe")));
  EXPECT_FALSE(same_file(Path(), file));
  // Two empty paths are spelled alike, but no file stands behind them, so they are not the same
  // file.
  EXPECT_FALSE(same_file(Path(), Path()));
}

}  // namespace
}  // namespace ks::test
