// The editor's inspector in the simulator: a button picked on the canvas,
// then widened, faded and aligned from the inspector, and saved on Done.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace inspector_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

constexpr const char* kInspectorDocument = R"({
 "format": "zelto-standin-sketch", "version": 1, "objectID": "DOC-INSPECTOR", "currentPage": "PAGE-1",
 "pages": [{"class": "MSPage", "objectID": "PAGE-1", "name": "Page", "frame": {"x": 0, "y": 0, "width": 0, "height": 0},
  "isVisible": true, "isLocked": false, "currentArtboard": "ARTBOARD-1",
  "layers": [{"class": "MSArtboardGroup", "objectID": "ARTBOARD-1", "name": "Screen",
   "frame": {"x": 0, "y": 0, "width": 375, "height": 667}, "isVisible": true, "isLocked": false,
   "layers": [{"class": "MSLayerGroup", "objectID": "GROUP-1", "name": "Card",
    "frame": {"x": 20, "y": 40, "width": 200, "height": 100}, "isVisible": true, "isLocked": false,
    "layers": [{"class": "MSRectangleShape", "objectID": "RECT-1", "name": "Button",
     "frame": {"x": 20, "y": 20, "width": 80, "height": 30}, "isVisible": true, "isLocked": false}]}]}]}]
})";

rt::Value inspectorStep(std::initializer_list<std::pair<const std::string, rt::Value>> fields) {
  return rt::Value::dictOf(fields);
}

TEST(InspectorScenarioTest, TheInspectorShowsAndEditsTheSelectedButton) {
  std::string dir = zelto::test::makeTempDir("inspector-scenario");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/card.json", std::string(kInspectorDocument)));
  auto set = [](const char* field, rt::Value value) {
    return inspectorStep({{"do", "editor-inspector"}, {"field", field}, {"value", std::move(value)}});
  };
  rt::Value::Array steps{
      inspectorStep({{"do", "answer"}, {"button", "Disable"}}),
      inspectorStep({{"do", "open"}, {"path", dir + "/card.json"}}),
      inspectorStep({{"do", "hostVersion"}, {"version", 52}}),
      inspectorStep({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
      inspectorStep({{"do", "advance"}, {"seconds", 2}}),
      inspectorStep({{"do", "editor-open"}, {"layer", "Card"}, {"mode", 1}}),
      inspectorStep({{"do", "editor-inspector"}}),
      inspectorStep({{"do", "editor-select"}, {"state", "state1"}, {"view", "button"}}),
      inspectorStep({{"do", "editor-inspector"}}),
      set("w", 120),
      set("opacity", "150"),
      set("align", "right"),
      inspectorStep({{"do", "editor-state"}}),
      inspectorStep({{"do", "editor-done"}})};
  auto scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                     {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                     {"steps", rt::Value(steps)}});
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/scenario.json", *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(dir + "/scenario.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto lines = linesOf(trace, "editor-inspector");
  ASSERT_EQ(lines.size(), 5u);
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
  EXPECT_EQ(lines[3]["fields"]["opacity"], rt::Value("100"));
  EXPECT_EQ(lines[4]["fields"]["x"], rt::Value("80"));
  auto state = linesOf(trace, "editor-state").at(0);
  EXPECT_EQ(state["frames"]["state1"]["button"].array().at(2).doubleValue(), 120);
}

}  // namespace inspector_scenario
