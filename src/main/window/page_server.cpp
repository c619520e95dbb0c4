#include "main/window/page_server.h"

#include <nlohmann/json.hpp>

#include "main/window/page_files.h"
#include "payload/brotli_reader.h"

namespace ks {
namespace {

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
  const auto message = nlohmann::ordered_json::parse(json, nullptr, false);
  if (!message.is_object() || !message.contains("host")) return PageMessageRoute::command;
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
  return "application/octet-stream";
}

PageResponse serve_page_request(std::string_view uri) {
  const std::string path = page_path_of(uri);
  for (const EmbeddedPageFile& file : embedded_page_files()) {
    if (file.path != path) continue;
    auto body = decode_whole(file.compressed, file.size);
    if (!body) return {500, "Internal Server Error", "Content-Type: text/plain; charset=utf-8", {}};
    return {200, "OK", header_block(content_type_of(path)), std::move(*body)};
  }
  return not_found();
}

}  // namespace ks
