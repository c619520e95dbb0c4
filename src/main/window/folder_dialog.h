#pragma once
#include "main/backend/window_shell.h"

namespace ks {

// The system's folder-selection dialog, without an owner window. The calling
// thread must have entered a single-threaded COM apartment.
class SystemFolderDialog final : public FolderDialog {
 public:
  [[nodiscard]] std::expected<std::optional<Path>, std::string> pick_folder(
      std::string_view title, const std::optional<Path>& start) override;
};

}  // namespace ks
