#pragma once
// What the build embeds for the window: the page files, Brotli-compressed,
// and two texts used as they are. The definitions are generated at build time
// from ui/ and src/main.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ks {

struct EmbeddedPageFile {
  std::string_view path;  // "/index.html"
  std::size_t size;       // bytes once decompressed
  std::span<const std::uint8_t> compressed;
};

std::span<const EmbeddedPageFile> embedded_page_files();
// The page's content security policy, one line.
std::string_view embedded_page_csp();
// The bridge script injected before the page's own script.
std::string_view embedded_bridge_script();

}  // namespace ks
