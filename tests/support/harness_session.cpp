/*
 * Starts a harness program with its standard input and output on two pipes and exchanges one line
 * of text per request, answer or event. A reader thread splits the output into lines, parses them
 * and queues them; next_line takes them off the queue, and wait_answer, call and drain are built
 * on it. lock_ guards the queue and the end-of-output flag shared with that thread. The ids and
 * the early answers are touched without it, so one thread should drive a session.
 */
#include "harness_session.h"

#include "core/command_line.h"
#include "core/wide.h"
#include "win_test_support.h"

namespace ks::test {

// The harnesses are built beside the setup.
std::filesystem::path harness_exe() { return join(setup_exe().parent_path(), "ks-bridge-harness.exe"); }
std::filesystem::path demo_harness_exe() { return join(setup_exe().parent_path(), "ks-bridge-harness-demo.exe"); }

std::vector<std::string> Reply::steps() const {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.value("event", "") == "progress") out.push_back(e["payload"]["step"].get<std::string>());
  return out;
}

std::vector<double> Reply::values() const {
  std::vector<double> out;
  for (const auto& e : events)
    if (e.value("event", "") == "progress") out.push_back(e["payload"]["value"].get<double>());
  return out;
}

bool Reply::has_event(std::string_view name) const {
  for (const auto& e : events)
    if (e.value("event", "") == name) return true;
  return false;
}

namespace {

// Lays `extra` over this process's own variables and writes the block CreateProcessW expects:
// name=value entries that each end in a null, then one more null. A=1 and B=2 become
// "A=1\0B=2\0\0".
std::wstring environment_with(const std::map<std::wstring, std::wstring>& extra) {
  std::map<std::wstring, std::wstring> vars;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
    const std::wstring entry(p);
    // The search starts at 1 because Windows keeps entries whose names begin with an equals sign:
    // "=C:=C:\dir" splits into the name "=C:" and the value "C:\dir".
    const size_t eq = entry.find(L'=', 1);
    if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  FreeEnvironmentStringsW(block);
  for (const auto& [k, v] : extra) {
    if (v.empty()) vars.erase(k);  // an empty value removes the variable
    else vars[k] = v;
  }
  std::wstring out;
  for (const auto& [k, v] : vars) out += k + L"=" + v + L'\0';
  out += L'\0';
  return out;
}

// The dumped text keeps ids of different types apart: the number 7 gives 7, while the string "7"
// keeps its quotes.
std::string id_key(const Json& id) { return id.dump(); }

}  // namespace

namespace {
std::vector<std::u16string> units_of_all(const std::vector<std::string>& args) {
  std::vector<std::u16string> wide;
  for (const auto& a : args) wide.push_back(to_utf16(a));
  return wide;
}
}  // namespace

HarnessSession::HarnessSession(const std::filesystem::path& exe, const std::vector<std::string>& args,
                               const std::map<std::wstring, std::wstring>& env)
    : HarnessSession(exe, units_of_all(args), env, Units{}) {}

HarnessSession::HarnessSession(const std::filesystem::path& exe, const std::vector<std::u16string>& wide,
                               const std::map<std::wstring, std::wstring>& env, Units) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE child_in = nullptr, child_out = nullptr;
  if (!CreatePipe(&child_in, &input_, &inherit, 0) || !CreatePipe(&output_, &child_out, &inherit, 0)) return;
  // Both pipes were created inheritable for the child's ends. If the child inherited our ends too,
  // it would hold a write end of its own input and close_input could not bring that input to an
  // end.
  SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);

  const std::wstring& exe_w = exe.native();
  const auto line16 = build_command_line(std::u16string(exe_w.begin(), exe_w.end()), wide);
  std::wstring line(line16.begin(), line16.end());
  std::wstring block = environment_with(env);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = child_in;
  si.hStdOutput = child_out;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line, hence the mutable buffer. The flag tells it
  // that the block holds wide characters.
  if (CreateProcessW(exe_w.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                     nullptr, &si, &pi)) {
    CloseHandle(pi.hThread);
    process_ = pi.hProcess;
  }
  // The child has its own copies by now. While child_out stayed open here, ReadFile in the reader
  // would not see the output end; closing it also ends the reader at once when no child was
  // started.
  CloseHandle(child_in);
  CloseHandle(child_out);
  reader_ = std::thread([this] { read_output(); });
}

// A harness that ignores the end of its input for 30 seconds is ended with status 99. The reader
// is joined before output_ is closed, because it may still be reading from that handle.
HarnessSession::~HarnessSession() {
  close_input();
  if (process_ && !wait_exit(30s)) TerminateProcess(process_, 99);
  if (reader_.joinable()) reader_.join();
  if (output_) CloseHandle(output_);
  if (process_) CloseHandle(process_);
}

void HarnessSession::read_output() {
  std::string pending;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(output_, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    // A read can stop in the middle of a line, so the rest waits in `pending` for the next chunk.
    // A line is queued once its line feed has arrived.
    pending.append(buffer, n);
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      Json parsed = Json::parse(line, nullptr, false);
      if (parsed.is_discarded()) parsed = line;
      std::lock_guard lock(lock_);
      lines_.push_back(std::move(parsed));
      arrived_.notify_all();
    }
  }
  std::lock_guard lock(lock_);
  output_ended_ = true;
  arrived_.notify_all();
}

void HarnessSession::send_line(std::string_view line) {
  if (!input_) return;
  std::string out(line);
  out += '\n';
  DWORD written = 0;
  WriteFile(input_, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
}

int HarnessSession::send(std::string_view cmd, const Json& args) {
  const int id = next_id_++;
  send_line(Json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump());
  return id;
}

std::optional<Json> HarnessSession::next_line(std::chrono::milliseconds timeout) {
  std::unique_lock lock(lock_);
  // Lines still queued are handed out even after the output has ended; nothing comes back when the
  // queue is empty and the output has ended or the time is up.
  if (!arrived_.wait_for(lock, timeout, [&] { return !lines_.empty() || output_ended_; })) return std::nullopt;
  if (lines_.empty()) return std::nullopt;
  Json line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

Reply HarnessSession::wait_answer(const Json& id, std::chrono::milliseconds timeout) {
  Reply reply;
  if (const auto early = early_answers_.find(id_key(id)); early != early_answers_.end()) {
    reply.answer = std::move(early->second);
    early_answers_.erase(early);
    return reply;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The time left shrinks with each line, so a stream of events cannot extend the wait. Past the
    // deadline the zero timeout still takes lines that are already queued.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    auto line = next_line(std::max(left, 0ms));
    if (!line) return reply;
    if (line->is_object() && line->contains("id") && !line->contains("event")) {
      if ((*line)["id"] == id) {
        reply.answer = std::move(*line);
        return reply;
      }
      early_answers_[id_key((*line)["id"])] = std::move(*line);
      continue;
    }
    reply.events.push_back(std::move(*line));
  }
}

Reply HarnessSession::call(std::string_view cmd, const Json& args, std::chrono::milliseconds timeout) {
  return wait_answer(send(cmd, args), timeout);
}

// The quiet time starts anew with each line, so the whole call can last longer than `quiet`. It
// returns early once the output has ended.
std::vector<Json> HarnessSession::drain(std::chrono::milliseconds quiet) {
  std::vector<Json> out;
  while (auto line = next_line(quiet)) out.push_back(std::move(*line));
  return out;
}

void HarnessSession::close_input() {
  if (input_) CloseHandle(input_);
  // The null makes a second call, such as the destructor's, do nothing, and makes send_line return
  // without writing.
  input_ = nullptr;
}

std::optional<DWORD> HarnessSession::wait_exit(std::chrono::milliseconds timeout) {
  if (!process_ || WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace ks::test
