// The dispatcher in this process with a recording shell and a scripted
// back-end: what the harness cannot show from outside (the busy flag's
// timing, a shell that fails, a back-end that refuses).
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "harness_session.h"
#include "main/backend/backend.h"
#include "main/backend/dispatcher.h"
#include "main/backend/setup_state.h"

namespace ks {
namespace {

using test::Json;

// Stands in for the window and keeps whatever the dispatcher asks of it. Jobs answer from another
// thread, so messages are stored under a lock. It refers to the state, which therefore has to be
// declared before it in each test.
class RecordingShell final : public WindowShell {
 public:
  explicit RecordingShell(const SetupState& state) : state_(state) {}
  bool fail_events = false;

  void post_to_page(std::string message) override {
    Json parsed = Json::parse(message);
    std::lock_guard lock(lock_);
    // Only answers carry an id. The busy flag is read at the very moment of the answer, because a
    // look at it from the test's thread afterwards could come too late to see that it was still
    // set.
    if (parsed.contains("id")) busy_when_answered.push_back(state_.busy());
    messages.push_back(parsed);
    arrived_.notify_all();
    // Thrown after the message has been stored, so a test can still count the events whose
    // delivery failed.
    if (fail_events && parsed.contains("event")) throw std::runtime_error("page gone");
  }
  void show_and_focus() override { ++shown; }
  void exit(int status) override { exits.push_back(status); }
  void open_address(std::string url) override { opened.push_back(std::move(url)); }

  // Waits until `count` answers have arrived.
  bool wait_answers(size_t count) {
    // Counts answers and not messages, so progress events do not end the wait early. It gives up
    // after 30 seconds and returns false, which keeps a lost answer from hanging the test.
    std::unique_lock lock(lock_);
    return arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return busy_when_answered.size() >= count; });
  }

  std::vector<Json> messages;
  std::vector<bool> busy_when_answered;
  std::vector<int> exits;
  std::vector<std::string> opened;
  int shown = 0;

 private:
  const SetupState& state_;
  std::mutex lock_;
  std::condition_variable arrived_;
};

// Makes an exception leave a task. Only the pick_dir test reaches it; the other tests pass it
// because the dispatcher needs a dialog.
class ThrowingDialog final : public FolderDialog {
 public:
  std::expected<std::optional<Path>, std::string> pick_folder(
      std::string_view, const std::optional<Path>&) override {
    throw std::runtime_error("dialog exploded");
  }
};

// A back-end whose jobs send `events` progress events and then wait, when
// asked to, until the test lets them end with `outcome`.
class ScriptedBackend final : public Backend {
 public:
  int events = 3;
  JobResult outcome;
  std::expected<void, Failure> launched;
  bool hold_jobs = false;
  bool throw_from_jobs = false;

  // The mark stays set, so a release that comes before the job begins to wait is not lost. It also
  // means that later held jobs of the same back-end pass straight through.
  void release() {
    std::lock_guard lock(lock_);
    released_ = true;
    release_.notify_all();
  }

  std::expected<nlohmann::ordered_json, std::string> setup_record(const SetupState&) override {
    return nlohmann::ordered_json{{"mode", "install"}};
  }
  JobResult install(SetupState&, InstallOptions, const ProgressSink& progress) override { return run(progress); }
  JobResult uninstall(SetupState&, UninstallOptions, const ProgressSink& progress) override {
    return run(progress);
  }
  std::expected<void, Failure> launch(const SetupState&) override { return launched; }

 private:
  JobResult run(const ProgressSink& progress) {
    // With the default of 3 events the values are 1/3, 2/3 and 1. With events set to 0 the sink is
    // not called, which leaves only answers in the shell's messages.
    for (int n = 1; n <= events; ++n) progress("files", n / static_cast<double>(events));
    // Comes after the events and before the wait, so a job that throws has already reported its
    // progress and does not wait for a release.
    if (throw_from_jobs) throw std::runtime_error("job exploded");
    std::unique_lock lock(lock_);
    if (hold_jobs) release_.wait(lock, [&] { return released_; });
    return outcome;
  }

  std::mutex lock_;
  std::condition_variable release_;
  bool released_ = false;
};

// A state for tests that install nothing: the scripted back-end ignores it, so the folder need not
// exist.
SetupState demo_state() { return SetupState({}, std::nullopt, Language::turkish, L"C:\\nowhere"); }

TEST(Dispatcher, BusyIsClearedBeforeTheJobAnswers) {
  auto state = demo_state();
  RecordingShell shell(state);
  ThrowingDialog dialog;
  ScriptedBackend backend;
  backend.hold_jobs = true;
  // Declared last and so destroyed first: the dispatcher waits for its tasks on the way out, and
  // those still use the state, the shell and the back-end. The other tests keep the same order.
  Dispatcher dispatcher(state, backend, shell, dialog);

  dispatcher.handle(R"({"id":1,"cmd":"install","args":{"dir":"C:\\x","desktop":true,"closeApp":false}})");
  EXPECT_TRUE(state.busy());  // the close guard's view while the job runs
  dispatcher.handle(R"({"id":2,"cmd":"quit"})");
  // The only answer that can arrive now is the one to quit, as the job is held. That fixes the
  // order of the recorded answers.
  ASSERT_TRUE(shell.wait_answers(1));
  backend.release();
  ASSERT_TRUE(shell.wait_answers(2));
  // An answer is sent from inside the task, so having received it does not mean that the task is
  // over. The checks that follow read the results without a lock and have to wait for its end.
  dispatcher.wait_for_tasks();
  EXPECT_TRUE(shell.exits.empty());
  EXPECT_FALSE(state.busy());
  EXPECT_EQ(shell.busy_when_answered, (std::vector<bool>{true, false}));  // quit while busy, then the job
  EXPECT_EQ(shell.messages.back(), (Json{{"id", 1}, {"ok", nullptr}}));

  dispatcher.handle(R"({"id":3,"cmd":"quit"})");
  // The same command that was only answered during the job now ends the program, with status 0 as
  // the job succeeded.
  EXPECT_EQ(shell.exits, std::vector<int>{0});
}

TEST(Dispatcher, JobGoesOnWhenItsEventsCannotBeDelivered) {
  auto state = demo_state();
  RecordingShell shell(state);
  shell.fail_events = true;
  ThrowingDialog dialog;
  ScriptedBackend backend;
  backend.events = 40;
  backend.outcome =
      std::unexpected(job_failure(Failure{Action::write_file, "C:\\x\\a.exe", {SystemCause::Kind::none, 0, "disk full", {}}}));
  {
    Dispatcher dispatcher(state, backend, shell, dialog);
    dispatcher.handle(R"({"id":"a","cmd":"install","args":{"dir":"C:\\x","desktop":true,"closeApp":true}})");
  }  // the dispatcher waits for its tasks before it goes
  // 40 events and one answer: each event was attempted although each delivery threw, and the job's
  // own failure is still what gets reported.
  EXPECT_EQ(shell.messages.size(), 41u);
  // The Turkish text as the page has always read it, and the words in every language.
  EXPECT_EQ(shell.messages.back(),
            (Json{{"id", "a"},
                  {"err",
                   {{"code", "FAILED"},
                    {"message", "C:\\x\\a.exe yazılamadı (disk full)."},
                    {"texts", {{"tr", "C:\\x\\a.exe yazılamadı (disk full)."}, {"en", "Could not write C:\\x\\a.exe (disk full)."}}}}}}));
  EXPECT_FALSE(state.busy());
}

TEST(Dispatcher, AJobThatThrowsAnswersAndLetsTheNextOneIn) {
  auto state = demo_state();
  RecordingShell shell(state);
  ThrowingDialog dialog;
  ScriptedBackend backend;
  backend.events = 0;
  backend.throw_from_jobs = true;
  Dispatcher dispatcher(state, backend, shell, dialog);

  dispatcher.handle(R"({"id":1,"cmd":"uninstall","args":{"removeData":false,"closeApp":false}})");
  ASSERT_TRUE(shell.wait_answers(1));
  // The first job has answered and is past the point where it reads this flag, so it can be
  // changed without a lock.
  backend.throw_from_jobs = false;
  dispatcher.handle(R"({"id":2,"cmd":"uninstall","args":{"removeData":false,"closeApp":false}})");
  ASSERT_TRUE(shell.wait_answers(2));
  dispatcher.wait_for_tasks();
  EXPECT_EQ(shell.messages, (std::vector<Json>{
                                Json{{"id", 1},
                                     {"err",
                                      {{"code", "FAILED"},
                                       {"message", "Görev beklenmedik biçimde sona erdi: job exploded"},
                                       {"texts",
                                        {{"tr", "Görev beklenmedik biçimde sona erdi: job exploded"},
                                         {"en", "The task ended unexpectedly: job exploded"}}}}}},
                                Json{{"id", 2}, {"ok", nullptr}},
                            }));
  // The busy mark must be gone before the answer even when the job ended with an exception;
  // otherwise the page could send its next request and be refused.
  EXPECT_EQ(shell.busy_when_answered, (std::vector<bool>{false, false}));
  EXPECT_FALSE(state.busy());
}

TEST(Dispatcher, BackEndRefusalsBecomeTheirAnswers) {
  auto state = demo_state();
  RecordingShell shell(state);
  ThrowingDialog dialog;
  ScriptedBackend backend;
  backend.events = 0;
  backend.outcome = std::unexpected(app_running_failure());
  backend.launched =
      std::unexpected(Failure{Action::start_program, "C:\\x\\app.exe", {SystemCause::Kind::none, 0, "yok", {}}});
  Dispatcher dispatcher(state, backend, shell, dialog);

  dispatcher.handle(R"({"id":1,"cmd":"uninstall","args":{"removeData":true,"closeApp":false}})");
  // Launch and setup_state are sent only after the job has answered, which makes the order of the
  // three messages certain.
  dispatcher.wait_for_tasks();
  dispatcher.handle(R"({"id":2,"cmd":"launch"})");
  dispatcher.handle(R"({"id":3,"cmd":"setup_state"})");
  // The three kinds of answer differ in form: a job's refusal is an object with a code, a launch's
  // is plain text made of the path and the cause, and the record is passed on as the back-end gave
  // it.
  EXPECT_EQ(shell.messages, (std::vector<Json>{
                                Json{{"id", 1}, {"err", {{"code", "APP_RUNNING"}, {"message", ""}}}},
                                Json{{"id", 2}, {"err", "C:\\x\\app.exe: yok"}},
                                Json{{"id", 3}, {"ok", {{"mode", "install"}}}},
                            }));
  EXPECT_TRUE(shell.exits.empty());  // a launch that failed does not end the program
}

TEST(Dispatcher, FailureInsideATaskBecomesItsAnswer) {
  auto state = demo_state();
  RecordingShell shell(state);
  ThrowingDialog dialog;
  ScriptedBackend backend;
  Dispatcher dispatcher(state, backend, shell, dialog);
  dispatcher.handle(R"({"id":5,"cmd":"pick_dir","args":{"current":""}})");
  ASSERT_TRUE(shell.wait_answers(1));
  const auto& answer = shell.messages.back();
  ASSERT_TRUE(answer.contains("err")) << answer.dump();
  // pick_dir reports its error as plain text. Only the exception's own words are looked for, so
  // the text around them may change.
  EXPECT_NE(answer["err"].get<std::string>().find("dialog exploded"), std::string::npos);
  EXPECT_FALSE(state.busy());
}

TEST(Dispatcher, ReadyShowsTheWindow) {
  auto state = demo_state();
  RecordingShell shell(state);
  ThrowingDialog dialog;
  ScriptedBackend backend;
  Dispatcher dispatcher(state, backend, shell, dialog);
  // The window is shown once, and the page still gets its ordinary answer with a null result.
  dispatcher.handle(R"({"id":1,"cmd":"ready","args":{}})");
  EXPECT_EQ(shell.shown, 1);
  EXPECT_EQ(shell.messages, std::vector<Json>{(Json{{"id", 1}, {"ok", nullptr}})});
}

}  // namespace
}  // namespace ks
