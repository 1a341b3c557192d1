// The timeline panel in the simulator: the active transition's panel, its
// picked keyframes and what the inspector got of them.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace editor_timeline_scenario {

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
std::vector<rt::Value> playTimelineEditor(const char* name, const std::vector<rt::Value>& steps) {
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

TEST(EditorTimelineScenarioTest, ThePanelFollowsTheTransitionAndHandsItsPickToTheInspector) {
  const rt::Value transition("Transition (State1 -> State2)");
  auto trace = playTimelineEditor(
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
  EXPECT_EQ(lines[0]["inspectorAnimations"], rt::Value(static_cast<long>(lines[0]["keyframes"].array().size())));
  EXPECT_EQ(lines[0]["inspectorBar"], rt::Value(true));

  EXPECT_TRUE(lines[1]["transition"].isNull());
  EXPECT_EQ(lines[1]["panel"], rt::Value(false));

  EXPECT_EQ(lines[2]["transition"], transition);
  EXPECT_EQ(lines[2]["panel"], rt::Value(true));
  ASSERT_EQ(lines[2]["keyframes"].array().size(), 1u);
  EXPECT_EQ(lines[2]["keyframes"].array().at(0)["index"], rt::Value(0));
  EXPECT_EQ(lines[2]["inspectorAnimations"], rt::Value(1));

  EXPECT_TRUE(lines[3]["keyframes"].array().empty());
  EXPECT_EQ(lines[3]["inspectorAnimations"], rt::Value(0));
  EXPECT_EQ(lines[3]["inspectorBar"], rt::Value(false));
}

}  // namespace editor_timeline_scenario
