/*
 * Starts programs and collects their results, and gives tests scratch folders, registry reads and
 * links made by the host. Both run and start convert their arguments to UTF-16 and end in
 * start_impl, which builds the command line and environment; run gets there through run_units,
 * which adds the pipes, the deadline and the exit code. ScratchDir, WorkingFolder and HostLink
 * change the system in their constructors and undo it in their destructors, so their scope decides
 * how long the change lasts. Host programs go through run_host instead, which reports a failed
 * start to the running test.
 */
#include "win_test_support.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

#include "core/command_line.h"
#include "core/wide.h"
#include "machine_support.h"
#include "sys/handle.h"

namespace ks::test {

// "/home/a/x.exe" becomes "Z:\home\a\x.exe"; the leading slash of the host path supplies the
// backslash after the drive.
std::filesystem::path wine_path(std::string_view host_path) {
  std::wstring out = L"Z:" + to_wide(host_path);
  for (auto& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

std::filesystem::path setup_exe() { return wine_path(test_paths::kSetupExe); }
std::filesystem::path demo_setup_exe() { return wine_path(test_paths::kDemoSetupExe); }
std::filesystem::path sample_app() { return wine_path(test_paths::kSampleApp); }
std::filesystem::path fixture(std::string_view name) {
  return join(wine_path(test_paths::kFixturesDir), name);
}

namespace {

std::wstring environment_block(const std::map<std::wstring, std::wstring>& extra) {
  std::map<std::wstring, std::wstring> vars;  // sorted, as the system expects
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
    std::wstring entry(p);
    // The search starts at index 1 because Windows keeps entries whose name itself begins with
    // "=", such as "=C:=C:\dir"; this one is split into "=C:" and "C:\dir".
    const size_t eq = entry.find(L'=', 1);
    if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  FreeEnvironmentStringsW(block);
  // Applied last, so the caller's values win. The map compares names by exact case, so a
  // replacement has to spell the name as the environment does.
  for (const auto& [k, v] : extra) vars[k] = v;
  std::wstring out;
  for (const auto& [k, v] : vars) out += k + L"=" + v + L'\0';
  // The block ends with an empty entry: A=1 and B=2 give "A=1\0B=2\0\0".
  out += L'\0';
  return out;
}

struct Pipe {
  unique_handle read, write;
};

Pipe make_pipe() {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE r = nullptr, w = nullptr;
  CreatePipe(&r, &w, &sa, 0);
  // Both ends are created inheritable; taking that back from the read end means a child inherits
  // only the end it writes to.
  SetHandleInformation(r, HANDLE_FLAG_INHERIT, 0);
  return {unique_handle(r), unique_handle(w)};
}

std::vector<std::u16string> utf16_args(const std::vector<std::string>& args) {
  std::vector<std::u16string> wide;
  for (const auto& a : args) wide.push_back(to_utf16(a));
  return wide;
}

HANDLE start_impl(const std::filesystem::path& exe, const std::vector<std::u16string>& wide, const RunOptions& options,
                  HANDLE out, HANDLE err) {
  const std::wstring& exe_w = exe.native();
  const auto line16 = build_command_line(std::u16string(exe_w.begin(), exe_w.end()), wide);
  // CreateProcessW may write into its command line, so it gets a mutable copy.
  std::wstring line(line16.begin(), line16.end());
  std::wstring env = environment_block(options.env);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // A null `out` means no capture: the child then gets no explicit standard handles, and handle
  // inheritance is off in the call below.
  if (out) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe_w.c_str(), line.data(), nullptr, nullptr, out != nullptr, CREATE_UNICODE_ENVIRONMENT,
                      env.data(), options.working_dir.empty() ? nullptr : options.working_dir.c_str(), &si, &pi))
    return nullptr;
  // Only the thread handle is closed here; the process handle passes to the caller, who has to
  // close it.
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

std::string read_available(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD available = 0, n = 0;
  // Peeking first keeps ReadFile from blocking on an empty pipe that some process still holds
  // open. The loop ends when nothing is waiting or the pipe is broken.
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
         ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0)
    text.append(buffer, n);
  return text;
}

}  // namespace

// The caller owns the returned handle, which is null when the program could not be started.
HANDLE start(const std::filesystem::path& exe, const std::vector<std::string>& args, const RunOptions& options) {
  return start_impl(exe, utf16_args(args), options, nullptr, nullptr);
}

Process run(const std::filesystem::path& exe, const std::vector<std::string>& args, const RunOptions& options) {
  return run_units(exe, utf16_args(args), options);
}

Process run_units(const std::filesystem::path& exe, const std::vector<std::u16string>& args,
                  const RunOptions& options) {
  Process result;
  Pipe out, err;
  if (options.capture) {
    out = make_pipe();
    err = make_pipe();
  }
  unique_handle process(start_impl(exe, args, options, out.write.get(), err.write.get()));
  if (!process) return result;
  // The child has its own copies by now; dropping ours leaves the write ends to the child and
  // whatever inherited them from it.
  out.write.reset();
  err.write.reset();
  if (options.capture) {
    // Read while the program runs and stop when it ends: Wine's background
    // processes may inherit the pipes and keep them open long after.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      // The wait doubles as the pause between polls. Reading comes after it in the same pass, so
      // output written just before the exit is still collected in the last round.
      ended = WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0;
      result.out += read_available(out.read.get());
      result.err += read_available(err.read.get());
    }
  }
  // Returns at once if the loop saw the process end; without capture this is the whole wait.
  if (WaitForSingleObject(process.get(), static_cast<DWORD>(options.timeout.count())) == WAIT_OBJECT_0) {
    result.finished = true;
    GetExitCodeProcess(process.get(), &result.exit_code);
  } else {
    // The 99 goes to the killed process only: the result keeps finished == false and exit_code ==
    // STILL_ACTIVE.
    TerminateProcess(process.get(), 99);
  }
  return result;
}

ScratchDir::ScratchDir(std::string_view name_hint) {
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  static std::atomic<int> counter = 0;
  // The process id separates test programs running side by side and the counter separates folders
  // within one, as in "ks-test-1234-1".
  path_ = join(temp, std::string(name_hint) + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                         std::to_string(++counter));
  std::error_code ec;
  // Process ids are reused, so a folder of this name may remain from an earlier run. Errors are
  // ignored here, while create_directories throws if the folder cannot be made.
  std::filesystem::remove_all(path_, ec);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_text_file(const std::filesystem::path& path) {
  // Binary mode keeps line endings as they are on disk. A file that cannot be opened reads as an
  // empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_text_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::optional<std::wstring> reg_string(const std::wstring& key, const std::wstring& value) {
  wchar_t buffer[4096];
  // The size is in bytes, 8192 for 4096 characters; a longer value fails and gives nullopt, as a
  // missing one does. An empty value name reads the key's default value.
  DWORD size = sizeof buffer;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.empty() ? nullptr : value.c_str(), RRF_RT_REG_SZ, nullptr,
                   buffer, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(buffer);
}

std::optional<DWORD> reg_dword(const std::wstring& key, const std::wstring& value) {
  DWORD data = 0, size = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_REG_DWORD, nullptr, &data, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return data;
}

bool reg_key_exists(const std::wstring& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder) {
  wchar_t buffer[MAX_PATH];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
  // When the buffer is too small the call returns the needed length, not below MAX_PATH, and on
  // failure 0. Both leave saved_ empty, and the destructor then restores nothing.
  saved_.assign(buffer, n < MAX_PATH ? n : 0);
  SetCurrentDirectoryW(folder.c_str());
}

WorkingFolder::~WorkingFolder() {
  if (!saved_.empty()) SetCurrentDirectoryW(saved_.c_str());
}

// The host's own path of a file under Wine, for a host program to act on it.
std::string unix_path_of(const std::filesystem::path& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  // Looked up at run time because only Wine's kernel32 exports this function; linking to it would
  // keep the program from loading on Windows.
  const auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return {};
  char* unix_path = to_unix(path.c_str());
  if (!unix_path) return {};
  std::string text(unix_path);
  // Wine allocates the string on the process heap and leaves freeing it to the caller, so it is
  // copied first.
  HeapFree(GetProcessHeap(), 0, unix_path);
  return text;
}

bool host_links_available() {
  return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name") != nullptr;
}

namespace {

// Runs a program of the host, which Wine starts when given its path on the
// host's drive; Wine splits its line at spaces alone, so no argument has one.
void run_host(const wchar_t* program, const std::vector<std::string>& args) {
  std::wstring line = program;
  for (const auto& arg : args) {
    if (arg.find(' ') != std::string::npos) ADD_FAILURE() << "a host argument with a space: " << arg;
    line += L" " + to_wide(arg);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
    ADD_FAILURE() << "the host program did not start";
    return;
  }
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, 10000);
  CloseHandle(started.hProcess);
}

}  // namespace

// Wine does not wait for a host program's end: the link is watched for instead.
HostLink::HostLink(const std::filesystem::path& target, const std::filesystem::path& link)
    : link_(link), host_link_(unix_path_of(link)) {
  run_host(L"Z:\\bin\\ln", {"-s", unix_path_of(target), host_link_});
  // exists() follows the link, so the target must be there before the link is made; otherwise this
  // waits the full ten seconds and fails the test.
  EXPECT_TRUE(wait_until([&] { return std::filesystem::exists(link_); }, std::chrono::seconds(10)));
}

HostLink::~HostLink() {
  run_host(L"Z:\\bin\\rm", {"-f", host_link_});
  wait_until([&] { return !std::filesystem::exists(link_); }, std::chrono::seconds(10));
}

}  // namespace ks::test
