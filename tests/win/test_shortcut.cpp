// The shortcut writer against Wine's real shell-link object: every property
// it writes is read back through the same object.
#include <gtest/gtest.h>

#include <thread>

#include "core/wide.h"
#include "machine_support.h"
#include "sys/handle.h"
#include "sys/shortcut.h"
#include "win_test_support.h"

namespace ks {
namespace {

namespace fs = std::filesystem;
using test::LinkProperties;
using test::read_link;

TEST(Shortcut, WritesEveryPropertyIntoAFolderChainThatDidNotExist) {
  test::ScratchDir scratch("ks-lnk");
  const fs::path target = test::sample_app();
  // Spaces and Turkish letters in the folder names check that the path stays wide all the way to
  // the saved file.
  const fs::path lnk = scratch.path() / L"Başlat Menüsü" / L"a b" / L"Korvena Reza.lnk";

  const auto written = write_shortcut(lnk, target, "Korvena Reza", "com.davozaroruz.zari");
  ASSERT_TRUE(written) << written.error();
  ASSERT_TRUE(fs::is_regular_file(lnk));

  const LinkProperties props = read_link(lnk);
  EXPECT_EQ(props.target, target.native());
  // The working folder and the icon are not passed in: the writer derives both from the target,
  // the icon being the first one in that file.
  EXPECT_EQ(props.working_dir, target.parent_path().native());
  EXPECT_EQ(props.description, L"Korvena Reza");
  EXPECT_EQ(props.icon, target.native());
  EXPECT_EQ(props.icon_index, 0);
}

TEST(Shortcut, ReplacesAnExistingLinkAndAcceptsAnEmptyAppId) {
  test::ScratchDir scratch("ks-lnk");
  const fs::path lnk = scratch.path() / L"Korvena Reza.lnk";
  // Neither target is ever created, so a link must be writable for a program that does not exist.
  const fs::path first = scratch.path() / L"old" / L"first.exe";
  const fs::path second = scratch.path() / L"new folder" / L"ikinci.exe";

  ASSERT_TRUE(write_shortcut(lnk, first, "Eski", "com.old"));
  const auto written = write_shortcut(lnk, second, "Yeni ürün", "");
  ASSERT_TRUE(written) << written.error();

  // Each value must come from the second write; one left from the first would show that the old
  // link was altered in part instead of replaced.
  const LinkProperties props = read_link(lnk);
  EXPECT_EQ(props.target, second.native());
  EXPECT_EQ(props.working_dir, second.parent_path().native());
  EXPECT_EQ(props.description, L"Yeni ürün");
  EXPECT_EQ(props.icon, second.native());
}

TEST(Shortcut, BareFileNameTargetLeavesTheWorkingFolderUnset) {
  test::ScratchDir scratch("ks-lnk");
  const fs::path lnk = scratch.path() / L"bare.lnk";
  const auto written = write_shortcut(lnk, L"korvena-zari.exe", "Korvena Reza", "com.davozaroruz.zari");
  ASSERT_TRUE(written) << written.error();
  const LinkProperties props = read_link(lnk);
  // A bare name has an empty parent path, so there is no folder to derive and the property reads
  // back empty.
  EXPECT_EQ(props.working_dir, L"");
  EXPECT_EQ(props.description, L"Korvena Reza");
  EXPECT_EQ(props.icon_index, 0);
}

TEST(Shortcut, UnwritablePlacesNameTheShortcutAndTheSystemError) {
  test::ScratchDir scratch("ks-lnk");
  // A folder that cannot be created (a file stands in its way), and a
  // shortcut path taken by a folder.
  test::write_text_file(scratch.path() / L"blocker", "x");
  const fs::path under_file = scratch.path() / L"blocker" / L"sub" / L"K.lnk";
  const fs::path taken = scratch.path() / L"taken.lnk";
  fs::create_directories(taken / L"inside");

  // The two paths fail at different steps, creating the folder and saving the file, yet must give
  // the same form of message.
  for (const fs::path& lnk : {under_file, taken}) {
    SCOPED_TRACE(display(lnk));
    const auto written = write_shortcut(lnk, test::sample_app(), "Korvena Reza", "id");
    ASSERT_FALSE(written);
    const std::string prefix = "Kısayol oluşturulamadı (" + display(lnk) + "): ";
    const std::string text = user_text(written.error(), ks::Language::turkish);
    // substr clamps to the length of the text, so a shorter message fails the comparison with both
    // strings shown.
    EXPECT_EQ(text.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(text.ends_with(")")) << text;
    // A failed HRESULT has its top bit set, so its hex form starts with 8 or higher; here the 0x8
    // range is expected.
    EXPECT_NE(text.find("(0x8"), std::string::npos) << text;
  }
  // A failed write must leave what stood in its way untouched, both the file and the folder with
  // its content.
  EXPECT_EQ(test::read_text_file(scratch.path() / L"blocker"), "x");
  EXPECT_TRUE(fs::is_directory(taken / L"inside"));
}

// CoInitializeEx answers S_FALSE while the thread's apartment is still initialised.
TEST(Shortcut, LeavesTheCallersApartmentAsItWas) {
  test::ScratchDir scratch("ks-lnk");
  // COM is initialised per thread, so each case gets a fresh one, joined before the next starts.
  // An ASSERT inside leaves only the lambda; the checks after the joins still run.
  std::thread([&] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_TRUE(write_shortcut(scratch.path() / L"sta.lnk", test::sample_app(), "K", "id"));
    // Had the writer released once too often, the count would have reached zero and this call
    // would answer S_OK.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // Two releases, because a call that answers S_FALSE raises the count as well.
    CoUninitialize();
    CoUninitialize();
  }).join();
  std::thread([&] {
    // A multithreaded apartment refuses STA; the writer goes on without it
    // and must not undo the caller's initialisation.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_TRUE(write_shortcut(scratch.path() / L"mta.lnk", test::sample_app(), "K", "id"));
    // The refused STA request adds nothing to the count, so a release for it would end the
    // caller's apartment and turn this answer into S_OK.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    CoUninitialize();
    CoUninitialize();
  }).join();
  std::thread([&] {
    // A thread without COM ends without it.
    EXPECT_TRUE(write_shortcut(scratch.path() / L"none.lnk", test::sample_app(), "K", "id"));
    // S_OK means this is the thread's first live initialisation. One left behind by the writer
    // would give S_FALSE, or RPC_E_CHANGED_MODE if it was an STA.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();
  EXPECT_TRUE(fs::exists(scratch.path() / L"sta.lnk"));
  EXPECT_TRUE(fs::exists(scratch.path() / L"mta.lnk"));
}

}  // namespace
}  // namespace ks
