#pragma once
// What the build-time tools share: whole-file reading, best-quality Brotli
// and bytes written out as C++.
#include <brotli/encode.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <stdexcept>
#include <string>

namespace ks_tools {

// Paths are UTF-8 text inside the tools, whichever system runs them.
inline std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string text_of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path_of(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path_of(path), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// A C++ definition of `name` as an array holding `bytes`.
inline std::string byte_array(const std::string& name, const std::string& bytes) {
  std::string out = "alignas(16) constexpr std::uint8_t " + name + "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 20 == 0) out += "\n   ";
    out += " " + std::to_string(static_cast<unsigned char>(bytes[i])) + ",";
  }
  if (bytes.empty()) out += "0";
  return out + "\n};\n";
}

// Thrown when the compressed bytes pass the caller's limit: compressing stops
// there rather than hours later.
struct CompressedTooLarge : std::runtime_error {
  explicit CompressedTooLarge(std::size_t compressed) : std::runtime_error("compressed output too large"), compressed(compressed) {}
  std::size_t compressed;  // bytes made when it stopped
};

// The best quality at a 16 MiB window, which bounds the memory the setup needs
// to unpack. The input is handed over in slices so that a caller can show
// progress; the encoder cuts its blocks the same way whatever the slices, and
// the last slice comes with FINISH, so the bytes equal those of the one-shot call.
inline std::string brotli_compress(const std::string& data,
                                   const std::function<void(std::size_t done, std::size_t total)>& progress = {},
                                   std::size_t output_limit = SIZE_MAX) {
  std::unique_ptr<BrotliEncoderState, decltype(&BrotliEncoderDestroyInstance)> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr), &BrotliEncoderDestroyInstance);
  if (!encoder) throw std::runtime_error("Brotli compression failed");
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, BROTLI_MAX_QUALITY);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, BROTLI_MAX_WINDOW_BITS);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, BROTLI_MODE_GENERIC);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_SIZE_HINT, static_cast<std::uint32_t>(data.size()));

  constexpr std::size_t kSlice = 1 << 20;
  std::string out;
  std::uint8_t chunk[1 << 16];
  const auto begin = reinterpret_cast<const std::uint8_t*>(data.data());
  const auto end = begin + data.size();
  const std::uint8_t* next_in = begin;
  while (!BrotliEncoderIsFinished(encoder.get())) {
    size_t available_in = std::min<std::size_t>(kSlice, end - next_in);
    const auto operation = next_in + available_in == end ? BROTLI_OPERATION_FINISH : BROTLI_OPERATION_PROCESS;
    size_t available_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    if (!BrotliEncoderCompressStream(encoder.get(), operation, &available_in, &next_in, &available_out, &next_out,
                                     nullptr))
      throw std::runtime_error("Brotli compression failed");
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - available_out);
    if (out.size() > output_limit) throw CompressedTooLarge(out.size());
    if (progress) progress(next_in - begin, data.size());
  }
  return out;
}

}  // namespace ks_tools
