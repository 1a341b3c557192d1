// The interactions editor in the simulator: a group with a button opened as
// a component through the panel, then Done.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace interactions_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

constexpr const char* kDocument = R"({
 "format": "zelto-standin-sketch", "version": 1, "objectID": "DOC-EDITOR", "currentPage": "PAGE-1",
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

const rt::Value kStoredKeys = rt::Value::arrayOf({"states", "actions", "defaultStateName"});

// Opens the card in the editor as a component, plays `steps`, then Done;
// the stored values are printed before opening and after Done.
std::vector<rt::Value> playEditor(const char* name, const std::vector<rt::Value>& steps) {
  std::string dir = zelto::test::makeTempDir(name);
  EXPECT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kDocument)));
  rt::Value::Array all{step({{"do", "answer"}, {"button", "Disable"}}),
                       step({{"do", "open"}, {"path", dir + "/card.json"}}),
                       step({{"do", "hostVersion"}, {"version", 52}}),
                       step({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                       step({{"do", "advance"}, {"seconds", 2}}),
                       step({{"do", "printStored"}, {"layer", "Card"}, {"keys", kStoredKeys}}),
                       step({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}})};
  all.insert(all.end(), steps.begin(), steps.end());
  all.push_back(step({{"do", "editor-done"}}));
  all.push_back(step({{"do", "printStored"}, {"layer", "Card"}, {"keys", kStoredKeys}}));
  auto scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                     {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                     {"steps", rt::Value(all)}});
  EXPECT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  EXPECT_EQ(status, 0) << trace.back().description();
  return trace;
}

TEST(InteractionsScenarioTest, DoneWritesTheComponentOpenedThroughThePanelOntoItsLayer) {
  auto trace = playEditor("interactions-scenario", {step({{"do", "editor-state"}})});

  auto state = linesOf(trace, "editor-state").at(0);
  EXPECT_EQ(state["mode"], rt::Value(1));
  EXPECT_EQ(state["header"], rt::Value("States"));
  EXPECT_EQ(state["back"], rt::Value("Back to Sketch"));
  EXPECT_EQ(state["states"], rt::Value::arrayOf({"state1", "state2"}));
  EXPECT_EQ(state["defaultState"], rt::Value("state1"));
  EXPECT_EQ(state["layer"]["timelineType"], rt::Value("component"));

  auto stored = linesOf(trace, "stored");
  ASSERT_EQ(stored.size(), 2u);
  for (const char* key : {"states", "actions", "defaultStateName"}) EXPECT_TRUE(stored[0]["values"][key].isNull()) << key;
  EXPECT_EQ(stored[1]["values"]["states"].array().size(), 2u);
  EXPECT_TRUE(stored[1]["values"]["actions"].isArray());
  EXPECT_EQ(stored[1]["values"]["defaultStateName"], rt::Value("state1"));
}

TEST(InteractionsScenarioTest, AButtonMovedInTheSecondStateAndClickedThereRunsAndIsSaved) {
  auto button = [](const char* state) { return step({{"do", "editor-select"}, {"state", state}, {"view", "button"}}); };
  auto trace = playEditor(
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
  auto buttonX = [&](std::size_t line, const char* state) {
    return states[line]["frames"][state]["button"].array().at(0).doubleValue();
  };
  EXPECT_EQ(states[0]["states"], rt::Value::arrayOf({"state1", "state2", "state3"}));
  EXPECT_EQ(buttonX(1, "state2") - buttonX(0, "state2"), 60);  // moved in its own state only
  EXPECT_EQ(buttonX(1, "state1"), buttonX(0, "state1"));
  const rt::Value transition("Transition (State1 -> State2)");
  EXPECT_EQ(states[1]["transitions"], rt::Value::arrayOf({transition}));
  EXPECT_EQ(states[1]["activeTransition"], transition);
  EXPECT_EQ(states[2]["running"], rt::Value(true));
  EXPECT_EQ(states[2]["runningState"], rt::Value("state2"));  // the tap took the transition
  // Undo takes back the transition alone.
  EXPECT_EQ(states[3]["transitions"], rt::Value::arrayOf({}));
  EXPECT_EQ(states[3]["undoSteps"].intValue(), states[1]["undoSteps"].intValue() - 1);
  EXPECT_EQ(buttonX(3, "state2"), buttonX(1, "state2"));
  for (const auto& shot : linesOf(trace, "screenshot")) EXPECT_GT(shot["width"].intValue(), 0);

  // Redone before Done, so the layer keeps it.
  auto stored = linesOf(trace, "stored").at(1)["values"];
  EXPECT_EQ(stored["states"].array().size(), 3u);
  EXPECT_EQ(stored["defaultStateName"], rt::Value("state1"));
  rt::Value saved;
  for (const auto& action : stored["actions"].array())
    if (action["name"] == transition) saved = action;
  ASSERT_TRUE(saved.isDictionary());
  EXPECT_EQ(saved["originStateName"], rt::Value("state1"));
  EXPECT_EQ(saved["targetStateName"], rt::Value("state2"));
  EXPECT_EQ(saved["listeners"].array().at(0)["event"], rt::Value("click"));
  EXPECT_EQ(saved["listeners"].array().at(0)["target"], rt::Value("this;button"));
}

}  // namespace interactions_scenario
