#pragma once
// What the back-end commands need from whoever carries them to the page: the
// window host in a real run, the stdio harness in tests.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "core/path.h"

namespace ks {

class WindowShell {
 public:
  virtual ~WindowShell() = default;
  // Sends one JSON message (an answer or an event) to the page. Callable from
  // any thread; messages reach the page in the order of the calls.
  virtual void post_to_page(std::string json) = 0;
  // Makes the window visible and gives it the keyboard focus.
  virtual void show_and_focus() = 0;
  // Ends the event loop; the process then runs its exit cleanup and ends with `status`.
  virtual void exit(int status) = 0;
  // Opens a web address in the user's browser, later, from the carrier's own queue.
  virtual void open_address(std::string url) = 0;
};

// The system's folder-selection dialog. Nothing when the user cancelled; an
// error text when the choice cannot be turned into a local path.
class FolderDialog {
 public:
  virtual ~FolderDialog() = default;
  [[nodiscard]] virtual std::expected<std::optional<Path>, std::string> pick_folder(
      std::string_view title, const std::optional<Path>& start) = 0;
};

}  // namespace ks
