// The main menu bar in the simulator: printed while the editor is open,
// items chosen by path, and the host's bar back after the Close item.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace editor_menu_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

constexpr const char* kEditorMenuDocument = R"({
 "format": "zelto-standin-sketch", "version": 1, "objectID": "DOC-MENU", "currentPage": "PAGE-1",
 "pages": [{"class": "MSPage", "objectID": "PAGE-1", "name": "Page", "frame": {"x": 0, "y": 0, "width": 0, "height": 0},
  "isVisible": true, "isLocked": false, "currentArtboard": "ARTBOARD-1",
  "layers": [{"class": "MSArtboardGroup", "objectID": "ARTBOARD-1", "name": "Screen",
   "frame": {"x": 0, "y": 0, "width": 375, "height": 667}, "isVisible": true, "isLocked": false,
   "layers": [{"class": "MSLayerGroup", "objectID": "GROUP-1", "name": "Card",
    "frame": {"x": 20, "y": 40, "width": 200, "height": 100}, "isVisible": true, "isLocked": false,
    "layers": [{"class": "MSRectangleShape", "objectID": "RECT-1", "name": "Button",
     "frame": {"x": 20, "y": 20, "width": 80, "height": 30}, "isVisible": true, "isLocked": false}]}]}]}]
})";

rt::Value editorMenuStep(std::initializer_list<std::pair<const std::string, rt::Value>> fields) {
  return rt::Value::dictOf(fields);
}

std::vector<std::string> editorMenuTitles(const rt::Value& bar) {
  std::vector<std::string> out;
  for (const auto& menu : bar.array()) out.push_back(menu["title"].string());
  return out;
}

TEST(EditorMenuScenarioTest, TheBarIsPrintedItemsAreChosenByPathAndCloseGivesTheHostsBarBack) {
  std::string dir = zelto::test::makeTempDir("editor-menu-scenario");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kEditorMenuDocument)));
  auto menu = [](const char* path) { return editorMenuStep({{"do", "editor-menu"}, {"path", path}}); };
  rt::Value::Array steps{editorMenuStep({{"do", "answer"}, {"button", "Disable"}}),
                         editorMenuStep({{"do", "open"}, {"path", dir + "/card.json"}}),
                         editorMenuStep({{"do", "hostVersion"}, {"version", 52}}),
                         editorMenuStep({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                         editorMenuStep({{"do", "advance"}, {"seconds", 2}}),
                         editorMenuStep({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}}),
                         editorMenuStep({{"do", "editor-menu"}}),
                         editorMenuStep({{"do", "editor-drag"}, {"state", "state2"}, {"view", "button"},
                                         {"by", rt::Value::arrayOf({60, 0})}}),
                         editorMenuStep({{"do", "editor-state"}}),
                         menu("Edit > Undo"),
                         editorMenuStep({{"do", "editor-state"}}),
                         menu("Edit > Redo"),
                         editorMenuStep({{"do", "editor-state"}}),
                         menu("Back to Sketch > Close Zelto Editor"),
                         editorMenuStep({{"do", "editor-menu"}})};
  auto scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                     {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                     {"steps", rt::Value(steps)}});
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto bars = linesOf(trace, "editor-menu");
  ASSERT_EQ(bars.size(), 5u);
  const rt::Value& editorBar = bars[0]["bar"];
  EXPECT_EQ(editorMenuTitles(editorBar),
            (std::vector<std::string>{"Sketch", "File", "Edit", "View", "Layer", "Transition", "Plugin", "Learn",
                                      "Back to Sketch", "Login", "Window", "Help"}));
  const rt::Value& edit = editorBar.array().at(2)["items"];
  EXPECT_EQ(edit.array().at(0)["title"], rt::Value("Undo"));
  EXPECT_EQ(edit.array().at(0)["key"], rt::Value("Cmd-Z"));
  EXPECT_EQ(edit.array().at(1)["key"], rt::Value("Shift-Cmd-Z"));
  EXPECT_EQ(edit.array().at(1)["enabled"], rt::Value(true));

  auto states = linesOf(trace, "editor-state");
  ASSERT_EQ(states.size(), 3u);
  auto buttonX = [&](std::size_t line) { return states[line]["frames"]["state2"]["button"].array().at(0).doubleValue(); };
  EXPECT_EQ(buttonX(0) - buttonX(1), 60);
  EXPECT_EQ(buttonX(2), buttonX(0));

  EXPECT_EQ(editorMenuTitles(bars[4]["bar"]),
            (std::vector<std::string>{"Sketch", "File", "Edit", "View", "Plugins", "Window", "Help"}));
}

}  // namespace editor_menu_scenario
