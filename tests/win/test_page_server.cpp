// The page as the web view receives it: every embedded file decompressed to
// the file in ui/ byte for byte, with its content type and the policy header;
// 404 for everything else.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "core/language_files.h"
#include "main/window/page_files.h"
#include "main/window/page_server.h"
#include "win_test_support.h"

namespace {

using ks::serve_page_request;

// Compares what serve_page_request answers with the files of the source tree, which are read at
// run time, and then checks which addresses and messages is_page_address and route_page_message
// let through. No web view is opened: addresses and messages go in as plain strings and the
// returned values are checked. The addresses are built on this origin, including the forged ones
// that merely begin with it.
const std::string kOrigin(ks::kPageOrigin);

// Build paths are mapped away in compiled code, so the source tree comes from the build.
std::string source_file(std::string_view relative) {
  const std::string path = std::string(ks::test_paths::kSourceDir) + "/" + std::string(relative);
  return ks::test::read_text_file(ks::test::wine_path(path));
}
// The path keeps its leading slash, as in a request: "/app.js" becomes "ui/app.js" below the
// source folder. The tests can thus use one string for both the address and the file.
std::string ui_file(std::string_view path) { return source_file("ui" + std::string(path)); }

// The name is matched as spelled, and the first match counts. For "Content-Type: font/woff2" at
// position 0 the key takes 14 characters and the line ends at 24, which leaves 10 for the value. A
// header that closes the string without a line break is read to the end. "<absent>" keeps a
// missing header apart from an empty one.
std::string header_value(const std::string& headers, const std::string& name) {
  const std::string key = name + ": ";
  const auto at = headers.find(key);
  if (at == std::string::npos) return "<absent>";
  const auto end = headers.find("\r\n", at);
  return headers.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

TEST(PageServer, EmbedsExactlyThePageFiles) {
  std::set<std::string> paths;
  // Comparing sets makes the order of embedding irrelevant, while a file too many fails just as
  // one too few does.
  for (const auto& file : ks::embedded_page_files()) paths.insert(std::string(file.path));
  const std::set<std::string> expected{
      "/index.html",
      "/texts.js",
      "/preview.js",
      "/state.js",
      "/draw.js",
      "/progress.js",
      "/jobs.js",
      "/app.js",
      "/style.css",
      "/icon.svg",
      "/fonts/inter-tight-latin-400-normal.woff2",
      "/fonts/inter-tight-latin-500-normal.woff2",
      "/fonts/inter-tight-latin-600-normal.woff2",
      "/fonts/inter-tight-latin-ext-400-normal.woff2",
      "/fonts/inter-tight-latin-ext-500-normal.woff2",
      "/fonts/inter-tight-latin-ext-600-normal.woff2",
      "/fonts/jetbrains-mono-latin-400-normal.woff2",
  };
  EXPECT_EQ(paths, expected);
}

TEST(PageServer, ServesEveryFileAsInUiWithItsTypeAndThePolicy) {
  const std::string csp_file = source_file("src/main/window/page_csp.txt");
  // Only the first line is the policy, cut before its line break whichever kind that is. A file
  // without one is taken whole, as substr accepts npos.
  const std::string policy = csp_file.substr(0, csp_file.find_first_of("\r\n"));
  // The header is later compared with this same file, so a loosened policy would simply match
  // itself. Pinning the opening directives here makes such a change fail.
  ASSERT_TRUE(policy.starts_with("default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; font-src 'self'"))
      << policy;
  const struct {
    std::string path, type;
  } cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/texts.js", "text/javascript; charset=utf-8"},
      {"/preview.js", "text/javascript; charset=utf-8"},
      {"/state.js", "text/javascript; charset=utf-8"},
      {"/draw.js", "text/javascript; charset=utf-8"},
      {"/progress.js", "text/javascript; charset=utf-8"},
      {"/jobs.js", "text/javascript; charset=utf-8"},
      {"/app.js", "text/javascript; charset=utf-8"},
      {"/style.css", "text/css; charset=utf-8"},
      {"/icon.svg", "image/svg+xml"},
      {"/fonts/inter-tight-latin-400-normal.woff2", "font/woff2"},
      {"/fonts/inter-tight-latin-500-normal.woff2", "font/woff2"},
      {"/fonts/inter-tight-latin-600-normal.woff2", "font/woff2"},
      {"/fonts/inter-tight-latin-ext-400-normal.woff2", "font/woff2"},
      {"/fonts/inter-tight-latin-ext-500-normal.woff2", "font/woff2"},
      {"/fonts/inter-tight-latin-ext-600-normal.woff2", "font/woff2"},
      {"/fonts/jetbrains-mono-latin-400-normal.woff2", "font/woff2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto response = serve_page_request(kOrigin + c.path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.reason, "OK");
    const std::string original = ui_file(c.path);
    // An unreadable or empty source file must not pass by matching an empty body.
    ASSERT_FALSE(original.empty());
    // Comparing inside EXPECT_TRUE keeps whole fonts and scripts out of the failure message, which
    // names the path instead.
    EXPECT_TRUE(response.body == original) << "body differs from ui" << c.path;
    EXPECT_EQ(header_value(response.headers, "Content-Type"), c.type);
    EXPECT_EQ(header_value(response.headers, "Content-Security-Policy"), policy);
  }
}

// Every language's words, as the page reads them: its code, number format, direction and the
// page's part of texts/<code>.json; a code the setup lacks, or one spelled otherwise, is not found.
TEST(PageServer, ServesTheWordsOfEveryLanguage) {
  for (const std::string_view code : ks::kLanguageCodes) {
    SCOPED_TRACE(std::string(code));
    const auto response = serve_page_request(kOrigin + "/texts/" + std::string(code) + ".json");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(header_value(response.headers, "Content-Type"), "application/json; charset=utf-8");
    // Both sides are parsed, so spacing and key order may differ between the file and the answer.
    const auto served = nlohmann::json::parse(response.body);
    const auto file = nlohmann::json::parse(source_file("texts/" + std::string(code) + ".json"));
    EXPECT_EQ(served["code"], code);
    EXPECT_EQ(served["numberLocale"], file["numberLocale"]);
    // A file may leave its direction out; the answer then has to state "ltr", so the page need not
    // know the default.
    EXPECT_EQ(served["direction"], file.value("direction", "ltr"));
    EXPECT_EQ(served["page"], file["page"]);
  }
  // The last path would lead to an existing language if ".." were resolved. It is looked up as
  // written and so is not found.
  for (const std::string path : {"/texts/xx.json", "/texts/.json", "/texts/en.js", "/texts/../texts/en.json"})
    EXPECT_EQ(serve_page_request(kOrigin + path).status, 404) << path;
}

TEST(PageServer, AddressesMapToTheirFile) {
  const std::string index = ui_file("/index.html");
  ASSERT_FALSE(index.empty());
  EXPECT_TRUE(serve_page_request(kOrigin + "/").body == index);
  EXPECT_TRUE(serve_page_request(kOrigin).body == index);
  // Query and fragment are cut off before the lookup: "/app.js?v=2#top" is answered as "/app.js".
  EXPECT_TRUE(serve_page_request(kOrigin + "/app.js?v=2#top").body == ui_file("/app.js"));
  EXPECT_EQ(serve_page_request(kOrigin + "/style.css#x").status, 200);
}

TEST(PageServer, AnythingElseIsNotFound) {
  // Paths are matched exactly, with case, doubled slashes and a trailing slash all counting. The
  // bridge script exists in the program but is not served as a file. The ".evil" address begins
  // with the whole origin, so a bare prefix comparison would let it through.
  for (const std::string uri : {
           kOrigin + "/missing.html",
           kOrigin + "/INDEX.HTML",
           kOrigin + "/fonts/LICENSE-inter-tight.txt",
           kOrigin + "/fonts/",
           kOrigin + "/fonts/../index.html",
           kOrigin + "/index.html/",
           kOrigin + "//index.html",
           kOrigin + "/bridge.js",
           kOrigin + ".evil/index.html",
           std::string("http://korvena-kurulum.example/index.html"),
           std::string("https://example.com/index.html"),
           std::string(""),
       }) {
    SCOPED_TRACE(uri);
    const auto response = serve_page_request(uri);
    EXPECT_EQ(response.status, 404);
    EXPECT_EQ(response.reason, "Not Found");
    EXPECT_TRUE(response.body.empty());
  }
}

// Line for line the file's code, without its comment lines and indentation.
TEST(PageServer, BridgeScriptIsTheFileInTheTree) {
  const std::string bridge = source_file("src/main/window/bridge.js");
  ASSERT_FALSE(bridge.empty());
  std::string code;
  std::istringstream lines(bridge);
  // Rebuilds the expected script: "    // note" is dropped, "    run();" becomes "run();" with a
  // line feed. A comment that follows code on its line stays.
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find_first_not_of(" \t");
    // The test for a blank line has to come first, as compare throws when its start position is
    // npos.
    if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
    code += line.substr(first) + "\n";
  }
  // Something must have been dropped, otherwise the comparison below could not tell a stripped
  // script from the raw file.
  EXPECT_LT(code.size(), bridge.size());
  EXPECT_EQ(std::string(ks::embedded_bridge_script()), code);
}

// The view stays on the page: a dropped file or link, a script or a link in a
// foreign document never takes it elsewhere, and only the page's own document
// reaches the back-end.
TEST(PagePolicy, OnlyThePagesOriginIsShown) {
  // Two forged addresses start with the full origin: ".evil.example" extends the host name, while
  // "@evil.example" turns the origin's host into a user name and puts another host after it. What
  // follows the origin therefore has to be checked too.
  const std::pair<std::string, bool> cases[] = {
      {kOrigin + "/index.html", true},
      {kOrigin + "/", true},
      {kOrigin, true},
      {kOrigin + "/index.html?x=1#y", true},
      {kOrigin + ".evil.example/index.html", false},
      {kOrigin + "@evil.example/", false},
      {"http://korvena-kurulum.example/index.html", false},
      {"file:///C:/Users/u/Downloads/drop.html", false},
      {"https://korvena.example/", false},
      {"about:blank", false},
      {"data:text/html,<script>chrome.webview.postMessage(1)</script>", false},
      {"", false},
  };
  for (const auto& [uri, allowed] : cases) EXPECT_EQ(ks::is_page_address(uri), allowed) << uri;
}

TEST(PagePolicy, MessagesAreRoutedOnlyFromThePage) {
  using ks::PageMessageRoute;
  const std::string page = kOrigin + "/index.html";
  // Despite the variable's name the message asks for an uninstall that also removes data, so it
  // must not get through from a foreign document.
  const std::string install = R"({"id":1,"cmd":"uninstall","args":{"removeData":true}})";
  // The source decides before the content: a drag request is obeyed from the page and ignored from
  // a dropped file. From the page, an unknown host word such as "close" is ignored, while text
  // that is no JSON still goes on as a command.
  const std::tuple<std::string, std::string, PageMessageRoute> cases[] = {
      {page, install, PageMessageRoute::command},
      {page, R"({"host":"minimize"})", PageMessageRoute::minimise},
      {page, R"({"host":"drag"})", PageMessageRoute::drag},
      {page, R"({"host":"close"})", PageMessageRoute::ignore},
      {page, "not json", PageMessageRoute::command},  // the dispatcher answers what it cannot read
      {"file:///C:/Users/u/Downloads/drop.html", install, PageMessageRoute::ignore},
      {kOrigin + ".evil.example/", install, PageMessageRoute::ignore},
      {"file:///C:/Users/u/Downloads/drop.html", R"({"host":"drag"})", PageMessageRoute::ignore},
      {"", install, PageMessageRoute::ignore},
  };
  for (const auto& [source, json, route] : cases)
    EXPECT_EQ(ks::route_page_message(source, json), route) << source << " " << json;
}

}  // namespace

// A language the vendor added at pack time (the manifest carries it in the form a decoded file
// has): served to the page, found by its code, and its words are the setup's; one the setup has
// is corrected. Last in this file: the added languages stay for the process.
TEST(PageServer, ServesALanguageTheVendorAdded) {
  const ks::LanguageWords& english = ks::language_words(ks::Language::english);
  // Builds one language in packed form from the English one, replacing only the title, the code
  // and the page's install word. Everything else stays English, which the checks below rely on.
  const auto file = [&](std::string_view code, std::string_view title, std::string_view install) {
    std::string form;
    // Nine texts, each closed by a zero character. They carry no names, so position alone tells
    // them apart: the title must stay eighth and the direction ninth.
    for (const std::string_view text : {english.native.message_box_caption, english.native.runtime_missing,
                                        english.native.folder_dialog_title, english.native.folder_not_writable,
                                        english.native.window_stopped, english.native.window_not_opened, english.help,
                                        title, std::string_view("ltr")})
      (form += text) += '\0';
    // The failure sentences follow in their existing order, closed the same way.
    for (const std::string_view words : english.failures) (form += words) += '\0';
    auto page = nlohmann::ordered_json::parse(english.page);
    page["code"] = code;
    page["page"]["install"] = install;
    // The page's JSON comes last and needs no closing zero, as it runs to the end of the string.
    return form + page.dump();
  };
  // One code is new and one is already present, which covers both adding and correcting in a
  // single call.
  ks::add_packed_languages({file("sv", "{name} – installation", "Installera"), file("de", "{name} Setup", "Jetzt installieren")});
  // The lookup ignores case, and language_code then gives the code as it was packed, "sv".
  const auto swedish = ks::find_language("SV");
  ASSERT_TRUE(swedish);
  EXPECT_EQ(ks::language_code(*swedish), "sv");
  EXPECT_EQ(ks::setup_title(*swedish, "Defter"), "Defter – installation");
  // The failure sentences were copied from English, so an English sentence is the right answer for
  // Swedish here.
  EXPECT_EQ(ks::user_text(ks::Failure{ks::Action::install_dir_not_given, "", {}}, *swedish), "No install folder was given.");
  for (const auto& [path, install] : {std::pair{"/texts/sv.json", "Installera"}, {"/texts/de.json", "Jetzt installieren"}}) {
    const auto response = serve_page_request(kOrigin + path);
    ASSERT_EQ(response.status, 200) << path;
    EXPECT_EQ(nlohmann::json::parse(response.body)["page"]["install"], install) << path;
  }
  // The built-in value Language::german now gives the packed title, so the existing entry was
  // changed and code that uses the constant sees the correction.
  EXPECT_EQ(ks::setup_title(ks::Language::german, "Defter"), "Defter Setup");
  // A code nobody added is still unknown, so the successful lookup above is no accident of
  // accepting any two letters.
  EXPECT_FALSE(ks::find_language("fi"));
}
