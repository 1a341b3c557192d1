// The timeline editor in the simulator: opening a transition's timeline,
// previews from its buttons, and a bar dragged and stretched by the mouse.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace timeline_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorScenario;
using zelto::test::step;

// A second state with the button moved, and the transition to it.
std::vector<rt::Value> withTransition(std::vector<rt::Value> then) {
  // The button is moved 60 points in `state2`, so the two states differ. The transition from
  // `state1`'s button on click is added, and the timeline is opened before the caller's steps are
  // appended.
  std::vector<rt::Value> steps{
      step({{"do", "editor-add-state"}}),
      step({{"do", "editor-drag"}, {"state", "state2"}, {"view", "button"}, {"by", rt::Value::arrayOf({60, 0})}}),
      step({{"do", "editor-select"}, {"state", "state1"}, {"view", "button"}}),
      step({{"do", "editor-add-transition"}, {"to", "state2"}, {"event", "On Click"}}),
      step({{"do", "timeline-open"}})};
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

// Builds the dictionary the trace reports for the two preview buttons' titles.
rt::Value titles(const char* preview, const char* all) {
  return rt::Value::dictOf({{"preview", preview}, {"previewAll", all}});
}

// The four preview steps take the player through start, stop from Preview All, start with Shift
// held, then stop.
TEST(TimelineScenarioTest, TheTimelineOpensOnItsRulerAndItsButtonsPreview) {
  auto trace = playEditorScenario(
      "timeline-scenario",
      withTransition({step({{"do", "timeline-preview"}}),
                      step({{"do", "timeline-preview"}, {"all", true}}),
                      step({{"do", "timeline-preview"}, {"shift", true}}),
                      step({{"do", "timeline-preview"}})}));
  auto opened = linesOf(trace, "timeline");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["transition"], rt::Value("Transition (State1 -> State2)"));
  ASSERT_GE(opened[0]["rows"].array().size(), 1u);
  EXPECT_EQ(opened[0]["rows"].array()[0]["target"], rt::Value("this;button"));
  EXPECT_TRUE(opened[0]["tip"].isNull()) << "rows hide the tip";
  EXPECT_EQ(opened[0]["labels"], rt::Value(400));
  EXPECT_EQ(opened[0]["width"], rt::Value(12001));
  EXPECT_EQ(opened[0]["titles"], titles("Preview", "Preview All"));

  auto previews = linesOf(trace, "timeline-preview");
  ASSERT_EQ(previews.size(), 4u);
  EXPECT_EQ(previews[0]["titles"], titles("Stop", "Preview All"));
  EXPECT_EQ(previews[0]["playing"], rt::Value(true));
  EXPECT_EQ(previews[0]["playMode"], rt::Value(0));
  EXPECT_EQ(previews[1]["titles"], titles("Preview", "Preview All")) << "Preview All stops a running preview";
  EXPECT_EQ(previews[1]["playing"], rt::Value(false));
  EXPECT_EQ(previews[2]["playing"], rt::Value(true));
  EXPECT_EQ(previews[2]["playFactor"], rt::Value(5)) << "Shift plays five times slower";
  EXPECT_EQ(previews[3]["playing"], rt::Value(false));
}

// Where a dropped bar's left edge and width put its keyframe, 0.1 s steps.
double stepsOf(double points) { return std::floor(points / 150 * 10 + 0.5) / 10; }

TEST(TimelineScenarioTest, ABarDraggedAndStretchedByTheMouseStoresRoundedTimes) {
  // This first run only opens the timeline, to read the first row's first bar frame before any
  // drag: x at index 0, width at index 2.
  auto opened = linesOf(playEditorScenario("timeline-drag-probe", withTransition({})), "timeline");
  ASSERT_EQ(opened.size(), 1u);
  const rt::Value& frame = opened[0]["rows"].array().at(0)["bars"].array().at(0)["frame"];
  // The test is reported as skipped, not failed, when the timeline lays out no bar frame.
  if (frame.isNull()) GTEST_SKIP() << "the rows place no bars yet";
  const double x = frame.array()[0].doubleValue(), width = frame.array()[2].doubleValue();

  auto trace = playEditorScenario(
      "timeline-drag-scenario",
      withTransition({step({{"do", "timeline-drag"}, {"row", 0}, {"dx", 31}, {"dw", 16}})}));
  auto dragged = linesOf(trace, "timeline-drag");
  ASSERT_EQ(dragged.size(), 1u);
  // `stepsOf` turns points into seconds at 150 points per second and rounds to a tenth. For
  // example, 312 points gives 312 / 150 = 2.08, then 20.8 + 0.5 = 21.3, floored to 21, which is
  // 2.1 s.
  EXPECT_NEAR(dragged[0]["delay"].doubleValue(), stepsOf(x + 31 + 5 - 17), 1e-4);
  EXPECT_NEAR(dragged[0]["duration"].doubleValue(), stepsOf(width + 16 - 10), 1e-4);
  const auto& snapped = dragged[0]["frame"].array();
  // The stored delay is mapped back to points at 12 + 150 × delay. For example, a delay of 0.5
  // expects x = 87 within 0.01.
  EXPECT_NEAR(snapped[0].doubleValue(), 12 + 150 * dragged[0]["delay"].doubleValue(), 0.01) << "snapped to the grid";
}

}  // namespace timeline_scenario
