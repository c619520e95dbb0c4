// The bridge's handling of requests that are not what a command expects, and
// the line protocol of the harness itself.
#include <gtest/gtest.h>

#include "harness_session.h"
#include "win_test_support.h"

namespace ks {
namespace {

using test::HarnessSession;
using test::Json;

// Drives the demo harness with hand-written lines and ordinary requests and checks what comes back
// line by line. A request that cannot be understood is answered with a non-empty text in "err",
// which is_error_text recognises; a job that was understood but refused or failed gives an object
// with a code instead. The tests rely on that difference to tell whether a request got as far as
// its command. Each test runs its own session, so ids given by the session start at 1 each time.
bool is_error_text(const Json& answer) { return answer.contains("err") && answer["err"].is_string() && !answer["err"].get<std::string>().empty(); }

TEST(Requests, MalformedRequestsGetAnErrorAndTouchNothing) {
  // In this demo mode the first install is answered with APP_RUNNING, once. That makes the answer
  // a marker: if a bad request below had reached the install, it would be gone by the end.
  HarnessSession session(test::demo_harness_exe(), {}, {{L"KS_DEMO", L"running"}});
  struct Case {
    const char* line;
    Json id;  // the id the answer must carry
  };
  // The id is expected to be null where none can be read from the line. Otherwise it returns as
  // sent, with its type: the text "24" must not become the number 24. The install, uninstall and
  // pick_dir lines each leave out or mistype an argument.
  const Case cases[] = {
      {"this is not json", nullptr},
      {"{\"id\":1,\"cmd\":\"ready\"", nullptr},   // cut short
      {"[1,2,3]", nullptr},
      {"\"setup_state\"", nullptr},
      {"{\"cmd\":\"quit\"}", nullptr},            // no id: nothing to answer to, but no silence either
      {"{\"id\":null,\"cmd\":\"quit\"}", nullptr},
      {"{\"id\":\"\xFF\xFE\",\"cmd\":\"quit\"}", nullptr},  // not UTF-8
      {"{\"id\":11}", 11},
      {"{\"id\":12,\"cmd\":7}", 12},
      {"{\"id\":13,\"cmd\":\"no_such_command\"}", 13},
      {"{\"id\":14,\"cmd\":\"install\",\"args\":[]}", 14},
      {"{\"id\":15,\"cmd\":\"install\",\"args\":{}}", 15},
      {"{\"id\":16,\"cmd\":\"install\",\"args\":{\"dir\":5,\"desktop\":true,\"closeApp\":false}}", 16},
      {"{\"id\":17,\"cmd\":\"install\",\"args\":{\"dir\":\"C:\\\\x\",\"desktop\":\"yes\",\"closeApp\":false}}", 17},
      {"{\"id\":18,\"cmd\":\"install\",\"args\":{\"dir\":\"C:\\\\x\",\"desktop\":true}}", 18},
      {"{\"id\":19,\"cmd\":\"install\",\"args\":{\"dir\":\"C:\\\\x\",\"desktop\":true,\"closeApp\":0}}", 19},
      {"{\"id\":20,\"cmd\":\"uninstall\",\"args\":{\"removeData\":true}}", 20},
      {"{\"id\":21,\"cmd\":\"uninstall\",\"args\":{\"removeData\":null,\"closeApp\":false}}", 21},
      {"{\"id\":22,\"cmd\":\"pick_dir\",\"args\":{}}", 22},
      {"{\"id\":23,\"cmd\":\"pick_dir\",\"args\":{\"current\":[\"C:\\\\\"]}}", 23},
      {"{\"id\":\"24\",\"cmd\":\"SETUP_STATE\"}", "24"},  // names are exact
  };
  for (const auto& c : cases) {
    session.send_line(c.line);
    // Reads the very next line instead of waiting for an id, so an event sent ahead of the answer
    // would fail the checks too.
    const auto line = session.next_line(std::chrono::seconds(30));
    ASSERT_TRUE(line) << c.line;
    EXPECT_EQ((*line)["id"], c.id) << c.line;
    EXPECT_TRUE(is_error_text(*line)) << c.line << " -> " << line->dump();
  }
  // None of them started a job or used up the one-time running answer.
  const auto install = session.call("install", {{"dir", "C:\\x"}, {"desktop", true}, {"closeApp", false}});
  // This request is well formed, so its refusal is an object with a code, not a text.
  EXPECT_EQ(install.answer["err"], (Json{{"code", "APP_RUNNING"}, {"message", ""}}));
  EXPECT_TRUE(session.call("ready").ok());
}

TEST(Requests, ArgumentErrorsNameTheArgument) {
  HarnessSession session(test::demo_harness_exe());
  const auto missing = session.call("install", {{"desktop", true}, {"closeApp", false}});
  // The name is looked for with its quotes, so a chance "dir" inside another word does not count.
  EXPECT_NE(missing.answer["err"].get<std::string>().find("\"dir\""), std::string::npos) << missing.answer.dump();
  // The text "true" is not taken for a boolean.
  const auto mistyped = session.call("uninstall", {{"removeData", "true"}, {"closeApp", false}});
  EXPECT_NE(mistyped.answer["err"].get<std::string>().find("\"removeData\""), std::string::npos) << mistyped.answer.dump();
}

TEST(Requests, ExtraArgumentsAndAMissingArgsObjectAreAccepted) {
  HarnessSession session(test::demo_harness_exe());
  // Written out by hand so that "args" is truly absent from the line.
  session.send_line(R"({"id":1,"cmd":"setup_state"})");
  EXPECT_TRUE(session.wait_answer(1).ok());
  session.send_line(R"({"id":2,"cmd":"setup_state","args":{"unused":[1,2]}})");
  EXPECT_TRUE(session.wait_answer(2).ok());
}

TEST(Requests, TextTravelsAsUtf8BothWays) {
  HarnessSession session(test::demo_harness_exe());
  // Mixes two-byte Turkish letters with a four-byte sequence, which needs two units in UTF-16, so
  // a faulty conversion in either direction would change the echoed id.
  const std::string id = "çağrı-İıŞşĞğÜüÖöÇç-\xF0\x9F\x93\xA6";
  session.send_line(Json{{"id", id}, {"cmd", "ready"}, {"args", Json::object()}}.dump());
  // Here the window event comes before the answer to "ready".
  EXPECT_EQ(session.next_line(), (Json{{"event", "__window"}, {"payload", "ready"}}));
  EXPECT_EQ(session.next_line(), (Json{{"id", id}, {"ok", nullptr}}));
  // Carriage returns and blank lines between requests do no harm.
  session.send_line("\r");
  // The carriage return sits in an ordinary literal joined to the raw one, because a raw literal
  // would keep the backslash and the letter.
  session.send_line(R"({"id":2,"cmd":"ready"})" "\r");
  EXPECT_EQ(session.wait_answer(2).answer, (Json{{"id", 2}, {"ok", nullptr}}));
}

TEST(Requests, EndOfInputWaitsForTheRunningJob) {
  HarnessSession session(test::demo_harness_exe());
  session.send("install", {{"dir", "C:\\x"}, {"desktop", false}, {"closeApp", false}});
  // The input ends while the install is still running; its remaining events and its answer must
  // still arrive.
  session.close_input();
  const auto reply = session.wait_answer(1);
  EXPECT_EQ(reply.answer, (Json{{"id", 1}, {"ok", nullptr}}));
  // The full count of the demo's steps shows that the job was not cut short.
  EXPECT_EQ(reply.steps().size(), 41u);
  EXPECT_EQ(session.wait_exit(), 0u);
  EXPECT_EQ(session.next_line(std::chrono::milliseconds(100)), std::nullopt);  // no exit event: nobody asked to exit
}

TEST(Requests, QuitWhenIdleAnswersThenEnds) {
  HarnessSession session(test::demo_harness_exe());
  EXPECT_EQ(session.call("quit").answer, (Json{{"id", 1}, {"ok", nullptr}}));
  // The order is fixed: the answer first, then the exit event, then the end of the process with
  // the announced code 0.
  EXPECT_EQ(session.next_line(), (Json{{"event", "__exit"}, {"payload", 0}}));
  EXPECT_EQ(session.wait_exit(), 0u);
}

}  // namespace
}  // namespace ks
