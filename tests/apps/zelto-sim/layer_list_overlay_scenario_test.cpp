// The layer-list verb: a hover reports the bar (none without a link being
// drawn) and a click selects the row's layer as the user's would.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/play_scenario.h"

namespace layer_list_overlay_scenario {

using zelto::test::linesOf;
using zelto::test::openingScenario;
using zelto::test::playScenario;
using zelto::test::writeScenario;

TEST(LayerListOverlayScenarioTest, AHoverShowsNoBarWithoutALinkAndAClickSelectsTheRow) {
  const std::string scenario =
      writeScenario("layer-list-overlay.json", openingScenario(ZELTO_SOURCE_DIR "/examples/panel-tools-page.json", R"(
      {"do": "layer-list", "hover": "Card"},
      {"do": "layer-list", "click": "Name"})"));
  int status = -1;
  auto trace = playScenario(scenario, &status);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto hovers = linesOf(trace, "layerListHover");
  ASSERT_EQ(hovers.size(), 1u);
  EXPECT_EQ(hovers[0]["overlay"], rt::Value(false));
  EXPECT_TRUE(hovers[0]["bar"].isNull());
  auto clicks = linesOf(trace, "layerListClick");
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0]["selection"], rt::Value::arrayOf({"Name"}));
}

}  // namespace layer_list_overlay_scenario
