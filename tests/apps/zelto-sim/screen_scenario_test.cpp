/*
 * Plays the screen-sizes example and checks the artboard frames it prints after each resize, plus
 * the overview document it opens. artboards flattens each printed artboard into one string, so
 * whole lists can be compared at once.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace {

using zelto::test::linesOf;
using zelto::test::playScenario;

// The artboards of one trace line, "name x y w h" each.
std::vector<std::string> artboards(const rt::Value& line) {
  // Each entry joins the name with the frame's four numbers, giving for example "Home 0 0 375
  // 667".
  std::vector<std::string> out;
  for (const auto& a : line["artboards"].array()) {
    std::string text = a["name"].string();
    for (const auto& n : a["frame"].array()) text += " " + std::to_string(n.intValue());
    out.push_back(text);
  }
  return out;
}

TEST(ScreenScenarioTest, TheMoreMenuAndShortcutsResizeAndTheOverviewOpensAsANewDocument) {
  int status = -1;
  const std::string out = zelto::test::makeTempDir("sim-screens");
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/screen-sizes.json", &status, out);
  ASSERT_EQ(status, 0) << trace.back().description();
  const auto printed = linesOf(trace, "artboards");
  ASSERT_EQ(printed.size(), 3u);
  // Only Detail changes size: from 667 × 375 in the first print to 768 × 1024 in the second, while
  // Home keeps its frame.
  EXPECT_EQ(artboards(printed[0]), (std::vector<std::string>{"Home 0 0 375 667", "Detail 500 0 667 375"}));
  EXPECT_EQ(artboards(printed[1]), (std::vector<std::string>{"Home 0 0 375 667", "Detail 500 0 768 1024"}));
  EXPECT_EQ(printed[2]["document"], rt::Value("Untitled"));
  const auto overview = artboards(printed[2]);
  // The overview is a new Untitled document with 18 artboards; the two iPhone 4S entries differ
  // only in y, 0 and 1466, and each must appear exactly once.
  ASSERT_EQ(overview.size(), 18u);
  EXPECT_EQ(std::count(overview.begin(), overview.end(), "iPhone 4S 0 0 320 480"), 1);
  EXPECT_EQ(std::count(overview.begin(), overview.end(), "iPhone 4S 0 1466 320 480"), 1);
  EXPECT_TRUE(std::filesystem::exists(out + "/screen-sizes-overview.png"));
}

}  // namespace
