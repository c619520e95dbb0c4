// Real installs, uninstalls and launches driven through the harness with the
// sample payload, checked on Wine's registry, files and processes.
#include <gtest/gtest.h>


#include "core/wide.h"
#include "harness_session.h"
#include "machine_support.h"
#include "main/backend/setup_state.h"
#include "ops/locations.h"
#include "product_traces.h"
#include "win_test_support.h"

namespace ks {
namespace {

using test::HarnessSession;
using test::Json;
using test::Reply;

// The expected paths and registry key are computed from this description, while the harness works
// from its sample payload. Both have to describe the same product, or the checks would look in
// places the harness does not touch.
const Product kProduct = builtin_product();

// The folder travels as display text because that is the form in which the page holds it. The keys
// are the ones the page sends, and a desktop shortcut is asked for unless a test passes false.
Json install_args(const std::filesystem::path& dir, bool close_app, bool desktop = true) {
  return {{"dir", display(dir)}, {"desktop", desktop}, {"closeApp", close_app}};
}
Json uninstall_args(bool remove_data, bool close_app) { return {{"removeData", remove_data}, {"closeApp", close_app}}; }

// A job that succeeds has nothing to return, so its answer is {"id": n, "ok": null}. Tests compare
// whole answers with this, so an extra member in the answer would fail them.
const Json kOk = nullptr;
// The whole error object for a refusal because the application is running: an empty message and no
// "texts" member, unlike the FAILED errors checked further down.
const Json kAppRunning = {{"code", "APP_RUNNING"}, {"message", ""}};

// prepare 0.02, files from 0.04 to 0.86, [closing 0.87], then files 0.9, [shortcuts 0.92], registry 0.96, done 1.
void expect_install_events(const Reply& reply, bool closing = false) {
  // Joins the two parallel lists into (step, value) pairs, so that order, name and number are
  // compared together. It relies on steps() and values() having the same length.
  std::vector<std::pair<std::string, double>> events;
  for (size_t i = 0; i < reply.steps().size(); ++i) events.emplace_back(reply.steps()[i], reply.values()[i]);
  size_t at = 0;
  // The shortest valid run has six events: prepare, one unpacking step and the four of the tail. A
  // failed ASSERT here leaves only this helper, and the calling test goes on.
  ASSERT_GT(events.size(), at + 5) << reply.events.size();
  EXPECT_EQ(events[at++], std::make_pair(std::string("prepare"), 0.02));
  const size_t first_chunk = at;
  // The step name "files" is used both for unpacking and for the later 0.9 event, so the value
  // tells them apart. With files 0.04, 0.45, 0.86, 0.9 the loop takes the first three and leaves
  // 0.9 for the tail.
  while (at < events.size() && events[at].first == "files" && events[at].second <= 0.86) {
    EXPECT_GE(events[at].second, 0.04);
    // The first unpacking event has only "prepare" before it, so the comparison starts with the
    // second. Equal neighbours pass, since progress may stand still but not fall.
    if (at > first_chunk) EXPECT_GE(events[at].second, events[at - 1].second);
    ++at;
  }
  EXPECT_GT(at, first_chunk) << "no unpacking progress";
  // The application is closed only once every new file is unpacked and verified.
  if (closing) {
    // The loop above may have used up every event, so the size is checked again before indexing.
    ASSERT_GT(events.size(), at);
    EXPECT_EQ(events[at++], std::make_pair(std::string("closing"), 0.87));
  }
  const std::vector<std::pair<std::string, double>> tail = {
      {"files", 0.9}, {"registry", 0.92}, {"shortcuts", 0.96}, {"done", 1.0}};
  // Compares everything that is left, not just the last events. A step missing from the tail, an
  // extra one after "done", or a "closing" that the caller did not announce all fail here.
  EXPECT_EQ(std::vector(events.begin() + static_cast<long>(at), events.end()), tail);
}

// The result stays optional so that tests can compare it directly with a string: an empty optional
// equals no string, and a missing value shows as a failed expectation.
std::optional<std::wstring> uninstall_value(const wchar_t* name) {
  return test::reg_string(uninstall_key_path(kProduct), name);
}

// Gives each test a cleaned product and a scratch folder of its own. Member order matters: dir_ is
// built from scratch_, and destruction runs backwards, so the scratch folder goes before clean_
// does. dir_ is only a path here; nothing creates it, and one test puts a plain file in its place.
class BridgeInstall : public ::testing::Test {
 protected:
  test::CleanProduct clean_{kProduct};
  test::ScratchDir scratch_{"ks-bridge-install"};
  std::filesystem::path dir_ = join(scratch_.path(), "Korvena Reza");
};

TEST_F(BridgeInstall, InstallAndUninstallWithTheirEvents) {
  HarnessSession session(test::harness_exe());
  // A session numbers its calls from 1, and the expected ids below count on that: install is 1,
  // setup_state 2 and uninstall 3. A call added in between shifts the ids after it.
  const auto install = session.call("install", install_args(dir_, false));
  EXPECT_EQ(install.answer, (Json{{"id", 1}, {"ok", kOk}}));
  expect_install_events(install);

  EXPECT_TRUE(std::filesystem::is_regular_file(app_exe_path(kProduct, dir_)));
  EXPECT_TRUE(std::filesystem::is_regular_file(uninstaller_path(dir_)));
  EXPECT_TRUE(std::filesystem::is_regular_file(*desktop_shortcut_path(kProduct)));
  EXPECT_EQ(uninstall_value(L"InstallLocation"), dir_.native());
  EXPECT_EQ(uninstall_value(L"DisplayVersion"), to_wide(KS_VERSION));

  // Asked in the session that did the install, so the record has to show the new copy without a
  // restart of the harness.
  auto state = session.call("setup_state").value();
  EXPECT_EQ(state["installed"], (Json{{"dir", display(dir_)}, {"version", KS_VERSION}}));
  EXPECT_EQ(state["relation"], "same");
  EXPECT_EQ(state["desktop"], true);

  const auto uninstall = session.call("uninstall", uninstall_args(false, false));
  EXPECT_EQ(uninstall.answer, (Json{{"id", 3}, {"ok", kOk}}));
  // Nothing was running, so no closing step may be reported, even though closeApp was false and
  // the question could have come up.
  EXPECT_FALSE(uninstall.has_event("closing"));
  const std::vector<std::string> steps = {"shortcuts", "files", "registry", "done"};
  EXPECT_EQ(uninstall.steps(), steps);  // no "data" without removeData
  EXPECT_EQ(uninstall.values(), (std::vector<double>{0.1, 0.3, 0.6, 1.0}));
  EXPECT_FALSE(std::filesystem::exists(app_exe_path(kProduct, dir_)));
  EXPECT_FALSE(test::reg_key_exists(uninstall_key_path(kProduct)));
}

// The application that started the update reads the run's status: a failed
// job stays a failure when the user then quits, until a later job succeeds.
TEST_F(BridgeInstall, QuitEndsWithTheLastJobsStatus) {
  // A regular file cannot hold a subfolder, so an install below "dosya" fails on every run without
  // any change to permissions.
  test::write_text_file(join(scratch_.path(), "dosya"), "x");
  const auto unwritable = join(scratch_.path(), "dosya\\Korvena Reza");
  struct Case {
    const char* name;
    std::vector<std::filesystem::path> installs;
    DWORD status;
  };
  // The first case ends with the failed install and must exit with 1. The second follows the same
  // failure with a good install into dir_, which brings the status back to 0. Each case gets a new
  // harness, so no status carries over.
  for (const Case& c : {Case{"failed", {unwritable}, 1}, Case{"failed, then done", {unwritable, dir_}, 0}}) {
    HarnessSession session(test::harness_exe(), {"/P"});
    // The replies are dropped on purpose: only the status that the run ends with is under test.
    for (const auto& dir : c.installs) (void)session.call("install", install_args(dir, false));
    EXPECT_TRUE(session.call("quit").ok()) << c.name;
    // The status shows twice, as the payload of the __exit event and as the exit code of the
    // process, and both must agree.
    EXPECT_EQ(session.next_line(), (Json{{"event", "__exit"}, {"payload", c.status}})) << c.name;
    EXPECT_EQ(session.wait_exit(), c.status) << c.name;
  }
}

TEST_F(BridgeInstall, UninstallWithRemoveDataDeletesTheDataFolders) {
  HarnessSession session(test::harness_exe());
  // Installed without the desktop shortcut, which also checks that "desktop": false is honoured
  // before the data part begins.
  ASSERT_TRUE(session.call("install", install_args(dir_, false, false)).ok());
  EXPECT_FALSE(std::filesystem::exists(*desktop_shortcut_path(kProduct)));
  const auto roaming = *roaming_data_path(kProduct);
  const auto local = *local_data_path(kProduct);
  // The installed application is not started in this test, so its data folders are made by hand.
  // The subfolder and the non-ASCII file name make the removal recurse and handle wide names.
  std::filesystem::create_directories(roaming);
  std::filesystem::create_directories(join(local, "alt"));
  test::write_text_file(join(roaming, "envanter.db"), "veri");
  test::write_text_file(join(local, "alt\\önbellek"), "veri");

  const auto uninstall = session.call("uninstall", uninstall_args(true, false));
  EXPECT_TRUE(uninstall.ok()) << uninstall.answer.dump();
  const auto steps = uninstall.steps();
  ASSERT_FALSE(steps.empty());
  // Only the presence of the "data" step is checked, not its place among the others. The uninstall
  // without removeData above is the counterpart that must not report it.
  EXPECT_NE(std::find(steps.begin(), steps.end(), "data"), steps.end());
  EXPECT_FALSE(std::filesystem::exists(roaming));
  EXPECT_FALSE(std::filesystem::exists(local));
}

TEST_F(BridgeInstall, ReadOnlyDataFilesAreRemovedToo) {
  HarnessSession session(test::harness_exe());
  ASSERT_TRUE(session.call("install", install_args(dir_, false, false)).ok());
  const auto roaming = *roaming_data_path(kProduct);
  std::filesystem::create_directories(join(roaming, "yedek"));
  // One file lies directly in the data folder and one in a subfolder, so the attribute has to be
  // dealt with at both depths. Windows refuses a plain delete of a read-only file, and one file
  // left behind would keep the folder alive.
  for (const char* name : {"envanter.db", "yedek\\eski.db"}) {
    const auto file = join(roaming, name);
    test::write_text_file(file, "veri");
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  const auto uninstall = session.call("uninstall", uninstall_args(true, false));
  EXPECT_TRUE(uninstall.ok()) << uninstall.answer.dump();
  EXPECT_FALSE(std::filesystem::exists(roaming));
}

// "Remove my data" never deletes what a link in the data folder points to.
TEST_F(BridgeInstall, DataRemovalNeverFollowsLinksOutOfTheDataFolder) {
  // Wine's kernel32 exports this function and Windows' own does not, so its absence means the test
  // is not running on Wine.
  if (!GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"))
    GTEST_SKIP() << "links are made through Wine's host file system";
  HarnessSession session(test::harness_exe());
  ASSERT_TRUE(session.call("install", install_args(dir_, false, false)).ok());
  const auto outside_file = join(scratch_.path(), "belge.txt");
  const auto outside_folder = join(scratch_.path(), "Belgeler");
  test::write_text_file(outside_file, "kullanıcının");
  std::filesystem::create_directories(outside_folder);
  test::write_text_file(join(outside_folder, "rapor.txt"), "kullanıcının");

  const auto roaming = *roaming_data_path(kProduct);
  // The subfolder has to exist before the links are made, because one of them is placed inside it.
  std::filesystem::create_directories(join(roaming, "alt"));
  test::write_text_file(join(roaming, "envanter.db"), "veri");
  test::write_text_file(join(roaming, "alt\\yedek.db"), "veri");
  const auto file_link = join(roaming, "belge.txt");
  const auto folder_link = join(roaming, "alt\\Belgeler");
  // Each pair is the target outside the data folder, then the link inside it. One link leads to a
  // file and one to a folder, since following the second would delete a whole tree.
  const test::HostLink links[] = {{outside_file, file_link}, {outside_folder, folder_link}};
  // Shows that both links really resolve before the uninstall. Links that led nowhere would let
  // the checks on the outside files pass without proving anything.
  ASSERT_TRUE(std::filesystem::exists(file_link));
  ASSERT_TRUE(std::filesystem::exists(join(folder_link, "rapor.txt")));

  // The answer is not required to be a success, because both outcomes are accepted below. What
  // must hold either way is that the outside files keep their content and the ordinary data files
  // are gone.
  const auto uninstall = session.call("uninstall", uninstall_args(true, false));
  EXPECT_EQ(test::read_text_file(outside_file), "kullanıcının");
  EXPECT_EQ(test::read_text_file(join(outside_folder, "rapor.txt")), "kullanıcının");
  EXPECT_FALSE(std::filesystem::exists(join(roaming, "envanter.db")));
  EXPECT_FALSE(std::filesystem::exists(join(roaming, "alt\\yedek.db")));
  // Left where the system cannot remove a link as a link, and then named.
  if (!uninstall.ok()) {
    EXPECT_EQ(uninstall.value()["code"], "FAILED");
    const std::string message = uninstall.value()["message"].get<std::string>();
    EXPECT_TRUE(message.starts_with("Veriler silinemedi (" + display(roaming) + "): ")) << message;
    // The message names one link, and which of the two is reached first is not fixed, so either is
    // accepted. The system's own words may not stand after the link's sentence, as it must end the
    // message.
    const auto names = [&](const std::filesystem::path& link) {
      return message.ends_with(display(link) + " veri klasörünün dışını gösteren bir bağlantı; silinmedi.");
    };
    EXPECT_TRUE(names(file_link) || names(folder_link)) << message;
    // The English page words the link itself in English too.
    const std::string english = uninstall.value()["texts"]["en"].get<std::string>();
    const auto names_in_english = [&](const std::filesystem::path& link) {
      return english == "Could not delete the data (" + display(roaming) + "): " + display(link) +
                            " leads outside the data folder; it was left.";
    };
    EXPECT_TRUE(names_in_english(file_link) || names_in_english(folder_link)) << english;
  }
  // The installation itself is gone either way.
  EXPECT_FALSE(std::filesystem::exists(dir_));
}

// The folder comes from the page; one that is not a full path would land in the
// harness's working folder and be registered as such.
TEST_F(BridgeInstall, FolderThatIsNotAFullPathIsRefusedBeforeAnythingIsMade) {
  // Must come before the session, because a process takes its working folder from its parent when
  // it starts. With the scratch folder as working folder, a "rel" made by mistake would appear
  // there and fail the is_empty check below.
  const test::WorkingFolder here(scratch_.path());
  HarnessSession session(test::harness_exe());
  const std::pair<const char*, const char*> cases[] = {
      {"rel", "Kurulum klasörü tam bir yol değil: rel"},
      {"", "Kurulum klasörü belirtilmemiş."},
  };
  // Too deep for the files it would hold: refused the same way, naming the folder.
  const std::string deep = display(scratch_.path()) + "\\" + std::string(250 - display(scratch_.path()).size(), 'd');
  // The page reads the code and the Turkish message; the other languages' words ride beside them.
  const auto code_and_message = [](const Json& err) { return Json{{"code", err["code"]}, {"message", err["message"]}}; };
  // The folder is 251 bytes long: with a scratch path of 60, that is 60 + 1 separator + 190
  // letters. It stays under the 260 characters of MAX_PATH itself, so it is the files inside that
  // would not fit. The sum needs a scratch path of at most 250 bytes.
  const auto deep_install = session.call("install", Json{{"dir", deep}, {"desktop", true}, {"closeApp", false}});
  EXPECT_EQ(code_and_message(deep_install.answer["err"]),
            (Json{{"code", "FAILED"}, {"message", "Kurulum klasörünün yolu çok uzun: " + deep + ". Daha kısa bir yol seçin."}}));
  for (const auto& [dir, text] : cases) {
    // The text goes out exactly as written, without passing through a path first, just as a page
    // could send it.
    const auto install = session.call("install", Json{{"dir", dir}, {"desktop", true}, {"closeApp", false}});
    EXPECT_EQ(code_and_message(install.answer["err"]), (Json{{"code", "FAILED"}, {"message", text}}))
        << install.answer.dump();
    EXPECT_TRUE(install.answer["err"]["texts"].contains("en")) << install.answer.dump();
    // Not even "prepare" may be reported: the folder is judged before the job's first step.
    EXPECT_TRUE(install.events.empty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch_.path()));
  EXPECT_FALSE(test::reg_key_exists(uninstall_key_path(kProduct)));
}

TEST_F(BridgeInstall, SecondJobIsRefusedAtOnceAndQuitWaits) {
  HarnessSession session(test::harness_exe());
  // All three requests go out before any answer is read, so the second install and the quit reach
  // the harness while the first install is still working.
  const int first = session.send("install", install_args(dir_, false));
  const int second = session.send("install", install_args(dir_, false));
  const int quit = session.send("quit", Json::object());
  Reply all;  // the first job's events arrive while the others are answered
  // Waiting for one answer also collects the events that came in before it. Appending them in the
  // order of the waits puts the first job's progress back together, so that it can be checked as
  // one run.
  auto take = [&all](Reply reply) {
    all.events.insert(all.events.end(), reply.events.begin(), reply.events.end());
    return reply.answer;
  };
  EXPECT_EQ(take(session.wait_answer(second)), (Json{{"id", second}, {"err", {{"code", "FAILED"}, {"message", "busy"}}}}));
  EXPECT_EQ(take(session.wait_answer(quit)), (Json{{"id", quit}, {"ok", kOk}}));
  EXPECT_EQ(take(session.wait_answer(first)), (Json{{"id", first}, {"ok", kOk}}));
  // A quit during a job is answered with ok but does not end the program. Only the quit sent after
  // the job has ended brings the __exit event.
  EXPECT_FALSE(all.has_event("__exit"));
  expect_install_events(all);

  EXPECT_TRUE(session.call("quit").ok());
  EXPECT_EQ(session.next_line(), (Json{{"event", "__exit"}, {"payload", 0}}));
  EXPECT_EQ(session.wait_exit(), 0u);
}

TEST_F(BridgeInstall, FailureComesBackAsFailedWithTheProceduresText) {
  // A file where the install folder should be: the folder cannot be created.
  test::write_text_file(dir_, "not a folder");
  HarnessSession session(test::harness_exe());
  const auto install = session.call("install", install_args(dir_, false));
  ASSERT_TRUE(install.answer.contains("err")) << install.answer.dump();
  EXPECT_EQ(install.value()["code"], "FAILED");
  const std::string message = install.value()["message"].get<std::string>();
  // The wording around it may vary with the system, so only the folder's name is looked for in the
  // message.
  EXPECT_NE(message.find(display(dir_)), std::string::npos) << message;
  EXPECT_FALSE(install.has_event("done"));
  // The guard is free again.
  std::filesystem::remove(dir_);
  // A second install in the same session succeeds only if the failed one cleared the busy mark;
  // otherwise it would be refused with "busy".
  EXPECT_TRUE(session.call("install", install_args(dir_, false)).ok());
}

// Reads the sample application's start records.
std::vector<Json> sample_starts(const std::filesystem::path& log) {
  std::vector<Json> starts;
  std::string text = test::read_text_file(log);
  size_t begin = 0, end;
  // Only lines closed by a newline are parsed. A record that the application is still writing is
  // left out and picked up by a later read, so a half-written line does not reach the JSON parser.
  while ((end = text.find('\n', begin)) != std::string::npos) {
    starts.push_back(Json::parse(text.substr(begin, end - begin)));
    begin = end + 1;
  }
  return starts;
}

// Ends the process and waits up to ten seconds for it to be gone, because TerminateProcess returns
// before that and a running executable cannot be deleted during clean-up. When the process cannot
// be opened, for instance because it has already ended, nothing is done.
void end_process(DWORD pid) {
  if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
    TerminateProcess(process, 0);
    WaitForSingleObject(process, 10000);
    CloseHandle(process);
  }
}

// Polls the log 200 times with 50 ms between reads, about ten seconds in all, and returns the
// first record. An empty result means that the application wrote none in that time.
std::optional<Json> wait_for_start(const std::filesystem::path& log) {
  for (int i = 0; i < 200; ++i) {
    const auto starts = sample_starts(log);
    if (!starts.empty()) return starts.front();
    Sleep(50);
  }
  return std::nullopt;
}

TEST_F(BridgeInstall, LaunchStartsTheCopyJustInstalledWithTheApplicationArguments) {
  const auto log = join(scratch_.path(), "starts.jsonl");
  // Everything after /ARGS is for the application: a non-ASCII switch, an argument with a space
  // and an empty one, which are easily lost or split when a command line is put together. The
  // log's path reaches the application through the environment it gets from the harness.
  HarnessSession session(test::harness_exe(), {"/ARGS", "--açık", "iki kelime", ""}, {{L"KS_SAMPLE_LOG", log.native()}});
  ASSERT_TRUE(session.call("install", install_args(dir_, false)).ok());
  // Meanwhile the machine points at another copy: launch must still start the one just installed.
  test::ScratchDir other("ks-bridge-other");
  // The other copy needs its executable, because a registered folder without one does not count as
  // installed and the record would not point at it.
  std::filesystem::copy_file(test::sample_app(), app_exe_path(kProduct, other.path()));
  const std::wstring other_dir = other.path().native();
  RegSetKeyValueW(HKEY_CURRENT_USER, uninstall_key_path(kProduct).c_str(), L"InstallLocation", REG_SZ,
                  other_dir.c_str(), static_cast<DWORD>((other_dir.size() + 1) * sizeof(wchar_t)));
  // Confirms that the record really follows the changed registry, without which the launch would
  // prove nothing. It is also the session's second call, hence id 3 for the launch.
  ASSERT_EQ(session.call("setup_state").value()["installed"]["dir"], display(other.path()));

  EXPECT_EQ(session.call("launch").answer, (Json{{"id", 3}, {"ok", kOk}}));
  EXPECT_EQ(session.next_line(), (Json{{"event", "__exit"}, {"payload", 0}}));
  EXPECT_EQ(session.wait_exit(), 0u);

  const auto start = wait_for_start(log);
  ASSERT_TRUE(start) << "the application did not start";
  EXPECT_EQ((*start)["args"], (Json{"--açık", "iki kelime", ""}));
  // The working folder tells which of the two copies was started. Case is ignored because Windows
  // may spell the same folder differently.
  EXPECT_TRUE(equals_ignoring_ascii_case((*start)["cwd"].get<std::string>(), display(dir_))) << (*start)["cwd"].dump();
  end_process((*start)["pid"].get<DWORD>());
  // Gives a second start, had there been one, time to write its record before they are counted:
  // the launch must start the application exactly once.
  Sleep(500);
  EXPECT_EQ(sample_starts(log).size(), 1u);
}

TEST_F(BridgeInstall, LaunchWithoutTheExecutableIsRefusedWithItsPath) {
  // /D= names the folder, but nothing has been installed there, so the executable that launch
  // looks for does not exist.
  HarnessSession session(test::harness_exe(), {"/D=" + display(dir_)});
  const auto launch = session.call("launch");
  ASSERT_TRUE(launch.answer.contains("err")) << launch.answer.dump();
  // The error of a launch is plain text, not the object with code and message that jobs return.
  // The path comes first, and what follows is left open.
  const std::string text = launch.value().get<std::string>();
  EXPECT_TRUE(text.starts_with(display(app_exe_path(kProduct, dir_)))) << text;
  // The installer stays open.
  EXPECT_FALSE(launch.has_event("__exit"));
  EXPECT_TRUE(session.call("ready").ok());
}

// The page holds folders only as text: the folder "/D=" proposed, named with an
// unpaired surrogate, comes back from it in display form, and the install goes
// to that very folder (or, where the file system refuses such names, Wine's,
// nowhere), never to the folder that merely shows the same.
TEST_F(BridgeInstall, ProposedFolderComesBackFromThePageAsItself) {
  const std::wstring odd = join(scratch_.path(), "K").native() + L"\xD800z";
  const std::filesystem::path look_alike = join(scratch_.path(), "K\uFFFDz");
  // A lone surrogate has no valid UTF-8 form, so the argument is handed over as UTF-16 units
  // instead of as a string.
  auto session = HarnessSession::with_units(test::harness_exe(), {u"/D=" + units_of(odd)});
  const Json record = session.call("setup_state").value();
  // The display form replaces the unpaired surrogate with U+FFFD, so the page sees the same text
  // as for look_alike. That text is what the install below sends back.
  ASSERT_EQ(record["dir"], display(look_alike));
  const auto install = session.call("install", install_args(look_alike, false));
  // Holds whether or not the install succeeds: using the page's text as a path would create
  // exactly this folder.
  EXPECT_FALSE(std::filesystem::exists(look_alike));
  if (install.answer.contains("ok")) {
    EXPECT_TRUE(std::filesystem::exists(app_exe_path(kProduct, odd)));
    EXPECT_EQ(uninstall_value(L"InstallLocation"), odd);
  }
}

// Runs the sample application for as long as the object lives. The object owns the process handle
// and ends the process by force, so the executable is free again when the fixture cleans up, even
// if a test stops early.
class RunningApp {
 public:
  RunningApp(const std::filesystem::path& exe, bool ignore_close = false)
      : process_(test::start(exe, {}, {.env = {{L"KS_SAMPLE_IGNORE_CLOSE", ignore_close ? L"1" : L"0"}}})) {
    // Running as the setup sees it: started, with its window up (slow on a busy machine).
    EXPECT_TRUE(test::wait_until([&] { return test::has_visible_window(GetProcessId(process_)); },
                                 std::chrono::seconds(30)));
  }
  ~RunningApp() {
    // The handle is null when the start failed; the constructor's expectation reports that, and
    // there is nothing to end.
    if (process_) {
      TerminateProcess(process_, 0);
      WaitForSingleObject(process_, 10000);
      CloseHandle(process_);
    }
  }
  // A process handle is signalled once the process has ended. With the default of 0 this only asks
  // for the state at this moment; a larger value gives the process that many milliseconds to
  // finish.
  bool ended(DWORD wait_ms = 0) const { return WaitForSingleObject(process_, wait_ms) == WAIT_OBJECT_0; }

 private:
  HANDLE process_;
};

TEST_F(BridgeInstall, RunningApplicationIsClosedOnlyWhenAllowed) {
  HarnessSession session(test::harness_exe());
  ASSERT_TRUE(session.call("install", install_args(dir_, false)).ok());
  RunningApp app(app_exe_path(kProduct, dir_));

  // closeApp is false, so the job must stop before it reports or changes anything: no events, and
  // the application still runs.
  const auto refused = session.call("install", install_args(dir_, false));
  EXPECT_EQ(refused.answer, (Json{{"id", 2}, {"err", kAppRunning}}));
  EXPECT_TRUE(refused.events.empty());
  EXPECT_FALSE(app.ended());

  // The same request with closeApp set to true, in the same session, so the refusal must not have
  // left the session busy.
  const auto closing = session.call("install", install_args(dir_, true));
  EXPECT_EQ(closing.answer, (Json{{"id", 3}, {"ok", kOk}}));
  expect_install_events(closing, /*closing=*/true);
  EXPECT_TRUE(app.ended(5000));
}

TEST_F(BridgeInstall, UpdateRunClosesTheApplicationWithoutAsking) {
  {
    HarnessSession session(test::harness_exe());
    ASSERT_TRUE(session.call("install", install_args(dir_, false)).ok());
  }
  RunningApp app(app_exe_path(kProduct, dir_));
  HarnessSession session(test::harness_exe(), {"/P", "/UPDATE"});
  // closeApp is false here as well, yet the application is closed: /UPDATE stands in for the
  // permission when installing.
  const auto install = session.call("install", install_args(dir_, false));
  EXPECT_EQ(install.answer, (Json{{"id", 1}, {"ok", kOk}}));
  expect_install_events(install, /*closing=*/true);
  EXPECT_TRUE(app.ended(5000));
}

TEST_F(BridgeInstall, UpdateRunStillAsksBeforeClosingForAnUninstall) {
  {
    HarnessSession session(test::harness_exe());
    ASSERT_TRUE(session.call("install", install_args(dir_, false)).ok());
  }
  RunningApp app(app_exe_path(kProduct, dir_));
  HarnessSession session(test::harness_exe(), {"/UPDATE"});
  // The permission that /UPDATE gives covers installs only. An uninstall without closeApp is
  // refused, and the application stays open.
  EXPECT_EQ(session.call("uninstall", uninstall_args(false, false)).answer, (Json{{"id", 1}, {"err", kAppRunning}}));
  EXPECT_FALSE(app.ended());
  const auto uninstall = session.call("uninstall", uninstall_args(false, true));
  EXPECT_TRUE(uninstall.ok()) << uninstall.answer.dump();
  // Closing must be the first step, before anything is removed.
  EXPECT_EQ(uninstall.steps().front(), "closing");
  EXPECT_TRUE(app.ended(5000));
}

}  // namespace
}  // namespace ks
