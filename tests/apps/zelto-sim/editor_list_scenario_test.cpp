// The editor's states list in the simulator: rows printed, a state
// duplicated and a layer hidden through the list's context menu, then Done.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace states_list_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorScenario;
using zelto::test::step;

TEST(StatesListScenarioTest, TheListDuplicatesStatesAndHidesLayersByItsMenu) {
  auto trace = playEditorScenario("states-list-scenario",
                                  {step({{"do", "editor-list"}}),
                                   step({{"do", "editor-list-menu"}, {"row", 0}, {"item", "Duplicate"}}),
                                   step({{"do", "advance"}, {"seconds", 1}}),
                                   step({{"do", "editor-list-click"}, {"row", 2}}),
                                   step({{"do", "editor-select"}, {"state", "state3"}, {"view", "button"}}),
                                   step({{"do", "editor-list"}}),
                                   step({{"do", "editor-list-menu"}, {"row", 3}, {"item", "Hide"}}),
                                   step({{"do", "editor-list"}}),
                                   step({{"do", "editor-done"}})});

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
