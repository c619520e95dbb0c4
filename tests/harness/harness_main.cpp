// The back-end without a window: requests arrive as JSON lines on standard
// input, answers and events leave as JSON lines on standard output. What the
// window would do (show itself, end the program) is reported as events:
//   {"event":"__window","payload":"ready"}   the page asked to be shown
//   {"event":"__exit","payload":N}           the program ends with status N
//   {"event":"__dialog","payload":{...}}     the folder dialog was opened
// The folder dialog answers from KS_HARNESS_PICK (unset: cancelled). It follows
// the build's payload like the setup; without one it runs the demo back-end.
#include <windows.h>
#include <shellapi.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/language_files.h"
#include "core/switches.h"
#include "core/wide.h"
#include "main/backend/backend.h"
#include "main/backend/dispatcher.h"
#include "main/backend/setup_state.h"
#include "payload/embedded.h"
#include "sys/process.h"
#include "sys/shell.h"

namespace {

class LineWriter {
 public:
  void write(std::string_view line) {
    std::lock_guard lock(lock_);
    write_unlocked(line);
  }
  // Writes the last line and ends the process before any other line can follow.
  [[noreturn]] void write_and_exit(std::string_view line, int status) {
    std::lock_guard lock(lock_);
    write_unlocked(line);
    ExitProcess(static_cast<UINT>(status));
  }

 private:
  void write_unlocked(std::string_view line) {
    std::string out(line);
    out += '\n';
    // Unbuffered: the reader sees each line as soon as it is written.
    const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    size_t done = 0;
    while (done < out.size()) {
      DWORD written = 0;
      if (!WriteFile(handle, out.data() + done, static_cast<DWORD>(out.size() - done), &written, nullptr)) return;
      done += written;
    }
  }

  std::mutex lock_;
};

std::string event_line(std::string_view name, const nlohmann::ordered_json& payload) {
  return nlohmann::ordered_json{{"event", name}, {"payload", payload}}.dump(-1, ' ', false,
                                                                             nlohmann::json::error_handler_t::replace);
}

class HarnessShell final : public ks::WindowShell {
 public:
  explicit HarnessShell(LineWriter& out) : out_(out) {}
  void post_to_page(std::string json) override { out_.write(json); }
  void show_and_focus() override { out_.write(event_line("__window", "ready")); }
  // Only recorded here: the answer to the request that asked for it comes first.
  void exit(int status) override {
    std::lock_guard lock(lock_);
    if (!exit_status_) exit_status_ = status;
  }
  // As before the window host took this over: opened at once.
  void open_address(std::string url) override { ks::open_url(url); }
  std::optional<int> exit_status() {
    std::lock_guard lock(lock_);
    return exit_status_;
  }

 private:
  LineWriter& out_;
  std::mutex lock_;
  std::optional<int> exit_status_;
};

class HarnessFolderDialog final : public ks::FolderDialog {
 public:
  explicit HarnessFolderDialog(LineWriter& out) : out_(out) {}
  std::expected<std::optional<ks::Path>, std::string> pick_folder(
      std::string_view title, const std::optional<ks::Path>& start) override {
    nlohmann::ordered_json shown{{"title", title}, {"start", nullptr}};
    if (start) shown["start"] = ks::display(*start);
    out_.write(event_line("__dialog", shown));

    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(L"KS_HARNESS_PICK", buffer, 32768);
    if (n == 0 || n >= 32768) return std::optional<ks::Path>();
    return std::optional<ks::Path>(ks::Path(std::wstring(buffer, n)));
  }

 private:
  LineWriter& out_;
};

ks::Path webview_data_dir() {
  return ks::join(ks::temporary_folder().value_or(ks::Path()),
                  "korvena-stok-kurulum-" + std::to_string(GetCurrentProcessId()));
}

}  // namespace

int main() {
  LineWriter out;
  auto payload = ks::read_payload();
  if (!payload) {
    const std::string text = ks::user_text(ks::Failure{ks::Action::damaged_setup_file, payload.error(), {}}, ks::Language::turkish) + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return 2;
  }

  const auto args = ks::command_line_arguments();
  ks::Switches switches = ks::parse_switches(args);
  if (*payload) ks::add_packed_languages((**payload).product.languages);
  const ks::Language lang = ks::choose_language(switches.language);
  ks::SetupState state(std::move(switches), *payload, lang, webview_data_dir());
  const std::unique_ptr<ks::Backend> backend = ks::choose_backend(state);
  HarnessShell shell(out);
  HarnessFolderDialog dialog(out);
  ks::Dispatcher dispatcher(state, *backend, shell, dialog);

  // Bytes, not console text: requests are UTF-8 and must arrive unchanged.
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(input, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    pending.append(buffer, n);
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos) continue;
      dispatcher.handle(line);
      if (const auto status = shell.exit_status()) out.write_and_exit(event_line("__exit", *status), *status);
    }
  }
  if (pending.find_first_not_of(" \t\r") != std::string::npos) dispatcher.handle(pending);
  dispatcher.wait_for_tasks();
  if (const auto status = shell.exit_status()) out.write_and_exit(event_line("__exit", *status), *status);
  return 0;
}
