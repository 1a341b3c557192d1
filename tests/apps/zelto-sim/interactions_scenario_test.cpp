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

TEST(InteractionsScenarioTest, DoneWritesTheComponentOpenedThroughThePanelOntoItsLayer) {
  std::string dir = zelto::test::makeTempDir("interactions-scenario");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kDocument)));
  auto step = [](std::initializer_list<std::pair<const std::string, rt::Value>> fields) {
    return rt::Value::dictOf(fields);
  };
  auto keys = rt::Value::arrayOf({"states", "actions", "defaultStateName"});
  auto scenario = rt::Value::dictOf(
      {{"hostVersion", "99.0"},
       {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
       {"steps", rt::Value::arrayOf({
                     step({{"do", "answer"}, {"button", "Disable"}}),
                     step({{"do", "open"}, {"path", dir + "/card.json"}}),
                     step({{"do", "hostVersion"}, {"version", 52}}),
                     step({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                     step({{"do", "advance"}, {"seconds", 2}}),
                     step({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}}),
                     step({{"do", "editor-state"}}),
                     step({{"do", "printStored"}, {"layer", "Card"}, {"keys", keys}}),
                     step({{"do", "editor-done"}}),
                     step({{"do", "printStored"}, {"layer", "Card"}, {"keys", keys}}),
                 })}});
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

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

}  // namespace interactions_scenario
