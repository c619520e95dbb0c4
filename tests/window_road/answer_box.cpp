// Answers a message box of the same Wine prefix as a user would and prints
// its text: the tests' hand on the prompts that come before any page.
//   ks-answer-box <caption> <button id>
// Exit status 0 once answered, 2 on a bad command line, 3 when no box came within a minute.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!argv || count != 3) return 2;
  const WORD button = static_cast<WORD>(std::wcstoul(argv[2], nullptr, 10));
  for (int i = 0; i < 1200; ++i) {
    const HWND box = FindWindowW(L"#32770", argv[1]);
    if (box && IsWindowVisible(box)) {
      wchar_t text[2048] = L"";
      GetDlgItemTextW(box, 0xFFFF, text, 2048);  // the message's static control
      std::printf("%s\n", utf8(text).c_str());
      std::fflush(stdout);
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
      return 0;
    }
    Sleep(50);
  }
  return 3;
}
