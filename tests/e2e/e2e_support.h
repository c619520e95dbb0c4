/*
 * Gives the end-to-end tests a common fixture and process helpers. EndToEnd loads the sample
 * payload, derives from its product the paths and registry keys of a default install, and runs
 * clean around each test. Since these places are shared, two such tests must not run at the same
 * time.
 */
#pragma once
// The machine as the end-to-end tests see it: where the sample product lands,
// and a clean slate before and after every test (all tests share one prefix).
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include "machine_support.h"
#include "ops/locations.h"
#include "ops_support.h"
#include "sys/shell.h"
#include "win_test_support.h"

namespace ks::test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline fs::path setup_variant(std::string_view name) {
  return join(wine_path(test_paths::kBuildDir), "korvena-setup-" + std::string(name) + ".exe");
}

// GetTempPathW returns the length without the terminator, which sizes the string; a failure
// returns 0 and gives an empty path.
inline fs::path known_folder_temp() {
  wchar_t buffer[MAX_PATH + 1];
  return fs::path(std::wstring(buffer, GetTempPathW(MAX_PATH + 1, buffer)));
}

// Ends every copy of the sample application, wherever it runs from.
inline void end_sample_apps() {
  const unique_handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    if (_wcsicmp(entry.szExeFile, L"korvena-zari.exe") != 0) continue;
    const unique_handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    TerminateProcess(process.get(), 99);
    // TerminateProcess does not wait for the end, and Windows refuses to delete a running
    // executable, so clean needs this pause before it removes the folder.
    WaitForSingleObject(process.get(), 5000);
  }
}

// A running process whose executable has this file name; empty when none runs.
inline unique_handle open_process_named(std::wstring_view name, DWORD access) {
  // Only the first match is opened: the result is also empty when that open fails, even if another
  // process has the name.
  const unique_handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    if (_wcsicmp(entry.szExeFile, std::wstring(name).c_str()) == 0)
      return unique_handle(OpenProcess(access, FALSE, entry.th32ProcessID));
  return {};
}

class EndToEnd : public ::testing::Test {
 protected:
  // Members are initialised in the order declared, so the sample must come before product, and
  // product before the paths and keys made from it.
  LoadedPayload sample{"sample.ksp"};
  const Product& product = sample.payload.product;
  const fs::path default_dir = default_install_dir(product).value();
  const fs::path start_menu_lnk = start_menu_shortcut_path(product).value();
  const fs::path desktop_lnk = desktop_shortcut_path(product).value();
  const std::wstring uninstall_key = uninstall_key_path(product);
  const std::wstring app_key = app_key_path(product);
  const std::wstring publisher_key = publisher_key_path(product);

  void SetUp() override { clean(); }
  void TearDown() override { clean(); }

  void clean() {
    end_sample_apps();
    { const ProductCleanup registry_shortcuts_data(product); }
    std::error_code ec;
    // The error code keeps a folder that is missing or cannot be removed from throwing; the result
    // is not checked.
    fs::remove_all(default_dir, ec);
  }

  static Process setup(const std::vector<std::string>& args, RunOptions options = {}) {
    // A timeout left at its default becomes 90 seconds; one set explicitly to that same default
    // cannot be told apart and changes too.
    if (options.timeout == RunOptions{}.timeout) options.timeout = 90s;
    return run(setup_exe(), args, options);
  }
  fs::path app_in(const fs::path& dir) const { return join(dir, product.exe); }
  // Both registry values must equal the path exactly, so a difference in case or a trailing
  // backslash counts as not registered.
  bool registered_at(const fs::path& dir) const {
    return reg_string(uninstall_key, L"InstallLocation") == dir.native() &&
           reg_string(app_key, L"") == dir.native();
  }
};

}  // namespace ks::test
