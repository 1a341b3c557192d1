// The website editors' scenario: an entrance animation picked from the
// catalogue and saved on two layers, a refused web address, an overlay
// link's animation, a hover effect refused for its braces then picked and
// saved, and an animation removed.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "tests/apps/zelto-sim/play_scenario.h"

namespace web_editor_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

TEST(WebEditorScenarioTest, TheEditorsPickSaveAndRemove) {
  int status = -1;
  const std::string out = ::testing::TempDir() + "web-editor";
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/web-editor.json", &status, out);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto lines = linesOf(trace, "webEditor");
  ASSERT_EQ(lines.size(), 7u);
  // The catalogue's pick fills the boxes, one declaration per line.
  EXPECT_EQ(lines[0]["title"], rt::Value("Entrance Animation"));
  EXPECT_EQ(lines[0]["pick"], rt::Value("cancel"));
  EXPECT_EQ(lines[0]["from"], rt::Value("opacity: 0;\ntransform: scale(0.5);"));
  EXPECT_EQ(lines[0]["to"], rt::Value("opacity: 1;"));
  EXPECT_EQ(lines[0]["picture"], rt::Value(true));
  EXPECT_EQ(lines[0]["open"], rt::Value(true));
  // An address on the web is refused and changes nothing.
  EXPECT_EQ(lines[1]["pick"], rt::Value("cancel"));
  EXPECT_EQ(lines[1]["from"], lines[0]["from"]);
  // Saved on both layers, waiting for the scroll as the box said.
  EXPECT_EQ(lines[2]["open"], rt::Value(false));
  ASSERT_EQ(lines[2]["stored"].size(), 2u);
  for (const auto& layer : lines[2]["stored"].array()) {
    SCOPED_TRACE(layer["layer"].string());
    EXPECT_EQ(layer["enterAnimation"]["fromCSS"], rt::Value("opacity: 0;\ntransform: scale(0.5);"));
    EXPECT_EQ(layer["enterAnimation"]["duration"].doubleValue(), 0.6f);
    EXPECT_EQ(layer["loadOnScroll"], rt::Value(true));
  }

  // The overlay link carries its animation.
  EXPECT_EQ(lines[3]["title"], rt::Value("Overlay Animation"));
  const rt::Value link = lines[3]["stored"].at(0)["link"];
  EXPECT_EQ(link["isOverlay"], rt::Value(true));
  EXPECT_EQ(link["webAnimation"]["toCSS"], rt::Value("transform: translateY(0px);"));

  // Braces: the alert, nothing stored, the sheet stays.
  EXPECT_EQ(lines[4]["error"],
            rt::Value("Your css will be placed on the selected layer's hover part, no curly brackets required '{' '}'."));
  EXPECT_EQ(lines[4]["open"], rt::Value(true));
  EXPECT_TRUE(lines[4]["stored"].at(0)["hover"].isNull());
  auto alerts = linesOf(trace, "alert");
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back()["message"], rt::Value("Wrong CSS syntax"));
  // The picked effect passes and is stored.
  EXPECT_EQ(lines[5]["css"], rt::Value("transform: scale(1.1);\nopacity: 0.8;"));
  EXPECT_EQ(lines[5]["open"], rt::Value(false));
  EXPECT_EQ(lines[5]["stored"].at(0)["hover"]["css"], rt::Value("transform: scale(1.1);\nopacity: 0.8;"));

  // Remove takes the entrance animation and keeps the scroll flag.
  EXPECT_TRUE(lines[6]["stored"].at(0)["enterAnimation"].isNull());
  EXPECT_EQ(lines[6]["stored"].at(0)["loadOnScroll"], rt::Value(true));

  EXPECT_TRUE(ns::fileExists(out + "/web-editor-animation.png"));
  EXPECT_TRUE(ns::fileExists(out + "/web-editor-hover.png"));
}

}  // namespace web_editor_scenario
