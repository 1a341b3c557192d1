// Recording the running component in the simulator: the countdown, the
// capture, Reset and Finish or close, as the editor-record verb prints them.
#include <gtest/gtest.h>

#include "tests/apps/zelto-sim/editor_scenario.h"

namespace screen_recording_scenario {

using zelto::test::linesOf;
using zelto::test::playEditorScenario;
using zelto::test::step;

TEST(ScreenRecordingScenarioTest, CountdownCaptureResetAndFinishShowTheMovieDialog) {
  // record turns a plain step into an editor-record step by overwriting its "do" field, so the
  // callers below pass only the press and seconds fields.
  auto record = [](std::initializer_list<std::pair<const std::string, rt::Value>> fields) {
    rt::Value s = step(fields);
    s.mutableDict()["do"] = "editor-record";
    return s;
  };
  // Five steps: start, wait 2 seconds, wait 1 second, reset and wait 5 seconds, then finish. Each
  // step prints exactly one editor-record line.
  auto trace = playEditorScenario("screen-recording-scenario",
                                  {record({{"press", "start"}}),
                                   record({{"seconds", 2}}),
                                   record({{"seconds", 1}}),
                                   record({{"press", "reset"}, {"seconds", 5}}),
                                   record({{"press", "finish"}})});
  auto lines = linesOf(trace, "editor-record");
  ASSERT_EQ(lines.size(), 5u);
  // The countdown shows "3" at start, and 3 - 2 = 1 after two seconds; once the third second
  // passes it is empty and the bar switches from counting to recording at 00:00.
  EXPECT_EQ(lines[0]["countdown"], rt::Value("3"));
  EXPECT_EQ(lines[0]["bar"], rt::Value("counting"));
  EXPECT_EQ(lines[0]["recordingScreen"], rt::Value(true));
  EXPECT_EQ(lines[1]["countdown"], rt::Value("1"));
  EXPECT_EQ(lines[2]["countdown"], rt::Value(""));
  EXPECT_EQ(lines[2]["bar"], rt::Value("recording 00:00"));
  // The five seconds waited in the reset step show as 00:05, and the screen is still being
  // recorded.
  EXPECT_EQ(lines[3]["bar"], rt::Value("recording 00:05"));
  EXPECT_EQ(lines[3]["recordingScreen"], rt::Value(true));
  // Finish clears the bar and the recording flag and opens the movie dialog, named by its class.
  EXPECT_EQ(lines[4]["bar"], rt::Value("none"));
  EXPECT_EQ(lines[4]["recordingScreen"], rt::Value(false));
  EXPECT_EQ(lines[4]["dialog"], rt::Value("TPAnimationVideoRecordedController"));
}

// Closing the bar during the countdown is checked through the second line only.
TEST(ScreenRecordingScenarioTest, ClosingTheBarEndsTheRecordingWithoutADialog) {
  auto trace = playEditorScenario("screen-recording-close",
                                  {step({{"do", "editor-record"}, {"press", "start"}}),
                                   step({{"do", "editor-record"}, {"press", "close"}, {"seconds", 4}})});
  auto lines = linesOf(trace, "editor-record");
  ASSERT_EQ(lines.size(), 2u);
  // Every field is left at its empty value: no countdown, no bar, no recorder and no dialog, and
  // the screen is no longer recorded.
  EXPECT_EQ(lines[1]["countdown"], rt::Value(""));
  EXPECT_EQ(lines[1]["bar"], rt::Value("none"));
  EXPECT_EQ(lines[1]["recordingScreen"], rt::Value(false));
  EXPECT_EQ(lines[1]["recorder"], rt::Value(""));
  EXPECT_EQ(lines[1]["dialog"], rt::Value(""));
}

}  // namespace screen_recording_scenario
