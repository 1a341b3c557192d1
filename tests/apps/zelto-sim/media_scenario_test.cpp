// Recordings in the simulator: the open component to a GIF, and
// a rectangle of the display to a movie.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/apps/zelto-sim/editor_scenario.h"
#include "tests/platform/media/media_probe.h"

namespace media_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorScenario;
using zelto::test::step;

TEST(MediaScenarioTest, RecordsTheComponentAndTheScreen) {
  std::string dir;
  auto trace = playEditorScenario("media-scenario",
                                  {step({{"do", "component-record"}, {"path", "card.gif"}, {"fps", 10}, {"scale", 50}}),
                                   step({{"do", "display"}, {"size", rt::Value::arrayOf({640, 480})}, {"scale", 1}}),
                                   step({{"do", "screen-record"},
                                         {"path", "screen.mov"},
                                         {"rect", rt::Value::arrayOf({10, 20, 101, 60})},
                                         {"seconds", 0.1}}),
                                   step({{"do", "editor-done"}})},
                                  {},
                                  &dir);
  ASSERT_EQ(linesOf(trace, "component-recorded").size(), 1u);
  auto gif = media_probe::probe(dir + "/card.gif");
  ASSERT_TRUE(gif.decoded);
  EXPECT_EQ(gif.codec, "gif");
  EXPECT_EQ(gif.width, 100);
  EXPECT_EQ(gif.height, 50);
  auto screen = linesOf(trace, "screen-recorded").at(0);
  EXPECT_EQ(screen["width"], rt::Value(102.0));
  auto movie = media_probe::probe(dir + "/screen.mov");
  ASSERT_TRUE(movie.decoded);
  EXPECT_EQ(movie.width, 102);
  EXPECT_EQ(movie.height, 60);
  std::filesystem::remove_all(dir);
}

}  // namespace media_scenario
