#include "main/window/page_server.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <optional>

#include "core/language_files.h"
#include "main/window/page_files.h"
#include "payload/brotli_reader.h"
#include "payload/embedded.h"

namespace ks {
namespace {

// Packs three bytes into 24 bits and reads them out as four 6-bit digits. A short last group is
// filled with zero bits and padded: "Ma" is 0x4D6100 and gives "TWE=".
std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 3; ++j) group = group << 8 | (j < n ? static_cast<unsigned char>(bytes[i + j]) : 0);
    for (std::size_t j = 0; j < 4; ++j) out += j <= n ? kDigits[group >> (18 - 6 * j) & 63] : '=';
  }
  return out;
}

// A packed setup shows its product's icon, the one its image carries (the
// 256-pixel PNG of the main icon group), rather than the page's built-in one.
std::optional<std::string> product_icon_svg() {
  const auto payload = read_payload();
  if (!payload || !*payload) return std::nullopt;
  const HRSRC group_info = FindResourceW(nullptr, MAKEINTRESOURCEW(32512), RT_GROUP_ICON);
  const auto group = group_info ? static_cast<BYTE*>(LockResource(LoadResource(nullptr, group_info))) : nullptr;
  if (!group) return std::nullopt;
  // Picks the closest match to 256 x 256, which need not be a PNG; hence the signature test below
  // before the bytes are labelled image/png.
  const int id = LookupIconIdFromDirectoryEx(group, TRUE, 256, 256, LR_DEFAULTCOLOR);
  const HRSRC image_info = id ? FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_ICON) : nullptr;
  const auto image = image_info ? static_cast<const char*>(LockResource(LoadResource(nullptr, image_info))) : nullptr;
  if (!image) return std::nullopt;
  const std::string_view png(image, SizeofResource(nullptr, image_info));
  if (!png.starts_with("\x89PNG")) return std::nullopt;
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 0 256 256\" "
         "width=\"256\" height=\"256\"><image width=\"256\" height=\"256\" xlink:href=\"data:image/png;base64," +
         base64(png) + "\"/></svg>\n";
}

std::string header_block(std::string_view content_type) {
  std::string headers = "Content-Type: ";
  headers += content_type;
  headers += "\r\nContent-Security-Policy: ";
  headers += embedded_page_csp();
  // The files never change within one executable; nothing needs to be kept.
  headers += "\r\nCache-Control: no-store";
  return headers;
}

PageResponse not_found() {
  return {404, "Not Found", "Content-Type: text/plain; charset=utf-8\r\nCache-Control: no-store", {}};
}

}  // namespace

// After the origin, "/app.js?v=2#top" becomes "/app.js", and a bare "?v=2" becomes "/index.html".
// An address of the origin therefore never gives an empty result, which is_page_address relies on.
std::string page_path_of(std::string_view uri) {
  if (!uri.starts_with(kPageOrigin)) return {};
  std::string_view rest = uri.substr(kPageOrigin.size());
  // "https://korvena-kurulum.example.evil/" shares the prefix but not the origin.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return {};
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest == "/") return "/index.html";
  return std::string(rest);
}

bool is_page_address(std::string_view uri) { return !page_path_of(uri).empty(); }

PageMessageRoute route_page_message(std::string_view source, std::string_view json) {
  if (!is_page_address(source)) return PageMessageRoute::ignore;
  // Parsing without exceptions gives a discarded value for malformed text. That is not an object,
  // so the text goes on as a command for its handler to judge.
  const auto message = nlohmann::ordered_json::parse(json, nullptr, false);
  if (!message.is_object() || !message.contains("host")) return PageMessageRoute::command;
  // The key is known to exist here; indexing a const object with a missing key is undefined. An
  // unknown or non-string value matches neither request and is ignored.
  const auto& what = message["host"];
  if (what == "minimize") return PageMessageRoute::minimise;
  if (what == "drag") return PageMessageRoute::drag;
  return PageMessageRoute::ignore;
}

std::string_view content_type_of(std::string_view path) {
  const std::string_view extension = path.substr(std::min(path.size(), path.rfind('.')));
  if (extension == ".html") return "text/html; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".woff2") return "font/woff2";
  if (extension == ".json") return "application/json; charset=utf-8";
  return "application/octet-stream";
}

PageResponse serve_page_request(std::string_view uri) {
  const std::string path = page_path_of(uri);
  if (path == "/icon.svg") {
    static const std::optional<std::string> product_icon = product_icon_svg();
    if (product_icon) return {200, "OK", header_block(content_type_of(path)), *product_icon};
  }
  // The words of a language, decoded when the page asks for them: "/texts/de.json".
  if (path.starts_with("/texts/") && path.ends_with(".json")) {
    const auto lang = find_language(std::string_view(path).substr(7, path.size() - 12));
    if (!lang) return not_found();
    return {200, "OK", header_block(content_type_of(path)), std::string(language_words(*lang).page)};
  }
  for (const EmbeddedPageFile& file : embedded_page_files()) {
    if (file.path != path) continue;
    auto body = decode_whole(file.compressed, file.size);
    if (!body) return {500, "Internal Server Error", "Content-Type: text/plain; charset=utf-8", {}};
    return {200, "OK", header_block(content_type_of(path)), std::move(*body)};
  }
  return not_found();
}

}  // namespace ks
