#include "sys/running_app.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <cwchar>

#include "core/path_key.h"
#include "core/texts.h"
#include "core/wide.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

std::u16string as_u16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// Query access limited to basic information is enough for the image path and is granted for more
// processes than full query access. `length` goes in as the buffer's capacity and comes back as
// the path's length without the NUL.
std::optional<std::wstring> image_path(DWORD pid) {
  unique_handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!process) return std::nullopt;
  wchar_t buffer[1024];
  DWORD length = 1024;
  if (!QueryFullProcessImageNameW(process.get(), 0, buffer, &length)) return std::nullopt;
  return std::wstring(buffer, length);
}

struct CloseRequest {
  const std::vector<std::uint32_t>* pids;
  std::vector<HWND> asked;  // each window is asked once
};

BOOL CALLBACK post_close(HWND window, LPARAM context) {
  auto& request = *reinterpret_cast<CloseRequest*>(context);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (std::ranges::find(*request.pids, pid) != request.pids->end() && IsWindowVisible(window) &&
      std::ranges::find(request.asked, window) == request.asked.end()) {
    request.asked.push_back(window);
    PostMessageW(window, WM_CLOSE, 0, 0);  // posted: a window that asks the user must not block us
  }
  return TRUE;
}

}  // namespace

std::vector<std::uint32_t> find_running_app(const Path& exe) {
  const std::u16string exe_text = as_u16(exe.native());
  const auto name = last_component(exe_text);
  if (!name) return {};
  const std::wstring name_text(name->begin(), name->end());

  std::vector<std::uint32_t> pids;
  const unique_handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return pids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    // The cheap name test first: only same-named processes are opened.
    const std::wstring_view entry_name(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH));
    if (!same_name(entry_name, name_text)) continue;
    const auto image = image_path(entry.th32ProcessID);
    if (!image) continue;
    // The same file may be reached under another name: an 8.3 short name,
    // another drive letter, a junction. What the system opens decides then.
    if (same_path(Path(*image), exe)) pids.push_back(entry.th32ProcessID);
  }
  return pids;
}

std::expected<void, Failure> close_running_app(const Path& exe, unsigned limit_seconds) {
  using namespace std::chrono;
  const std::vector<std::uint32_t> pids = find_running_app(exe);
  if (pids.empty()) return {};

  CloseRequest request{&pids, {}};
  EnumWindows(post_close, reinterpret_cast<LPARAM>(&request));

  // One deadline for all copies together: later ones get what the earlier left.
  const auto deadline = steady_clock::now() + seconds(limit_seconds);
  for (const std::uint32_t pid : pids) {
    const unique_handle process(OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid));
    if (!process) continue;
    // A copy that was just started shows its window only now: it is asked as
    // soon as it has one, rather than ended at the deadline.
    DWORD waited = WAIT_TIMEOUT;
    while (true) {
      const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
      waited = WaitForSingleObject(process.get(), static_cast<DWORD>(std::clamp<long long>(left, 0, 250)));
      if (waited != WAIT_TIMEOUT || left <= 0) break;
      EnumWindows(post_close, reinterpret_cast<LPARAM>(&request));
    }
    if (waited != WAIT_OBJECT_0) {
      log_event("process ", pid, " did not close in time: terminated");
      TerminateProcess(process.get(), 1);
      WaitForSingleObject(process.get(), 5000);
    } else {
      log_event("process ", pid, " closed on request");
    }
  }

  if (!find_running_app(exe).empty()) return std::unexpected(Failure{Action::close_app, display(exe), {}});
  return {};
}

}  // namespace ks
