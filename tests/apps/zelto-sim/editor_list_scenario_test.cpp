// The editor's states list in the simulator: rows printed, a state
// duplicated and a layer hidden through the list's context menu, then Done.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace states_list_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

constexpr const char* kDocument = R"({
 "format": "zelto-standin-sketch", "version": 1, "objectID": "DOC-LIST", "currentPage": "PAGE-1",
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

TEST(StatesListScenarioTest, TheListDuplicatesStatesAndHidesLayersByItsMenu) {
  std::string dir = zelto::test::makeTempDir("states-list-scenario");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kDocument)));
  rt::Value::Array steps{step({{"do", "answer"}, {"button", "Disable"}}),
                         step({{"do", "open"}, {"path", dir + "/card.json"}}),
                         step({{"do", "hostVersion"}, {"version", 52}}),
                         step({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                         step({{"do", "advance"}, {"seconds", 2}}),
                         step({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}}),
                         step({{"do", "editor-list"}}),
                         step({{"do", "editor-list-menu"}, {"row", 0}, {"item", "Duplicate"}}),
                         step({{"do", "advance"}, {"seconds", 1}}),
                         step({{"do", "editor-list-click"}, {"row", 2}}),
                         step({{"do", "editor-select"}, {"state", "state3"}, {"view", "button"}}),
                         step({{"do", "editor-list"}}),
                         step({{"do", "editor-list-menu"}, {"row", 3}, {"item", "Hide"}}),
                         step({{"do", "editor-list"}}),
                         step({{"do", "editor-done"}})};
  auto scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                     {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                     {"steps", rt::Value(steps)}});
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto lists = linesOf(trace, "editor-list");
  ASSERT_EQ(lists.size(), 3u);
  auto titles = [](const rt::Value& list) {
    std::vector<std::string> out;
    for (const auto& row : list["rows"].array()) out.push_back(row["title"].string());
    return out;
  };
  EXPECT_EQ(titles(lists[0]), (std::vector<std::string>{"state1", "state2"}));
  EXPECT_EQ(lists[0]["rows"].array().at(0)["default"], rt::Value(true));
  // The copy comes last; the button selected on the canvas opens its state.
  EXPECT_EQ(titles(lists[1]), (std::vector<std::string>{"state1", "state2", "state3", "Button"}));
  EXPECT_EQ(lists[1]["rows"].array().at(3)["level"], rt::Value(1));
  EXPECT_EQ(lists[1]["rows"].array().at(3)["selected"], rt::Value(true));
  EXPECT_EQ(lists[2]["rows"].array().at(3)["hidden"], rt::Value(true));
}

}  // namespace states_list_scenario
