// The system's folder dialog under Wine and Xvfb, answered by a "user" thread
// that finds it by its title and presses a button.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/wide.h"
#include "main/window/folder_dialog.h"
#include "sys/handle.h"
#include "win_test_support.h"

namespace ks {
namespace {

constexpr char kTitle[] = "Kurulum klasörünü seçin";

BOOL CALLBACK find_edit(HWND child, LPARAM found) {
  wchar_t name[32];
  GetClassNameW(child, name, 32);
  if (lstrcmpiW(name, L"Edit") != 0 || !IsWindowVisible(child)) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

// Waits for the dialog with our title, types `text` into its name field when
// given, and presses `button`; cancels it after a while so a test never hangs.
std::thread press_when_shown(WORD button, std::atomic<bool>& found, std::wstring text = {}) {
  return std::thread([button, &found, text] {
    const std::wstring title = to_wide(kTitle);
    for (int i = 0; i < 400; ++i) {
      if (HWND window = FindWindowW(nullptr, title.c_str())) {
        found = true;
        Sleep(300);  // let it finish opening its folder
        if (!text.empty()) {
          HWND edit = nullptr;
          EnumChildWindows(window, find_edit, reinterpret_cast<LPARAM>(&edit));
          if (edit) SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        for (int wait = 0; wait < 100 && IsWindow(window); ++wait) Sleep(50);
        if (IsWindow(window)) PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return;
      }
      Sleep(50);
    }
  });
}

TEST(SystemFolderDialog, CancelAnswersNothing) {
  const ComApartment apartment;
  std::atomic<bool> found = false;
  auto user = press_when_shown(IDCANCEL, found);
  SystemFolderDialog dialog;
  const auto picked = dialog.pick_folder(kTitle, std::nullopt);
  user.join();
  EXPECT_TRUE(found) << "no window titled as asked";
  ASSERT_TRUE(picked.has_value()) << picked.error();
  EXPECT_EQ(*picked, std::nullopt);
}

TEST(SystemFolderDialog, TypedFolderComesBackAsAFileSystemPath) {
  const ComApartment apartment;
  test::ScratchDir scratch("ks-dialog-ş");
  std::atomic<bool> found = false;
  auto user = press_when_shown(IDOK, found, scratch.path().native());
  SystemFolderDialog dialog;
  const auto picked = dialog.pick_folder(kTitle, scratch.path());
  user.join();
  EXPECT_TRUE(found);
  ASSERT_TRUE(picked.has_value()) << picked.error();
  ASSERT_TRUE(picked->has_value());
  EXPECT_TRUE(equals_ignoring_ascii_case(display(**picked), display(scratch.path()))) << display(**picked);
}

}  // namespace
}  // namespace ks
