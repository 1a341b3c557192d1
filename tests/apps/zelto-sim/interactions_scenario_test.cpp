// The interactions editor in the simulator: a group with a button opened as
// a component through the panel, then Done.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace interactions_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorThroughDone;
using zelto::test::step;

TEST(InteractionsScenarioTest, DoneWritesTheComponentOpenedThroughThePanelOntoItsLayer) {
  // Only one step runs before Done, so the single "editor-state" line shows the editor as it
  // opened.
  auto trace = playEditorThroughDone("interactions-scenario", {step({{"do", "editor-state"}})});

  auto state = linesOf(trace, "editor-state").at(0);
  EXPECT_EQ(state["mode"], rt::Value(1));
  EXPECT_EQ(state["header"], rt::Value("States"));
  EXPECT_EQ(state["back"], rt::Value("Back to Sketch"));
  EXPECT_EQ(state["states"], rt::Value::arrayOf({"state1", "state2"}));
  EXPECT_EQ(state["defaultState"], rt::Value("state1"));
  EXPECT_EQ(state["layer"]["timelineType"], rt::Value("component"));

  // The first stored line holds none of the three interaction keys, while the one written on Done
  // holds both states, the actions and the default state.
  auto stored = linesOf(trace, "stored");
  ASSERT_EQ(stored.size(), 2u);
  for (const char* key : {"states", "actions", "defaultStateName"}) EXPECT_TRUE(stored[0]["values"][key].isNull()) << key;
  EXPECT_EQ(stored[1]["values"]["states"].array().size(), 2u);
  EXPECT_TRUE(stored[1]["values"]["actions"].isArray());
  EXPECT_EQ(stored[1]["values"]["defaultStateName"], rt::Value("state1"));
}

TEST(InteractionsScenarioTest, AButtonMovedInTheSecondStateAndClickedThereRunsAndIsSaved) {
  auto button = [](const char* state) { return step({{"do", "editor-select"}, {"state", state}, {"view", "button"}}); };
  // The four "editor-state" steps fall after the added state, after the transition, while running
  // and after the undo, which is the order the indexes below rely on.
  auto trace = playEditorThroughDone(
      "interactions-end-to-end",
      {step({{"do", "editor-add-state"}}), step({{"do", "editor-state"}}),
       step({{"do", "editor-drag"}, {"state", "state2"}, {"view", "button"}, {"by", rt::Value::arrayOf({60, 0})}}),
       button("state1"),
       step({{"do", "editor-add-transition"}, {"to", "state2"}, {"event", "On Click"}}),
       step({{"do", "editor-state"}}), step({{"do", "screenshot"}, {"path", "editor.png"}}),
       step({{"do", "editor-run"}}), step({{"do", "editor-select"}, {"view", "button"}}),
       step({{"do", "advance"}, {"seconds", 2}}), step({{"do", "editor-state"}}),
       step({{"do", "screenshot"}, {"path", "running.png"}}), step({{"do", "editor-stop"}}),
       step({{"do", "editor-undo"}}), step({{"do", "editor-state"}}), step({{"do", "editor-redo"}})});
  auto states = linesOf(trace, "editor-state");
  ASSERT_EQ(states.size(), 4u);
  // Index 0 of a button frame is its x, read from one traced state line for one named state.
  auto buttonX = [&](std::size_t line, const char* state) {
    return states[line]["frames"][state]["button"].array().at(0).doubleValue();
  };
  EXPECT_EQ(states[0]["states"], rt::Value::arrayOf({"state1", "state2", "state3"}));
  // The drag was by (60, 0) in state2, so only state2's x differs by 60 between the first two
  // state lines.
  EXPECT_EQ(buttonX(1, "state2") - buttonX(0, "state2"), 60);  // moved in its own state only
  EXPECT_EQ(buttonX(1, "state1"), buttonX(0, "state1"));
  const rt::Value transition("Transition (State1 -> State2)");
  EXPECT_EQ(states[1]["transitions"], rt::Value::arrayOf({transition}));
  EXPECT_EQ(states[1]["activeTransition"], transition);
  EXPECT_EQ(states[2]["running"], rt::Value(true));
  // The "editor-select" on the button while running stands for the click that fires the "On Click"
  // transition.
  EXPECT_EQ(states[2]["runningState"], rt::Value("state2"));  // the tap took the transition
  // Undo takes back the transition alone.
  EXPECT_EQ(states[3]["transitions"], rt::Value::arrayOf({}));
  // The undo leaves the earlier drag in place: state2's x is the same as before the undo.
  EXPECT_EQ(buttonX(3, "state2"), buttonX(1, "state2"));
  for (const auto& shot : linesOf(trace, "screenshot")) EXPECT_GT(shot["width"].intValue(), 0);

  // Redone before Done, so the layer keeps it.
  auto stored = linesOf(trace, "stored").at(1)["values"];
  // The third state added at the start is still among the stored states.
  EXPECT_EQ(stored["states"].array().size(), 3u);
  EXPECT_EQ(stored["defaultStateName"], rt::Value("state1"));
  // The action is found by its name, so this check does not depend on its place in the list; the
  // dictionary check then fails if no action carried that name.
  rt::Value saved;
  for (const auto& action : stored["actions"].array())
    if (action["name"] == transition) saved = action;
  ASSERT_TRUE(saved.isDictionary());
  EXPECT_EQ(saved["originStateName"], rt::Value("state1"));
  EXPECT_EQ(saved["targetStateName"], rt::Value("state2"));
  EXPECT_EQ(saved["listeners"].array().at(0)["event"], rt::Value("click"));
  // The saved listener's event is "click" and its target names the button through "this;button".
  EXPECT_EQ(saved["listeners"].array().at(0)["target"], rt::Value("this;button"));
}

}  // namespace interactions_scenario
