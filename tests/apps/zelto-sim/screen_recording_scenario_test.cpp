// Recording the running component in the simulator: the countdown, the
// capture, Reset and Finish or close, as the editor-record verb prints them.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace screen_recording_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

constexpr const char* kDocument = R"({
 "format": "zelto-standin-sketch", "version": 1, "objectID": "DOC-RECORD", "currentPage": "PAGE-1",
 "pages": [{"class": "MSPage", "objectID": "PAGE-1", "name": "Page", "frame": {"x": 0, "y": 0, "width": 0, "height": 0},
  "isVisible": true, "isLocked": false, "currentArtboard": "ARTBOARD-1",
  "layers": [{"class": "MSArtboardGroup", "objectID": "ARTBOARD-1", "name": "Screen",
   "frame": {"x": 0, "y": 0, "width": 375, "height": 667}, "isVisible": true, "isLocked": false,
   "layers": [{"class": "MSLayerGroup", "objectID": "GROUP-1", "name": "Card",
    "frame": {"x": 20, "y": 40, "width": 200, "height": 100}, "isVisible": true, "isLocked": false,
    "layers": [{"class": "MSRectangleShape", "objectID": "RECT-1", "name": "Button",
     "frame": {"x": 20, "y": 20, "width": 80, "height": 30}, "isVisible": true, "isLocked": false}]}]}]}]
})";

rt::Value step(std::initializer_list<std::pair<const std::string, rt::Value>> fields) { return rt::Value::dictOf(fields); }

std::vector<rt::Value> playRecording(const char* name, const std::vector<rt::Value>& steps) {
  std::string dir = zelto::test::makeTempDir(name);
  EXPECT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kDocument)));
  rt::Value::Array all{step({{"do", "answer"}, {"button", "Disable"}}),
                       step({{"do", "open"}, {"path", dir + "/card.json"}}),
                       step({{"do", "hostVersion"}, {"version", 52}}),
                       step({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                       step({{"do", "advance"}, {"seconds", 2}}),
                       step({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}})};
  all.insert(all.end(), steps.begin(), steps.end());
  auto scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                     {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                     {"steps", rt::Value(all)}});
  EXPECT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  EXPECT_EQ(status, 0) << trace.back().description();
  return trace;
}

TEST(ScreenRecordingScenarioTest, CountdownCaptureResetAndFinishShowTheMovieDialog) {
  auto record = [](std::initializer_list<std::pair<const std::string, rt::Value>> fields) {
    rt::Value s = step(fields);
    s.mutableDict()["do"] = "editor-record";
    return s;
  };
  auto trace = playRecording("screen-recording-scenario",
                             {record({{"press", "start"}}), record({{"seconds", 2}}), record({{"seconds", 1}}),
                              record({{"press", "reset"}, {"seconds", 5}}), record({{"press", "finish"}})});
  auto lines = linesOf(trace, "editor-record");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0]["countdown"], rt::Value("3"));
  EXPECT_EQ(lines[0]["bar"], rt::Value("counting"));
  EXPECT_EQ(lines[0]["recordingScreen"], rt::Value(true));
  EXPECT_EQ(lines[1]["countdown"], rt::Value("1"));
  EXPECT_EQ(lines[2]["countdown"], rt::Value(""));
  EXPECT_EQ(lines[2]["bar"], rt::Value("recording 00:00"));
  EXPECT_EQ(lines[3]["bar"], rt::Value("recording 00:05"));
  EXPECT_EQ(lines[3]["recordingScreen"], rt::Value(true));
  EXPECT_EQ(lines[4]["bar"], rt::Value("none"));
  EXPECT_EQ(lines[4]["recordingScreen"], rt::Value(false));
  EXPECT_EQ(lines[4]["dialog"], rt::Value("TPAnimationVideoRecordedController"));
}

TEST(ScreenRecordingScenarioTest, ClosingTheBarEndsTheRecordingWithoutADialog) {
  auto trace = playRecording("screen-recording-close",
                             {step({{"do", "editor-record"}, {"press", "start"}}),
                              step({{"do", "editor-record"}, {"press", "close"}, {"seconds", 4}})});
  auto lines = linesOf(trace, "editor-record");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1]["countdown"], rt::Value(""));
  EXPECT_EQ(lines[1]["bar"], rt::Value("none"));
  EXPECT_EQ(lines[1]["recordingScreen"], rt::Value(false));
  EXPECT_EQ(lines[1]["recorder"], rt::Value(""));
  EXPECT_EQ(lines[1]["dialog"], rt::Value(""));
}

}  // namespace screen_recording_scenario
