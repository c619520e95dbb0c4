// The dispatcher in this process with a recording shell: what the harness
// cannot show from outside (the busy flag's timing, a shell that fails).
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "harness_session.h"
#include "main/dispatcher.h"
#include "main/setup_state.h"

namespace ks {
namespace {

using test::Json;

class RecordingShell final : public WindowShell {
 public:
  explicit RecordingShell(const SetupState& state) : state_(state) {}
  bool fail_events = false;

  void post_to_page(std::string message) override {
    Json parsed = Json::parse(message);
    std::lock_guard lock(lock_);
    if (parsed.contains("id")) busy_when_answered.push_back(state_.busy());
    messages.push_back(parsed);
    arrived_.notify_all();
    if (fail_events && parsed.contains("event")) throw std::runtime_error("page gone");
  }
  void show_and_focus() override { ++shown; }
  void exit(int status) override { exits.push_back(status); }

  // Waits until `count` answers have arrived.
  bool wait_answers(size_t count) {
    std::unique_lock lock(lock_);
    return arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return busy_when_answered.size() >= count; });
  }

  std::vector<Json> messages;
  std::vector<bool> busy_when_answered;
  std::vector<int> exits;
  int shown = 0;

 private:
  const SetupState& state_;
  std::mutex lock_;
  std::condition_variable arrived_;
};

class ThrowingDialog final : public FolderDialog {
 public:
  std::expected<std::optional<std::filesystem::path>, std::string> pick_folder(
      std::string_view, const std::optional<std::filesystem::path>&) override {
    throw std::runtime_error("dialog exploded");
  }
};

SetupState demo_state() { return SetupState({}, std::nullopt, "tr", L"C:\\nowhere"); }

TEST(Dispatcher, BusyIsClearedBeforeTheJobAnswers) {
  SetEnvironmentVariableW(L"KS_DEMO", nullptr);
  auto state = demo_state();
  RecordingShell shell(state);
  ThrowingDialog dialog;
  Dispatcher dispatcher(state, shell, dialog);

  dispatcher.handle(R"({"id":1,"cmd":"install","args":{"dir":"C:\\x","desktop":true,"closeApp":false}})");
  EXPECT_TRUE(state.busy());  // the close guard's view while the job runs
  dispatcher.handle(R"({"id":2,"cmd":"quit"})");
  ASSERT_TRUE(shell.wait_answers(2));
  dispatcher.wait_for_tasks();
  EXPECT_TRUE(shell.exits.empty());
  EXPECT_FALSE(state.busy());
  EXPECT_EQ(shell.busy_when_answered, (std::vector<bool>{true, false}));  // quit while busy, then the job
  EXPECT_EQ(shell.messages.back(), (Json{{"id", 1}, {"ok", nullptr}}));

  dispatcher.handle(R"({"id":3,"cmd":"quit"})");
  EXPECT_EQ(shell.exits, std::vector<int>{0});
}

TEST(Dispatcher, JobGoesOnWhenItsEventsCannotBeDelivered) {
  SetEnvironmentVariableW(L"KS_DEMO", L"error");
  auto state = demo_state();
  RecordingShell shell(state);
  shell.fail_events = true;
  ThrowingDialog dialog;
  {
    Dispatcher dispatcher(state, shell, dialog);
    dispatcher.handle(R"({"id":"a","cmd":"install","args":{"dir":"C:\\x","desktop":true,"closeApp":true}})");
  }  // the dispatcher waits for its tasks before it goes
  SetEnvironmentVariableW(L"KS_DEMO", nullptr);
  EXPECT_EQ(shell.messages.size(), 42u);
  EXPECT_EQ(shell.messages.back()["err"]["code"], "FAILED");
  EXPECT_FALSE(state.busy());
}

TEST(Dispatcher, FailureInsideATaskBecomesItsAnswer) {
  auto state = demo_state();
  RecordingShell shell(state);
  ThrowingDialog dialog;
  Dispatcher dispatcher(state, shell, dialog);
  dispatcher.handle(R"({"id":5,"cmd":"pick_dir","args":{"current":""}})");
  ASSERT_TRUE(shell.wait_answers(1));
  const auto& answer = shell.messages.back();
  ASSERT_TRUE(answer.contains("err")) << answer.dump();
  EXPECT_NE(answer["err"].get<std::string>().find("dialog exploded"), std::string::npos);
  EXPECT_FALSE(state.busy());
}

TEST(Dispatcher, ReadyShowsTheWindow) {
  auto state = demo_state();
  RecordingShell shell(state);
  ThrowingDialog dialog;
  Dispatcher dispatcher(state, shell, dialog);
  dispatcher.handle(R"({"id":1,"cmd":"ready","args":{}})");
  EXPECT_EQ(shell.shown, 1);
  EXPECT_EQ(shell.messages, std::vector<Json>{(Json{{"id", 1}, {"ok", nullptr}})});
}

}  // namespace
}  // namespace ks
