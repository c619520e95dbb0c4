/*
 * Checks how version texts become number lists, how these compare, and how the result is worded as
 * same, upgrade or newer; then checks the scripted steps and values of the demo. A text is cut at
 * its dots, a piece that is no plain number counts as zero, and length decides only between
 * otherwise equal lists. The demo functions are asked by event index, from 0 to kEvents - 1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "core/demo.h"
#include "core/version.h"

namespace ks {
namespace {

using Numbers = std::vector<std::uint64_t>;

TEST(Version, RelationTable) {
  struct Case {
    const char* product;
    const char* installed;
    const char* relation;
  };
  // "upgrade" means the product is higher, "newer" that the installed copy is. For "beta.2" the
  // list is {0, 2}, below {1, 0, 0}, so it is an upgrade; "0-beta" as a last piece counts as 0, so
  // 1.0.0-beta is the same as 1.0.0.
  const Case cases[] = {
      {"1.0.0", "1.0.0", "same"},
      {"1.0.0", "0.9.12", "upgrade"},
      {"1.9.0", "1.10.0", "newer"},
      {"1.0.0", "1.0", "upgrade"},
      {"1.0", "1.0.0", "newer"},
      {"1.0.0", "1.0.0-beta", "same"},
      {"1.0.0", "beta.2", "upgrade"},
      {"2.0", " 2 . 0 ", "same"},
      {"1.0.0", "1.0.0.0", "newer"},
      {"1.0.0", "18446744073709551616.0.0", "upgrade"},  // 2^64 counts as 0
      {"18446744073709551615", "18446744073709551614", "upgrade"},
      {"+1.+2", "1.2", "same"},
      {"", "", "same"},
      {"1..0", "1.0.0", "same"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(relation_to_installed(c.product, std::string(c.installed)), c.relation)
        << c.product << " against " << c.installed;
}

TEST(Version, ACopyWithoutVersionIsUpgraded) { EXPECT_EQ(relation_to_installed("1.0.0", std::nullopt), "upgrade"); }

// A piece too large for 64 bits becomes 0 and not the largest value, so 18446744073709551616 ranks
// below 1.
TEST(Version, PiecesThatAreNotPlainNumbersCountAsZero) {
  const std::map<std::string, Numbers> cases = {
      {"1.0.0", {1, 0, 0}},
      {"", {0}},
      {".", {0, 0}},
      {"1..2.", {1, 0, 2, 0}},
      {"+", {0}},
      {"-", {0}},
      {"-1.+1", {0, 1}},
      {"++1", {0}},
      {"+ 1", {0}},                        // the sign belongs to the digits
      {"1 2", {0}},                        // white space only at the ends
      {"\u00A0 7\u3000\t.\n8 ", {7, 8}},   // Unicode white space is trimmed
      {"\u200B7", {0}},                    // zero-width space is not white space
      {"\u0667", {0}},                     // Arabic-Indic seven is not an ASCII digit
      {"1e3.0x10", {0, 0}},
      {"18446744073709551615", {UINT64_MAX}},
      {"18446744073709551616", {0}},
      {"99999999999999999999", {0}},
      {"000000000000000000000000000001", {1}},  // leading zeros do not overflow
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(version_numbers(text), want) << '"' << text << '"';
}

TEST(Version, ShorterListIsSmallerOnlyWhenAllElseIsEqual) {
  EXPECT_TRUE(compare_versions("1.0", "1.0.0") < 0);
  // The second number decides, 1 against 0, before the extra third one can matter.
  EXPECT_TRUE(compare_versions("1.1", "1.0.5") > 0);
  EXPECT_TRUE(compare_versions("1.0.0-rc", "1.0.0") == 0);
}

TEST(Demo, InstallEventsWalkTheStepList) {
  std::map<std::string, int> counts;
  std::vector<std::string> order;
  for (int n = 0; n < demo::kEvents; ++n) {
    const std::string step(demo::install_step(n));
    // Only a change of name is recorded, so a step that came back later would appear twice and
    // fail the comparison.
    if (order.empty() || order.back() != step) order.push_back(step);
    ++counts[step];
  }
  EXPECT_EQ(order, (std::vector<std::string>{"prepare", "files", "registry", "shortcuts"}));
  EXPECT_EQ(counts["prepare"], 7);
  // The counts add up to 41 events and fit six equal positions with value n / 40, files holding
  // three of them: event 20 lies at 0.5 * 6 = 3, the start of the third.
  EXPECT_EQ(counts["files"], 7 + 6 + 7);
  EXPECT_EQ(counts["shortcuts"], 7);
  EXPECT_EQ(counts["registry"], 7);
  EXPECT_EQ(demo::install_step(6), "prepare");
  EXPECT_EQ(demo::install_step(19), "files");
  EXPECT_EQ(demo::install_step(20), "files");  // position 3 starts exactly at 0.5
  EXPECT_EQ(demo::install_step(40), "shortcuts");
  EXPECT_EQ(demo::event_value(0), 0.0);
  EXPECT_EQ(demo::event_value(40), 1.0);
}

TEST(Demo, UninstallEventsEndOnDataOnlyWhenAsked) {
  for (bool remove_data : {false, true}) {
    std::vector<std::string> steps;
    for (int n = 0; n < demo::kEvents; ++n) steps.emplace_back(demo::uninstall_step(n, remove_data));
    EXPECT_EQ(steps[9], "shortcuts");
    EXPECT_EQ(steps[10], "files");
    EXPECT_EQ(steps[20], "registry");
    // With data removal the last 11 events, 30 to 40, are "data"; without it "registry" runs on
    // from 20 to 40, which makes 21.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), remove_data ? "data" : "registry"), remove_data ? 11 : 21);
    EXPECT_EQ(steps.back(), remove_data ? "data" : "registry");
  }
}

TEST(Demo, ScenariosAreMatchedExactly) {
  EXPECT_EQ(demo::installed_version("same", "1.2.3"), "1.2.3");
  EXPECT_EQ(demo::installed_version("newer", "1.2.3"), "9.0.0");
  EXPECT_EQ(demo::installed_version("upgrade", "1.2.3"), "0.8.0");
  // "running" is a scenario for simulates_running_app below, yet it gives no installed version
  // here.
  for (const char* other : {"", " same", "same ", "uninstall", "running", "error", "SAME"})
    EXPECT_EQ(demo::installed_version(other, "1.2.3"), std::nullopt) << other;
  EXPECT_TRUE(demo::simulates_running_app("running"));
  EXPECT_FALSE(demo::simulates_running_app("running "));
}

}  // namespace
}  // namespace ks
