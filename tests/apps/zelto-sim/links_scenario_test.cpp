// The links example: a button on Home linked to Pricing on the canvas at
// 50 %, an anchor picked in the layer list and a back link.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/apps/zelto-sim/play_scenario.h"

namespace links_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

TEST(LinksScenarioTest, TheExampleLinksHomeToPricingAddsAnAnchorAndABackLink) {
  const std::string out = ::testing::TempDir() + "links-scenario";
  std::filesystem::create_directories(out);
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/links.json", &status, out);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto opened = linesOf(trace, "link");
  ASSERT_EQ(opened.size(), 5u);
  // From Button on Home: Pricing and About, then Home's other top layers.
  const auto& first = opened[0];
  EXPECT_EQ(first["open"], rt::Value(true));
  EXPECT_EQ(first["back"], rt::Value("BACK LINK"));
  EXPECT_EQ(first["layerListBar"], rt::Value(true));
  ASSERT_EQ(first["buttons"].size(), 6u);
  EXPECT_EQ(first["buttons"].at(0)["title"], rt::Value("Pricing"));
  // Pricing (532, 0, 375, 812) at zoom 0.5, scroll (40, 57), 800 high.
  EXPECT_EQ(first["buttons"].at(0)["frame"], rt::Value::arrayOf({610, 672, 379, 816}));
  EXPECT_EQ(first["buttons"].at(2)["title"], rt::Value(""));  // the headline, a text layer
  EXPECT_EQ(first["buttons"].at(2)["anchor"], rt::Value(true));
  EXPECT_EQ(first["lineOrigin"], rt::Value::arrayOf({92, 557}));
  EXPECT_EQ(first["hovered"], rt::Value("Pricing"));
  // The links just made are offered for removal when linked again.
  EXPECT_EQ(opened[1]["menu"], rt::Value::arrayOf({"Remove link to Pricing", "-", "Cancel"}));
  EXPECT_EQ(opened[4]["menu"], rt::Value::arrayOf({"Remove link to Back", "-", "Cancel"}));

  auto presses = linesOf(trace, "linkPress");
  ASSERT_GE(presses.size(), 1u);
  const auto& linked = presses[0]["stored"].at(0)["actions"];
  ASSERT_EQ(linked.size(), 1u);
  EXPECT_EQ(linked.at(0)["presentationType"], rt::Value(2));
  EXPECT_EQ(linked.at(0)["trigger"], rt::Value(4));
  EXPECT_EQ(presses[0]["open"], rt::Value(false));

  auto stored = linesOf(trace, "stored");
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[1]["values"]["actions"].at(0)["anchorTargetId"], rt::Value("RECT-FEATURES"));
  EXPECT_EQ(stored[2]["values"]["isAnchorTarget"], rt::Value(true));
  EXPECT_EQ(stored[2]["values"]["modelID"], rt::Value("RECT-FEATURES"));
  EXPECT_EQ(stored[3]["values"]["actions"].at(0)["isOverlay"], rt::Value(false));

  for (const char* shot : {"links-overlay.png", "links-created.png", "links-anchor-bar.png"})
    EXPECT_TRUE(std::filesystem::exists(out + "/" + shot)) << shot;
}

}  // namespace links_scenario
