/*
 * Tests the reader of the setup's payload, a block in memory that holds a magic, a manifest
 * length, a JSON manifest and a stream. Many tests splice one change into the text of a good
 * manifest, wrap it with container(), pass it to read_payload_from and check the parsed fields or
 * a part of the error. The tree tests build their manifest with tree_manifest() and file(), whose
 * values have to agree with each other. The last test writes an install record as text and parses
 * it back.
 */
#include <gtest/gtest.h>

#include "core/language_files.h"
#include "payload/container.h"

#include "core/failure.h"

namespace ks {
namespace {

// The opening brace is at index 0 and the closing one at size() - 1, which the tests rely on when
// they insert members. There are no spaces between members and values either, since tests search
// for pieces such as "size":1234 literally.
const char* kGood =
    R"({"name":"Korvena Reza","version":"1.0.0","exe":"korvena-zari.exe","identifier":"com.davozaroruz.zari",)"
    R"("publisher":"DavozarOruz","url":"https://korvena.example/","size":1234,"sha256":"ABCDEF"})";

// Lays the block out as magic, length, manifest and stream with nothing between them. A given
// length replaces the true one in the header only, so a test can claim 10000 bytes for a short
// manifest.
std::vector<std::uint8_t> container(std::string_view manifest, std::string_view stream = "STREAM",
                                    std::string_view magic = "KSP1", std::optional<std::uint32_t> length = {}) {
  std::vector<std::uint8_t> out(magic.begin(), magic.end());
  const std::uint32_t n = length.value_or(static_cast<std::uint32_t>(manifest.size()));
  // The length goes lowest byte first, whatever the machine's own order: 300, or 0x12C, becomes 2C
  // 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), manifest.begin(), manifest.end());
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

TEST(Container, ReadsManifestAndStreamInPlace) {
  const auto block = container(kGood);
  const auto result = read_payload_from(block);
  // The result has two layers: the outer is false on an error, the inner when there is no payload.
  // Both must hold before **result is read.
  ASSERT_TRUE(result && *result) << (result ? "" : result.error());
  const Payload& p = **result;
  EXPECT_EQ(p.product.name, "Korvena Reza");
  EXPECT_EQ(p.product.exe, "korvena-zari.exe");
  EXPECT_EQ(p.product.size, 1234u);
  EXPECT_EQ(p.product.sha256, "ABCDEF");
  // The stream is a view into the block, behind 8 header bytes and the manifest, so the block has
  // to outlive the payload. Hence the named variable above.
  EXPECT_EQ(p.stream.data(), block.data() + 8 + std::string_view(kGood).size());
  EXPECT_EQ(p.stream.size(), 6u);
}

TEST(Container, EmptyBlockIsNoPayload) {
  const auto result = read_payload_from({});
  ASSERT_TRUE(result);
  EXPECT_FALSE(*result);
}

TEST(Container, AnyOrderWhiteSpaceAndExtraMembersParse) {
  // The size is 2^64 - 1, the largest that fits; the next number up is refused in
  // DamagedContainersNameTheirFault. The "name" inside "extra" has to be skipped with its parent,
  // or it would count as a second product name.
  const std::string manifest =
      " \r\n\t{ \"sha256\":\"ab\", \"size\": 18446744073709551615, \"extra\": [1, {\"name\": 2}], \"url\":\"u\",\n"
      "\"publisher\":\"P\",\"identifier\":\"i\",\"exe\":\"e.exe\",\"version\":\"v\",\"name\":\"N\"}\n ";
  const auto result = read_payload_from(container(manifest));
  ASSERT_TRUE(result && *result) << (result ? "" : result.error());
  EXPECT_EQ((*result)->product.size, 18446744073709551615ull);
}

TEST(Container, RepeatedUnknownMembersAreSkipped) {
  std::string manifest = kGood;
  // Index 1 is just behind the opening brace, so the text ends in a comma. A known member given
  // twice is an error.
  manifest.insert(1, R"("x-note":1,"x-note":2,)");
  const auto result = read_payload_from(container(manifest));
  ASSERT_TRUE(result && *result) << (result ? "" : result.error());
  EXPECT_EQ((*result)->product.name, "Korvena Reza");
}

TEST(Container, DamagedContainersNameTheirFault) {
  const std::string good = kGood;
  // Changes a fresh copy each time, so faults do not add up. If the searched text is absent,
  // find() gives npos and s.replace throws std::out_of_range, so a case cannot quietly test the
  // good manifest.
  auto replace = [&](std::string_view from, std::string_view to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Each block is paired with a piece of the error it must give. A size has to be a whole number
  // below 2^64 and not in quotes, so -1, 12.5, 2^64 and "1234" all fail. Broken JSON is located by
  // line and column. The last cases damage the header: a wrong magic, a length beyond the block,
  // and too few bytes for the magic.
  const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
      {container(replace(R"(,"sha256":"ABCDEF")", "")), "missing member \"sha256\""},
      {container(replace(R"("size":1234)", R"("size":-1)")), "member \"size\""},
      {container(replace(R"("size":1234)", R"("size":12.5)")), "member \"size\""},
      {container(replace(R"("size":1234)", R"("size":18446744073709551616)")), "member \"size\""},
      {container(replace(R"("size":1234)", R"("size":"1234")")), "member \"size\""},
      {container(replace(R"("url":"https://korvena.example/")", R"("url":null)")), "member \"url\" must be a string"},
      {container(replace(R"("name":"Korvena Reza")", R"("name":"A","name":"B")")), "member \"name\" is given twice"},
      {container(good + good), "line 1, column"},
      {container("{\"name\":\n  \"x\",,}"), "line 2, column"},
      {container("[1]"), "not a JSON object"},
      {container(good, "", "KSP2"), "KSP1"},
      {container(good, "", "KSP1", 10000), "past the end"},
      {std::vector<std::uint8_t>{'K', 'S', 'P'}, "KSP1"},
  };
  for (const auto& [block, fault] : cases) {
    const auto result = read_payload_from(block);
    ASSERT_FALSE(result) << fault;
    const std::string text = user_text(Failure{Action::damaged_setup_file, result.error(), {}}, ks::Language::turkish);
    EXPECT_TRUE(text.starts_with("Kurulum dosyası bozuk: ")) << text;
    EXPECT_NE(text.find(fault), std::string::npos) << text;
  }
}

// The English name and the product's page texts are optional: without them the
// English name is the name and there are no texts.
TEST(Container, EnglishNameAndTextsAreOptional) {
  auto plain = read_payload_from(container(kGood));
  ASSERT_TRUE(plain && *plain);
  EXPECT_EQ((*plain)->product.name_en, "Korvena Reza");
  EXPECT_EQ((*plain)->product.texts, "");

  std::string manifest = kGood;
  manifest.insert(manifest.size() - 1,
                  R"(,"nameEn":"Korvena Dazed","texts":{"en":{"tagline":"Hi: \"#&'"},"tr":{"fact1":"Ücretsiz"}})");
  auto full = read_payload_from(container(manifest));
  ASSERT_TRUE(full && *full) << (full ? "" : full.error());
  EXPECT_EQ((*full)->product.name_en, "Korvena Dazed");
  // The texts are handed on as JSON text, with the escaped quote still escaped, and not as decoded
  // strings.
  EXPECT_EQ((*full)->product.texts, R"({"en":{"tagline":"Hi: \"#&'"},"tr":{"fact1":"Ücretsiz"}})");
}

// A language the vendor's file lacks is no fault: the page falls back (texts.js).
TEST(Container, TextsLackingALanguageAreAccepted) {
  for (const char* texts : {R"({"tr":{"fact1":"Ücretsiz"}})", R"({"en":{"fact1":"Free"}})", R"({})"}) {
    std::string manifest = kGood;
    manifest.insert(manifest.size() - 1, std::string(R"(,"texts":)") + texts);
    const auto result = read_payload_from(container(manifest));
    ASSERT_TRUE(result && *result) << texts << ": " << (result ? "" : result.error());
    EXPECT_EQ((*result)->product.texts, texts);
  }
}

// A texts member that the page could not show is refused, naming the language or key.
TEST(Container, TextsThePageCannotShowAreRefused) {
  // The faults cover each level: the member, a language, a key and a key's value. nameEn may be
  // left out, but once given it must be a text that is not empty.
  const std::pair<const char*, const char*> cases[] = {
      {R"("texts":[])", "member \"texts\" must be an object"},
      // "x-test" is a private use tag: never a language the setup speaks.
      {R"("texts":{"tr":{},"en":{},"x-test":{}})", "the language \"x-test\", which the page does not know"},
      {R"("texts":{"tr":{},"en":{"slogan":"x"}})", "in \"en\", the key \"slogan\", which the page does not know"},
      {R"("texts":{"tr":{"fact1":1},"en":{}})", "in \"tr\", \"fact1\", which must be a text"},
      {R"("texts":{"tr":"x","en":{}})", "\"tr\", which must be an object"},
      {R"("nameEn":"")", "member \"nameEn\" must be a text"},
      {R"("nameEn":5)", "member \"nameEn\" must be a text"},
  };
  for (const auto& [member, fault] : cases) {
    std::string manifest = kGood;
    manifest.insert(manifest.size() - 1, std::string(",") + member);
    const auto result = read_payload_from(container(manifest));
    ASSERT_FALSE(result) << member;
    EXPECT_NE(result.error().find(fault), std::string::npos) << result.error();
  }
}

// The languages a vendor added at pack time: carried in the packer's form; a product's own
// texts may then hold the added language too.
TEST(Container, LanguagesAddedAtPackTime) {
  std::string swedish;
  for (std::size_t i = 0; i < kLanguageFileTexts; ++i) (swedish += "t") += "\\u0000";
  swedish += R"({\"code\":\"sv\",\"page\":{}})";
  std::string manifest = kGood;
  manifest.insert(manifest.size() - 1, R"(,"languages":[")" + swedish + R"("],"texts":{"sv":{"tagline":"Hej"}})");
  const auto result = read_payload_from(container(manifest));
  ASSERT_TRUE(result && *result) << (result ? "" : result.error());
  ASSERT_EQ((*result)->product.languages.size(), 1u);
  EXPECT_TRUE((*result)->product.languages[0].ends_with(R"({"code":"sv","page":{}})"));

  // The third case is a text, but lacks the NUL-closed texts before its object. The last uses "sv"
  // without bringing that language, which the manifest above did.
  const std::pair<std::string, const char*> faults[] = {
      {R"("languages":{})", "member \"languages\" must be a list of languages"},
      {R"("languages":[1])", "member \"languages\" must hold texts"},
      {R"("languages":["{\"code\":\"sv\"}"])", "not in the packer's form"},
      {R"("texts":{"sv":{}})", "the language \"sv\", which the page does not know"},
  };
  for (const auto& [member, fault] : faults) {
    std::string bad = kGood;
    bad.insert(bad.size() - 1, "," + member);
    const auto refused = read_payload_from(container(bad));
    ASSERT_FALSE(refused) << member;
    EXPECT_NE(refused.error().find(fault), std::string::npos) << refused.error();
  }
}

// These members become file and folder names that uninstall deletes with
// everything inside: anything that could act as a path, that the system would
// trim to another name, or that opens a device is refused.
TEST(Container, NamesThatCouldActAsPathsAreRefused) {
  const char* bad_values[] = {"", ".", "..", "a\\b", "a/b", "C:", "a*", "a?", "a\\\"b", "<a>", "a|b", "a\\u0001b",
                              "...", " ", " . ", "a.", "a ", "CON", "nul", "Aux.txt", "COM1", "lpt9.exe", "PRN .x",
                              "CONIN$", "COM\u00B9"};
  for (const char* member : {"name", "exe", "identifier"}) {
    for (const char* value : bad_values) {
      std::string manifest = kGood;
      const std::string key = std::string("\"") + member + "\":\"";
      // The position is that of the old value's first character; everything up to the next quote
      // is replaced and the quotes stay.
      const size_t at = manifest.find(key) + key.size();
      manifest.replace(at, manifest.find('"', at) - at, value);
      const auto result = read_payload_from(container(manifest));
      ASSERT_FALSE(result) << member << "=" << value;
      EXPECT_EQ(user_text(Failure{Action::damaged_setup_file, result.error(), {}}, ks::Language::turkish),
                std::string("Kurulum dosyası bozuk: member \"") + member + "\" is not a valid file name")
          << value;
    }
  }
}

// A reserved name counts when it is the whole part before the dot, not a mere beginning, and com10
// and LPT0 are no devices. Dots and spaces are refused at the end, not inside.
TEST(Container, NamesCloseToReservedOnesAreAccepted) {
  for (const char* value : {"CONSOLE", "com10", "LPT0", "a.b", ".hidden", "Nul-x", "a b"}) {
    std::string manifest = kGood;
    const std::string key = "\"name\":\"";
    const size_t at = manifest.find(key) + key.size();
    manifest.replace(at, manifest.find('"', at) - at, value);
    const auto result = read_payload_from(container(manifest));
    EXPECT_TRUE(result && *result) << value << ": " << (result ? "" : result.error());
  }
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// A tree manifest: the product's members around the given files, folders, chunk and streams.
std::string tree_manifest(std::string_view files, std::string_view folders = R"(["bin"])",
                          std::string_view streams = "[10]", std::string_view exe_size = "4") {
  // This digest and the default size of 4 match file("app.exe", 4, 'a', 0). They have to agree,
  // because the reader compares the product with the tree's entry for its exe.
  const std::string digest(64, 'a');
  return std::string(R"({"name":"N","version":"1","exe":"app.exe","identifier":"i","publisher":"P","url":"u",)") +
         R"("size":)" + std::string(exe_size) + R"(,"sha256":")" + digest + R"(","chunk":4194304,"streams":)" +
         std::string(streams) + R"(,"files":)" + std::string(files) + R"(,"folders":)" + std::string(folders) + "}";
}
// One entry of the files list. The last argument is where the file's bytes start in the content,
// and the digit fills the whole digest, so equal digit and size stand for identical files. Paths
// are not escaped: a backslash must be passed doubled.
std::string file(std::string_view path, int size, char digit, int at) {
  return R"({"path":")" + std::string(path) + R"(","size":)" + std::to_string(size) + R"(,"sha256":")" +
         std::string(64, digit) + R"(","at":)" + std::to_string(at) + "}";
}

// app.exe takes bytes 0 to 3 and bin/a.dll 4 to 9. The copy has the same digest and size and
// shares that range, so the content is 4 + 6 = 10 bytes, not 16. The empty file starts at the end,
// 10.
TEST(TreeContainer, ListsEveryFileAndFolderWithIdenticalFilesStoredOnce) {
  const std::string files = "[" + file("app.exe", 4, 'a', 0) + "," + file("bin/a.dll", 6, 'b', 4) + "," +
                            file("bin/copy.dll", 6, 'b', 4) + "," + file("bin/empty", 0, 'c', 10) + "]";
  const auto result = read_payload_from(container(tree_manifest(files, R"(["bin","bin/boş"])")));
  ASSERT_TRUE(result && *result) << (result ? "" : result.error());
  const Payload& p = **result;
  ASSERT_EQ(p.files.size(), 4u);
  EXPECT_EQ(p.files[2].at, 4u);
  EXPECT_EQ(p.content_size, 10u);
  EXPECT_EQ(p.folders, (std::vector<std::string>{"bin", "bin/boş"}));
  EXPECT_EQ(p.streams, std::vector<std::uint64_t>{10});
}

// A tree whose every file is empty has no content and no streams: still the
// tree form (its chunk is set), never read as the single stream of old.
TEST(TreeContainer, ATreeOfEmptyFilesHasNoStreams) {
  // The exe is empty, so the product's size is passed as 0 to match it. No content needs no chunk,
  // hence the empty list of streams.
  const std::string files = "[" + file("app.exe", 0, 'a', 0) + "," + file("bin/none", 0, 'a', 0) + "]";
  const auto result = read_payload_from(container(tree_manifest(files, R"(["bin"])", "[]", "0")));
  ASSERT_TRUE(result && *result) << (result ? "" : result.error());
  EXPECT_TRUE((*result)->streams.empty());
  EXPECT_EQ((*result)->content_size, 0u);
  EXPECT_EQ((*result)->chunk, 4194304u);
  EXPECT_EQ((*result)->files.size(), 2u);
}

// The single form yields one entry made from exe and size, so code that walks the files can treat
// both forms alike. Its streams list is empty as well.
TEST(TreeContainer, TheSingleFormIsATreeOfItsExecutable) {
  const auto result = read_payload_from(container(kGood));
  ASSERT_TRUE(result && *result);
  ASSERT_EQ((*result)->files.size(), 1u);
  EXPECT_EQ((*result)->files[0].path, "korvena-zari.exe");
  EXPECT_EQ((*result)->files[0].size, 1234u);
  EXPECT_TRUE((*result)->streams.empty());
}

TEST(TreeContainer, TreesTheSetupCouldNotInstallAsListedAreRefused) {
  const std::string app = file("app.exe", 4, 'a', 0);
  // A file must start where the ranges so far end, or share the range of an identical file: after
  // app.exe that is 4, so 5 leaves a gap, and bin/b at 4 has another digest than bin/a. Ten bytes
  // fit one chunk of 4194304, so two streams are too many. Paths that differ only in case, such as
  // bin/a and bin/A, count as the same.
  const struct {
    std::string files, folders = R"(["bin"])", streams = "[10]";
    const char* fault;
  } cases[] = {
      {"[" + app + "," + file("bin/../x", 6, 'b', 4) + "]", R"(["bin"])", "[10]", "is not a name Windows can hold"},
      {"[" + app + "," + file("bin//x", 6, 'b', 4) + "]", R"(["bin"])", "[10]", "empty component"},
      {"[" + app + "," + file("bin/CON.txt", 6, 'b', 4) + "]", R"(["bin"])", "[10]", "not a name Windows can hold"},
      {"[" + app + "," + file("bin/a.", 6, 'b', 4) + "]", R"(["bin"])", "[10]", "not a name Windows can hold"},
      {"[" + app + "," + file("bin\\\\a", 6, 'b', 4) + "]", R"(["bin"])", "[10]", "not a name Windows can hold"},
      {"[" + app + "," + file("uninstall.exe", 6, 'b', 4) + "]", R"(["bin"])", "[10]", "writes a file of that name"},
      {"[" + app + "," + file("bin/a.yeni", 6, 'b', 4) + "]", R"(["bin"])", "[10]", "the setup's own"},
      {"[" + app + "," + file("other/a", 6, 'b', 4) + "]", R"(["bin"])", "[10]", "not listed"},
      {"[" + app + "," + file("BIN/A", 6, 'b', 4) + "," + file("bin/a", 0, 'c', 10) + "]", R"(["bin","BIN"])",
       "[10]", "listed twice"},
      {"[" + app + "," + file("bin/a", 6, 'b', 4) + "," + file("bin/A", 0, 'c', 10) + "]", R"(["bin"])", "[10]",
       "listed twice"},
      {"[" + app + "," + file("bin/a", 6, 'b', 5) + "]", R"(["bin"])", "[10]", "neither the next range"},
      {"[" + app + "," + file("bin/a", 6, 'b', 4) + "," + file("bin/b", 6, 'c', 4) + "]", R"(["bin"])", "[10]",
       "neither the next range"},
      {"[" + app + "," + file("bin/a", 6, 'b', 4) + "]", R"(["bin/x"])", "[10]", "comes before its parent"},
      {"[" + app + "," + file("bin/a", 6, 'b', 4) + "]", R"(["bin"])", "[10, 3]", "must hold 1 streams"},
      {"[" + file("bin/a", 6, 'b', 0) + "]", R"(["bin"])", "[10]", "names no file of the tree"},
      {"[" + file("app.exe", 5, 'a', 0) + "]", R"(["bin"])", "[10]", "are not those of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files + " " + c.folders);
    const auto result = read_payload_from(container(tree_manifest(c.files, c.folders, c.streams)));
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find(c.fault), std::string::npos) << result.error();
  }
}

}  // namespace
}  // namespace ks

#include "payload/install_record.h"

namespace ks {
namespace {

TEST(InstallRecord, ComesBackAsWrittenAndNamesNothingOutsideTheFolder) {
  InstallRecord record{"2.0", {{"bin/a.dll", 6, std::string(64, 'b')}, {"uninstall.exe", 9, std::string(64, 'c')}},
                       {"bin"}, {"bin/a.dll"}, {"uninstall.exe"}, {"bin"}, {"eski"}};
  const auto read = parse_record(record_text(record));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->files.size(), 2u);
  EXPECT_EQ(read->files[0].path, "bin/a.dll");
  EXPECT_EQ(read->files[1].size, 9u);
  EXPECT_EQ(read->aside, record.aside);
  EXPECT_EQ(read->added, record.added);
  EXPECT_EQ(read->made, record.made);
  EXPECT_EQ(read->leaving, record.leaving);
  for (const char* bad : {"../x", "C:/x", "bin/../../x", "a\\\\b"}) {
    InstallRecord outside = record;
    outside.files[0].path = bad;
    EXPECT_FALSE(parse_record(record_text(outside))) << bad;
    // Starts again from the good record, so that the next refusal is due to aside alone and not to
    // the path set above.
    outside = record;
    outside.aside = {bad};
    EXPECT_FALSE(parse_record(record_text(outside))) << bad;
  }
  const std::string whole = record_text(record);
  EXPECT_FALSE(parse_record(whole.substr(0, whole.size() - 4)));  // cut short: written whole or not at all
  EXPECT_FALSE(parse_record(whole + "file\t1\tx\ta\n"));
  EXPECT_FALSE(parse_record("{}"));
}

}  // namespace
}  // namespace ks
