// The component scenario: a switch run as a component, tapped, brought back
// by its timer, then tapped where nothing listens.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/play_scenario.h"

namespace preview_component_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

// Six preview-component lines are expected, one per traced moment of the scenario; each row of
// expected gives the state, whether S listens, and whether the heat map shows.
TEST(PreviewComponentScenarioTest, ATapSwitchesTheStateTheTimerSwitchesBackAndEmptySpaceShowsTheHeatMap) {
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/preview-component.json", &status, ::testing::TempDir());
  ASSERT_EQ(status, 0) << trace.back().description();
  auto lines = linesOf(trace, "preview-component");
  ASSERT_EQ(lines.size(), 6u);
  struct Expected {
    const char* state;
    bool listening;  // S answers taps
    bool heatMap;
  };
  // Only in state B does S stop listening; the heat map shows in the first and fifth lines only,
  // the moments when a tap landed where nothing listens.
  const Expected expected[] = {{"A", true, true},  {"A", true, false}, {"B", false, false},
                               {"A", true, false}, {"A", true, true},  {"A", true, false}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i]["state"], rt::Value(expected[i].state));
    // A listening S appears as exactly one entry with mask 1 on path "A->s"; otherwise the array
    // is empty, so any extra listener fails the comparison.
    auto listening = expected[i].listening
                         ? rt::Value::arrayOf({rt::Value::dictOf({{"mask", 1}, {"path", "A->s"}})})
                         : rt::Value::Array{};
    EXPECT_EQ(lines[i]["listening"], listening);
    EXPECT_EQ(lines[i]["heatMap"], rt::Value(expected[i].heatMap));
  }
  // Two preview-frames lines must be traced, but only the first one's count of 90 is checked.
  auto frames = linesOf(trace, "preview-frames");
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]["frames"], rt::Value(90));
}

}  // namespace preview_component_scenario
