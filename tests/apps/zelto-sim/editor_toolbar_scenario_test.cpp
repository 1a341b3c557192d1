// The editor's toolbar in the simulator: its items as listed by
// "editor-toolbar", and a run started and stopped from it.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace editor_toolbar_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

constexpr const char* kToolbarDocument = R"({
 "format": "zelto-standin-sketch", "version": 1, "objectID": "DOC-TOOLBAR", "currentPage": "PAGE-1",
 "pages": [{"class": "MSPage", "objectID": "PAGE-1", "name": "Page", "frame": {"x": 0, "y": 0, "width": 0, "height": 0},
  "currentArtboard": "ARTBOARD-1",
  "layers": [{"class": "MSArtboardGroup", "objectID": "ARTBOARD-1", "name": "Screen",
   "frame": {"x": 0, "y": 0, "width": 375, "height": 667},
   "layers": [{"class": "MSLayerGroup", "objectID": "GROUP-1", "name": "Card",
    "frame": {"x": 20, "y": 40, "width": 200, "height": 100},
    "layers": [{"class": "MSRectangleShape", "objectID": "RECT-1", "name": "Button",
     "frame": {"x": 20, "y": 20, "width": 80, "height": 30}}]}]}]}]
})";

rt::Value toolbarStep(std::initializer_list<std::pair<const std::string, rt::Value>> fields) {
  return rt::Value::dictOf(fields);
}

// The enabled items' identifiers and the image of `id`, from one line.
std::vector<std::string> enabledIn(const rt::Value& line) {
  std::vector<std::string> out;
  for (const auto& item : line["items"].array())
    if (item["enabled"] == rt::Value(true)) out.push_back(item["identifier"].string());
  return out;
}
rt::Value imageIn(const rt::Value& line, const std::string& id) {
  for (const auto& item : line["items"].array())
    if (item["identifier"].string() == id) return item["image"];
  return {};
}

TEST(EditorToolbarScenarioTest, TheToolbarListsItsItemsAndStopsTheRunItStarted) {
  std::string dir = zelto::test::makeTempDir("editor-toolbar");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kToolbarDocument)));
  rt::Value::Array steps{toolbarStep({{"do", "answer"}, {"button", "Disable"}}),
                         toolbarStep({{"do", "open"}, {"path", dir + "/card.json"}}),
                         toolbarStep({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                         toolbarStep({{"do", "advance"}, {"seconds", 2}}),
                         toolbarStep({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}}),
                         toolbarStep({{"do", "editor-toolbar"}}),
                         toolbarStep({{"do", "editor-toolbar"}, {"press", "run"}}),
                         toolbarStep({{"do", "editor-toolbar"}, {"press", "run"}}),
                         toolbarStep({{"do", "editor-toolbar"}, {"press", "back"}})};
  auto scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                     {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                     {"steps", rt::Value(steps)}});
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto lines = linesOf(trace, "editor-toolbar");
  ASSERT_EQ(lines.size(), 4u);
  const auto& opened = lines[0];
  EXPECT_EQ(opened["back"], rt::Value("Back to Sketch"));
  EXPECT_EQ(opened["zoom"].isString(), true);
  EXPECT_EQ(opened["installed"], rt::Value(true));
  EXPECT_EQ(opened["sizeMode"], rt::Value(2));
  EXPECT_EQ(opened["items"].array().size(), 13u);
  EXPECT_EQ(opened["items"].array().front()["identifier"], rt::Value("back"));
  EXPECT_EQ(imageIn(opened, "run"), rt::Value("toolbar_run"));

  EXPECT_EQ(enabledIn(lines[1]), (std::vector<std::string>{"back", "zoom", "playTransition", "run"}));
  EXPECT_EQ(imageIn(lines[1], "run"), rt::Value("toolbar_stop"));
  EXPECT_EQ(enabledIn(lines[2]).size(), 13u);
  EXPECT_EQ(imageIn(lines[2], "run"), rt::Value("toolbar_run"));
  // Back closed the editor: its toolbar is no longer on the window.
  EXPECT_EQ(lines[3]["installed"], rt::Value(false));
}

}  // namespace editor_toolbar_scenario
