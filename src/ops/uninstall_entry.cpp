#include "ops/uninstall_entry.h"

#include <windows.h>

#include <cstdio>

#include "core/texts.h"
#include "core/wide.h"
#include "ops/locations.h"
#include "sys/files.h"
#include "sys/registry.h"
#include "sys/setup_log.h"

namespace ks {
namespace {

// "HKCU\\{key}" and, for a value, "\\{name}" ("(default)" for the unnamed one).
std::string registry_place(const std::wstring& key, const wchar_t* value = nullptr) {
  return join_log_parts({"HKCU\\", key, value ? "\\" : "", value && *value ? LogPart(value) : LogPart(value ? "(default)" : "")});
}

// `quoted` sets texts apart from numbers in the log, so an empty text still shows as "".
void log_value_written(const std::wstring& key, const wchar_t* name, std::string_view value, bool quoted) {
  const char* quote = quoted ? "\"" : "";
  log_event("registry value written: ", registry_place(key, name), " = ", quote, value, quote);
}

std::unexpected<Failure> registry_failure(std::string place, SystemCause cause) {
  return std::unexpected(Failure{Action::write_registry, std::move(place), std::move(cause)});
}

// Month and day are padded to two digits, so 7 becomes "07"; eight digits and the terminator fit
// the buffer.
std::string local_date_digits() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04u%02u%02u", unsigned{now.wYear}, unsigned{now.wMonth}, unsigned{now.wDay});
  return digits;
}

}  // namespace

std::expected<void, Failure> write_uninstall_entry(const Product& product, const Path& dir,
                                                 std::optional<std::uint64_t> installed_bytes) {
  const Path exe = app_exe_path(product, dir);
  const Path uninstaller = uninstaller_path(dir);
  // Whole KiB, the fraction dropped; the entry holds only 32 bits.
  const auto estimated_kib = static_cast<DWORD>(
      installed_bytes.value_or(file_size_or_zero(exe) + file_size_or_zero(uninstaller)) / 1024);

  const std::wstring uninstall_path = uninstall_key_path(product);
  auto uninstall_key = create_key(HKEY_CURRENT_USER, uninstall_path);
  if (!uninstall_key) return registry_failure(registry_place(uninstall_path), uninstall_key.error());
  // The paths keep their own units: Windows starts the uninstaller from
  // them and the next run opens the folder, which may hold an unpaired surrogate.
  const std::wstring quoted_uninstaller = L"\"" + uninstaller.native() + L"\"";

  const std::pair<const wchar_t*, std::wstring> texts[] = {
      {L"DisplayName", to_wide(product.name)},
      {L"DisplayVersion", to_wide(product.version)},
      {L"Publisher", to_wide(product.publisher)},
      {L"DisplayIcon", exe.native() + L",0"},
      {L"InstallLocation", dir.native()},
      {L"UninstallString", quoted_uninstaller + L" /UNINSTALL"},
      {L"QuietUninstallString", quoted_uninstaller + L" /UNINSTALL /S"},
      {L"URLInfoAbout", to_wide(product.url)},
      {L"MainBinaryName", to_wide(product.exe)},
      {L"InstallDate", to_wide(local_date_digits())},
  };
  for (const auto& [name, text] : texts) {
    if (auto set = set_string_value(uninstall_key->get(), name, text); !set)
      return registry_failure(registry_place(uninstall_path, name), set.error());
    log_value_written(uninstall_path, name, from_wide(text), true);
  }

  const std::pair<const wchar_t*, DWORD> numbers[] = {
      {L"NoModify", 1},
      {L"NoRepair", 1},
      {L"EstimatedSize", estimated_kib},
  };
  for (const auto& [name, number] : numbers) {
    if (auto set = set_dword_value(uninstall_key->get(), name, number); !set)
      return registry_failure(registry_place(uninstall_path, name), set.error());
    log_value_written(uninstall_path, name, join_log_parts({number}), false);
  }

  const std::wstring app_path = app_key_path(product);
  auto app_key = create_key(HKEY_CURRENT_USER, app_path);
  if (!app_key) return registry_failure(registry_place(app_path), app_key.error());
  if (auto set = set_string_value(app_key->get(), L"", dir.native()); !set)
    return registry_failure(registry_place(app_path, L""), set.error());
  log_value_written(app_path, L"", display(dir), true);
  return {};
}

}  // namespace ks
