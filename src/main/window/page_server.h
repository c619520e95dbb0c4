#pragma once
// Answers the web view's requests for the page from the embedded files: a
// request address becomes a status, response headers and the decompressed bytes.
#include <string>
#include <string_view>

namespace ks {

// The page's origin: https under a reserved name, so it is a secure context and
// never reaches a real server.
inline constexpr std::string_view kPageOrigin = "https://korvena-kurulum.example";
inline constexpr std::string_view kStartPage = "https://korvena-kurulum.example/index.html";

struct PageResponse {
  int status = 404;
  std::string reason;
  std::string headers;  // "Name: value" lines joined by CR LF
  std::string body;
};

// The embedded file's path ("/app.js") for a request address under the page's
// origin, without query or fragment; empty for any other address.
std::string page_path_of(std::string_view uri);

// 200 with the file's content type and the content security policy, or 404
// for anything that is not one of the embedded files.
PageResponse serve_page_request(std::string_view uri);

std::string_view content_type_of(std::string_view path);

// Whether the web view may go to `uri`: only to an address of the page's own
// origin. A dropped file or link, or a script, must never take it elsewhere,
// where the bridge would be offered to a document that is not ours.
bool is_page_address(std::string_view uri);

// What the host does with a web message: the window's own two requests, a
// command for the back-end, or nothing at all when the message does not come
// from the page's origin.
enum class PageMessageRoute { minimise, drag, command, ignore };
PageMessageRoute route_page_message(std::string_view source, std::string_view json);

}  // namespace ks
