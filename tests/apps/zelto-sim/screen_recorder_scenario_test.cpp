// Recording the display in the simulator: the movie as ffprobe reads it,
// and the click marker only in a movie that was clicked in.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace screen_recorder_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorScenario;
using zelto::test::step;

TEST(ScreenRecorderScenarioTest, TheMovieIsH264AtCropTimesScaleAndShowsItsClicks) {
  std::string dir;
  // record builds a screen-record step over the whole 640 × 480 display for half a second; clicks
  // is passed through as given: an empty array for the still movie and 2 for the clicked one.
  auto record = [](const char* path, rt::Value clicks) {
    return step({{"do", "screen-record"},
                 {"path", path},
                 {"rect", rt::Value::arrayOf({0, 0, 640, 480})},
                 {"seconds", 0.5},
                 {"clicks", clicks}});
  };
  // The display step sets scale 2, so the 640 × 480 rect should come out as 1280 × 960 pixels. dir
  // receives the folder the movies land in, which is checked and then removed at the end.
  auto trace = playEditorScenario("screen-recorder-scenario",
                                  {step({{"do", "display"}, {"size", rt::Value::arrayOf({640, 480})}, {"scale", 2}}),
                                   record("still.mov", rt::Value::arrayOf({})), record("clicked.mov", 2)},
                                  {}, &dir);
  auto lines = linesOf(trace, "screen-recorded");
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line["codec"], rt::Value("h264"));
    EXPECT_EQ(line["width"], rt::Value(1280));
    EXPECT_EQ(line["height"], rt::Value(960));
    // At least 15 frames in 0.5 seconds means at least 30 frames a second.
    EXPECT_GE(line["frames"].intValue(), 15);
  }
  EXPECT_EQ(lines[0]["path"], rt::Value("still.mov"));
  // Only the movie recorded with clicks carries the marker.
  EXPECT_EQ(lines[0]["clickMarker"], rt::Value(false));
  EXPECT_EQ(lines[1]["clickMarker"], rt::Value(true));
  EXPECT_TRUE(std::filesystem::exists(dir + "/clicked.mov"));
  std::filesystem::remove_all(dir);
}

}  // namespace screen_recorder_scenario
