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
#include "sys/guarded_copy.h"

namespace ks::test {
namespace {

using namespace std::chrono_literals;

// Unpacks payloads with extract_executable and, separately, renames files with replace_with_retry,
// checking the bytes on disk, the error text, the progress and what is left behind. An unpacking
// decodes the stream and compares the result with the manifest's size and digest: kDamaged stands
// for a decoding that fails, kIncomplete for a result that does not match. The damage tests work
// on changed copies of a good payload, so the loaded one stays intact. Thread counts taken before,
// during and after an unpacking show when its decoding thread exists.
constexpr char kDamaged[] = "Uygulama açılamadı (bozuk veri): Invalid Data";
constexpr char kIncomplete[] = "Kurulum dosyası bozuk ya da eksik indirilmiş. Lütfen siteden yeniden indirin.";
// 256 KiB of unpacked data, the distance between two progress reports; the expected counts and
// fractions below are worked out from it.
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
  // The step begins at 0.04 and spans 0.82, so a complete unpacking ends at 0.04 + 0.82 = 0.86.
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

  // Rounded up, because a last chunk that is only partly full is reported too: 800,000 bytes would
  // give (800,000 + 262,143) / 262,144 = 4 reports.
  ASSERT_EQ(log.reports.size(), (size + kChunk - 1) / kChunk);
  // The last report is left out since its chunk may be short. For 800,000 bytes the first would be
  // 0.04 + 0.82 * 262,144 / 800,000, about 0.309.
  for (std::size_t i = 0; i + 1 < log.reports.size(); ++i)
    EXPECT_DOUBLE_EQ(log.reports[i].second, 0.04 + 0.82 * static_cast<double>((i + 1) * kChunk) / size) << i;
  EXPECT_DOUBLE_EQ(log.reports.back().second, 0.86);
  EXPECT_TRUE(log.never_decreases());
}

TEST_F(Extract, UpperCaseDigestInTheManifestMatches) {
  Payload upper = sample.payload;
  upper.product.sha256 = ascii_upper(upper.product.sha256);
  // A digest without letters would be the same in upper case, and the test would prove nothing.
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
    // Has to follow the damage, which can change the vector's length; the payload would otherwise
    // still point at the original's stream. A copy of this struct would go on pointing into the
    // first one's vector, so the tests build it in place and keep it alive for the whole
    // unpacking.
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
    EXPECT_NE(std::find(c.accepted_errors.begin(), c.accepted_errors.end(), user_text(result.error(), ks::Language::turkish)), c.accepted_errors.end())
        << result.error();
    EXPECT_FALSE(path_exists(temp()));
    EXPECT_TRUE(log.never_decreases());
  }
}

// Threads of this process now, from a toolhelp snapshot.
std::size_t thread_count() {
  const unique_handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  std::size_t count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  return count;
}

// The decoding runs on threads of its own while the caller hashes and reports its
// progress; whether the unpacking succeeds or fails early, late or at the
// verification, those threads have ended when it returns.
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
    // Streams decode beside the reporting thread, on a bounded number of threads.
    if (c.decodes_whole) {
      ASSERT_GT(threads_while_reporting.size(), 2u);
      EXPECT_LE(*std::max_element(threads_while_reporting.begin(), threads_while_reporting.end()), before + 4);
    }
    if (c.accepted_errors.empty()) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(read_bytes(temp()), read_bytes(fixture("multi-chunk-app.exe")));
    } else {
      ASSERT_FALSE(result);
      EXPECT_NE(std::find(c.accepted_errors.begin(), c.accepted_errors.end(), user_text(result.error(), ks::Language::turkish)),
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
  // The manifest's size is the divisor in the progress fraction, so 0 needs a rule of its own: a
  // single report at 0.86, and the result is refused.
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
  EXPECT_TRUE(user_text(over_folder.error(), ks::Language::turkish).starts_with(display(temp()) + ": ")) << over_folder.error();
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

  // The whole install stops there too, with the same text and no leftovers:
  // every folder of the chain it made goes again, none that was there.
  Payload product = big.payload;
  product.product = unique_product(product.product, "fulldisk");
  const ProductCleanup cleanup(product.product);
  const Path install_dir = join(folder, "Uygulamalar\\Korvena Reza");
  EXPECT_EQ(failure_of(perform_install(product, {install_dir, false, false}, setup_exe(), ignore_progress)),
            display(temp_exe_path(product.product, install_dir)) + ": " + os_error_text(ERROR_DISK_FULL));
  EXPECT_FALSE(path_exists(join(folder, "Uygulamalar")));
  EXPECT_TRUE(is_folder(folder));
  EXPECT_FALSE(read_installed(product.product));
  std::filesystem::remove_all(folder, ec);
}

// A container file mapped as the loader maps the setup's image, then cut short
// from outside (by the Unix side of Wine, as a share or a stick that goes away
// does on Windows): the view's pages past the cut can no longer be read.
class CutMappedContainer {
 public:
  CutMappedContainer(std::string_view container_file, std::string_view copy_name) {
    const std::string build = test_paths::kBuildDir;
    host_copy_ = build + "/" + std::string(copy_name);
    copy_ = wine_path(host_copy_);
    std::filesystem::copy_file(join(wine_path(build), "payload\\" + std::string(container_file)), copy_,
                               std::filesystem::copy_options::overwrite_existing);
    file_.reset(CreateFileW(copy_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    mapping_.reset(CreateFileMappingW(file_.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    view_ = static_cast<const std::uint8_t*>(MapViewOfFile(mapping_.get(), FILE_MAP_READ, 0, 0, 0));
    size_ = std::filesystem::file_size(copy_);
  }
  ~CutMappedContainer() {
    if (view_) UnmapViewOfFile(view_);
    mapping_.reset();
    file_.reset();
    std::error_code ignored;
    std::filesystem::remove(copy_, ignored);
  }
  CutMappedContainer(const CutMappedContainer&) = delete;
  CutMappedContainer& operator=(const CutMappedContainer&) = delete;

  std::span<const std::uint8_t> view() const { return {view_, size_}; }
  // Cuts the file to `size` bytes behind the view's back; false when that cannot be done here.
  bool cut_to(std::uint64_t size) const {
    // Wine starts a Unix program given by its path on Z:, without a Windows exit status: the size tells.
    std::wstring line = L"truncate -s " + std::to_wstring(size) + L" " + to_wide(host_copy_);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (CreateProcessW(L"Z:\\usr\\bin\\truncate", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &started)) {
      WaitForSingleObject(started.hProcess, 20000);
      CloseHandle(started.hProcess);
      CloseHandle(started.hThread);
    }
    std::error_code error;
    return std::filesystem::file_size(copy_, error) == size;
  }

 private:
  std::string host_copy_;
  std::filesystem::path copy_;
  unique_handle file_, mapping_;
  const std::uint8_t* view_ = nullptr;
  std::size_t size_ = 0;
};

TEST_F(Extract, ASetupWhosePagesCannotBeReadFailsWithATextAndLeavesNothing) {
  const CutMappedContainer container("ops-multi-chunk.ksp", "ks-cut-" + std::to_string(GetCurrentProcessId()) + ".ksp");
  ASSERT_NE(container.view().data(), nullptr);
  auto read = read_payload_from(container.view());
  ASSERT_TRUE(read && *read);
  Payload payload = std::move(**read);
  payload.product = unique_product(payload.product, "unreadable");
  const ProductCleanup cleanup(payload.product);
  if (!container.cut_to(container.view().size() / 2)) GTEST_SKIP() << "the container could not be cut from outside";

  const std::string unreadable_start = "Kurulum dosyası okunamadı (";
  const std::string unreadable_end = "). Bilgisayara kopyalayıp oradan çalıştırın.";

  const std::size_t threads = thread_count();
  ProgressLog log;
  const auto extracted = extract_executable(payload, temp(), log.sink());
  ASSERT_FALSE(extracted);
  EXPECT_TRUE(user_text(extracted.error(), ks::Language::turkish).starts_with(unreadable_start)) << extracted.error();
  EXPECT_TRUE(user_text(extracted.error(), ks::Language::turkish).ends_with(unreadable_end)) << extracted.error();
  EXPECT_FALSE(log.reports.empty());  // it failed part-way, after the readable half
  EXPECT_FALSE(path_exists(temp()));
  EXPECT_EQ(thread_count(), threads);

  // A first install stops there and takes away the install folder it made.
  const Path dir = join(scratch.path(), "Yeni Klasör\\Korvena Reza");
  const auto installed = perform_install(payload, {dir, true, true}, setup_exe(), ignore_progress);
  ASSERT_FALSE(installed);
  EXPECT_TRUE(user_text(installed.error(), ks::Language::turkish).starts_with(unreadable_start)) << installed.error();
  EXPECT_FALSE(path_exists(dir));
  EXPECT_TRUE(is_folder(dir.parent_path()));
  EXPECT_FALSE(read_installed(payload.product));
}

// The guarded copy itself on memory with a page that cannot be read: what
// lies before it is copied and the fault is an error code.
TEST(GuardedCopy, AnUnreadablePageIsAnErrorAndTheBytesBeforeItAreCopied) {
  constexpr std::size_t kPage = 4096;
  auto* pages = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, 3 * kPage, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
  ASSERT_NE(pages, nullptr);
  for (std::size_t i = 0; i < 3 * kPage; ++i) pages[i] = static_cast<std::uint8_t>(i * 7);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(pages + kPage, kPage, PAGE_NOACCESS, &old));
  catch_failed_copies();
  const struct {
    std::size_t from, count;
    bool readable;
  } cases[] = {
      {0, 0, true}, {0, 1, true}, {3, 7, true}, {0, 8, true}, {5, 4091, true}, {0, kPage, true},
      {2 * kPage, kPage, true},
      {kPage - 3, 3, true},   // ends right at the unreadable page
      {kPage - 3, 4, false},  // its last byte lies in it
      {kPage - 16, 64, false}, {0, 3 * kPage, false}, {kPage + 100, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "+" + std::to_string(c.count));
    std::vector<std::uint8_t> to(c.count + 1, 0xEE);
    const std::uint32_t status = guarded_copy(to.data(), pages + c.from, c.count);
    if (c.readable) {
      EXPECT_EQ(status, 0u);
      EXPECT_TRUE(std::equal(to.begin(), to.end() - 1, pages + c.from));
    } else {
      EXPECT_EQ(status, static_cast<std::uint32_t>(ERROR_NOACCESS));
      const std::size_t readable = c.from < kPage ? std::min(c.count, kPage - c.from) : 0;
      // Whole words before the fault are copied; nothing past it is made up.
      const std::size_t copied = readable / 8 * 8;
      EXPECT_TRUE(std::equal(to.begin(), to.begin() + copied, pages + c.from));
    }
    EXPECT_EQ(to.back(), 0xEE);  // never past the count
  }
  VirtualFree(pages, 0, MEM_RELEASE);
}

class Replace : public ::testing::Test {
 protected:
  ScratchDir scratch{"ks-replace"};
  Path source() const { return join(scratch.path(), "app.exe.yeni"); }
  Path target() const { return join(scratch.path(), "app.exe"); }
  // Different contents in the two files let a test tell from the target alone whether the rename
  // took place.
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
  // The clock starts after the hold does, so the wait measured here can be a little under 2000 ms;
  // 1500 ms still shows that the call waited for the file and did not give up at the first
  // refusal.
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
  const std::string shown = user_text(result.error(), ks::Language::turkish);
  EXPECT_TRUE(shown == text(ERROR_SHARING_VIOLATION) || shown == text(ERROR_ACCESS_DENIED)) << shown;
  EXPECT_FALSE(path_exists(source()));
  held.reset();
  EXPECT_EQ(read_text_file(target()), "previous bytes");
}

}  // namespace
}  // namespace ks::test
