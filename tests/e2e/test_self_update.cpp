// The installed application updating itself, as it starts its setup: inside
// its job, twice in a row, with a scanner on the uninstaller, and with an
// update that fails. Each run's status must say what happened, and the user
// is never left without the application.
#include "e2e_support.h"

namespace ks::test {
namespace {

class SelfUpdate : public EndToEnd {
 protected:
  ScratchDir scratch{"ks-e2e-self-update"};
  const fs::path log = scratch.path() / L"app.log";

  RunOptions app_env() const {
    RunOptions options;
    options.env[L"KS_SAMPLE_LOG"] = log.native();
    return options;
  }
  // The application's starts so far, one JSON line each.
  std::vector<std::string> starts() const {
    std::vector<std::string> lines;
    std::string text = read_text_file(log);
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
      lines.push_back(text.substr(at, end - at));
    return lines;
  }
  static int running_copies() {
    const unique_handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    int copies = 0;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
      copies += _wcsicmp(entry.szExeFile, L"korvena-zari.exe") == 0;
    return copies;
  }
  HANDLE start_app() const {
    HANDLE app = start(app_in(default_dir), {}, app_env());
    EXPECT_TRUE(wait_until([&] { return has_visible_window(GetProcessId(app)); }, 30s));
    return app;
  }
};

// The application holds the only handle of a job that ends its processes with
// it, and the setup starts in that job: closing the application ends the job.
TEST_F(SelfUpdate, InAJobThatAllowsLeavingTheUpdateGoesOnOutsideIt) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  RunOptions options = app_env();
  options.capture = true;
  const Process watched = run(fixture("ks-job-app.exe"),
                              {"1", display(app_in(default_dir)), display(setup_exe()), "/S", "/UPDATE", "/R", "/ARGS",
                               "yeniden"},
                              options);
  EXPECT_EQ(watched.exit_code, 0u) << watched.out;
  ASSERT_TRUE(wait_until([&] { return starts().size() == 2; }, 60s)) << read_text_file(log);
  EXPECT_NE(starts()[1].find(R"("args":["yeniden"])"), std::string::npos) << starts()[1];
  EXPECT_TRUE(wait_until([&] { return running_copies() == 1; }, 30s));
  EXPECT_TRUE(registered_at(default_dir));
}

TEST_F(SelfUpdate, InAJobThatForbidsLeavingTheApplicationIsNotClosedAndTheStatusIsOne) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  RunOptions options = app_env();
  options.capture = true;
  const fs::path setup_log = scratch.path() / L"setup.log";
  const Process watched = run(fixture("ks-job-app.exe"),
                              {"0", display(app_in(default_dir)), display(setup_exe()), "/S", "/UPDATE", "/R",
                               "/LOG=" + display(setup_log)},
                              options);
  EXPECT_EQ(watched.exit_code, 1u) << watched.out;
  EXPECT_NE(watched.out.find("setup 1"), std::string::npos) << watched.out;
  // The old copy still runs, never asked to close, and nothing started another.
  EXPECT_EQ(starts().size(), 1u);
  EXPECT_EQ(running_copies(), 1);
  EXPECT_NE(read_text_file(setup_log).find("the application was not closed: this setup runs in its job"),
            std::string::npos)
      << read_text_file(setup_log);
}

// The application is closed only once the new files are unpacked and
// verified: an update whose unpacking fails leaves it running, started once.
// (An update that fails after closing it starts it again: the tree's tests.)
TEST_F(SelfUpdate, AnUpdateWhoseUnpackingFailsNeverClosesTheApplication) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  const unique_handle running(start_app());
  const Process failed = run(setup_variant("e2e-wrong-digest"), {"/S", "/UPDATE", "/R", "/ARGS", "yine"}, app_env());
  EXPECT_EQ(failed.exit_code, 1u);
  EXPECT_EQ(WaitForSingleObject(running.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(starts().size(), 1u) << read_text_file(log);
  EXPECT_EQ(read_bytes(app_in(default_dir)), read_bytes(sample_app()));
}

// A scanner holding the uninstaller it has just seen change: the update waits
// for it rather than taking it for another product's.
TEST_F(SelfUpdate, AnUninstallerHeldForAFewSecondsIsWaitedFor) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  const unique_handle held(CreateEventW(nullptr, TRUE, FALSE, L"ks-e2e-uninstaller-held"));
  const unique_handle locker(
      start(fixture("ks-file-locker.exe"), {display(uninstaller_path(default_dir)), "3000", "ks-e2e-uninstaller-held"}));
  ASSERT_EQ(WaitForSingleObject(held.get(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(setup({"/S", "/UPDATE"}).exit_code, 0u);
  EXPECT_EQ(WaitForSingleObject(locker.get(), 30000), WAIT_OBJECT_0);
  EXPECT_EQ(read_bytes(uninstaller_path(default_dir)), read_bytes(setup_exe()));
}

// A double click on "update now": the second run waits for the first and
// finds its work done; it neither closes nor starts the application again.
TEST_F(SelfUpdate, TwoUpdatesAMomentApartStartTheApplicationOnce) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  const unique_handle running(start_app());
  const fs::path first_log = scratch.path() / L"first.log";
  RunOptions options = app_env();
  const unique_handle first(start(setup_exe(), {"/S", "/UPDATE", "/R", "/LOG=" + display(first_log)}, options));
  ASSERT_TRUE(wait_until([&] { return read_text_file(first_log).find("single-instance lock taken") != std::string::npos; },
                         30s));
  const unique_handle second(start(setup_exe(), {"/S", "/UPDATE", "/R"}, options));
  ASSERT_EQ(WaitForSingleObject(first.get(), 90000), WAIT_OBJECT_0);
  ASSERT_EQ(WaitForSingleObject(second.get(), 90000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(first.get()), 0u);
  EXPECT_EQ(exit_code(second.get()), 0u);
  std::this_thread::sleep_for(2s);  // a start the second run made would show by now
  EXPECT_EQ(starts().size(), 2u) << read_text_file(log);
  EXPECT_EQ(running_copies(), 1);
}

}  // namespace
}  // namespace ks::test
