/*
 * Checks the thin layer over the Windows API against the system's own answers: command lines go
 * back through the system's splitter, a real child process reports what it received, and the
 * process SID is compared with an account lookup. The launch tests share one list of difficult
 * arguments, first as text alone and then through a started program. The owner tests cover what
 * counts as an empty handle and whether closing one disturbs the thread's last error. That error
 * is per-thread state which the next API call may overwrite, so the order of calls in those tests
 * matters.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "core/account.h"
#include "core/command_line.h"
#include "core/wide.h"
#include "sys/account.h"
#include "sys/error_text.h"
#include "sys/files.h"
#include "sys/handle.h"
#include "sys/shell.h"
#include "win_test_support.h"

#include <sddl.h>
#include <shellapi.h>

namespace ks {
namespace {

using namespace std::chrono_literals;

// Order and count matter, since the whole list is compared at once: the empty string and the one
// of two spaces must come back as arguments of their own. A backslash is special to the splitter
// only before a quote, so a\"b has to travel as a\\\"b, and a quoted argument ending in one
// backslash needs two before the closing quote. The last literal is cut in two because "\xA7e"
// would be read as one longer hex escape.
const std::vector<std::string> kHardArguments = {
    "plain", "", "two words", "tab\there", "say \"hi\"", "\"", "a\\\"b", "trailing\\", "with space\\",
    "with space\\\\", "\\\\server\\share\\", "back\\\\\"quote", "  ", "\\", "T\xC3\xBCrk\xC3\xA7" "e \xC4\xB0",
};

std::vector<std::string> split_by_system(const std::wstring& line) {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::string> out;
  // Index 0 is the program path, which is parsed by simpler rules and is not part of the
  // comparison. If the split fails, argv is null and the result is empty.
  for (int i = 1; argv && i < count; ++i) out.push_back(from_wide(argv[i]));
  // The pointers and the strings share one block, so a single free releases both, and only after
  // the strings were copied. LocalFree accepts null.
  LocalFree(argv);
  return out;
}

TEST(LaunchProgram, QuotingRoundTripsThroughTheSystemsSplitting) {
  std::vector<std::u16string> wide;
  for (const auto& a : kHardArguments) wide.push_back(to_utf16(a));
  const auto line = build_command_line(u"C:\\Program Files\\x\\app.exe", wide);
  // char16_t and wchar_t are distinct types of the same width on Windows, so the line is copied
  // unit by unit.
  EXPECT_EQ(split_by_system(std::wstring(line.begin(), line.end())), kHardArguments);
}

TEST(LaunchProgram, StartsTheProgramInItsFolderWithExactlyTheArguments) {
  test::ScratchDir scratch("ks-launch");
  const auto log = join(scratch.path(), "args.json");
  // A program folder with a space, so the quoted program path matters too.
  const auto folder = join(scratch.path(), "prog dir");
  std::filesystem::create_directories(folder);
  const auto program = join(folder, "echo args.exe");
  std::filesystem::copy_file(test::fixture("ks-echo-args.exe"), program);

  // Has to be set before the launch: a child receives its environment when it is created, and this
  // is how it learns where to write.
  SetEnvironmentVariableW(L"KS_ECHO_ARGS_LOG", log.c_str());
  ASSERT_TRUE(launch_program(program, kHardArguments));
  std::string text;
  // The child runs on its own after the launch returns, so its log is polled: 200 tries of 50 ms
  // give it about ten seconds, and the first text found ends the wait.
  for (int i = 0; i < 200 && text.empty(); ++i) {
    std::this_thread::sleep_for(50ms);
    text = test::read_text_file(log);
  }
  ASSERT_FALSE(text.empty()) << "the program did not run";
  const auto record = nlohmann::json::parse(text);
  EXPECT_EQ(record["args"].get<std::vector<std::string>>(), kHardArguments);
  // The working folder must be the program's own, not the one this test process runs in.
  EXPECT_EQ(record["cwd"].get<std::string>(), display(folder));
}

TEST(LaunchProgram, MissingProgramNamesItsPath) {
  const std::filesystem::path missing = L"C:\\nowhere\\yok.exe";
  const auto result = launch_program(missing, {});
  ASSERT_FALSE(result);
  // The expected form is the path, a colon, the system's text and then the code. The system's text
  // depends on its language, so only the parts around it are checked.
  const std::string text = user_text(result.error());
  EXPECT_TRUE(text.starts_with("C:\\nowhere\\yok.exe: ")) << text;
  EXPECT_NE(text.find(" (os error "), std::string::npos) << text;
}

TEST(KnownFolder, FindsTheFourFolders) {
  for (auto folder : {KnownFolder::local_app_data, KnownFolder::roaming_app_data, KnownFolder::programs,
                      KnownFolder::desktop}) {
    const auto path = known_folder(folder);
    // Stops here on failure, because the next line dereferences the result.
    ASSERT_TRUE(path) << path.error();
    EXPECT_TRUE(path->is_absolute()) << display(*path);
  }
  // Two identifiers mapped to the same folder would pass the loop above; this comparison catches
  // that for the two data folders.
  EXPECT_NE(known_folder(KnownFolder::local_app_data)->native(), known_folder(KnownFolder::roaming_app_data)->native());
}

TEST(ErrorText, SystemTextsCarryTheirCodes) {
  EXPECT_TRUE(os_error_text(5).ends_with(". (os error 5)")) << os_error_text(5);
  EXPECT_TRUE(hresult_text(E_ACCESSDENIED).ends_with(" (0x80070005)")) << hresult_text(E_ACCESSDENIED);
  // The system has no text for this code, so the bare number stands without brackets. The cast is
  // needed because the value exceeds a signed 32-bit range.
  EXPECT_EQ(hresult_text(static_cast<HRESULT>(0x8EEE1234)), "0x8EEE1234");
}

TEST(ErrorText, OwnersKeepTheLastErrorAcrossTheirClose) {
  // Neither null nor INVALID_HANDLE_VALUE, so an owner takes it for a held handle and really tries
  // to close it.
  const auto bogus = reinterpret_cast<HANDLE>(0x00FFFFF0);
  // A close that fails sets an error of its own: what would hide the first one.
  SetLastError(ERROR_FILE_NOT_FOUND);
  CloseHandle(bogus);
  // Proves the premise: the failed close replaced ERROR_FILE_NOT_FOUND. Without this the test
  // could pass on a system where closing leaves the error alone.
  ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  {
    const unique_handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const unique_handle broken(bogus);
    const unique_find find(bogus);
    unique_localmem<wchar_t> memory(static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, 16)));
    HKEY raw_key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &raw_key), ERROR_SUCCESS);
    const unique_hkey key(raw_key);
    const ComApartment apartment;
    // Declared last so that its failure is the final error set inside the block. The owners above
    // are then destroyed in reverse order, the two bogus ones included, and none may replace
    // ERROR_PATH_NOT_FOUND.
    const unique_handle file(
        CreateFileW(L"C:\\nowhere\\yok.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_FALSE(file);
  }
  EXPECT_EQ(last_os_error_text(), os_error_text(ERROR_PATH_NOT_FOUND));
}

// Each kind's failure values, given directly and by real failed opens, make an
// empty owner; a real open makes a held one that a move hands on whole.
TEST(HandleOwners, EachKnowsItsInvalidValue) {
  const test::ScratchDir scratch("ks-owners");
  const std::filesystem::path file = scratch.path() / L"dosya.txt";
  test::write_text_file(file, "x");
  // The parent folder is missing, so both opening and listing this path fail.
  const std::wstring nowhere = (scratch.path() / L"yok" / L"*").wstring();
  WIN32_FIND_DATAW entry{};
  // Takes the owner by value, moves it on and demands both halves: the source reads empty, the
  // taker holds. The taker then releases the resource on return.
  const auto moved_on = [](auto owner) {
    auto taker = std::move(owner);
    return !owner && taker;
  };
  HKEY raw_key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &raw_key), ERROR_SUCCESS);

  // The system reports failure in two ways: CreateFileW and FindFirstFileW give
  // INVALID_HANDLE_VALUE, while OpenProcess gives null. Both must read as empty. The raw key
  // opened above is handed to its owner in this table.
  const std::pair<const char*, bool> cases[] = {
      {"kernel handle: null", !unique_handle(nullptr)},
      {"kernel handle: INVALID_HANDLE_VALUE", !unique_handle(INVALID_HANDLE_VALUE)},
      {"kernel handle: failed CreateFile",
       !unique_handle(CreateFileW(nowhere.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))},
      {"kernel handle: failed OpenProcess", !unique_handle(OpenProcess(SYNCHRONIZE, FALSE, 0))},
      {"kernel handle: reset to INVALID_HANDLE_VALUE",
       [] {
         unique_handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
         event.reset(INVALID_HANDLE_VALUE);
         return !event;
       }()},
      {"kernel handle: opened", moved_on(unique_handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)))},
      {"find: default", !unique_find()},
      {"find: null", !unique_find(nullptr)},
      {"find: INVALID_HANDLE_VALUE", !unique_find(INVALID_HANDLE_VALUE)},
      {"find: failed FindFirstFile", !unique_find(FindFirstFileW(nowhere.c_str(), &entry))},
      {"find: opened", moved_on(unique_find(FindFirstFileW((scratch.path() / L"*").c_str(), &entry)))},
      {"key: null", !unique_hkey(nullptr)},
      {"key: opened", moved_on(unique_hkey(raw_key))},
      {"task memory: null", !unique_cotaskmem<wchar_t>(nullptr)},
      {"task memory: allocated", moved_on(unique_cotaskmem<wchar_t>(static_cast<wchar_t*>(CoTaskMemAlloc(8))))},
      {"local memory: null", !unique_localmem<wchar_t>(nullptr)},
      {"local memory: allocated", moved_on(unique_localmem<wchar_t>(static_cast<wchar_t*>(LocalAlloc(LMEM_FIXED, 8))))},
      {"environment block: null", !unique_environment_strings(nullptr)},
      {"environment block: taken", moved_on(unique_environment_strings(GetEnvironmentStringsW()))},
  };
  for (const auto& [what, as_expected] : cases) EXPECT_TRUE(as_expected) << what;

  // A find that failed is no find: a folder that cannot be listed is not "not empty".
  for (const std::filesystem::path& unlistable : {scratch.path() / L"yok", file}) {
    EXPECT_EQ(folder_is_empty(unlistable), std::nullopt) << display(unlistable);
    EXPECT_TRUE(subfolders(unlistable).empty());
  }
  // The folder holds dosya.txt, so a listing that works answers false, distinct from the nullopt
  // above.
  EXPECT_EQ(folder_is_empty(scratch.path()), std::optional<bool>(false));
}

TEST(OpenUrl, OnlyWebAddressesAreOpened) {
  const std::pair<const char*, bool> cases[] = {
      {"https://korvena.example/", true}, {"http://x", true},          {"http://", true},
      {"HTTPS://korvena.example/", false}, {"Http://x", false},        {"file:///C:/x", false},
      {"C:\\Windows\\notepad.exe", false}, {"korvena.example", false}, {"http:/", false},
      {"", false},                         {"ftp://x", false},         {"javascript:alert(1)", false},
  };
  for (const auto& [url, opened] : cases) EXPECT_EQ(is_web_address(url), opened) << url;
}

// The token's user is the signed-in user, as the account database names it:
// the setup decides on the account it really runs as, and a user is let through.
TEST(ProcessAccount, TheTokensUserIsTheSignedInUser) {
  const std::string sid = process_user_sid();
  ASSERT_FALSE(sid.empty());
  wchar_t name[256];
  DWORD name_size = 256;
  ASSERT_TRUE(GetUserNameW(name, &name_size));
  unsigned char named[SECURITY_MAX_SID_SIZE];
  DWORD named_size = sizeof named;
  // The lookup wants a domain buffer even though the domain is not used afterwards.
  wchar_t domain[256];
  DWORD domain_size = 256;
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountNameW(nullptr, name, named, &named_size, domain, &domain_size, &use));
  wchar_t* text = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidW(named, &text));
  // The string was allocated by the system with LocalAlloc, so this owner frees it however the
  // test ends.
  const unique_localmem<wchar_t> owned{text};
  EXPECT_EQ(sid, from_wide(owned.get()));
  EXPECT_EQ(account_of(sid), Account::user) << sid;
}

}  // namespace
}  // namespace ks
