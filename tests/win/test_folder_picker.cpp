// The install-folder rule and the write test against Wine's real file system,
// the command's texts and answers with a scripted dialog, and pick_dir
// through the harness.
#include <gtest/gtest.h>

#include "core/wide.h"
#include "harness_session.h"
#include "main/backend/folder_picker.h"
#include "main/backend/setup_state.h"
#include "win_test_support.h"

namespace ks {
namespace {

// Only the start of the probe's name: the write test appends the process id, so tests hand over
// this prefix and look for probe_name() on disk.
constexpr std::string_view kProbe = ".korvena-yazma-denemesi-";

using test::ScratchDir;

// Repeats the text of kProbe, so the two have to change together. If they drift apart, the
// leftover planted by ExistingProbeOfTheSameNameIsEmptiedAndRemoved is no longer the file the
// write test opens, and the check under Z:\proc looks for a name nobody would create.
std::string probe_name() { return ".korvena-yazma-denemesi-" + std::to_string(GetCurrentProcessId()); }

// Sorted because directory_iterator gives no fixed order, and callers compare whole lists. Folders
// are listed along with files; a missing folder throws.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(display(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FolderRule, ParentGetsTheProductFolderAndTheProductFolderStays) {
  // The last component decides: if it is the product name, the path comes back untouched, with its
  // letter case and trailing backslash; otherwise the name is appended. "D:\Uygulamalar\" and
  // "E:\" already end in a separator and must not get a second one.
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"D:\\Uygulamalar", L"D:\\Uygulamalar\\Korvena Reza"},
      {L"D:\\Uygulamalar\\Korvena Reza", L"D:\\Uygulamalar\\Korvena Reza"},
      {L"D:\\Uygulamalar\\korvena reza", L"D:\\Uygulamalar\\korvena reza"},
      {L"D:\\Uygulamalar\\KORVENA REZA", L"D:\\Uygulamalar\\KORVENA REZA"},
      {L"D:\\Uygulamalar\\Korvena Reza\\", L"D:\\Uygulamalar\\Korvena Reza\\"},
      {L"D:\\Uygulamalar\\", L"D:\\Uygulamalar\\Korvena Reza"},
      {L"E:\\", L"E:\\Korvena Reza"},
      {L"\\\\server\\share", L"\\\\server\\share\\Korvena Reza"},
      // Only ASCII letters match across case: these are other names.
      {L"D:\\Korvena Rez\u00C2", L"D:\\Korvena Rez\u00C2\\Korvena Reza"},
      {L"D:\\Korvena Reza 2", L"D:\\Korvena Reza 2\\Korvena Reza"},
      {L"D:\\X\\Korvena", L"D:\\X\\Korvena\\Korvena Reza"},
  };
  // Compares native strings rather than paths, so the exact spelling counts, separators included.
  for (const auto& [chosen, want] : cases)
    EXPECT_EQ(install_folder_for(chosen, "Korvena Reza").native(), want) << display(chosen);
}

TEST(WriteTest, WritableFolderLeavesNoProbeAndTouchesNothingElse) {
  ScratchDir scratch("ks-picker");
  test::write_text_file(join(scratch.path(), "veri.txt"), "içerik");
  std::filesystem::create_directory(join(scratch.path(), "alt"));
  // Equal names prove that no probe stays behind, but not that existing files kept their bytes,
  // hence the separate read of veri.txt.
  const auto before = names_in(scratch.path());

  EXPECT_TRUE(can_create_files_in(scratch.path(), kProbe));
  EXPECT_EQ(names_in(scratch.path()), before);
  EXPECT_EQ(test::read_text_file(join(scratch.path(), "veri.txt")), "içerik");
}

TEST(WriteTest, MissingFolderIsTestedInItsNearestAncestorAndNotCreated) {
  ScratchDir scratch("ks-picker");
  // Three levels are missing, so the climb has to end at the scratch folder. The empty folder
  // afterwards rules out both a leftover probe and a created "yok".
  const auto missing = join(join(join(scratch.path(), "yok"), "daha derin"), "Korvena Reza");
  EXPECT_TRUE(can_create_files_in(missing, kProbe));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  EXPECT_EQ(nearest_existing_folder(missing), scratch.path());
}

TEST(WriteTest, ExistingProbeOfTheSameNameIsEmptiedAndRemoved) {
  ScratchDir scratch("ks-picker");
  // Uses this process's own id, so it is exactly the file the write test will open. A create-only
  // open would fail on it and report a writable folder as refused.
  test::write_text_file(join(scratch.path(), probe_name()), "eski");
  EXPECT_TRUE(can_create_files_in(scratch.path(), kProbe));
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(WriteTest, FoldersWhereNoFileCanBeCreatedAreRefused) {
  ScratchDir scratch("ks-picker");
  const auto file = join(scratch.path(), "dosya.txt");
  test::write_text_file(file, "x");
  // A path under a file: the nearest existing path is a file, not a folder.
  EXPECT_FALSE(can_create_files_in(join(file, "Korvena Reza"), kProbe));
  // The file in the way must be neither overwritten nor replaced by a folder.
  EXPECT_EQ(test::read_text_file(file), "x");
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"dosya.txt"});
  // The host's /proc: a real folder where even the superuser cannot create files.
  EXPECT_FALSE(can_create_files_in(L"Z:\\proc", kProbe));
  // The missing last component sends the test up to /proc itself, which has to refuse just the
  // same.
  EXPECT_FALSE(can_create_files_in(L"Z:\\proc\\Korvena Reza", kProbe));
  // No existing path at all: a drive that is not mapped.
  EXPECT_FALSE(can_create_files_in(L"Q:\\Uygulamalar\\Korvena Reza", kProbe));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(L"Z:\\proc") / probe_name()));
}

TEST(WriteTest, StartingFolderIsTheNearestExistingFolder) {
  ScratchDir scratch("ks-picker");
  // Here a file gives way to its parent, while the write test refuses a path below a file. The two
  // climbs differ on purpose: the scratch folder is writable, yet nothing can be installed under
  // dosya.txt.
  const auto file = join(scratch.path(), "dosya.txt");
  test::write_text_file(file, "x");
  EXPECT_EQ(nearest_existing_folder(scratch.path()), scratch.path());
  EXPECT_EQ(nearest_existing_folder(join(scratch.path(), "a\\b\\c")), scratch.path());
  EXPECT_EQ(nearest_existing_folder(file), scratch.path());  // a file is not a folder to open
  EXPECT_EQ(nearest_existing_folder(L""), std::nullopt);
  EXPECT_EQ(nearest_existing_folder(L"Q:\\yok"), std::nullopt);
}

// A dialog that answers as scripted and remembers how it was opened.
class ScriptedDialog final : public FolderDialog {
 public:
  // Holds one of three outcomes: an error text, an empty optional for a cancelled dialog, or the
  // chosen folder.
  std::expected<std::optional<Path>, std::string> answer;
  std::string title;
  std::optional<Path> start;
  int shown = 0;

  // Copies both arguments, since they only refer to the caller's data and are checked after the
  // call has returned.
  std::expected<std::optional<Path>, std::string> pick_folder(
      std::string_view t, const std::optional<Path>& s) override {
    ++shown;
    title = t;
    start = s;
    return answer;
  }
};

TEST(PickInstallDir, AnswersRefusesAndCancelsInThePagesLanguage) {
  ScratchDir scratch("ks-picker");
  const Product product = builtin_product();
  ScriptedDialog dialog;

  dialog.answer = std::optional<std::filesystem::path>(scratch.path());
  // "yok" does not exist, so the dialog should open in the scratch folder. The scripted answer is
  // that same folder, to which the product name is added.
  auto picked = pick_install_dir(dialog, display(join(scratch.path(), "yok\\Korvena Reza")), product, Language::turkish);
  ASSERT_TRUE(picked.has_value()) << picked.error();
  EXPECT_EQ(*picked, display(join(scratch.path(), "Korvena Reza")));
  EXPECT_EQ(dialog.title, "Kurulum klasörünü seçin");
  EXPECT_EQ(dialog.start, scratch.path());
  EXPECT_FALSE(std::filesystem::exists(join(scratch.path(), "Korvena Reza")));  // nothing created

  dialog.answer = std::optional<std::filesystem::path>(std::filesystem::path(L"Z:\\proc"));
  // An empty current folder leaves no place to start from, so the dialog gets no start at all
  // instead of an error.
  picked = pick_install_dir(dialog, "", product, Language::turkish);
  EXPECT_EQ(picked, std::unexpected(std::string(
                        "Bu klasöre yazılamıyor (yönetici izni gerektiriyor olabilir). Başka bir klasör seçin.")));
  EXPECT_EQ(dialog.start, std::nullopt);
  picked = pick_install_dir(dialog, "", product, Language::english);
  EXPECT_EQ(picked, std::unexpected(std::string(
                        "Can't write to this folder (it may need administrator rights). Choose another folder.")));
  EXPECT_EQ(dialog.title, "Choose the install folder");

  // A folder too deep for the files the install writes: the install's own refusal, in the page's language.
  const auto deep = join(scratch.path(), std::string(240 - display(scratch.path()).size(), 'd'));
  dialog.answer = std::optional<std::filesystem::path>(deep);
  picked = pick_install_dir(dialog, "", product, Language::english);
  // The refusal names the folder with the product name added, not the one chosen in the dialog.
  EXPECT_EQ(picked, std::unexpected("The install folder's path is too long: " + display(join(deep, product.name)) +
                                    ". Choose a shorter path."));
  picked = pick_install_dir(dialog, "", product, Language::turkish);
  EXPECT_EQ(picked, std::unexpected("Kurulum klasörünün yolu çok uzun: " + display(join(deep, product.name)) +
                                    ". Daha kısa bir yol seçin."));

  // A present value holding an empty optional: cancelling is a success without a folder, so the
  // page has no error to show.
  dialog.answer = std::optional<std::filesystem::path>();
  picked = pick_install_dir(dialog, "", product, Language::english);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(*picked, std::nullopt);

  // The dialog's own error text must come back word for word, with nothing added around it.
  dialog.answer = std::unexpected(std::string("Belirtilmemiş hata (0x80004005)"));
  picked = pick_install_dir(dialog, "", product, Language::turkish);
  EXPECT_EQ(picked, std::unexpected(std::string("Belirtilmemiş hata (0x80004005)")));
}

TEST(PickInstallDir, ThroughTheHarness) {
  ScratchDir scratch("ks-picker-ğüş");
  // Turkish letters in both folder names take the path through the environment, the JSON reply and
  // the event, where a wrong conversion would change them.
  const auto chosen = join(scratch.path(), "Uygulamalar İçin");
  std::filesystem::create_directory(chosen);
  const auto chosen_text = display(chosen);

  {
    // Each block starts its own session, so the id of its single call is 1 again.
    test::HarnessSession session(test::demo_harness_exe(), {}, {{L"KS_HARNESS_PICK", chosen.native()}});
    const auto reply = session.call("pick_dir", {{"current", chosen_text + "\\yok\\Korvena Reza"}});
    EXPECT_EQ(reply.answer.dump(), test::Json({{"id", 1}, {"ok", chosen_text + "\\Korvena Reza"}}).dump());
    ASSERT_EQ(reply.events.size(), 1u);
    EXPECT_EQ(reply.events[0]["event"].get<std::string>(), "__dialog");
    // Of "yok\Korvena Reza" nothing exists, so the start falls back to the chosen folder.
    EXPECT_EQ(reply.events[0]["payload"]["start"].get<std::string>(), chosen_text);
    EXPECT_EQ(names_in(chosen), std::vector<std::string>{});
  }
  {
    test::HarnessSession session(test::demo_harness_exe(), {}, {{L"KS_HARNESS_PICK", L"C:\\"}});
    // A drive root already ends in a backslash. The doubled one here is JSON escaping of a single
    // separator.
    EXPECT_EQ(session.call("pick_dir", {{"current", ""}}).answer.dump(), R"({"id":1,"ok":"C:\\Korvena Reza"})");
  }
  {
    test::HarnessSession session(test::demo_harness_exe(), {}, {{L"KS_HARNESS_PICK", L""}});
    const auto reply = session.call("pick_dir", {{"current", chosen_text}});
    // Without a pick the reply is still ok, carrying null, so the page can tell it from a refusal.
    EXPECT_EQ(reply.answer.dump(), R"({"id":1,"ok":null})");
  }
}

}  // namespace
}  // namespace ks
