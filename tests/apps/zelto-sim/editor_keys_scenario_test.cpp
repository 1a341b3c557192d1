// The editor's keys and its actions pane in the simulator: a card with a
// button opened as a component, a transition added, its row changed to a
// timer, the button nudged with the arrows, and Esc taken by a focused field.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace editor_keys_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

constexpr const char* kDocument = R"({
 "format": "zelto-standin-sketch", "version": 1, "objectID": "DOC-KEYS", "currentPage": "PAGE-1",
 "pages": [{"class": "MSPage", "objectID": "PAGE-1", "name": "Page", "frame": {"x": 0, "y": 0, "width": 0, "height": 0},
  "isVisible": true, "isLocked": false, "currentArtboard": "ARTBOARD-1",
  "layers": [{"class": "MSArtboardGroup", "objectID": "ARTBOARD-1", "name": "Screen",
   "frame": {"x": 0, "y": 0, "width": 375, "height": 667}, "isVisible": true, "isLocked": false,
   "layers": [{"class": "MSLayerGroup", "objectID": "GROUP-1", "name": "Card",
    "frame": {"x": 20, "y": 40, "width": 200, "height": 100}, "isVisible": true, "isLocked": false,
    "layers": [{"class": "MSRectangleShape", "objectID": "RECT-1", "name": "Button",
     "frame": {"x": 20, "y": 20, "width": 80, "height": 30}, "isVisible": true, "isLocked": false}]}]}]}]
})";

rt::Value step(std::initializer_list<std::pair<const std::string, rt::Value>> fields) { return rt::Value::dictOf(fields); }
rt::Value key(const char* name, bool shift = false) { return step({{"do", "editor-key"}, {"key", name}, {"shift", shift}}); }

TEST(EditorKeysScenarioTest, ArrowsNudgeAndTheActionsPaneTurnsAClickIntoATimer) {
  std::string dir = zelto::test::makeTempDir("editor-keys-scenario");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kDocument)));
  rt::Value::Array steps{step({{"do", "answer"}, {"button", "Disable"}}),
                         step({{"do", "open"}, {"path", dir + "/card.json"}}),
                         step({{"do", "hostVersion"}, {"version", 52}}),
                         step({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                         step({{"do", "advance"}, {"seconds", 2}}),
                         step({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}}),
                         step({{"do", "editor-select"}, {"state", "state1"}, {"view", "button"}}),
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
                         step({{"do", "editor-focus"}, {"part", "canvas"}}),
                         step({{"do", "editor-focus"}, {"part", "inspector"}}),
                         key("left"),
                         key("esc"),
                         step({{"do", "editor-focus"}, {"part", "outline"}}),
                         step({{"do", "editor-state"}}),
                         step({{"do", "editor-done"}})};
  auto scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                     {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                     {"steps", rt::Value(steps)}});
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto panes = linesOf(trace, "editor-actions");
  ASSERT_EQ(panes.size(), 3u);
  EXPECT_EQ(panes[0]["visible"], rt::Value(true));
  EXPECT_EQ(panes[0]["addEnabled"], rt::Value(true));
  ASSERT_EQ(panes[0]["rows"].array().size(), 1u);
  const rt::Value& click = panes[0]["rows"].array().at(0);
  EXPECT_EQ(click["target"], rt::Value("state2"));
  EXPECT_EQ(click["event"], rt::Value("Click"));
  EXPECT_EQ(click["listener"], rt::Value("this;button"));
  EXPECT_EQ(click["height"], rt::Value(60));
  const rt::Value& timer = panes[1]["rows"].array().at(0);
  EXPECT_EQ(timer["event"], rt::Value("Timer"));
  EXPECT_EQ(timer["listener"], rt::Value("this"));
  EXPECT_EQ(timer["timerMS"], rt::Value(0));
  EXPECT_EQ(timer["height"], rt::Value(88));
  EXPECT_EQ(panes[2]["rows"].array().at(0)["timerMS"], rt::Value(400));

  auto states = linesOf(trace, "editor-state");
  ASSERT_EQ(states.size(), 3u);
  auto button = [&](std::size_t line) { return states[line]["frames"]["state1"]["button"].array(); };
  EXPECT_EQ(button(1).at(0).doubleValue() - button(0).at(0).doubleValue(), 11);
  EXPECT_EQ(button(1).at(1).doubleValue() - button(0).at(1).doubleValue(), 1) << "Up raises the layer";
  EXPECT_EQ(states[1]["undoSteps"].intValue(), states[0]["undoSteps"].intValue() + 3) << "one step per press";
  EXPECT_EQ(button(2), button(1)) << "Left went to the focused field";

  auto focus = linesOf(trace, "editor-focus");
  ASSERT_EQ(focus.size(), 3u);
  EXPECT_EQ(focus[0]["firstResponder"], rt::Value("NSWindow"));
  EXPECT_NE(focus[1]["firstResponder"], rt::Value("NSWindow"));
  EXPECT_EQ(focus[2]["firstResponder"], rt::Value("NSOutlineView"));
}

}  // namespace editor_keys_scenario
