#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/context.h"

namespace {

using namespace appkit;

// Fills its bounds' lower-left quarter (in its own coordinates) red.
class Quarter : public NSView {
 public:
  using NSView::NSView;
  void drawRect(gfx::Context& context, const gfx::Rect&) override {
    context.setFillColor({1, 0, 0, 1});
    context.fillRect({0, 0, bounds().width / 2, bounds().height / 2});
  }
};

bool near(const gfx::Color& a, const gfx::Color& b) {
  return std::abs(a.red - b.red) < 0.02 && std::abs(a.green - b.green) < 0.02 && std::abs(a.blue - b.blue) < 0.02 &&
         std::abs(a.alpha - b.alpha) < 0.02;
}

TEST(Drawing, WindowSnapshotPutsViewsWhereTheScreenShowsThem) {
  auto window = NSWindow::make({0, 0, 100, 80});
  window->setBackgroundColor(NSColor::whiteColor());
  auto up = std::make_shared<Quarter>(gfx::Rect{0, 0, 40, 40});    // y up: its quarter is at the bottom
  auto down = std::make_shared<Quarter>(gfx::Rect{60, 40, 40, 40});  // flipped: its quarter is at the top
  down->setFlipped(true);
  auto box = std::make_shared<NSView>(gfx::Rect{50, 0, 20, 20});
  box->setWantsLayer(true);
  box->layer()->backgroundColor = gfx::Color{0, 0, 1, 1};
  box->layer()->borderColor = gfx::Color{0, 1, 0, 1};
  box->layer()->borderWidth = 2;
  auto faded = std::make_shared<NSView>(gfx::Rect{0, 60, 20, 20});
  faded->setWantsLayer(true);
  faded->layer()->backgroundColor = gfx::Color{0, 0, 0, 1};
  faded->setAlphaValue(0.5);
  auto hidden = std::make_shared<Quarter>(gfx::Rect{0, 0, 100, 80});
  hidden->setHidden(true);
  for (auto v : std::vector<std::shared_ptr<NSView>>{up, down, box, faded, hidden}) window->contentView()->addSubview(v);

  gfx::Bitmap pixels = window->snapshot();
  ASSERT_EQ(pixels.width(), 100);
  ASSERT_EQ(pixels.height(), 80);
  const gfx::Color red{1, 0, 0, 1}, white{1, 1, 1, 1};
  struct Probe {
    int x, y;  // pixels, from the top-left
    gfx::Color color;
  } probes[] = {
      {5, 75, red},      // bottom-left quarter of the unflipped view
      {5, 45, white},    // its top-left is empty
      {65, 5, red},      // top-left quarter of the flipped view, at the window's top
      {65, 35, white},
      {60, 70, {0, 0, 1, 1}},  // layer background
      {50, 70, {0, 1, 0, 1}},  // layer border, inside the edge
      {10, 10, {0.5, 0.5, 0.5, 1}},  // black at half opacity over white
  };
  for (const auto& p : probes) {
    auto c = pixels.pixel(p.x, p.y);
    EXPECT_TRUE(near(c, p.color)) << p.x << "," << p.y << ": " << c.red << " " << c.green << " " << c.blue << " "
                                  << c.alpha;
  }
}

TEST(Drawing, LabelsSizeByTheTextMeasureAndDrawText) {
  auto label = NSTextField::labelWithString("Hello");
  label->setFont(NSFont::systemFontOfSize(10));
  label->sizeToFit();
  // Five glyphs of 10 × 0.6 points, plus the label's 4 points of padding; one line.
  EXPECT_EQ(label->frame().size(), (gfx::Size{34, 12}));
  auto field = NSTextField::textFieldWithString("");
  field->setFont(NSFont::systemFontOfSize(10));
  field->sizeToFit();
  EXPECT_EQ(field->frame().height, 18);  // an empty field keeps a line, plus its bezel

  auto window = NSWindow::make({0, 0, 60, 30});
  window->setBackgroundColor(NSColor::whiteColor());
  label->setFrameOrigin({5, 5});
  window->contentView()->addSubview(label);
  auto pixels = window->snapshot();
  int dark = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x)
      if (pixels.pixel(x, y).red < 0.5) ++dark;
  EXPECT_GT(dark, 10);  // the text is there
  for (int x = 0; x < 60; ++x) EXPECT_GT(pixels.pixel(x, 2).red, 0.9);  // and nothing above it
}

}  // namespace
