// The editor's keys and its actions pane in the simulator: a card with a
// button opened as a component, a transition added, its row changed to a
// timer, the button nudged with the arrows, and Esc taken by a focused field.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace editor_keys_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorScenario;
using zelto::test::step;

// Builds one "editor-key" step; `shift` defaults to false, so key("right") is a plain Right and
// key("right", true) the shifted one.
rt::Value key(const char* name, bool shift = false) { return step({{"do", "editor-key"}, {"key", name}, {"shift", shift}}); }

TEST(EditorKeysScenarioTest, ArrowsNudgeAndTheActionsPaneTurnsAClickIntoATimer) {
  // Each "editor-actions" step and each "editor-state" step prints one trace line, which the
  // checks below read by position: three panes and four states.
  auto trace = playEditorScenario("editor-keys-scenario",
                                  {step({{"do", "editor-select"}, {"state", "state1"}, {"view", "button"}}),
                                   step({{"do", "editor-add-transition"}, {"to", "state2"}, {"event", "On Click"}}),
                                   step({{"do", "advance"}, {"seconds", 1}}),
                                   step({{"do", "editor-actions"}}),
                                   step({{"do", "editor-actions"}, {"row", 0}, {"event", "Timer"}}),
                                   step({{"do", "editor-actions"}, {"row", 0}, {"timer", 400}}),
                                   step({{"do", "editor-state"}}),
                                   key("right"),
                                   key("right", true),
                                   key("up"),
                                   step({{"do", "editor-state"}}),
                                   step({{"do", "editor-undo"}}),
                                   step({{"do", "editor-state"}}),
                                   step({{"do", "editor-redo"}}),
                                   step({{"do", "editor-focus"}, {"part", "canvas"}}),
                                   step({{"do", "editor-focus"}, {"part", "inspector"}}),
                                   key("left"),
                                   key("esc"),
                                   step({{"do", "editor-focus"}, {"part", "outline"}}),
                                   step({{"do", "editor-state"}}),
                                   step({{"do", "editor-done"}})});

  // The three panes are, in order, the pane as opened, after row 0's event became Timer, and after
  // its timer was set to 400.
  auto panes = linesOf(trace, "editor-actions");
  ASSERT_EQ(panes.size(), 3u);
  EXPECT_EQ(panes[0]["visible"], rt::Value(true));
  for (const auto& pane : panes) EXPECT_EQ(pane["inView"], rt::Value(true)) << "scrolled into the right bar";
  EXPECT_EQ(panes[0]["addEnabled"], rt::Value(true));
  // The single row is the On Click transition added above; the pane names its event "Click" and
  // its listener "this;button".
  ASSERT_EQ(panes[0]["rows"].array().size(), 1u);
  const rt::Value& click = panes[0]["rows"].array().at(0);
  EXPECT_EQ(click["target"], rt::Value("state2"));
  EXPECT_EQ(click["event"], rt::Value("Click"));
  EXPECT_EQ(click["listener"], rt::Value("this;button"));
  EXPECT_EQ(click["height"], rt::Value(60));
  // Switched to a timer, the row listens on "this" alone, starts at 0 ms and grows from 60 to 88
  // high.
  const rt::Value& timer = panes[1]["rows"].array().at(0);
  EXPECT_EQ(timer["event"], rt::Value("Timer"));
  EXPECT_EQ(timer["listener"], rt::Value("this"));
  EXPECT_EQ(timer["timerMS"], rt::Value(0));
  EXPECT_EQ(timer["height"], rt::Value(88));
  EXPECT_EQ(panes[2]["rows"].array().at(0)["timerMS"], rt::Value(400));

  // States 0 to 3 are taken before the keys, after Right, Shift-Right and Up, after one undo, and
  // after redo plus the keys sent to focused parts.
  auto states = linesOf(trace, "editor-state");
  ASSERT_EQ(states.size(), 4u);
  auto button = [&](std::size_t line) { return states[line]["frames"]["state1"]["button"].array(); };
  // Right and Shift-Right together move the button's first frame value by 11; Up adds 1 to its
  // second.
  EXPECT_EQ(button(1).at(0).doubleValue() - button(0).at(0).doubleValue(), 11);
  EXPECT_EQ(button(1).at(1).doubleValue() - button(0).at(1).doubleValue(), 1) << "Up raises the layer";
  // One undo takes back the last press alone.
  EXPECT_EQ(button(2).at(0).doubleValue(), button(1).at(0).doubleValue());
  // After the undo the first value keeps the arrows' 11 while the second is back where it started,
  // so only Up was taken back.
  EXPECT_EQ(button(2).at(1).doubleValue(), button(0).at(1).doubleValue());
  // Left and Esc went while the inspector held focus, so after the redo the frame is the one from
  // state 1.
  EXPECT_EQ(button(3), button(1)) << "redone; Left went to the focused field";

  auto focus = linesOf(trace, "editor-focus");
  ASSERT_EQ(focus.size(), 3u);
  // Focusing the canvas leaves the window itself as first responder; the inspector puts some other
  // responder in place, and the outline puts its outline view there.
  EXPECT_EQ(focus[0]["firstResponder"], rt::Value("NSWindow"));
  EXPECT_NE(focus[1]["firstResponder"], rt::Value("NSWindow"));
  EXPECT_EQ(focus[2]["firstResponder"], rt::Value("NSOutlineView"));
}

}  // namespace editor_keys_scenario
