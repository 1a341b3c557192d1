// Recordings in the simulator: the open component to a GIF, and
// a rectangle of the display to a movie.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/platform/media/media_probe.h"
#include "tests/support/test_env.h"

namespace media_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

constexpr const char* kDocument = R"({
 "format": "zelto-standin-sketch", "version": 1, "objectID": "DOC-MEDIA", "currentPage": "PAGE-1",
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

TEST(MediaScenarioTest, RecordsTheComponentAndTheScreen) {
  std::string dir = zelto::test::makeTempDir("media-scenario");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kDocument)));
  rt::Value::Array steps{step({{"do", "answer"}, {"button", "Disable"}}),
                         step({{"do", "open"}, {"path", dir + "/card.json"}}),
                         step({{"do", "hostVersion"}, {"version", 52}}),
                         step({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                         step({{"do", "advance"}, {"seconds", 2}}),
                         step({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}}),
                         step({{"do", "component-record"}, {"path", "card.gif"}, {"fps", 10}, {"scale", 50}}),
                         step({{"do", "display"}, {"size", rt::Value::arrayOf({640, 480})}, {"scale", 1}}),
                         step({{"do", "screen-record"},
                               {"path", "screen.mov"},
                               {"crop", rt::Value::arrayOf({10, 20, 101, 60})},
                               {"seconds", 0.1}}),
                         step({{"do", "editor-done"}})};
  auto scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                     {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                     {"steps", rt::Value(steps)}});
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();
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
