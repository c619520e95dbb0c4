#pragma once
#include <expected>
#include <string>

#include "core/path.h"
#include "core/progress.h"
#include "payload/container.h"

namespace ks {

struct InstallOptions {
  Path dir;
  bool shortcuts = true;  // run the shortcut step at all
  bool desktop = true;    // have a desktop shortcut
};

// Installs or updates in place; `setup_exe` is the running setup (empty when unknown).
[[nodiscard]] std::expected<void, std::string> perform_install(const Payload& payload, const InstallOptions& options,
                                                 const Path& setup_exe, const ProgressSink& progress);

}  // namespace ks
