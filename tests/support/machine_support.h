#pragma once
// Header-only helpers for tests that look at the machine from outside:
// waiting for processes and windows, reading shell links back.
#include <windows.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "sys/handle.h"

namespace ks::test {

// Polls until `done` holds or the limit passes; the answer of the last poll.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

inline bool has_visible_window(DWORD pid) {
  struct Search {
    DWORD pid;
    bool found = false;
  } search{pid};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->pid && IsWindowVisible(window)) s->found = true;
        return !s->found;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Exit code of a finished process, STILL_ACTIVE while it runs.
inline DWORD exit_code(HANDLE process) {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process, &code);
  return code;
}

struct LinkProperties {
  bool loaded = false;
  std::wstring target, working_dir, description, icon;
  int icon_index = -1;
};

// What the shell-link object reads back from a .lnk file.
inline LinkProperties read_link(const std::filesystem::path& lnk) {
  const ComApartment apartment;
  LinkProperties out;
  Microsoft::WRL::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))))
    return out;
  Microsoft::WRL::ComPtr<IPersistFile> file;
  if (FAILED(link.As(&file)) || FAILED(file->Load(lnk.c_str(), STGM_READ))) return out;
  out.loaded = true;
  wchar_t buffer[MAX_PATH * 2] = {};
  if (SUCCEEDED(link->GetPath(buffer, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) out.target = buffer;
  buffer[0] = 0;
  if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH * 2))) out.working_dir = buffer;
  buffer[0] = 0;
  if (SUCCEEDED(link->GetDescription(buffer, MAX_PATH * 2))) out.description = buffer;
  buffer[0] = 0;
  if (SUCCEEDED(link->GetIconLocation(buffer, MAX_PATH * 2, &out.icon_index))) out.icon = buffer;
  return out;
}

}  // namespace ks::test
