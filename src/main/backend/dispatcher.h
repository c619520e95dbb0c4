#pragma once
// Turns one page request {"id","cmd","args"} into exactly one answer
// {"id","ok"} or {"id","err"}, and the jobs' progress into events, whatever
// carries them (the web view or the test harness).
#include <functional>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/backend/backend.h"
#include "main/backend/setup_state.h"
#include "main/backend/slim_lock.h"
#include "main/backend/window_shell.h"
#include "sys/handle.h"

namespace ks {

class Dispatcher {
 public:
  Dispatcher(SetupState& state, Backend& backend, WindowShell& shell, FolderDialog& dialog);
  // Waits for the tasks still running.
  ~Dispatcher();
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  // Called on the UI thread; long commands answer later from their own thread.
  void handle(std::string_view request_json);
  // Returns when every task started so far has answered.
  void wait_for_tasks();
  // Whether the last job that ended succeeded; nothing when no job has ended.
  [[nodiscard]] std::optional<bool> last_job_succeeded() const;
  // The status the run ends with, however its window closes: its last job's
  // (a failed one is not undone by closing the window), else `without_job`.
  [[nodiscard]] int run_status(int without_job = 0) const;

 private:
  using json = nlohmann::ordered_json;

  void dispatch(const json& id, const std::string& command, const json& args);
  void start_job(const json& id, std::function<JobResult(const ProgressSink&)> job);
  // Runs the task on a thread of its own; false when the system could not start one.
  [[nodiscard]] bool start_task(std::move_only_function<void()> task);
  void answer(const json& id, json ok);
  void reject(const json& id, json err);
  void send(const json& message);

  SetupState& state_;
  Backend& backend_;
  WindowShell& shell_;
  FolderDialog& dialog_;
  SlimLock tasks_lock_;
  std::vector<unique_handle> tasks_;  // the tasks' threads
  std::atomic<int> last_job_{-1};  // -1 none, 0 failed, 1 succeeded
};

}  // namespace ks
