#include "main/relaunch.h"

#include <windows.h>

#include <array>
#include <vector>

#include "core/command_line.h"
#include "sys/error_text.h"
#include "sys/handle.h"
#include "sys/process.h"
#include "sys/wide.h"

namespace ks {
namespace {

// The copy gets this process's standard handles: they are handed over as
// inheritable duplicates, which is the only way a redirected handle reaches it.
class InheritedStdHandles {
 public:
  InheritedStdHandles() {
    const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (size_t i = 0; i < handles_.size(); ++i) {
      const HANDLE own = GetStdHandle(ids[i]);
      HANDLE duplicate = nullptr;
      if (own && own != INVALID_HANDLE_VALUE &&
          DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &duplicate, 0, TRUE, DUPLICATE_SAME_ACCESS))
        handles_[i].reset(duplicate);
    }
  }
  void fill(STARTUPINFOW& startup) const {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdInput = handles_[0].get();
    startup.hStdOutput = handles_[1].get();
    startup.hStdError = handles_[2].get();
  }

 private:
  std::array<unique_handle, 3> handles_;
};

}  // namespace

std::expected<void, std::string> relaunch_uninstaller(const Switches& switches) {
  const auto exe = running_executable_path();
  if (!exe) return std::unexpected(exe.error());

  std::filesystem::path install_dir;
  if (switches.dir) {
    install_dir = path_from_text(*switches.dir);
  } else if (exe->has_parent_path()) {
    install_dir = exe->parent_path();
  } else {
    return std::unexpected("Kurulum klasörü bulunamadı.");
  }

  const auto temp = temporary_folder();
  if (!temp) return std::unexpected("Kaldırıcı hazırlanamadı: " + temp.error());
  const std::filesystem::path copy =
      join(*temp, "korvena-stok-kaldir-" + std::to_string(GetCurrentProcessId()) + ".exe");
  if (!CopyFileExW(exe->c_str(), copy.c_str(), nullptr, nullptr, nullptr, 0))
    return std::unexpected("Kaldırıcı hazırlanamadı: " + last_os_error_text());

  std::vector<std::u16string> args = {u"/UNINSTALL", u"/RELAUNCHED", u"/INSTDIR=" + to_utf16(display(install_dir))};
  if (switches.silent) args.push_back(u"/S");
  const std::wstring& copy_text = copy.native();
  const std::u16string line16 = build_command_line(std::u16string(copy_text.begin(), copy_text.end()), args);
  std::wstring line(line16.begin(), line16.end());

  const InheritedStdHandles std_handles;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std_handles.fill(startup);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(copy.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info))
    return std::unexpected("Kaldırıcı başlatılamadı: " + last_os_error_text());
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return {};
}

}  // namespace ks
