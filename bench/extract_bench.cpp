// Measures the verified unpacking against its two parts on the same input:
// Brotli decoding alone and the system's SHA-256 alone. The two run on two
// threads, so the unpacking is held against the slower of them ("x slower"),
// and against their sum; and against the slower plus forcing the written file
// to disk ("flush s"), the one step that must follow the last write; and the
// writing alone ("write s"), which one of the two threads carries. Prints
// ratios, so the figures mean the same on a fast or a slow machine.
//   ks-extract-bench <container.ksp>...            timing table
//   ks-extract-bench --peak <container.ksp> <dir>   one extraction, prints private bytes before and at the peak
//   ks-extract-bench --files <dir> <threads>       writes, forces to disk and closes 2,116 files of 34,000
//                                                   bytes (the bench tree's count and mean size) on 1 thread
//                                                   and on <threads>: whether an install would gain from more
//   ks-extract-bench --shortcuts <dir>              writes two shortcuts as an install does, and ends: what
//                                                   starting and linking cost any setup here, timed from outside
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/wide.h"
#include "payload/container.h"
#include "payload/content_reader.h"
#include "payload/extract.h"
#include "sys/handle.h"
#include "sys/sha256.h"
#include "sys/shortcut.h"

namespace {

using Clock = std::chrono::steady_clock;

// The container is mapped, not read, so like the setup's own image it costs
// no private memory.
struct MappedFile {
  ks::unique_handle file, mapping;
  const std::uint8_t* view = nullptr;
  std::size_t size = 0;
  explicit MappedFile(const wchar_t* path) {
    file = ks::unique_handle(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER length{};
    GetFileSizeEx(file.get(), &length);
    size = static_cast<std::size_t>(length.QuadPart);
    mapping.reset(CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    view = static_cast<const std::uint8_t*>(MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0));
  }
  ~MappedFile() {
    if (view) UnmapViewOfFile(view);
  }
};

template <typename F>
double best_seconds(int runs, F&& body) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    body();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

std::size_t private_bytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

// Wine keeps no true peak of private memory, so a watcher samples it.
class PeakSampler {
 public:
  PeakSampler() : peak_(private_bytes()), thread_([this] {
    while (!stop_) {
      peak_ = std::max(peak_.load(), private_bytes());
      Sleep(1);
    }
  }) {}
  std::size_t stop() {
    stop_ = true;
    thread_.join();
    return std::max(peak_.load(), private_bytes());
  }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<std::size_t> peak_;
  std::thread thread_;
};

int peak_mode(const wchar_t* container, const wchar_t* dir) {
  MappedFile file(container);
  auto payload = ks::read_payload_from({file.view, file.size});
  if (!payload || !*payload) return 2;
  const std::size_t before = private_bytes();
  const auto target = ks::join(dir, "bench.exe.yeni");
  PeakSampler sampler;
  auto result = ks::extract_executable(**payload, target, ks::ignore_progress);
  const std::size_t peak = sampler.stop();
  DeleteFileW(target.c_str());
  if (!result) {
    std::printf("extraction failed: %s\n", ks::user_text(result.error(), ks::Language::turkish).c_str());
    return 1;
  }
  std::printf("%zu %zu\n", before, peak);
  return 0;
}

// Under Wine the shell link's apartment starts the desktop process, and each
// saved link waits for Wine's menu builder: costs of the platform that every
// setup writing shortcuts pays, whatever it unpacks.
int shortcuts_mode(const wchar_t* dir) {
  const ks::Path target = ks::join(dir, "bench.exe");
  for (const char* name : {"bench-start.lnk", "bench-desktop.lnk"}) {
    const ks::Path link = ks::join(dir, name);
    if (auto written = ks::write_shortcut(link, target, "Bench", "Bench.Bench"); !written) {
      std::printf("shortcut failed: %s\n", ks::user_text(written.error(), ks::Language::turkish).c_str());
      return 1;
    }
    DeleteFileW(link.c_str());
  }
  return 0;
}

// One file as an install stages it: created, written, forced to disk, closed.
bool write_one(const ks::Path& path, std::span<const std::uint8_t> bytes) {
  const ks::unique_handle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD done = 0;
  return file.get() != INVALID_HANDLE_VALUE &&
         WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
         FlushFileBuffers(file.get());
}

int files_mode(const wchar_t* dir, unsigned threads) {
  constexpr std::size_t kFiles = 2116, kSize = 34000;
  const std::vector<std::uint8_t> bytes(kSize, 0x5A);
  const auto path_of = [&](std::size_t i) { return ks::join(dir, "ks-bench-" + std::to_string(i) + ".bin"); };
  const auto timed = [&](unsigned count) {
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> ok = true;
    const auto start = Clock::now();
    {
      std::vector<std::jthread> workers;
      for (unsigned t = 0; t < count; ++t)
        workers.emplace_back([&] {
          for (std::size_t i; (i = next++) < kFiles;)
            if (!write_one(path_of(i), bytes)) ok = false;
        });
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (std::size_t i = 0; i < kFiles; ++i) DeleteFileW(path_of(i).c_str());
    return ok ? seconds : -1.0;
  };
  double one = 1e9, many = 1e9;
  for (int run = 0; run < 3; ++run) {
    one = std::min(one, timed(1));
    many = std::min(many, timed(threads));
  }
  std::printf("%zu files of %zu bytes written, forced to disk and closed: 1 thread %.3f s, %u threads %.3f s, ratio %.2f\n",
              kFiles, kSize, one, threads, many, many / one);
  return one < 0 || many < 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--peak") return peak_mode(argv[2], argv[3]);
  if (argc == 3 && std::wstring(argv[1]) == L"--shortcuts") return shortcuts_mode(argv[2]);
  if (argc == 4 && std::wstring(argv[1]) == L"--files") return files_mode(argv[2], std::stoul(argv[3]));
  // Best of 5: the unpacking's two threads suffer most from a busy machine.
  const int runs = 5;
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);

  std::printf("%-28s %8s %9s %9s %10s %9s %9s %9s %9s %9s %12s %9s\n", "container", "size MB", "decode s", "hash s",
              "extract s", "x decode", "x hash", "x slower", "x d+h", "flush s", "x slower+fl", "write s");
  for (int i = 1; i < argc; ++i) {
    MappedFile file(argv[i]);
    auto payload = ks::read_payload_from({file.view, file.size});
    if (!payload || !*payload) {
      std::printf("%ls: not a container\n", argv[i]);
      return 2;
    }
    const ks::Payload& p = **payload;
    std::vector<std::uint8_t> chunk(262144);

    // The decoded bytes, kept once for the hash alone; the timed decoding
    // keeps nothing. Decoding alone is the setup's own content reader, on as
    // many threads as it decodes with.
    std::vector<std::uint8_t> decoded;
    const auto decode_all = [&](bool keep) {
      ks::ContentReader reader(p);
      while (true) {
        const auto end = reader.at_end();
        if (!end || *end) break;
        const auto piece = reader.next_piece(ks::ContentReader::kPiece);
        if (!piece) break;
        if (keep) decoded.insert(decoded.end(), piece->begin(), piece->end());
      }
    };
    decode_all(true);
    const double decode = best_seconds(runs, [&] { decode_all(false); });
    const double hash = best_seconds(runs, [&] {
      auto sha = ks::Sha256::start();
      for (std::size_t at = 0; at < decoded.size(); at += chunk.size())
        (void)sha->update(std::span(decoded).subspan(at, std::min(chunk.size(), decoded.size() - at)));
      (void)sha->finish();
    });
    const auto target = ks::join(temp, "ks-bench.exe.yeni");
    // The decoded file written in the unpacking's chunks, as one step of its own to time.
    const auto write_decoded = [&](const ks::unique_handle& file) {
      for (std::size_t at = 0; at < decoded.size(); at += chunk.size()) {
        DWORD done = 0;
        WriteFile(file.get(), decoded.data() + at, static_cast<DWORD>(std::min(chunk.size(), decoded.size() - at)),
                  &done, nullptr);
      }
    };
    // Forcing the written file to disk: the one step the unpacking cannot
    // overlap, as it must follow the last write.
    const double flush = [&] {
      double best = 1e9;
      for (int run = 0; run < runs; ++run) {
        const ks::unique_handle file(
            CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        write_decoded(file);
        const auto start = Clock::now();
        FlushFileBuffers(file.get());
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
      }
      return best;
    }();
    // Writing the file alone, without forcing it to disk: the third part of
    // the unpacking, which one of the two threads must carry too.
    const double write = best_seconds(runs, [&] {
      const ks::unique_handle file(
          CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      write_decoded(file);
    });
    bool ok = true;
    // Each run into a file that is not there yet, as an install's is: truncating
    // the last run's file would be timed too.
    double extract = 1e9;
    for (int run = 0; run < runs; ++run) {
      DeleteFileW(target.c_str());
      const auto start = Clock::now();
      ok = ok && ks::extract_executable(p, target, ks::ignore_progress);
      extract = std::min(extract, std::chrono::duration<double>(Clock::now() - start).count());
    }
    DeleteFileW(target.c_str());
    if (!ok) {
      std::printf("%ls: extraction failed\n", argv[i]);
      return 1;
    }
    std::wstring name(argv[i]);
    name = name.substr(name.find_last_of(L"\\/") + 1);
    std::printf("%-28ls %8.2f %9.3f %9.3f %10.3f %9.2f %9.2f %9.2f %9.2f %9.3f %12.2f %9.3f\n", name.c_str(),
                p.product.size / 1048576.0, decode, hash, extract, extract / decode, extract / hash,
                extract / std::max(decode, hash), extract / (decode + hash), flush,
                extract / (std::max(decode, hash) + flush), write);
  }
  return 0;
}
