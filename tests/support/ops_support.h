#pragma once
// Helpers for the engine's tests: payloads read from the containers the build
// made, products of their own per test, a progress log, a file held locked by
// another process, and clean-up of everything an installation leaves.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/progress.h"
#include "core/wide.h"
#include "ops/locations.h"
#include "payload/container.h"
#include "sys/handle.h"
#include "win_test_support.h"

namespace ks::test {

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A container under the build's payload folder, held in memory for the test's
// lifetime as the setup holds its own image.
class LoadedPayload {
 public:
  explicit LoadedPayload(std::string_view container_file) {
    const auto path = join(wine_path(test_paths::kBuildDir), "payload\\" + std::string(container_file));
    bytes_ = read_bytes(path);
    auto read = read_payload_from(bytes_);
    if (!read) throw std::runtime_error(std::string(container_file) + ": " + read.error());
    if (!*read) throw std::runtime_error(display(path) + ": empty or missing");
    payload = std::move(**read);
  }
  LoadedPayload(const LoadedPayload&) = delete;
  LoadedPayload& operator=(const LoadedPayload&) = delete;

  Payload payload;

 private:
  std::vector<std::uint8_t> bytes_;
};

// Names of its own, so tests never see each other's registry entries or shortcuts.
inline Product unique_product(Product product, std::string_view tag) {
  const std::string suffix = std::string(tag) + " " + std::to_string(GetCurrentProcessId());
  product.name = "KS Ops " + suffix;
  product.publisher = "KS Ops Publisher " + suffix;
  product.identifier = "com.ksops." + std::string(tag) + "." + std::to_string(GetCurrentProcessId());
  return product;
}

struct ProgressLog {
  std::vector<std::pair<std::string, double>> reports;
  ProgressSink sink() {
    return [this](std::string_view step, double value) { reports.emplace_back(std::string(step), value); };
  }
  // The step names with runs of the same name folded into one.
  std::vector<std::string> steps() const {
    std::vector<std::string> out;
    for (const auto& [step, value] : reports)
      if (out.empty() || out.back() != step) out.push_back(step);
    return out;
  }
  bool never_decreases() const {
    for (size_t i = 1; i < reports.size(); ++i)
      if (reports[i].second < reports[i - 1].second) return false;
    return true;
  }
};

// Another process holds the file open with no sharing for `hold`, from the
// moment the constructor returns; it works in `working_dir` when one is given.
class HeldFile {
 public:
  HeldFile(const std::filesystem::path& path, std::chrono::milliseconds hold,
           const std::filesystem::path& working_dir = {}) {
    // Tests hold files from several threads at once: two holders sharing an
    // event would let one of them report a file held that is not yet.
    static std::atomic<int> counter = 0;
    const std::string event_name =
        "Local\\ks-file-held-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    const unique_handle held(CreateEventW(nullptr, TRUE, FALSE, to_wide(event_name).c_str()));
    RunOptions options;
    options.working_dir = working_dir;
    process_.reset(
        start(fixture("ks-file-locker.exe"), {display(path), std::to_string(hold.count()), event_name}, options));
    if (!held || !process_) {
      ADD_FAILURE() << "ks-file-locker did not start";
      return;
    }
    const HANDLE either[] = {held.get(), process_.get()};
    if (WaitForMultipleObjects(2, either, FALSE, 20000) != WAIT_OBJECT_0)
      ADD_FAILURE() << "the file never became locked: " << display(path);
  }
  ~HeldFile() {
    if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 1);
      WaitForSingleObject(process_.get(), 5000);
    }
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
  unique_handle process_;
};

// Removes, at the start and at the end of a test, whatever an installation of
// the product may have left: registry keys, shortcuts, data folders.
class ProductCleanup {
 public:
  explicit ProductCleanup(Product product) : product_(std::move(product)) { clean(); }
  ~ProductCleanup() { clean(); }
  ProductCleanup(const ProductCleanup&) = delete;
  ProductCleanup& operator=(const ProductCleanup&) = delete;

 private:
  void clean() {
    RegDeleteTreeW(HKEY_CURRENT_USER, uninstall_key_path(product_).c_str());
    RegDeleteTreeW(HKEY_CURRENT_USER, publisher_key_path(product_).c_str());
    std::error_code ec;
    for (auto path : {start_menu_shortcut_path(product_), desktop_shortcut_path(product_)})
      if (path) std::filesystem::remove(*path, ec);
    for (auto path : {roaming_data_path(product_), local_data_path(product_)})
      if (path) std::filesystem::remove_all(*path, ec);
  }
  Product product_;
};

// The error text of a result, or "(success)" so that a comparison shows it.
template <typename T>
std::string failure_of(const std::expected<T, std::string>& result) {
  return result ? std::string("(success)") : result.error();
}
// The user's Turkish text of a failure, or "(success)".
template <typename T>
std::string failure_of(const std::expected<T, Failure>& result) {
  return result ? std::string("(success)") : user_text(result.error(), ks::Language::turkish);
}

inline std::chrono::milliseconds elapsed_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace ks::test
