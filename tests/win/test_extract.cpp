// Verified unpacking and the rename with retries, on real files under Wine.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <functional>

#include "core/text.h"
#include "ops/install.h"
#include "ops_support.h"
#include "payload/extract.h"
#include "sys/error_text.h"
#include "sys/files.h"

namespace ks::test {
namespace {

using namespace std::chrono_literals;

constexpr char kDamaged[] = "Uygulama açılamadı (bozuk veri): Invalid Data";
constexpr char kIncomplete[] = "Kurulum dosyası bozuk ya da eksik indirilmiş. Lütfen siteden yeniden indirin.";
constexpr std::size_t kChunk = 262144;

class Extract : public ::testing::Test {
 protected:
  ScratchDir scratch{"ks-extract"};
  LoadedPayload sample{"sample.ksp"};
  Path temp() const { return join(scratch.path(), "korvena-zari.exe.yeni"); }
};

TEST_F(Extract, WritesExactlyTheVerifiedExecutable) {
  ProgressLog log;
  const auto result = extract_executable(sample.payload, temp(), log.sink());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_bytes(temp()), read_bytes(sample_app()));
  ASSERT_FALSE(log.reports.empty());
  EXPECT_EQ(log.steps(), std::vector<std::string>{"files"});
  EXPECT_DOUBLE_EQ(log.reports.back().second, 0.86);
}

TEST_F(Extract, ReportsOnceForEveryFullChunkAndNeverGoesDown) {
  const LoadedPayload big("ops-multi-chunk.ksp");
  const std::uint64_t size = big.payload.product.size;
  ASSERT_GT(size, 3 * kChunk);
  ProgressLog log;
  const auto result = extract_executable(big.payload, temp(), log.sink());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_bytes(temp()), read_bytes(fixture("multi-chunk-app.exe")));

  ASSERT_EQ(log.reports.size(), (size + kChunk - 1) / kChunk);
  for (std::size_t i = 0; i + 1 < log.reports.size(); ++i)
    EXPECT_DOUBLE_EQ(log.reports[i].second, 0.04 + 0.82 * static_cast<double>((i + 1) * kChunk) / size) << i;
  EXPECT_DOUBLE_EQ(log.reports.back().second, 0.86);
  EXPECT_TRUE(log.never_decreases());
}

TEST_F(Extract, UpperCaseDigestInTheManifestMatches) {
  Payload upper = sample.payload;
  upper.product.sha256 = ascii_upper(upper.product.sha256);
  ASSERT_NE(upper.product.sha256, sample.payload.product.sha256);
  const auto result = extract_executable(upper, temp(), ignore_progress);
  EXPECT_TRUE(result) << result.error();
}

TEST_F(Extract, StaleTemporaryFileIsTruncatedNotAppendedTo) {
  write_bytes(temp(), std::vector<std::uint8_t>(1'500'000, 0xAB));
  const auto result = extract_executable(sample.payload, temp(), ignore_progress);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_bytes(temp()), read_bytes(sample_app()));
}

// A payload whose manifest and stream are changed copies of `original`'s; it
// owns the stream its payload points into.
using Damage = std::function<void(Product&, std::vector<std::uint8_t>&)>;
struct DamagedPayload {
  DamagedPayload(const Payload& original, const Damage& damage)
      : stream(original.stream.begin(), original.stream.end()), payload(original) {
    damage(payload.product, stream);
    payload.stream = stream;
  }
  std::vector<std::uint8_t> stream;
  Payload payload;
};

TEST_F(Extract, DamagedOrMismatchedPayloadsAreRejectedAndLeaveNoTemporaryFile) {
  struct Case {
    const char* what;
    Damage damage;
    std::vector<std::string> accepted_errors;
  };
  const std::string digest = sample.payload.product.sha256;
  const std::vector<Case> cases = {
      {"stream header byte inverted", [](Product&, auto& s) { s[1] ^= 0xFF; }, {kDamaged}},
      // Some bytes of the body still decode, to other data: then the digest catches it.
      {"stream body byte inverted", [](Product&, auto& s) { s[s.size() / 2] ^= 0xFF; }, {kDamaged, kIncomplete}},
      {"stream cut in half", [](Product&, auto& s) { s.resize(s.size() / 2); }, {kDamaged}},
      {"stream missing its last byte", [](Product&, auto& s) { s.pop_back(); }, {kDamaged}},
      {"stream empty", [](Product&, auto& s) { s.clear(); }, {kDamaged}},
      {"wrong digest", [](Product& p, auto&) { p.sha256 = std::string(64, '0'); }, {kIncomplete}},
      {"digest one digit short", [&](Product& p, auto&) { p.sha256 = digest.substr(0, 63); }, {kIncomplete}},
      {"decodes to one byte more than size", [](Product& p, auto&) { p.size -= 1; }, {kIncomplete}},
      {"decodes to one byte fewer than size", [](Product& p, auto&) { p.size += 1; }, {kIncomplete}},
      {"size 0", [](Product& p, auto&) { p.size = 0; }, {kIncomplete}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DamagedPayload damaged_copy(sample.payload, c.damage);
    const Payload& damaged = damaged_copy.payload;
    write_bytes(temp(), {1, 2, 3});  // a leftover of an earlier run goes as well

    ProgressLog log;
    const auto result = extract_executable(damaged, temp(), log.sink());
    ASSERT_FALSE(result);
    EXPECT_NE(std::find(c.accepted_errors.begin(), c.accepted_errors.end(), user_text(result.error())), c.accepted_errors.end())
        << result.error();
    EXPECT_FALSE(path_exists(temp()));
    EXPECT_TRUE(log.never_decreases());
  }
}

// Threads of this process now, from a toolhelp snapshot.
std::size_t thread_count() {
  const unique_handle snapshot = own_handle(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  std::size_t count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  return count;
}

// The decoding runs on a second thread while the caller hashes and reports its
// progress; whether the unpacking succeeds or fails early, late or at the
// verification, that thread has ended when it returns.
TEST_F(Extract, DecodesOnASecondThreadThatNeverOutlivesTheUnpacking) {
  const LoadedPayload big("ops-multi-chunk.ksp");
  // More than the decoding side can run ahead (sixteen chunks and the one in
  // hand): at the first report the decoding thread cannot have finished.
  ASSERT_GT(big.payload.product.size, 18 * kChunk);
  ASSERT_TRUE(extract_executable(big.payload, temp(), ignore_progress));  // whatever the system starts once
  struct Case {
    const char* what;
    Damage damage;
    std::vector<std::string> accepted_errors;  // none: it succeeds
    bool decodes_whole = false;  // every chunk is reported, so the decoding thread is seen at work
  };
  const std::vector<Case> cases = {
      {"intact", [](Product&, auto&) {}, {}, true},
      {"stream header damaged", [](Product&, auto& s) { s[1] ^= 0xFF; }, {kDamaged}},
      {"stream damaged late", [](Product&, auto& s) { s[s.size() * 3 / 4] ^= 0xFF; }, {kDamaged, kIncomplete}},
      {"stream cut short", [](Product&, auto& s) { s.resize(s.size() * 3 / 4); }, {kDamaged}},
      {"stream missing its last byte", [](Product&, auto& s) { s.pop_back(); }, {kDamaged}},
      {"wrong digest", [](Product& p, auto&) { p.sha256 = std::string(64, 'f'); }, {kIncomplete}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DamagedPayload damaged(big.payload, c.damage);
    const Payload& payload = damaged.payload;

    const std::size_t before = thread_count();
    const DWORD caller = GetCurrentThreadId();
    std::vector<std::size_t> threads_while_reporting;
    bool reported_on_the_caller = true;
    const auto result = extract_executable(payload, temp(), [&](std::string_view, double) {
      threads_while_reporting.push_back(thread_count());
      reported_on_the_caller = reported_on_the_caller && GetCurrentThreadId() == caller;
    });
    EXPECT_EQ(thread_count(), before);
    EXPECT_TRUE(reported_on_the_caller);
    // While the first chunks are reported, more are still being decoded beside them.
    if (c.decodes_whole) {
      ASSERT_GT(threads_while_reporting.size(), 2u);
      EXPECT_EQ(threads_while_reporting.front(), before + 1);
    }
    if (c.accepted_errors.empty()) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(read_bytes(temp()), read_bytes(fixture("multi-chunk-app.exe")));
    } else {
      ASSERT_FALSE(result);
      EXPECT_NE(std::find(c.accepted_errors.begin(), c.accepted_errors.end(), user_text(result.error())),
                c.accepted_errors.end())
          << result.error();
      EXPECT_FALSE(path_exists(temp()));
    }
  }
}

TEST_F(Extract, SizeZeroDrivesProgressStraightToItsEnd) {
  Payload zero = sample.payload;
  zero.product.size = 0;
  ProgressLog log;
  EXPECT_EQ(failure_of(extract_executable(zero, temp(), log.sink())), kIncomplete);
  ASSERT_EQ(log.reports.size(), 1u);
  EXPECT_DOUBLE_EQ(log.reports[0].second, 0.86);
}

TEST_F(Extract, TemporaryFileThatCannotBeCreatedIsNamedAndNothingIsDeleted) {
  const Path in_missing_folder = join(scratch.path(), "missing\\korvena-zari.exe.yeni");
  EXPECT_EQ(failure_of(extract_executable(sample.payload, in_missing_folder, ignore_progress)),
            display(in_missing_folder) + ": " + os_error_text(ERROR_PATH_NOT_FOUND));

  std::filesystem::create_directory(temp());
  const auto over_folder = extract_executable(sample.payload, temp(), ignore_progress);
  ASSERT_FALSE(over_folder);
  EXPECT_TRUE(user_text(over_folder.error()).starts_with(display(temp()) + ": ")) << over_folder.error();
  EXPECT_TRUE(is_folder(temp()));
}

// The small drive T: holds 512 KiB; the executable needs more than twice that.
TEST_F(Extract, FullDiskNamesTheTemporaryFileAndLeavesNothing) {
  if (!is_folder(L"T:\\")) GTEST_SKIP() << "no small drive T: (mounting a tmpfs is not permitted here)";
  const LoadedPayload big("ops-multi-chunk.ksp");
  const Path folder = L"T:\\full-disk";
  const Path temp_on_t = join(folder, "korvena-zari.exe.yeni");
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directory(folder);

  // The writing side fails here, while the decoding thread is still at work: it ends too.
  const std::size_t threads = thread_count();
  EXPECT_EQ(failure_of(extract_executable(big.payload, temp_on_t, ignore_progress)),
            display(temp_on_t) + ": " + os_error_text(ERROR_DISK_FULL));
  EXPECT_EQ(thread_count(), threads);
  EXPECT_EQ(folder_is_empty(folder), std::optional<bool>(true));

  // The whole install stops there too, with the same text and no leftovers.
  Payload product = big.payload;
  product.product = unique_product(product.product, "fulldisk");
  const ProductCleanup cleanup(product.product);
  const Path install_dir = join(folder, "Korvena Reza");
  EXPECT_EQ(failure_of(perform_install(product, {install_dir, false, false}, setup_exe(), ignore_progress)),
            display(temp_exe_path(product.product, install_dir)) + ": " + os_error_text(ERROR_DISK_FULL));
  EXPECT_EQ(folder_is_empty(install_dir), std::optional<bool>(true));
  EXPECT_FALSE(read_installed(product.product));
  std::filesystem::remove_all(folder, ec);
}

class Replace : public ::testing::Test {
 protected:
  ScratchDir scratch{"ks-replace"};
  Path source() const { return join(scratch.path(), "app.exe.yeni"); }
  Path target() const { return join(scratch.path(), "app.exe"); }
  void SetUp() override {
    write_text_file(source(), "new bytes");
    write_text_file(target(), "previous bytes");
  }
};

TEST_F(Replace, RenamesOverTheTarget) {
  const auto result = replace_with_retry(source(), target());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_text_file(target()), "new bytes");
  EXPECT_FALSE(path_exists(source()));
}

TEST_F(Replace, TargetReleasedAfterTwoSecondsIsReplacedOnALaterAttempt) {
  const HeldFile held(target(), 2000ms);
  const auto start = std::chrono::steady_clock::now();
  const auto result = replace_with_retry(source(), target());
  ASSERT_TRUE(result) << result.error();
  EXPECT_GE(elapsed_since(start), 1500ms);
  EXPECT_EQ(read_text_file(target()), "new bytes");
  EXPECT_FALSE(path_exists(source()));
}

TEST_F(Replace, TargetHeldBeyondTheWaitFailsKeepingItAndDroppingTheSource) {
  std::optional<HeldFile> held;
  held.emplace(target(), 40000ms);
  const auto start = std::chrono::steady_clock::now();
  const auto result = replace_with_retry(source(), target());
  ASSERT_FALSE(result);
  EXPECT_GE(elapsed_since(start), kHeldFileWait - 100ms);
  const auto text = [&](DWORD code) {
    return display(target()) + " yazılamadı (" + os_error_text(code) + "). Uygulama açıksa kapatıp tekrar deneyin.";
  };
  const std::string shown = user_text(result.error());
  EXPECT_TRUE(shown == text(ERROR_SHARING_VIOLATION) || shown == text(ERROR_ACCESS_DENIED)) << shown;
  EXPECT_FALSE(path_exists(source()));
  held.reset();
  EXPECT_EQ(read_text_file(target()), "previous bytes");
}

}  // namespace
}  // namespace ks::test
