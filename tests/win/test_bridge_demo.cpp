// Demo mode through the harness without payload: every KS_DEMO scenario,
// its records, its simulated jobs and the one-time running answer.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/language.h"
#include "core/wide.h"
#include "harness_session.h"
#include "main/backend/setup_state.h"
#include "win_test_support.h"

namespace ks {
namespace {

using test::HarnessSession;
using test::Json;
using test::Reply;

// The folder the demo reports and the one the tests send back. Its dotless "ı" is outside ASCII,
// so comparing it also checks that the text survives encoding in both directions.
constexpr char kDemoFolder[] = "C:\\Users\\Kullanıcı\\AppData\\Local\\Korvena Reza";
constexpr char kDemoError[] =
    "Demo: C:\\Users\\Kullanıcı\\AppData\\Local\\Korvena Reza\\korvena-zari.exe yazılamadı (Erişim engellendi).";

// The scenario reaches the harness only through its environment, so it is fixed for the life of a
// session; `args` are the ordinary command line switches.
HarnessSession demo_session(const std::wstring& scenario, const std::vector<std::string>& args = {}) {
  return HarnessSession(test::demo_harness_exe(), args, {{L"KS_DEMO", scenario}});
}

// closeApp is the caller's consent to closing a running program; it matters only in the running
// scenario, where a job without it is refused once.
Json install_args(bool close_app) { return {{"dir", kDemoFolder}, {"desktop", true}, {"closeApp", close_app}}; }
Json uninstall_args(bool remove_data, bool close_app) { return {{"removeData", remove_data}, {"closeApp", close_app}}; }

int count(const std::vector<std::string>& steps, std::string_view step) {
  return static_cast<int>(std::count(steps.begin(), steps.end(), step));
}

// 41 values run from 0/40 to 40/40 in steps of 0.025, so index 20 must hold 0.5. The ASSERT leaves
// only this helper when the count is wrong; the calling test goes on.
void expect_values_step_by_fortieths(const Reply& reply) {
  const auto values = reply.values();
  ASSERT_EQ(values.size(), 41u);
  for (size_t n = 0; n < values.size(); ++n) EXPECT_DOUBLE_EQ(values[n], n / 40.0) << n;
}

// The counts add up to all 41 events (7 + 20 + 7 + 7), so no other step name can occur. With the
// order checked below, prepare takes events 0 to 6, files 7 to 26, registry 27 to 33 and shortcuts
// 34 to 40.
void expect_simulated_install(const Reply& reply) {
  const auto steps = reply.steps();
  ASSERT_EQ(steps.size(), 41u);
  EXPECT_EQ(count(steps, "prepare"), 7);
  EXPECT_EQ(count(steps, "files"), 20);
  EXPECT_EQ(count(steps, "shortcuts"), 7);
  EXPECT_EQ(count(steps, "registry"), 7);
  // Steps are ranked by their place in `order`, not by the alphabet, so a step that returns after
  // a later one has begun fails the check.
  EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end(), [](const std::string& a, const std::string& b) {
    const std::vector<std::string> order = {"prepare", "files", "registry", "shortcuts"};
    return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
  }));
  expect_values_step_by_fortieths(reply);
}

TEST(DemoRecord, EveryScenario) {
  struct Case {
    const wchar_t* scenario;
    const char* mode;
    Json installed;
    const char* relation;
  };
  // The installed version equals the running one, which is what makes the relation "same"; the
  // newer and upgrade rows differ from it only in the version.
  const Json same = {{"dir", kDemoFolder}, {"version", KS_VERSION}};
  const Case cases[] = {
      {L"", "install", nullptr, "fresh"},
      {L"same", "install", same, "same"},
      {L"SAME", "install", same, "same"},  // lower-cased before matching
      {L" same", "install", nullptr, "fresh"},  // but never trimmed
      {L"newer", "install", {{"dir", kDemoFolder}, {"version", "9.0.0"}}, "newer"},
      {L"Upgrade", "install", {{"dir", kDemoFolder}, {"version", "0.8.0"}}, "upgrade"},
      {L"uninstall", "uninstall", nullptr, "fresh"},
      {L"RUNNING", "install", nullptr, "fresh"},
      {L"error", "install", nullptr, "fresh"},
      {L"anything", "install", nullptr, "fresh"},
  };
  // Each scenario needs its own harness process, and so each answer below carries id 1.
  for (const auto& c : cases) {
    auto session = demo_session(c.scenario);
    const auto reply = session.call("setup_state");
    // Stops before the record is indexed, and the message tells a harness that ended from one that
    // hangs.
    ASSERT_TRUE(reply.answer.is_object()) << "KS_DEMO=\"" << from_wide(c.scenario) << "\": no answer; the harness "
                                          << (session.wait_exit(std::chrono::seconds(5)) ? "ended" : "still runs");
    // The record is compared whole, so an added or missing field fails too. Only `texts` is copied
    // from the reply itself, which takes it out of this comparison; it is checked separately
    // below.
    const Json want = {{"mode", c.mode},
                       {"passive", false},
                       {"update", false},
                       {"restart", false},
                       {"lang", test::expected_language()},
                       {"demo", true},
                       {"product", {{"name", "Korvena Reza"}, {"nameEn", "Korvena Dazed"}, {"version", KS_VERSION},
                                    {"size", 7500000}, {"url", KS_PRODUCT_URL}, {"texts", reply.answer["ok"]["product"]["texts"]}}},
                       {"installed", c.installed},
                       {"relation", c.relation},
                       {"dir", kDemoFolder},
                       {"desktop", true}};
    EXPECT_EQ(reply.answer, (Json{{"id", 1}, {"ok", want}})) << "KS_DEMO=\"" << from_wide(c.scenario) << '"';
    // The demo shows our own product's texts, decoded from the image, in every language.
    const Json& texts = reply.answer["ok"]["product"]["texts"];
    for (const std::string_view code : kLanguageCodes) EXPECT_TRUE(texts.contains(code)) << code;
    EXPECT_EQ(texts["en"]["tagline"], "Your stock, always in view.");
    EXPECT_EQ(texts["de"]["tagline"], "Ihr Lagerbestand, immer im Blick.");
    EXPECT_EQ(texts["ar"]["fact3"], "يعمل دون اتصال");
  }
}

TEST(DemoRecord, SwitchesStillCount) {
  // The same scenario alone reports mode "install" and all three flags false, so each changed
  // field here comes from a switch, while the relation still comes from the scenario.
  auto session = demo_session(L"same", {"/P", "/UPDATE", "/R", "/UNINSTALL"});
  auto record = session.call("setup_state").value();
  EXPECT_EQ(record["mode"], "uninstall");
  EXPECT_EQ(record["passive"], true);
  EXPECT_EQ(record["update"], true);
  EXPECT_EQ(record["restart"], true);
  EXPECT_EQ(record["relation"], "same");
}

TEST(DemoJobs, InstallSimulatesFortyOneEvents) {
  auto session = demo_session(L"");
  const auto started = std::chrono::steady_clock::now();
  const auto reply = session.call("install", install_args(false));
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(reply.answer, (Json{{"id", 1}, {"ok", nullptr}}));
  expect_simulated_install(reply);
  EXPECT_EQ(reply.steps().back(), "shortcuts");
  // 41 events with 45 ms after each take at least 1845 ms; the bound of 1800 ms leaves out one
  // pause.
  EXPECT_GE(elapsed, std::chrono::milliseconds(40 * 45));  // 45 ms after each event
}

TEST(DemoJobs, UninstallEndsOnDataOnlyWithRemoveData) {
  auto session = demo_session(L"");
  // Both rounds share one session, which also shows that a finished job leaves the harness ready
  // for the next.
  for (bool remove_data : {false, true}) {
    const auto reply = session.call("uninstall", uninstall_args(remove_data, false));
    EXPECT_TRUE(reply.ok()) << reply.answer.dump();
    const auto steps = reply.steps();
    ASSERT_EQ(steps.size(), 41u);
    EXPECT_EQ(count(steps, "shortcuts"), 10);
    EXPECT_EQ(count(steps, "files"), 10);
    // Either way the events total 41: 10 + 10 + 21 without removing data, 10 + 10 + 10 + 11 with
    // it. The last 11 events move from registry to data.
    EXPECT_EQ(count(steps, "registry"), remove_data ? 10 : 21);
    EXPECT_EQ(count(steps, "data"), remove_data ? 11 : 0);
    EXPECT_EQ(steps.back(), remove_data ? "data" : "registry");
    expect_values_step_by_fortieths(reply);
  }
}

TEST(DemoJobs, ErrorScenarioFailsTheInstallAfterItsProgressOnly) {
  auto session = demo_session(L"Error");
  const auto install = session.call("install", install_args(true));
  // The failure comes in the final answer, after progress has run to 1.0 exactly as in a
  // successful install.
  expect_simulated_install(install);
  EXPECT_EQ(install.answer["id"], 1);
  EXPECT_EQ(install.answer["err"]["code"], "FAILED");
  EXPECT_EQ(install.answer["err"]["message"], kDemoError);
  EXPECT_EQ(install.answer["err"]["texts"]["tr"], kDemoError);
  // The error belongs to install alone: the same session then uninstalls without one.
  const auto uninstall = session.call("uninstall", uninstall_args(true, false));
  EXPECT_EQ(uninstall.answer, (Json{{"id", 2}, {"ok", nullptr}}));
}

// Compared as a whole object, so the message must be empty and no `texts` may come with it, unlike
// the FAILED answer of the error scenario.
const Json kAppRunning = {{"code", "APP_RUNNING"}, {"message", ""}};

TEST(DemoJobs, RunningAnswersOnceThenTheRepeatedCallSucceeds) {
  auto session = demo_session(L"running");
  const auto first = session.call("install", install_args(false));
  EXPECT_EQ(first.answer, (Json{{"id", 1}, {"err", kAppRunning}}));
  // The refusal comes before any progress event, so the repeated call starts from the first step.
  EXPECT_TRUE(first.events.empty());
  const auto again = session.call("install", install_args(true));
  EXPECT_TRUE(again.ok()) << again.answer.dump();
  expect_simulated_install(again);
  // Shown once per run: a later uninstall without closeApp simply runs.
  const auto uninstall = session.call("uninstall", uninstall_args(false, false));
  EXPECT_TRUE(uninstall.ok()) << uninstall.answer.dump();
  EXPECT_EQ(uninstall.steps().size(), 41u);
}

TEST(DemoJobs, RunningWithCloseAppFirstStillAnswersOnceLater) {
  auto session = demo_session(L"RUNNING");
  // A call that already allows closing the program does not use up the one-time answer. The
  // uninstall after it gets that answer, and the last install, again without closeApp, then
  // succeeds.
  EXPECT_TRUE(session.call("install", install_args(true)).ok());
  EXPECT_EQ(session.call("uninstall", uninstall_args(false, false)).value(), kAppRunning);
  EXPECT_TRUE(session.call("install", install_args(false)).ok());
}

TEST(DemoJobs, SecondJobIsRefusedAtOnceAndQuitWaitsForTheFirst) {
  auto session = demo_session(L"");
  // send does not wait for an answer, so all three requests are under way together, with ids 1, 2
  // and 3.
  const int first = session.send("install", install_args(false));
  const int second = session.send("uninstall", uninstall_args(false, false));
  const int quit = session.send("quit", Json::object());

  // The first job needs at least 1800 ms, so an answer within 1500 ms cannot have waited for it.
  const auto refused = session.wait_answer(second, std::chrono::milliseconds(1500));  // long before the first ends
  EXPECT_EQ(refused.answer, (Json{{"id", second}, {"err", {{"code", "FAILED"}, {"message", "busy"}}}}));
  // During a job quit is answered with ok but has no effect, and it is not kept for later: the
  // checks below find no exit event and a live process once the job is done.
  const auto ignored = session.wait_answer(quit, std::chrono::milliseconds(1500));
  EXPECT_EQ(ignored.answer, (Json{{"id", quit}, {"ok", nullptr}}));

  const auto done = session.wait_answer(first);
  EXPECT_EQ(done.answer, (Json{{"id", first}, {"ok", nullptr}}));
  EXPECT_FALSE(done.has_event("__exit"));
  // A zero timeout only asks whether the process has ended by now.
  EXPECT_FALSE(session.wait_exit(std::chrono::milliseconds(0)));

  // Idle again: quit now ends the program with status 0.
  auto after = session.call("quit");
  // Id 4, because the three requests sent above used up 1 to 3.
  EXPECT_EQ(after.answer, (Json{{"id", 4}, {"ok", nullptr}}));
  // The exit event is a line of its own after the answer, so it is read separately, before waiting
  // for the process to end.
  const auto exit_event = session.next_line();
  ASSERT_TRUE(exit_event);
  EXPECT_EQ(*exit_event, (Json{{"event", "__exit"}, {"payload", 0}}));
  EXPECT_EQ(session.wait_exit(), 0u);
}

TEST(DemoJobs, LaunchEndsTheInstallerWithStatusZero) {
  auto session = demo_session(L"same", {"/ARGS", "--demo"});
  // launch ends the program as an idle quit does: first the answer, then the __exit event with
  // payload 0, then the process with the same status.
  const auto reply = session.call("launch");
  EXPECT_EQ(reply.answer, (Json{{"id", 1}, {"ok", nullptr}}));
  EXPECT_EQ(session.next_line(), (Json{{"event", "__exit"}, {"payload", 0}}));
  EXPECT_EQ(session.wait_exit(), 0u);
}

}  // namespace
}  // namespace ks
