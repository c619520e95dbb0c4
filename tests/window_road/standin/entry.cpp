// The runtime's entry point, as the host's loader calls it, and the report of
// the process's end to the driver.
#include "runtime.h"

#include <shlobj.h>

#include <sstream>
#include <string>

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int runtime_type, PCWSTR user_data_folder, IUnknown*, standin::EnvironmentCompletedHandler* handler) {
  if (runtime_type != 0) return E_INVALIDARG;  // only the installed kind is offered here
  return standin::Runtime::get().create_environment(user_data_folder, handler);
}

namespace {
bool browser_side = false;
}

// The browser side's process (run by rundll32 from this library):
//   <host pid> <close event name or -> <ms after close> <ms after the host> <file>
// Holds <file> open, shared with no one, until a while after the view was closed or the host ended.
extern "C" __declspec(dllexport) void CALLBACK StandinBrowserProcess(HWND, HINSTANCE, LPSTR, int) {
  browser_side = true;
  std::wstring line = GetCommandLineW();
  const size_t at = line.find(L"StandinBrowserProcess ");
  if (at == std::wstring::npos) return;
  std::wistringstream in(line.substr(at + 22));
  DWORD host_pid = 0, after_close = 0, after_host = 0;
  std::wstring close_name;
  in >> host_pid >> close_name >> after_close >> after_host;
  std::wstring file;
  std::getline(in >> std::ws, file);
  const HANDLE host = OpenProcess(SYNCHRONIZE, FALSE, host_pid);
  if (!host) return;
  SHCreateDirectoryExW(nullptr, file.substr(0, file.find_last_of(L'\\')).c_str(), nullptr);
  const HANDLE held = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE waits[2] = {host, close_name == L"-" ? nullptr : OpenEventW(SYNCHRONIZE, FALSE, close_name.c_str())};
  const DWORD woke = WaitForMultipleObjects(waits[1] ? 2 : 1, waits, FALSE, INFINITE);
  Sleep(woke == WAIT_OBJECT_0 + 1 ? after_close : after_host);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  ExitProcess(0);
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  // `reserved` is set when the whole process ends, not when the DLL is unloaded.
  if (reason == DLL_PROCESS_DETACH && reserved && !browser_side) standin::Runtime::get().process_ending();
  return TRUE;
}
