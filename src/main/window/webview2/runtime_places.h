#pragma once
// Every place a web-view runtime can be, written once: the check asks whether
// one is there, the loader which one to start.
#include <windows.h>

#include <string>
#include <vector>

#include "core/path.h"

namespace ks::webview2 {

struct RegistryPlace {
  HKEY root;
  std::wstring path;
  REGSAM view;  // 0, or the 32-bit view the update service writes to
};

// Where the update service records an installed runtime's version (its "pv"
// value), in the order they are read.
const std::vector<RegistryPlace>& client_keys();
// Where it records the folder of the version in use (its "EBWebView" value),
// the machine-wide registration first.
const std::vector<RegistryPlace>& client_state_keys();

// The Application folders of runtimes installed under Program Files, the
// 32-bit one first; a variable that is not set gives none. Each holds one
// folder a version.
std::vector<Path> application_folders();

// The browser executable and the runtime's own DLL inside a version folder.
Path browser_exe_in(const Path& version_folder);
Path runtime_dll_in(const Path& version_folder);

}  // namespace ks::webview2
