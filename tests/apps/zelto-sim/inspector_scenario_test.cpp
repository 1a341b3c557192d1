// The editor's inspector in the simulator: a button picked on the canvas,
// then widened, faded and aligned from the inspector, and saved on Done.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace inspector_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorScenario;
using zelto::test::step;

TEST(InspectorScenarioTest, TheInspectorShowsAndEditsTheSelectedButton) {
  // Builds one inspector step that writes a single field, taking an rt::Value so both a number
  // (120) and a string ("150") can be passed.
  auto set = [](const char* field, rt::Value value) {
    return step({{"do", "editor-inspector"}, {"field", field}, {"value", std::move(value)}});
  };
  // Every "editor-inspector" step, reading or writing, traces one line: a read with nothing
  // selected, a read after the selection, then one line for each of the three edits, five in all.
  auto trace = playEditorScenario("inspector-scenario",
                                  {step({{"do", "editor-inspector"}}),
                                   step({{"do", "editor-select"}, {"state", "state1"}, {"view", "button"}}),
                                   step({{"do", "editor-inspector"}}),
                                   set("w", 120),
                                   set("opacity", "150"),
                                   set("align", "right"),
                                   step({{"do", "editor-state"}}),
                                   step({{"do", "editor-done"}})});

  auto lines = linesOf(trace, "editor-inspector");
  ASSERT_EQ(lines.size(), 5u);
  // The first line comes before any selection, so the position fields are empty.
  EXPECT_EQ(lines[0]["fields"]["x"], rt::Value(""));
  EXPECT_EQ(lines[0]["timingEnabled"], rt::Value(false));
  EXPECT_EQ(lines[0]["actionsPaneShown"], rt::Value(true));
  EXPECT_EQ(lines[0]["loopPaneShown"], rt::Value(false));
  EXPECT_EQ(lines[1]["fields"]["x"], rt::Value("20"));
  EXPECT_EQ(lines[1]["fields"]["y"], rt::Value("20"));
  EXPECT_EQ(lines[1]["fields"]["w"], rt::Value("80"));
  EXPECT_EQ(lines[1]["fields"]["opacity"], rt::Value("100"));
  EXPECT_EQ(lines[2]["fields"]["w"], rt::Value("120"));
  EXPECT_EQ(lines[2]["fields"]["x"], rt::Value("20"));
  // After typing "150" the test expects the opacity field still to read "100".
  EXPECT_EQ(lines[3]["fields"]["opacity"], rt::Value("100"));
  // Aligning right moves x from 20 to 80, which puts the 120-wide button's right edge at 80 + 120
  // = 200.
  EXPECT_EQ(lines[4]["fields"]["x"], rt::Value("80"));
  auto state = linesOf(trace, "editor-state").at(0);
  // Index 2 of the button's saved frame is its width, so the widening to 120 reached the editor's
  // state.
  EXPECT_EQ(state["frames"]["state1"]["button"].array().at(2).doubleValue(), 120);
}

}  // namespace inspector_scenario
