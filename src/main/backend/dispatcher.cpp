#include "main/backend/dispatcher.h"

#include <exception>
#include <memory>

#include "core/exit_status.h"
#include "core/texts.h"
#include "core/wide.h"
#include "main/backend/folder_picker.h"
#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/shell.h"

namespace ks {
namespace {

using json = nlohmann::ordered_json;

// A missing or mistyped argument; the command itself does not run.
struct ArgumentError {
  // This type does not derive from std::exception, so handle needs a separate catch clause to pass
  // the text on to the page.
  std::string text;
};

enum class ArgType { string, boolean };

// Returns a reference into args, valid only while args lives. An argument that is present but null
// counts as mistyped, not as missing.
const json& argument(const std::string& command, const json& args, const char* name, ArgType type) {
  const auto it = args.find(name);
  const char* wanted = type == ArgType::string ? "a string" : "a boolean";
  if (it == args.end())
    throw ArgumentError{"command " + command + ": missing argument \"" + name + "\" (" + wanted + ")"};
  const bool fits = type == ArgType::string ? it->is_string() : it->is_boolean();
  if (!fits) throw ArgumentError{"command " + command + ": argument \"" + name + "\" must be " + wanted};
  return *it;
}

std::string string_arg(const std::string& command, const json& args, const char* name) {
  return argument(command, args, name, ArgType::string).get<std::string>();
}
bool bool_arg(const std::string& command, const json& args, const char* name) {
  return argument(command, args, name, ArgType::boolean).get<bool>();
}

// The page's codes for a job's failure: the application still runs, or any other failure with its
// text: `message` in Turkish, as the page has always read it, and `texts` in the two languages
// the page can show (its language button switches between them), so that it shows the one it
// is showing.
json command_error_json(const JobFailure& failure, Language lang) {
  if (failure.app_running) return json{{"code", "APP_RUNNING"}, {"message", ""}};
  json texts = json::object();
  for (const Language shown : {lang, other_language(lang)})
    texts[std::string(language_code(shown))] = user_text(failure.failure, shown);
  return json{{"code", "FAILED"}, {"message", user_text(failure.failure, Language::turkish)}, {"texts", std::move(texts)}};
}

Failure task_ended(const std::exception* e) {
  if (!e) return Failure{Action::task_ended_unknown, "", {}};
  return Failure{Action::task_ended, e->what(), {}};
}
// No thread to be had for a task: the system's reason is its subject.
Failure task_not_started() { return Failure{Action::task_ended, last_os_error_text(), {}}; }

}  // namespace

Dispatcher::Dispatcher(SetupState& state, Backend& backend, WindowShell& shell, FolderDialog& dialog)
    : state_(state), backend_(backend), shell_(shell), dialog_(dialog) {}

Dispatcher::~Dispatcher() { wait_for_tasks(); }

void Dispatcher::wait_for_tasks() {
  while (true) {
    std::vector<unique_handle> running;
    {
      std::lock_guard lock(tasks_lock_);
      running.swap(tasks_);
    }
    if (running.empty()) return;
    for (const auto& task : running) WaitForSingleObject(task.get(), INFINITE);
  }
}

std::optional<bool> Dispatcher::last_job_succeeded() const {
  // Loaded once, so both tests below judge the same value even if a job ends in between.
  const int last = last_job_.load();
  if (last < 0) return std::nullopt;
  return last == 1;
}

int Dispatcher::run_status(int without_job) const {
  const auto job = last_job_succeeded();
  if (!job) return without_job;
  return static_cast<int>(*job ? ExitStatus::ok : ExitStatus::failed);
}

void Dispatcher::send(const json& message) {
  // A message that cannot be delivered is lost; it must not take the process or a job down with it.
  try {
    // Texts from the system are already in display form; replace anything else rather than fail.
    shell_.post_to_page(message.dump(-1, ' ', false, json::error_handler_t::replace));
  } catch (...) {
  }
}

void Dispatcher::answer(const json& id, json ok) { send(json{{"id", id}, {"ok", std::move(ok)}}); }

void Dispatcher::reject(const json& id, json err) { send(json{{"id", id}, {"err", std::move(err)}}); }

void Dispatcher::handle(std::string_view request_json) {
  // Declared outside the try block so that the catch clauses can still answer with the request's
  // id once it has been read; before that they answer with null.
  json id = nullptr;
  try {
    const json request = json::parse(request_json, nullptr, /*allow_exceptions=*/false);
    if (request.is_discarded()) return reject(nullptr, "request is not valid JSON");
    if (!request.is_object()) return reject(nullptr, "request is not a JSON object");
    // The id is copied back as it came, whatever its JSON type. Only null counts as absent, so 0
    // or an empty string is a usable id.
    if (const auto it = request.find("id"); it != request.end()) id = *it;
    if (id.is_null()) return reject(nullptr, "request has no id");
    const auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) return reject(id, "request has no command name");
    // Missing or null args become an empty object, so commands without arguments may leave them
    // out, while the others fail in argument() with the name of what is missing.
    json args = json::object();
    if (const auto it = request.find("args"); it != request.end() && !it->is_null()) {
      if (!it->is_object()) return reject(id, "command " + cmd->get<std::string>() + ": arguments must be an object");
      args = *it;
    }
    dispatch(id, cmd->get<std::string>(), args);
  } catch (const ArgumentError& e) {
    reject(id, e.text);
  } catch (const std::exception& e) {
    reject(id, std::string("request failed: ") + e.what());
  } catch (...) {
    reject(id, "request failed");
  }
}

void Dispatcher::dispatch(const json& id, const std::string& command, const json& args) {
  if (command == "setup_state") {
    auto record = backend_.setup_record(state_);
    if (record) return answer(id, std::move(*record));
    return reject(id, record.error());
  }

  if (command == "install") {
    InstallOptions options;
    options.dir = path_from_text(string_arg(command, args, "dir"));
    options.desktop = bool_arg(command, args, "desktop");
    options.running_app.may_close = bool_arg(command, args, "closeApp");
    return start_job(id, [this, options](const ProgressSink& progress) {
      return backend_.install(state_, options, progress);
    });
  }

  if (command == "uninstall") {
    UninstallOptions options;
    options.remove_data = bool_arg(command, args, "removeData");
    options.running_app.may_close = bool_arg(command, args, "closeApp");
    return start_job(id, [this, options](const ProgressSink& progress) {
      return backend_.uninstall(state_, options, progress);
    });
  }

  if (command == "launch") {
    auto launched = backend_.launch(state_);
    if (!launched) return reject(id, user_text(launched.error(), state_.lang()));
    shell_.exit(run_status());
    return answer(id, nullptr);
  }

  if (command == "quit") {
    if (!state_.busy()) shell_.exit(run_status());
    return answer(id, nullptr);
  }

  if (command == "pick_dir") {
    const std::string current = string_arg(command, args, "current");
    const bool started = start_task([this, id, current] {
      try {
        const ComApartment apartment;  // the dialog needs a single-threaded apartment
        auto picked = pick_install_dir(dialog_, current, state_.product(), state_.lang());
        if (!picked) return reject(id, picked.error());
        if (!*picked) return answer(id, nullptr);
        answer(id, **picked);
      } catch (const std::exception& e) {
        reject(id, user_text(task_ended(&e), state_.lang()));
      } catch (...) {
        reject(id, user_text(task_ended(nullptr), state_.lang()));
      }
    });
    if (!started) reject(id, user_text(task_not_started(), state_.lang()));
    return;
  }

  if (command == "open_site") {
    // Not here: the shell may block or show its own box, and this runs inside the page's message.
    shell_.open_address(state_.product().url);
    return answer(id, nullptr);
  }

  if (command == "ready") {
    shell_.show_and_focus();
    return answer(id, nullptr);
  }

  reject(id, "unknown command: " + command);
}

void Dispatcher::start_job(const json& id, std::function<JobResult(const ProgressSink&)> job) {
  SetupState::JobClaim claim = state_.begin_job();
  if (!claim) return reject(id, json{{"code", "FAILED"}, {"message", "busy"}});

  const ProgressSink progress = [this](std::string_view step, double value) {
    send(json{{"event", "progress"}, {"payload", {{"step", step}, {"value", value}}}});
  };
  auto run = [this, id, job = std::move(job), progress, claim = std::move(claim)]() mutable {
    JobResult result;
    try {
      result = job(progress);
    } catch (const std::exception& e) {
      result = std::unexpected(job_failure(task_ended(&e)));
    } catch (...) {
      result = std::unexpected(job_failure(task_ended(nullptr)));
    }
    last_job_.store(result ? 1 : 0);
    // Cleared before the answer, so the page may quit as soon as it has it.
    claim.end();
    if (result) return answer(id, nullptr);
    reject(id, command_error_json(result.error(), state_.lang()));
  };
  // The claim goes with a task that could not start.
  if (!start_task(std::move(run))) reject(id, command_error_json(job_failure(task_not_started()), state_.lang()));
}

bool Dispatcher::start_task(std::move_only_function<void()> task) {
  using Task = std::move_only_function<void()>;
  auto owned = std::make_unique<Task>(std::move(task));
  std::lock_guard lock(tasks_lock_);
  const HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        const std::unique_ptr<Task> task(static_cast<Task*>(context));
        (*task)();
        return 0;
      },
      owned.get(), 0, nullptr);
  if (!thread) return false;
  (void)owned.release();  // the thread's now
  tasks_.emplace_back(thread);
  return true;
}

}  // namespace ks
