// The editor's toolbar in the simulator: its items as listed by
// "editor-toolbar", and a run started and stopped from it.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace editor_toolbar_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorScenario;
using zelto::test::step;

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
  auto trace = playEditorScenario("editor-toolbar",
                                  {step({{"do", "editor-toolbar"}}),
                                   step({{"do", "editor-toolbar"}, {"press", "run"}}),
                                   step({{"do", "editor-toolbar"}, {"press", "run"}}),
                                   step({{"do", "editor-toolbar"}, {"press", "back"}})});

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
