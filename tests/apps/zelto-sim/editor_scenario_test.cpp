// The constraints editor scenario: typed in the host's X field and in the
// editor, clicked, printed.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/play_scenario.h"

namespace editor_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

TEST(EditorScenarioTest, XTypedInTheHostMovesThePinsAndTheEditorFollows) {
  int status = -1;
  // The scenario's output files land in the test framework's temporary folder; a nonzero status
  // fails at once, with the last trace line shown.
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/constraints-editor.json", &status, ::testing::TempDir());
  ASSERT_EQ(status, 0) << trace.back().description();
  auto editor = linesOf(trace, "editor");
  // The three editor lines are the editor as first shown, after X was typed in the host, and after
  // the editor's own edits.
  ASSERT_EQ(editor.size(), 3u);
  // The pictures show the editor the scenario works in, not another tab.
  for (const auto& e : editor) EXPECT_GT(e["shownInWindow"].doubleValue(), 0.5) << e.description();
  // Pins of 16 on both sides around a host width of 343 span 375.
  const auto& before = editor[0]["rows"];
  EXPECT_EQ(before["left"]["constant"]["text"], rt::Value("16"));
  EXPECT_EQ(before["right"]["constant"]["text"], rt::Value("16"));
  EXPECT_EQ(before["width"]["checkbox"], rt::Value("off"));
  EXPECT_EQ(editor[0]["host"]["W"], rt::Value("343"));
  EXPECT_EQ(editor[0]["watchedHostFields"], rt::Value(4));

  // Typing X = 40 keeps the width at 343, so the right pin gives up the left pin's 24: 16 − 24 =
  // −8, and 40 + 343 − 8 is still 375.
  const auto& moved = editor[1]["rows"];
  EXPECT_EQ(moved["left"]["constant"]["text"], rt::Value("40"));
  EXPECT_EQ(moved["right"]["constant"]["text"], rt::Value("-8"));
  EXPECT_EQ(editor[1]["host"]["X"], rt::Value("40"));
  EXPECT_EQ(editor[1]["host"]["W"], rt::Value("343"));

  // Top switched to a percentage with multiplier 10, and height checked at 80, which the host's H
  // field picks up.
  const auto& edited = editor[2]["rows"];
  EXPECT_EQ(edited["top"]["toggle"], rt::Value("%"));
  EXPECT_EQ(edited["top"]["multiplier"]["text"], rt::Value("10"));
  EXPECT_EQ(edited["height"]["checkbox"], rt::Value("on"));
  EXPECT_EQ(edited["height"]["constant"]["text"], rt::Value("80"));
  EXPECT_EQ(editor[2]["host"]["H"], rt::Value("80"));

  auto frames = linesOf(trace, "frames");
  ASSERT_EQ(frames.size(), 2u);
  // Only the Banner layer of the last "frames" line is checked: x 40, y 40, width 343, height 80.
  for (const auto& f : frames.back()["frames"].array())
    if (f["layer"] == rt::Value("Banner")) EXPECT_EQ(f["frame"], rt::Value::arrayOf({40, 40, 343, 80}));
}

}  // namespace editor_scenario
