// The real setup where an attacker or bad luck prepared the ground: programs
// and libraries planted beside it, a decoy working folder, a relative or empty
// folder on the command line, a read-only setup, another setup holding the
// lock. Nothing planted runs, nothing outside the product is touched, and
// nothing is left behind.
#include <algorithm>
#include <cstring>

#include "core/path_key.h"
#include "e2e_support.h"

namespace ks::test {
namespace {

class HostileFolders : public EndToEnd {
 protected:
  fs::path temporary_copy_of(HANDLE first) const {
    return join(known_folder_temp(), "korvena-stok-kaldir-" + std::to_string(GetProcessId(first)) + ".exe");
  }
};

// The names in the executable's import table, read from the file itself.
std::vector<std::string> imported_libraries(const fs::path& exe) {
  const std::vector<std::uint8_t> image = read_bytes(exe);
  const auto at = [&](size_t offset) { return image.data() + offset; };
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, at(0), sizeof dos);
  IMAGE_NT_HEADERS64 nt;
  std::memcpy(&nt, at(dos.e_lfanew), sizeof nt);
  const auto* sections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
      at(dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader));
  const auto file_offset = [&](DWORD rva) -> size_t {
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      const auto& s = sections[i];
      if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
        return rva - s.VirtualAddress + s.PointerToRawData;
    }
    return 0;
  };
  std::vector<std::string> names;
  const DWORD imports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (size_t offset = file_offset(imports);; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR descriptor;
    std::memcpy(&descriptor, at(offset), sizeof descriptor);
    if (descriptor.Name == 0) break;
    names.emplace_back(reinterpret_cast<const char*>(at(file_offset(descriptor.Name))));
  }
  return names;
}

// Libraries of the system the setup or the libraries it uses load later on.
const char* const kLoadedLater[] = {"dwmapi.dll", "bcrypt.dll", "uxtheme.dll", "propsys.dll", "version.dll",
                                    "cryptbase.dll", "profapi.dll", "comctl32.dll", "windows.storage.dll"};

TEST_F(HostileFolders, LibrariesPlantedBesideTheSetupNeverLoad) {
  ScratchDir downloads("ks-downloads");
  const fs::path setup = downloads.path() / L"korvena-setup.exe";
  fs::copy_file(setup_exe(), setup);
  std::vector<std::string> names = imported_libraries(setup);
  ASSERT_FALSE(names.empty());
  names.insert(names.end(), std::begin(kLoadedLater), std::end(kLoadedLater));
  for (const auto& name : names) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // The loader itself: the system never takes these from anywhere else.
    if (lower == "ntdll.dll" || lower == "kernel32.dll") continue;
    fs::copy_file(fixture("ks-planted-library.dll"), downloads.path() / to_wide(name),
                  fs::copy_options::overwrite_existing);
  }

  RunOptions from_downloads;
  from_downloads.working_dir = downloads.path();
  EXPECT_EQ(run(setup, {"/S"}, from_downloads).exit_code, 0u);
  EXPECT_TRUE(registered_at(default_dir));
  EXPECT_EQ(read_bytes(app_in(default_dir)), read_bytes(sample_app()));
  for (const auto& entry : fs::directory_iterator(downloads.path()))
    EXPECT_NE(entry.path().extension(), L".loaded") << display(entry.path());
}

TEST_F(HostileFolders, ProgramsPlantedBesideTheUninstallerNeverRun) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  ScratchDir downloads("ks-downloads");
  const fs::path temp = known_folder_temp();
  // The uninstaller's copy runs from the temporary folder with the caller's working folder.
  const std::vector<fs::path> planted = {temp / L"cmd.exe", temp / L"PING.EXE", downloads.path() / L"cmd.exe",
                                         downloads.path() / L"PING.EXE"};
  for (const auto& program : planted) fs::copy_file(fixture("ks-planted.exe"), program);

  RunOptions from_downloads;
  from_downloads.working_dir = downloads.path();
  const unique_handle first(start(uninstaller_path(default_dir), {"/UNINSTALL", "/S"}, from_downloads));
  ASSERT_EQ(WaitForSingleObject(first.get(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(first.get()), 0u);
  // The real interpreter did its work: the folder and the copy are gone.
  EXPECT_TRUE(wait_until([&] { return !fs::exists(default_dir); }, 60s));
  EXPECT_TRUE(wait_until([&] { return !fs::exists(temporary_copy_of(first.get())); }, 60s));
  for (const auto& program : planted) {
    EXPECT_FALSE(fs::exists(program.native() + L".ran")) << display(program);
    std::error_code ignored;
    fs::remove(program, ignored);
    fs::remove(program.native() + L".ran", ignored);
  }
}

TEST_F(HostileFolders, EmptyInstdirNeverActsOnTheWorkingFolder) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  ScratchDir decoy("ks-decoy");
  write_text_file(decoy.path() / to_wide(product.exe), "not ours");
  write_text_file(decoy.path() / L"uninstall.exe", "not ours either");

  RunOptions from_decoy;
  from_decoy.working_dir = decoy.path();
  EXPECT_EQ(run(uninstaller_path(default_dir), {"/UNINSTALL", "/S", "/INSTDIR="}, from_decoy).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(default_dir) && !reg_key_exists(uninstall_key); }, 60s));
  EXPECT_FALSE(reg_key_exists(uninstall_key));
  EXPECT_EQ(read_text_file(decoy.path() / to_wide(product.exe)), "not ours");
  EXPECT_EQ(read_text_file(decoy.path() / L"uninstall.exe"), "not ours either");
}

TEST_F(HostileFolders, RelativeFolderIsMadeAbsoluteAgainstTheWorkingFolder) {
  ScratchDir work("ks-work");
  RunOptions from_work;
  from_work.working_dir = work.path();
  ASSERT_EQ(setup({"/S", "/D=relinst"}, from_work).exit_code, 0u);
  const fs::path dir = work.path() / L"relinst";
  EXPECT_EQ(read_bytes(app_in(dir)), read_bytes(sample_app()));
  EXPECT_TRUE(registered_at(dir));
  EXPECT_EQ(reg_string(uninstall_key, L"UninstallString"), L"\"" + uninstaller_path(dir).native() + L"\" /UNINSTALL");

  // Started later from anywhere, the entry's uninstaller finds its folder.
  EXPECT_EQ(run(uninstaller_path(dir), {"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(dir) && !reg_key_exists(uninstall_key); }, 60s));
  EXPECT_FALSE(reg_key_exists(uninstall_key));
}

// A folder whose name holds an unpaired surrogate, as NTFS allows: the setup
// installs into that very folder, and its uninstaller removes it; where the
// file system refuses the name (Wine's does) the install fails. Never does
// the folder with U+FFFD in its place stand in for it.
TEST_F(HostileFolders, FolderWithAnUnpairedSurrogateIsThatFolderOrNone) {
  ScratchDir scratch("ks-e2e");
  const std::wstring odd = join(scratch.path(), "K").native() + L"\xD800z";
  const fs::path shown = join(scratch.path(), "K\uFFFDz");
  const bool names_held = CreateDirectoryW((odd + L"-deneme").c_str(), nullptr);
  if (names_held) RemoveDirectoryW((odd + L"-deneme").c_str());

  const Process run = run_units(setup_exe(), {u"/S", u"/D=" + units_of(odd)}, {{}, 90s});
  ASSERT_TRUE(run.finished);
  EXPECT_FALSE(fs::exists(shown));
  if (!names_held) {
    EXPECT_EQ(run.exit_code, 1u);
    EXPECT_FALSE(reg_key_exists(uninstall_key));
    EXPECT_FALSE(fs::exists(start_menu_lnk));
    return;
  }
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(read_bytes(app_in(odd)), read_bytes(sample_app()));
  EXPECT_TRUE(registered_at(odd));
  EXPECT_EQ(reg_string(uninstall_key, L"QuietUninstallString"),
            L"\"" + uninstaller_path(odd).native() + L"\" /UNINSTALL /S");
  EXPECT_EQ(test::run(uninstaller_path(odd), {"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(fs::path(odd)) && !reg_key_exists(uninstall_key); }, 60s));
  EXPECT_FALSE(fs::exists(shown));
}

// The uninstall of such a folder, through the uninstaller's copy, leaves the
// installation in the folder whose name shows the same.
TEST_F(HostileFolders, UninstallOfAFolderWithAnUnpairedSurrogateLeavesItsLookAlike) {
  ScratchDir scratch("ks-e2e");
  const fs::path shown = join(scratch.path(), "K\uFFFDz");
  ASSERT_EQ(setup({"/S", "/D=" + display(shown)}).exit_code, 0u);
  const std::wstring odd = join(scratch.path(), "K").native() + L"\xD800z";
  const auto copies_left = [] {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(known_folder_temp(), ec))
      if (entry.path().filename().native().starts_with(L"korvena-stok-kaldir-")) return true;
    return false;
  };
  const Process run = run_units(setup_exe(), {u"/UNINSTALL", u"/S", u"/D=" + units_of(odd)}, {{}, 90s});
  ASSERT_TRUE(run.finished);
  // The copy has ended once the hidden interpreter has removed it.
  EXPECT_TRUE(wait_until([&] { return !copies_left(); }, 60s));
  EXPECT_EQ(read_bytes(app_in(shown)), read_bytes(sample_app()));
  EXPECT_TRUE(registered_at(shown));
  EXPECT_TRUE(fs::exists(start_menu_lnk));
}

// "İSTANBUL" and "i̇stanbul" (an "i" with a combining dot) are one name under
// the full lower-case mapping, and two folders for the file system: the
// uninstall of the missing one leaves the other's installation whole.
TEST_F(HostileFolders, UninstallOfALookAlikeFolderLeavesTheInstallation) {
  ScratchDir scratch("ks-e2e");
  const fs::path installed = scratch.path() / L"\u0130STANBUL";
  const fs::path look_alike = scratch.path() / L"i\u0307stanbul";
  ASSERT_EQ(setup({"/S", "/D=" + display(installed)}).exit_code, 0u);
  ASSERT_FALSE(fs::exists(look_alike));
  EXPECT_EQ(setup({"/UNINSTALL", "/S", "/D=" + display(look_alike)}).exit_code, 0u);
  EXPECT_EQ(read_bytes(app_in(installed)), read_bytes(sample_app()));
  EXPECT_TRUE(fs::exists(uninstaller_path(installed)));
  EXPECT_TRUE(registered_at(installed));
  EXPECT_TRUE(fs::exists(start_menu_lnk));
  EXPECT_TRUE(fs::exists(desktop_lnk));
}

TEST_F(HostileFolders, ReadOnlySetupLeavesAnUninstallerThatRemovesEverything) {
  ScratchDir attachment("ks-attachment");
  const fs::path setup = attachment.path() / L"korvena-setup.exe";
  fs::copy_file(setup_exe(), setup);
  SetFileAttributesW(setup.c_str(), FILE_ATTRIBUTE_READONLY);

  ASSERT_EQ(run(setup, {"/S"}).exit_code, 0u);
  const fs::path uninstaller = uninstaller_path(default_dir);
  EXPECT_FALSE(GetFileAttributesW(uninstaller.c_str()) & FILE_ATTRIBUTE_READONLY);
  // An update over a read-only application replaces it all the same.
  SetFileAttributesW(app_in(default_dir).c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(run(setup, {"/S"}).exit_code, 0u);

  EXPECT_EQ(run(uninstaller, {"/UNINSTALL", "/S"}).exit_code, 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(default_dir) && !reg_key_exists(uninstall_key); }, 60s));
  EXPECT_FALSE(reg_key_exists(uninstall_key));
  SetFileAttributesW(setup.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The uninstaller ends only once its copy holds the lock, so a script's next
// setup cannot slip in before the uninstall.
TEST_F(HostileFolders, UninstallerCopyWaitsForTheSetupHoldingTheLock) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  unique_handle lock(CreateMutexW(nullptr, FALSE, L"Local\\KorvenaZariSetup"));
  ASSERT_TRUE(lock);

  const unique_handle first(start(uninstaller_path(default_dir), {"/UNINSTALL", "/S"}));
  EXPECT_EQ(WaitForSingleObject(first.get(), 4000), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(registered_at(default_dir));  // the other setup's turn: nothing done yet
  lock.reset();
  ASSERT_EQ(WaitForSingleObject(first.get(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(first.get()), 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(default_dir) && !reg_key_exists(uninstall_key); }, 60s));
  EXPECT_TRUE(wait_until([&] { return !fs::exists(temporary_copy_of(first.get())); }, 60s));
}

// The current folder of another process, read from its process parameters.
std::optional<std::wstring> current_folder_of(HANDLE process) {
  using QueryInformation = LONG(NTAPI*)(HANDLE, int, void*, ULONG, ULONG*);
  const auto query = reinterpret_cast<QueryInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  struct {
    void* reserved1;
    std::uint8_t* peb;
    void* reserved2[4];
  } basic{};
  if (!query || query(process, 0, &basic, sizeof basic, nullptr) != 0) return std::nullopt;
  const auto read = [&](const void* at, void* into, size_t size) {
    SIZE_T got = 0;
    return ReadProcessMemory(process, at, into, size, &got) && got == size;
  };
  std::uint8_t* parameters = nullptr;  // PEB.ProcessParameters
  if (!read(basic.peb + 0x20, &parameters, sizeof parameters) || !parameters) return std::nullopt;
  struct {
    USHORT length;
    USHORT maximum;
    wchar_t* buffer;
  } dos_path{};  // ProcessParameters.CurrentDirectory.DosPath
  if (!read(parameters + 0x38, &dos_path, sizeof dos_path)) return std::nullopt;
  std::wstring folder(dos_path.length / sizeof(wchar_t), L'\0');
  if (!read(dos_path.buffer, folder.data(), dos_path.length)) return std::nullopt;
  return folder;
}

// Started from its own folder (a double-click in Explorer, a script that
// changed into it), the uninstaller starts its copy in the temporary folder:
// on Windows a process's current folder cannot be removed. Wine removes it
// all the same, so the copy's current folder is what is checked.
TEST_F(HostileFolders, UninstallerCopyStartsInTheTemporaryFolder) {
  ASSERT_EQ(setup({"/S"}).exit_code, 0u);
  unique_handle lock(CreateMutexW(nullptr, FALSE, L"Local\\KorvenaZariSetup"));  // keeps the copy waiting
  ASSERT_TRUE(lock);
  RunOptions from_its_folder;
  from_its_folder.working_dir = default_dir;
  const unique_handle first(start(uninstaller_path(default_dir), {"/UNINSTALL", "/S"}, from_its_folder));
  const std::wstring copy_name = temporary_copy_of(first.get()).filename().native();
  unique_handle copy;
  ASSERT_TRUE(wait_until(
      [&] {
        copy = open_process_named(copy_name, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ);
        return static_cast<bool>(copy);
      },
      30s));
  const auto folder = current_folder_of(copy.get());
  ASSERT_TRUE(folder);
  EXPECT_EQ(path_key(fs::path(*folder)), path_key(known_folder_temp()));
  // The uninstaller waits for its copy's status there too, not in the folder that must go.
  const unique_handle waiting(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetProcessId(first.get())));
  ASSERT_TRUE(wait_until([&] { return path_key(fs::path(current_folder_of(waiting.get()).value_or(L""))) ==
                                      path_key(known_folder_temp()); }, 10s));
  lock.reset();
  ASSERT_EQ(WaitForSingleObject(first.get(), 60000), WAIT_OBJECT_0);
  EXPECT_EQ(exit_code(first.get()), 0u);
  EXPECT_TRUE(wait_until([&] { return !fs::exists(default_dir) && !reg_key_exists(uninstall_key); }, 60s));
}

// What earlier runs could not remove (the deferred removal blocked, the
// machine switched off): copies and web-view folders named with the id of a
// process that has ended go at the next start; those of a running one stay.
TEST_F(HostileFolders, LeftoversOfEndedRunsGoAtStartUp) {
  const auto ended_process = [] {
    const unique_handle process(start(fixture("ks-echo-args.exe"), {}));
    WaitForSingleObject(process.get(), 30000);
    return std::to_string(GetProcessId(process.get()));
  };
  const std::string ended = ended_process(), running = std::to_string(GetCurrentProcessId());
  const fs::path temp = known_folder_temp();
  const auto copy = [&](const std::string& id) -> fs::path { return join(temp, "korvena-stok-kaldir-" + id + ".exe"); };
  const auto web_view = [&](const std::string& id) -> fs::path { return join(temp, "korvena-stok-kurulum-" + id); };
  for (const std::string& id : {ended, running}) {
    write_text_file(copy(id), "copy");
    fs::create_directories(web_view(id) / L"EBWebView");
    write_text_file(web_view(id) / L"EBWebView" / L"Local State", "{}");
  }
  const fs::path not_ours = join(temp, "korvena-stok-kaldir-" + ended + "-notlar.exe");
  write_text_file(not_ours, "someone else's");

  EXPECT_EQ(setup({"/S", "/NS"}).exit_code, 0u);
  EXPECT_FALSE(fs::exists(copy(ended)));
  EXPECT_FALSE(fs::exists(web_view(ended)));
  EXPECT_TRUE(fs::exists(copy(running)));
  EXPECT_TRUE(fs::exists(web_view(running) / L"EBWebView" / L"Local State"));
  EXPECT_TRUE(fs::exists(not_ours));
  std::error_code ignored;
  for (const fs::path& path : {copy(running), web_view(running), not_ours}) fs::remove_all(path, ignored);
}

TEST_F(HostileFolders, RelaunchedGivenToAnyOtherFileNeverDeletesIt) {
  ScratchDir downloads("ks-downloads");
  const fs::path setup = downloads.path() / L"korvena-setup.exe";
  fs::copy_file(setup_exe(), setup);
  EXPECT_EQ(run(setup, {"/S", "/RELAUNCHED"}).exit_code, 0u);
  Sleep(6000);  // longer than the deferred removal's pause
  EXPECT_TRUE(fs::exists(setup));
}

}  // namespace
}  // namespace ks::test
