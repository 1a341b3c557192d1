// The timeline panel in the simulator: the active transition's panel, its
// selected rows and what the inspector got of them.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace editor_timeline_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorThroughDone;
using zelto::test::step;

TEST(EditorTimelineScenarioTest, ThePanelFollowsTheTransitionAndHandsItsRowsToTheInspector) {
  // The timeline names the transition from state1 to state2 with this exact title.
  const rt::Value transition("Transition (State1 -> State2)");
  // The state added is state2; the button is dragged there, then selected in state1 so the On
  // Click transition has a keyframe. The four "editor-timeline-select" steps each print one
  // "editor-timeline" line, and Done with the stored print follows.
  auto trace = playEditorThroughDone(
      "editor-timeline-scenario",
      {step({{"do", "editor-add-state"}}),
       step({{"do", "editor-drag"}, {"state", "state2"}, {"view", "button"}, {"by", rt::Value::arrayOf({60, 0})}}),
       step({{"do", "editor-select"}, {"state", "state1"}, {"view", "button"}}),
       step({{"do", "editor-add-transition"}, {"to", "state2"}, {"event", "On Click"}}),
       step({{"do", "editor-timeline-select"}, {"keyframes", rt::Value::arrayOf({"this;button"})}}),
       step({{"do", "editor-timeline-select"}, {"transition", rt::Value()}}),
       step({{"do", "editor-timeline-select"},
             {"transition", transition},
             {"keyframes", rt::Value::arrayOf({rt::Value::dictOf({{"target", "this;button"}, {"index", 0}})})}}),
       step({{"do", "editor-timeline-select"}, {"keyframes", rt::Value::arrayOf({})}})});
  auto lines = linesOf(trace, "editor-timeline");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["transition"], transition);
  EXPECT_EQ(lines[0]["panel"], rt::Value(true));
  ASSERT_GE(lines[0]["keyframes"].array().size(), 1u);
  EXPECT_EQ(lines[0]["keyframes"].array().at(0)["target"], rt::Value("this;button"));
  // Selecting by target alone hands the inspector one animation per keyframe listed for that
  // target.
  EXPECT_EQ(lines[0]["inspectorAnimations"], rt::Value(static_cast<long>(lines[0]["keyframes"].array().size())));
  EXPECT_EQ(lines[0]["inspectorBar"], rt::Value(false)) << "the panel names no bar";

  // A null transition closes the panel and clears the active transition.
  EXPECT_TRUE(lines[1]["transition"].isNull());
  EXPECT_EQ(lines[1]["panel"], rt::Value(false));

  // Naming the transition with target and index 0 selects exactly one keyframe, and the inspector
  // gets exactly one animation.
  EXPECT_EQ(lines[2]["transition"], transition);
  EXPECT_EQ(lines[2]["panel"], rt::Value(true));
  ASSERT_EQ(lines[2]["keyframes"].array().size(), 1u);
  EXPECT_EQ(lines[2]["keyframes"].array().at(0)["index"], rt::Value(0));
  EXPECT_EQ(lines[2]["inspectorAnimations"], rt::Value(1));

  // An empty keyframes list leaves the inspector with no animations and still no bar.
  EXPECT_TRUE(lines[3]["keyframes"].array().empty());
  EXPECT_EQ(lines[3]["inspectorAnimations"], rt::Value(0));
  EXPECT_EQ(lines[3]["inspectorBar"], rt::Value(false));
}

}  // namespace editor_timeline_scenario
