// The main menu bar in the simulator: printed while the editor is open,
// items chosen by path, and the host's bar back after the Close item.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace editor_menu_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorScenario;
using zelto::test::step;

// Titles of the bar's top-level menus in bar order; each menu is a dictionary with a "title".
std::vector<std::string> editorMenuTitles(const rt::Value& bar) {
  std::vector<std::string> out;
  for (const auto& menu : bar.array()) out.push_back(menu["title"].string());
  return out;
}

TEST(EditorMenuScenarioTest, TheBarIsPrintedItemsAreChosenByPathAndCloseGivesTheHostsBarBack) {
  // A path names a menu and an item joined by " > ", as in "Edit > Undo".
  auto menu = [](const char* path) { return step({{"do", "editor-menu"}, {"path", path}}); };
  auto trace = playEditorScenario(
      "editor-menu-scenario",
      {step({{"do", "editor-menu"}}),
       step({{"do", "editor-drag"}, {"state", "state2"}, {"view", "button"}, {"by", rt::Value::arrayOf({60, 0})}}),
       step({{"do", "editor-state"}}),
       menu("Edit > Undo"),
       step({{"do", "editor-state"}}),
       menu("Edit > Redo"),
       step({{"do", "editor-state"}}),
       menu("Back to Sketch > Close Zelto Editor"),
       step({{"do", "editor-menu"}})});

  auto bars = linesOf(trace, "editor-menu");
  // Each of the five "editor-menu" steps prints a bar, with or without a path; bars[4] is printed
  // after Close.
  ASSERT_EQ(bars.size(), 5u);
  const rt::Value& editorBar = bars[0]["bar"];
  EXPECT_EQ(editorMenuTitles(editorBar),
            (std::vector<std::string>{"Sketch", "File", "Edit", "View", "Layer", "Transition", "Plugin", "Learn",
                                      "Back to Sketch", "Login", "Window", "Help"}));
  // Edit is the third menu, index 2; Undo comes first in it and Redo second.
  const rt::Value& edit = editorBar.array().at(2)["items"];
  EXPECT_EQ(edit.array().at(0)["title"], rt::Value("Undo"));
  EXPECT_EQ(edit.array().at(0)["key"], rt::Value("Cmd-Z"));
  EXPECT_EQ(edit.array().at(1)["key"], rt::Value("Shift-Cmd-Z"));
  EXPECT_EQ(edit.array().at(1)["enabled"], rt::Value(true));

  auto states = linesOf(trace, "editor-state");
  ASSERT_EQ(states.size(), 3u);
  // State 0 follows the 60-point drag and state 1 the undo, so state 0's x is 60 more; the redo
  // puts x back to state 0's.
  auto buttonX = [&](std::size_t line) { return states[line]["frames"]["state2"]["button"].array().at(0).doubleValue(); };
  EXPECT_EQ(buttonX(0) - buttonX(1), 60);
  EXPECT_EQ(buttonX(2), buttonX(0));

  // After Close the bar is the host's seven menus, with "Plugins" where the editor had "Plugin"
  // and none of the editor's own menus.
  EXPECT_EQ(editorMenuTitles(bars[4]["bar"]),
            (std::vector<std::string>{"Sketch", "File", "Edit", "View", "Plugins", "Window", "Help"}));
}

}  // namespace editor_menu_scenario
