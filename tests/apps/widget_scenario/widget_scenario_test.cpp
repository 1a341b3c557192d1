// The scenarios that need the real web engine: a rectangle's widget (a
// gradient and a text) rendered into its fill and shown on the canvas, and
// the pictures of the sheets whose pages the engine draws.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "platform/graphics/image_io.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/web_engine_env.h"

namespace widget_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

bool near(const gfx::Color& c, int r, int g, int b) {
  auto close = [](double v, int want) { return std::abs(v * 255 - want) <= 24; };
  return close(c.red, r) && close(c.green, g) && close(c.blue, b);
}

TEST(WidgetScenarioTest, TheBannerShowsItsWidgetRenderedByTheWebEngine) {
  int status = -1;
  const std::string out = ::testing::TempDir() + "widget";
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/widget.json", &status, out);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto widget = linesOf(trace, "widget");
  ASSERT_EQ(widget.size(), 1u);
  EXPECT_EQ(widget[0]["fillType"], rt::Value(4));
  EXPECT_EQ(widget[0]["patternFillType"], rt::Value(1));
  EXPECT_EQ(widget[0]["opacity"], rt::Value(1.0));
  EXPECT_EQ(widget[0]["picture"], rt::Value::arrayOf({375, 200}));

  // The gradient runs from its first colour at the top left to its last at
  // the bottom right; the white text sits in the middle.
  auto fill = gfx::readImageFile(out + "/widget-fill.png");
  ASSERT_TRUE(fill);
  ASSERT_EQ(fill->width(), 375);
  ASSERT_EQ(fill->height(), 200);
  EXPECT_TRUE(near(fill->pixel(2, 2), 0xff, 0x5f, 0x6d));
  EXPECT_TRUE(near(fill->pixel(372, 197), 0xff, 0xc3, 0x71));
  int white = 0;
  for (int x = 100; x < 275; ++x)
    for (int y = 85; y < 115; ++y) white += near(fill->pixel(x, y), 0xff, 0xff, 0xff);
  EXPECT_GT(white, 50);

  auto shots = linesOf(trace, "screenshot");
  ASSERT_EQ(shots.size(), 1u);
  // On the canvas the banner (60 points below the artboard's top) shows it.
  auto canvas = gfx::readImageFile(out + "/widget-canvas.png");
  ASSERT_TRUE(canvas);
  EXPECT_TRUE(near(canvas->pixel(285, 122), 0xff, 0x5f, 0x6d));
  EXPECT_TRUE(near(canvas->pixel(285, 100), 0xff, 0xff, 0xff));  // the artboard above it
}

// How many distinct colours a region of a picture holds: a page drawn into
// it has many, a blank one a single colour.
std::size_t coloursIn(const gfx::Bitmap& picture, int x0, int y0, int width, int height) {
  std::set<std::tuple<int, int, int>> colours;
  for (int y = y0; y < y0 + height; y += 2)
    for (int x = x0; x < x0 + width; x += 2) {
      const gfx::Color c = picture.pixel(x, y);
      colours.insert({int(c.red * 255), int(c.green * 255), int(c.blue * 255)});
    }
  return colours.size();
}

TEST(WidgetScenarioTest, TheWebSheetsPicturesShowTheirPages) {
  struct Case {
    const char* scenario;
    const char* picture;
    int x, y, width, height;  // the web view's area, rows from the top
  };
  for (const Case& c : {Case{"web-editor", "web-editor-animation.png", 0, 0, 680, 337},
                        Case{"web-editor", "web-editor-hover.png", 0, 0, 680, 360},
                        Case{"widget-market", "widget-market-page.png", 20, 60, 500, 420}}) {
    SCOPED_TRACE(c.picture);
    int status = -1;
    const std::string out = ::testing::TempDir() + c.scenario;
    playScenario(std::string(ZELTO_SOURCE_DIR "/examples/") + c.scenario + ".json", &status, out);
    ASSERT_EQ(status, 0);
    auto picture = gfx::readImageFile(out + "/" + c.picture);
    ASSERT_TRUE(picture);
    EXPECT_GT(coloursIn(*picture, c.x, c.y, c.width, c.height), 4u);
  }
}

}  // namespace widget_scenario
