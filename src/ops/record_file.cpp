/*
 * Reads an install record into memory and writes one back through a partial file. Nothing but the
 * final rename touches the target, so a write that fails earlier leaves the previous record in
 * force. Reading gives the same empty answer for a missing, unopenable or unparsable file, while
 * writing returns its failure.
 */
#include "ops/record_file.h"

#include <windows.h>

#include <string>

#include "core/wide.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/setup_log.h"

namespace ks {

std::optional<InstallRecord> read_record(const Path& file) {
  if (!path_exists(file)) return std::nullopt;
  auto opened = open_file_with_retry(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  if (!opened) return std::nullopt;
  std::string text;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(opened->get(), buffer, sizeof buffer, &read, nullptr) && read != 0) text.append(buffer, read);
  auto record = parse_record(text);
  if (!record) {
    log_event("record not read: ", file, ": ", record.error());
    return std::nullopt;
  }
  return std::move(*record);
}

std::expected<void, Failure> write_record(const InstallRecord& record, const Path& partial, const Path& target) {
  const std::string text = record_text(record);
  const auto failed = [&](SystemCause cause) {
    DeleteFileW(partial.c_str());
    return std::unexpected(Failure{Action::write_file, display(target), std::move(cause)});
  };
  {
    auto file = open_file_with_retry(partial, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_ALWAYS);
    if (!file) return failed(file.error());
    DWORD written = 0;
    if (!WriteFile(file->get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
      return failed(last_os_cause());
    // WriteFile can succeed with fewer bytes than asked, so a short count is treated as a full
    // disk.
    if (written != text.size()) return failed(os_cause(ERROR_DISK_FULL));
    // The contents must reach the disk before the rename makes them the record.
    if (!FlushFileBuffers(file->get())) return failed(last_os_cause());
  }
  if (auto renamed = replace_with_retry(partial, target); !renamed) return std::unexpected(renamed.error());
  return {};
}

}  // namespace ks
