#pragma once
// Talks to the stdio bridge harness line by line, as the page would talk to
// the back-end: requests in, answers and events out.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace ks::test {

// Kept in the order the harness wrote the members, so dumps compare the order too.
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The language code the setup should pick on this machine (its start-up code
// cannot be linked into a test without a payload block).
inline std::string expected_language() { return (GetUserDefaultUILanguage() & 0x3FF) == 0x1F ? "tr" : "en"; }

std::filesystem::path harness_exe();       // with the sample payload
std::filesystem::path demo_harness_exe();  // without payload

// Every answer and event that arrived while waiting for one answer.
struct Reply {
  Json answer;               // {"id":…, "ok":…} or {"id":…, "err":…}; null when none came in time
  std::vector<Json> events;  // {"event":…, "payload":…} in order of arrival
  bool ok() const { return answer.is_object() && answer.contains("ok"); }
  // The answer's value or rejection; null when no answer came.
  const Json& value() const {
    static const Json none;
    if (!answer.is_object()) return none;
    if (const auto it = answer.find("ok"); it != answer.end()) return *it;
    if (const auto it = answer.find("err"); it != answer.end()) return *it;
    return none;
  }
  // The progress events' steps and values, in order.
  std::vector<std::string> steps() const;
  std::vector<double> values() const;
  bool has_event(std::string_view name) const;
};

class HarnessSession {
 public:
  explicit HarnessSession(const std::filesystem::path& exe, const std::vector<std::string>& args = {},
                          const std::map<std::wstring, std::wstring>& env = {});
  // Arguments as UTF-16 units, for names that no UTF-8 text can hold (an unpaired surrogate).
  static HarnessSession with_units(const std::filesystem::path& exe, const std::vector<std::u16string>& args) {
    return HarnessSession(exe, args, {}, Units{});
  }
  ~HarnessSession();
  HarnessSession(const HarnessSession&) = delete;
  HarnessSession& operator=(const HarnessSession&) = delete;

  bool started() const { return process_ != nullptr; }
  void send_line(std::string_view line);
  // Sends {"id":n,"cmd":…,"args":…} and returns n.
  int send(std::string_view cmd, const Json& args = Json::object());
  // Reads until the answer to `id`; events read meanwhile are returned with it.
  Reply wait_answer(const Json& id, std::chrono::milliseconds timeout = 60s);
  Reply call(std::string_view cmd, const Json& args = Json::object(), std::chrono::milliseconds timeout = 60s);
  // The next line of output (parsed; a line that is not JSON comes as a string), or nothing in time.
  std::optional<Json> next_line(std::chrono::milliseconds timeout = 60s);
  // Every line not yet consumed, after waiting `quiet` for more.
  std::vector<Json> drain(std::chrono::milliseconds quiet = 500ms);

  void close_input();
  // The exit status, or nothing when the harness is still running after `timeout`.
  std::optional<DWORD> wait_exit(std::chrono::milliseconds timeout = 60s);

 private:
  struct Units {};
  HarnessSession(const std::filesystem::path& exe, const std::vector<std::u16string>& args,
                 const std::map<std::wstring, std::wstring>& env, Units);
  void read_output();

  HANDLE process_ = nullptr;
  HANDLE input_ = nullptr;
  HANDLE output_ = nullptr;
  std::thread reader_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<Json> lines_;
  std::map<std::string, Json> early_answers_;  // answers read while waiting for another id
  bool output_ended_ = false;
  int next_id_ = 1;
};

}  // namespace ks::test

// Readable values in test failures.
namespace nlohmann {
inline void PrintTo(const json& value, std::ostream* os) { *os << value.dump(); }
inline void PrintTo(const ordered_json& value, std::ostream* os) { *os << value.dump(); }
}  // namespace nlohmann
