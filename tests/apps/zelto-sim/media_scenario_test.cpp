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
  // playEditorScenario fills this with the scenario's folder, where the saved recordings land; the
  // whole folder is removed once the checks are done.
  std::string dir;
  // The GIF is taken at 10 fps and 50 % scale and the movie with default settings, then the
  // display is set to 640 by 480 at scale 1 before 0.1 seconds of the rectangle at (10, 20), 101
  // by 60, are recorded.
  auto trace = playEditorScenario("media-scenario",
                                  {step({{"do", "record"},
                                         {"format", "gif"},
                                         {"settings", rt::Value::dictOf({{"fps", 10}, {"scale", 50}})},
                                         {"save", "card.gif"}}),
                                   step({{"do", "record"}, {"format", "mp4"}, {"save", "card.mp4"}}),
                                   step({{"do", "display"}, {"size", rt::Value::arrayOf({640, 480})}, {"scale", 1}}),
                                   step({{"do", "screen-record"},
                                         {"path", "screen.mov"},
                                         {"rect", rt::Value::arrayOf({10, 20, 101, 60})},
                                         {"seconds", 0.1}}),
                                   step({{"do", "editor-done"}})},
                                  {},
                                  &dir);
  auto recorded = linesOf(trace, "recorded");
  // Only the GIF and the MP4 trace as "recorded"; the screen recording traces under its own kind.
  ASSERT_EQ(recorded.size(), 2u);
  auto gif = media_probe::probe(dir + "/card.gif");
  ASSERT_TRUE(gif.decoded);
  EXPECT_EQ(gif.codec, "gif");
  // At 50 % the GIF is 100 by 50, which makes the card itself 200 by 100, as the MP4 check shows.
  EXPECT_EQ(gif.width, 100);
  EXPECT_EQ(gif.height, 50);
  // The line says what the demuxer reads, as ffprobe does.
  EXPECT_EQ(recorded[0]["file"], rt::Value("card.gif"));
  EXPECT_EQ(recorded[0]["codec"], rt::Value("gif"));
  EXPECT_EQ(recorded[0]["width"], rt::Value(gif.width));
  EXPECT_EQ(recorded[0]["height"], rt::Value(gif.height));
  EXPECT_EQ(recorded[0]["frames"], rt::Value(gif.frameCount));
  // Each frame delay in the trace must equal the delay the probe decoded, to within 1e-3.
  ASSERT_EQ(recorded[0]["delays"].size(), gif.durations.size());
  for (std::size_t i = 0; i < gif.durations.size(); ++i)
    EXPECT_NEAR(recorded[0]["delays"].at(i).doubleValue(), gif.durations[i], 1e-3);
  // The traced byte count must equal the file's size on disk, wrapped as a 64-bit integer before
  // the two are compared.
  EXPECT_EQ(recorded[0]["bytes"], rt::Value(std::int64_t(std::filesystem::file_size(dir + "/card.gif"))));
  auto mp4 = media_probe::probe(dir + "/card.mp4");
  ASSERT_TRUE(mp4.decoded);
  EXPECT_EQ(recorded[1]["codec"], rt::Value("h264"));
  // The card's own size, as the half-scale GIF shows it: no padding to the
  // encoder's blocks.
  EXPECT_EQ(mp4.width, gif.width * 2);
  EXPECT_EQ(mp4.height, gif.height * 2);
  EXPECT_EQ(recorded[1]["width"], rt::Value(mp4.width));
  ASSERT_EQ(recorded[1]["times"].size(), mp4.times.size());
  for (std::size_t i = 0; i < mp4.times.size(); ++i)
    EXPECT_NEAR(recorded[1]["times"].at(i).doubleValue(), mp4.times[i], 1e-3);
  auto screen = linesOf(trace, "screen-recorded").at(0);
  // The rectangle was 101 wide, yet both the traced width and the movie come out 102 wide; the
  // height stays 60.
  EXPECT_EQ(screen["width"], rt::Value(102.0));
  auto movie = media_probe::probe(dir + "/screen.mov");
  ASSERT_TRUE(movie.decoded);
  EXPECT_EQ(movie.width, 102);
  EXPECT_EQ(movie.height, 60);
  std::filesystem::remove_all(dir);
}

// The screen movie of the editor's window shows the card while it runs: a
// click on the running button takes it to the next state mid-recording.
TEST(MediaScenarioTest, ScreenMovieOfTheEditorWindowShowsTheRunningCardClicked) {
  // A second state with the button 60 further right, an "On Click" transition to it, and a run; a
  // one-second recording of the editor window then clicks the running button.
  auto trace = playEditorScenario(
      "media-scenario-run",
      {step({{"do", "editor-add-state"}}),
       step({{"do", "editor-drag"}, {"state", "state2"}, {"view", "button"}, {"by", rt::Value::arrayOf({60, 0})}}),
       step({{"do", "editor-select"}, {"state", "state1"}, {"view", "button"}}),
       step({{"do", "editor-add-transition"}, {"to", "state2"}, {"event", "On Click"}}),
       step({{"do", "editor-run"}}),
       step({{"do", "screen-record"},
             {"window", "editor"},
             {"seconds", 1},
             {"clicks", rt::Value::arrayOf({rt::Value::dictOf({{"view", "button"}})})}}),
       step({{"do", "editor-state"}}),
       step({{"do", "editor-stop"}})});
  auto screen = linesOf(trace, "screen-recorded");
  auto state = linesOf(trace, "editor-state");
  ASSERT_EQ(screen.size(), 1u);
  ASSERT_EQ(state.size(), 1u);
  // Indexes 2 and 3 of the state line's frame are the window's width and height, which the movie's
  // size must match.
  EXPECT_EQ(screen[0]["width"], rt::Value(state[0]["frame"].at(2)));
  EXPECT_EQ(screen[0]["height"], rt::Value(state[0]["frame"].at(3)));
  EXPECT_EQ(state[0]["running"], rt::Value(true));
  // The running card being in state2 after the recording shows the click made during it took the
  // transition.
  EXPECT_EQ(state[0]["runningState"], rt::Value("state2"));
}

}  // namespace media_scenario
