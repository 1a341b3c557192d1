// The panel tools scenario: padding, a stack, a view type, the fixed
// position menu, the panel menu, the tabs and an edited screen-size preset.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "tests/apps/zelto-sim/play_scenario.h"

namespace panel_tools_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

TEST(PanelToolsScenarioTest, TheToolsActOnTheSelectionAndSayWhatTheyDid) {
  int status = -1;
  const std::string out = ::testing::TempDir() + "panel-tools";
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/panel-tools.json", &status, out);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto stored = linesOf(trace, "stored");
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0]["values"]["padding"]["left"], rt::Value(24)) << stored[0].description();
  EXPECT_FALSE(stored[1]["values"]["stackType"].isNull()) << stored[1].description();
  EXPECT_EQ(stored[2]["values"]["isFixedPosition"], rt::Value(true));

  auto tools = linesOf(trace, "tools");
  ASSERT_EQ(tools.size(), 5u);
  // The tools sit on the Layout tab, chosen by its title over the first launch's Prototype.
  EXPECT_EQ(tools[0]["tab"], rt::Value("Layout"));
  EXPECT_EQ(tools[4]["tab"], rt::Value("Export"));
  auto tabs = linesOf(trace, "tab");
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[1]["title"], rt::Value("Export"));
  EXPECT_EQ(tools[0]["popovers"].size(), 1u);  // the padding editor under its button
  EXPECT_EQ(tools[2]["menu"]["title"], rt::Value("Fixed Position"));
  EXPECT_EQ(tools[2]["menu"]["items"], rt::Value::arrayOf({"Set Fixed Position (Sticky)"}));
  EXPECT_TRUE(tools[3]["menu"].isNull());
  EXPECT_EQ(tools[3]["popup"], rt::Value("Selection now has a fixed position"));

  // The page was never uploaded: the web app's start page.
  auto launches = linesOf(trace, "launch");
  ASSERT_FALSE(launches.empty());
  EXPECT_EQ(launches.back()["argv"].array().at(0), rt::Value("xdg-open"));

  const auto exported = ns::readFile(out + "/panel-tools-presets.json");
  ASSERT_TRUE(exported);
  const std::string json(exported->begin(), exported->end());
  EXPECT_NE(json.find("iPhone 8 Wide"), std::string::npos);
  EXPECT_EQ(linesOf(trace, "presets").back()["action"], rt::Value("save"));
  for (const char* picture : {"panel-tools-padding.png", "panel-tools-stack.png", "panel-tools-presets.png"})
    EXPECT_TRUE(ns::fileExists(out + "/" + picture)) << picture;
}

}  // namespace panel_tools_scenario
