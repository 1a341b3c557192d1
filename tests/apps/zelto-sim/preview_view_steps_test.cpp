/*
 * Drives an open preview through a tap, a Command-tap, a hover, typing and a zoomed selection,
 * then checks what the trace reports for each. The test writes a small model and a scenario, built
 * as a value, into a fresh temporary folder and plays it with that folder as output. It then reads
 * the trace by line kind. The expected frames are worked out from kModel's coordinates, so any
 * change to the model means working them out again.
 */
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace {

using zelto::test::linesOf;
using zelto::test::playScenario;

// A 300 × 200 component holding a group with a box inside, and a label.
constexpr const char* kModel = R"({
 "model_class": "TDModelView", "variableID": "root", "width": 300, "height": 200,
 "subviews": [
  {"model_class": "TDModelView", "variableID": "group", "x": 20, "y": 20, "width": 120, "height": 100,
   "subviews": [{"model_class": "TDModelView", "variableID": "box", "x": 10, "y": 10, "width": 40, "height": 40}]},
  {"model_class": "TDModelLabel", "variableID": "title", "text": "Hello", "x": 160, "y": 20, "width": 120,
   "height": 40}
 ]
})";

TEST(PreviewViewStepsTest, TapHoverSelectAndTypeInTheOpenPreview) {
  std::string dir = zelto::test::makeTempDir("preview-view-steps");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/model.json", std::string(kModel)));
  auto scenario = rt::Value::dictOf(
      {{"steps",
        rt::Value::arrayOf({
            rt::Value::dictOf({{"do", "preview-open"}, {"path", dir + "/model.json"}}),
            rt::Value::dictOf({{"do", "preview-tap"}, {"view", "group;box"}}),
            rt::Value::dictOf(
                {{"do", "preview-tap"}, {"view", "group;box"}, {"modifiers", rt::Value::arrayOf({"command"})}}),
            rt::Value::dictOf({{"do", "preview-hover"}, {"view", "title"}}),
            // Typed before zooming in: at 2x the label lies outside the visible canvas.
            rt::Value::dictOf({{"do", "preview-type"}, {"view", "title"}, {"text", "Bye"}}),
            rt::Value::dictOf({{"do", "preview-select"}, {"views", rt::Value::arrayOf({"group"})}, {"zoom", 2}}),
        })}});
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto taps = linesOf(trace, "preview-tap");
  ASSERT_EQ(taps.size(), 2u);
  // A plain tap picks the outer group, so its picked path names group but not box.
  EXPECT_NE(taps[0]["picked"].string().find("group"), std::string::npos);  // the outer group first
  EXPECT_EQ(taps[0]["picked"].string().find("box"), std::string::npos);
  EXPECT_NE(taps[1]["picked"].string().find("box"), std::string::npos);  // Command: the deepest

  auto hover = linesOf(trace, "preview-hover").at(0);
  EXPECT_EQ(hover["shown"], rt::Value(true));
  // The frame's y is counted from the bottom of the root: the title sits at y 20 with height 40 in
  // a root 200 high, giving 200 - 20 - 40 = 140.
  EXPECT_EQ(hover["frame"], rt::Value::arrayOf({160, 140, 120, 40}));

  auto selection = linesOf(trace, "preview-selection").at(0);
  // The group is flipped the same way, 200 - 20 - 100 = 80, and keeps its model size 120 × 100 at
  // zoom 2; border, square and margin are the figures the trace reports for that selection.
  EXPECT_EQ(selection["box"], rt::Value::arrayOf({20, 80, 120, 100}));
  EXPECT_EQ(selection["border"], rt::Value(0.5));
  EXPECT_EQ(selection["square"], rt::Value(3.5));
  EXPECT_EQ(selection["margin"], rt::Value(5));

  // The text typed before the zoom reaches the label as given.
  EXPECT_EQ(linesOf(trace, "preview-typed").at(0)["text"], rt::Value("Bye"));
}

}  // namespace
