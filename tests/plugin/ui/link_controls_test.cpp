// The controls every link overlay is made of: the hover button, the
// zoom-sized target button and the link line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/attributed_string.h"
#include "platform/appkit/bezier_path.h"
#include "platform/appkit/color.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "platform/graphics/bitmap.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/ui/create_link_button.h"
#include "plugin/ui/link_layer_button.h"
#include "plugin/ui/link_line_view.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto {
namespace {

using appkit::NSColor;

// Records every hover callback together with the button's look at the moment of the call. "enter
// hovered" shows the hovered colour was applied before the delegate was told; "exit plain" shows
// the plain colour was restored first.
class LinkControlsHoverLog : public TPCreateLinkButtonDelegate {
 public:
  std::vector<std::string> calls;
  void mouseEnteredToButton(TPCreateLinkButton& b) override { calls.push_back("enter " + look(b)); }
  void mouseExitedFromButton(TPCreateLinkButton& b) override { calls.push_back("exit " + look(b)); }
  // A button counts as hovered only when its layer background is exactly white, which is the
  // hovered colour these tests set.
  static std::string look(const TPCreateLinkButton& b) {
    return b.layer()->backgroundColor == gfx::Color::white() ? "hovered" : "plain";
  }
};

// Reads the foreground colour of the title's first character; the result is empty when the title
// sets no colour.
std::optional<gfx::Color> linkControlsTitleColor(const appkit::NSButton& button) {
  return button.attributedTitle()->attributesAtIndex(0).foregroundColor;
}

// A key window over the host's document, whose current page gives the zoom.
class LinkControlsTest : public test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The page is kept so tests can set its zoom, which the layer buttons read when they are
    // hovered.
    page = loadPluginWithContext()->currentPage();
    window = appkit::NSWindow::make({0, 0, 400, 300});
    window->setContentView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 400, 300}));
    window->makeKeyAndOrderFront();
  }
  void TearDown() override {
    appkit::NSApplication::shared().reset();
    HostTest::TearDown();
  }
  // Sends a mouse-moved event at a window point through the window. That is how the buttons' and
  // the line view's tracking areas learn of the mouse.
  void move(gfx::Point at) { window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, at)); }
  // Builds an unbordered layer button titled "Home" in its plain look (clear title, clear
  // background, no border) and adds it to the content view.
  std::shared_ptr<TPLinkLayerButton> layerButton(gfx::Rect frame) {
    auto button = TPCreateLinkButton::initWithFrame<TPLinkLayerButton>(frame);
    button->setBordered(false);
    button->setTitle("Home");
    button->updateNotHovered();
    window->contentView()->addSubview(button);
    return button;
  }
  std::shared_ptr<sketch::MSPage> page;
  std::shared_ptr<appkit::NSWindow> window;
};

// ---- TPCreateLinkButton ----

TEST_F(LinkControlsTest, ButtonHoversOverTheAreaItWasSetUpWithAndTellsItsDelegate) {
  auto button = TPCreateLinkButton::initWithFrame({0, 0, 100, 30});
  window->contentView()->addSubview(button);
  auto log = std::make_shared<LinkControlsHoverLog>();
  button->setDelegate(log);
  button->setHoveredColored(NSColor::whiteColor());
  button->setNonHoveredColored(NSColor::blackColor());
  button->setTitle("Go");
  EXPECT_EQ(linkControlsTitleColor(*button), gfx::Color::white());
  EXPECT_EQ(button->layer()->cornerRadius, 5);
  EXPECT_TRUE(button->layer()->masksToBounds);
  // The button's highlight style is 1, as set up by initWithFrame.
  EXPECT_EQ(button->highlightsBy(), 1);
  // Made in code: no colours of its own until someone gives them.
  EXPECT_EQ(button->layer()->backgroundColor, std::nullopt);

  // The tracking area keeps the 100x30 size the button was set up with. After growing to 300 wide,
  // x 150 lies outside that area and x 250 does too, so moving from 50 to 250 gives one enter
  // followed by one exit.
  button->setFrameSize({300, 30});
  move({150, 15});  // inside the new size only
  EXPECT_TRUE(log->calls.empty());
  move({50, 15});
  move({250, 15});
  EXPECT_EQ(log->calls, (std::vector<std::string>{"enter hovered", "exit plain"}));
}

TEST_F(LinkControlsTest, ButtonTracksWhetherOrNotItsWindowIsKey) {
  auto button = TPCreateLinkButton::initWithFrame({0, 0, 100, 30});
  window->contentView()->addSubview(button);
  auto log = std::make_shared<LinkControlsHoverLog>();
  button->setDelegate(log);
  auto other = appkit::NSWindow::make({0, 0, 100, 100});
  // Another window becomes key, and hover events in this window still reach the delegate.
  other->makeKeyAndOrderFront();
  move({50, 15});
  EXPECT_EQ(log->calls.size(), 1u);
}

TEST_F(LinkControlsTest, NibButtonsGetTheDefaultColoursOnlyWhereTheNibSetNone) {
  // These two colours are the defaults a nib-built button is given: deep for hovered and 80%
  // purple for non-hovered. Each one is applied only where the nib left that colour unset, as the
  // three cases show.
  const auto purple = gfx::Color::fromRGB255(142, 131, 243).withAlpha(0.8);
  const auto deep = gfx::Color::fromRGB255(50, 9, 232);
  const gfx::Color own = gfx::Color::fromRGB255(1, 2, 3);
  struct Case {
    const char* name;
    bool setHovered;
    bool setNonHovered;
    gfx::Color hovered;
    gfx::Color nonHovered;
  };
  for (const Case& c : {Case{"none set", false, false, deep, purple}, Case{"both set", true, true, own, own},
                        Case{"hovered set", true, false, own, purple}}) {
    SCOPED_TRACE(c.name);
    auto button = std::make_shared<TPCreateLinkButton>(gfx::Rect{0, 0, 80, 20});
    if (c.setHovered) button->setHoveredColored(NSColor::withColor(own));
    if (c.setNonHovered) button->setNonHoveredColored(NSColor::withColor(own));
    EXPECT_FALSE(button->didSetup());
    // Waking the built objects runs the button's setup, which didSetup reports, gives the button
    // its single tracking area and paints the layer in the plain colour.
    appkit::awakeBuiltObjects({button});
    EXPECT_TRUE(button->didSetup());
    EXPECT_EQ(button->hoveredColored()->CGColor(), c.hovered);
    EXPECT_EQ(button->nonHoveredColored()->CGColor(), c.nonHovered);
    EXPECT_EQ(button->layer()->backgroundColor, c.nonHovered);  // set up in its plain look
    EXPECT_EQ(button->trackingAreas().size(), 1u);
  }
}

TEST_F(LinkControlsTest, SecondSetupChangesNothing) {
  auto button = TPCreateLinkButton::initWithFrame({0, 0, 80, 20});
  button->setNonHoveredColored(NSColor::blackColor());
  button->updateNotHovered();
  // By this point the button already has its tracking area, so the setup and waking that follow
  // must leave it as it is.
  auto area = button->trackingAreas().at(0);
  button->setNonHoveredColored(NSColor::whiteColor());
  button->setFrameSize({200, 20});
  button->setup();
  appkit::awakeBuiltObjects({button});  // a nib waking a button made in code
  ASSERT_EQ(button->trackingAreas().size(), 1u);
  EXPECT_EQ(button->trackingAreas().at(0), area);
  EXPECT_EQ(area->rect(), (gfx::Rect{0, 0, 80, 20}));
  // The later white colour and the wider frame are ignored: the second setup neither re-paints nor
  // rebuilds the area, which stays at the old 80x20.
  EXPECT_EQ(button->layer()->backgroundColor, gfx::Color::black());
}

// ---- TPLinkLayerButton ----

TEST_F(LinkControlsTest, LayerButtonShowsItsTitleOnlyWhileHoveredAtTheZoomSize) {
  page->setZoomValue(0.5);
  auto hovered = layerButton({0, 0, 100, 50});
  auto plain = layerButton({200, 0, 100, 50});
  for (const auto& b : {hovered, plain}) {
    EXPECT_EQ(linkControlsTitleColor(*b), gfx::Color::clear());
    EXPECT_EQ(b->layer()->backgroundColor, gfx::Color::clear());
    EXPECT_EQ(b->layer()->borderWidth, 0);
    EXPECT_FALSE(b->hovered());
  }

  move({50, 25});
  EXPECT_TRUE(hovered->hovered());
  // The hovered font size is 20 divided by the page zoom, so zoom 0.5 gives 40. Later calls to
  // updateForScale apply the same rule: 0.25 gives 80 and 2 gives 10.
  EXPECT_EQ(hovered->font(), appkit::NSFont::systemFontOfSize(40, appkit::NSFont::Weight::Semibold));
  EXPECT_EQ(linkControlsTitleColor(*hovered), gfx::Color::white());
  EXPECT_EQ(hovered->attributedTitle()->attributesAtIndex(0).font.pointSize, 40);
  EXPECT_EQ(hovered->layer()->backgroundColor, gfx::Color::clear());  // the inherited looks stay out

  // The canvas zooms while the mouse is over one button.
  for (const auto& b : {hovered, plain}) b->updateForScale(0.25f);
  EXPECT_EQ(hovered->font().pointSize, 80);
  EXPECT_EQ(plain->font().pointSize, 80);
  EXPECT_EQ(linkControlsTitleColor(*hovered), gfx::Color::white());
  // Rescaling resizes the fonts of both buttons but leaves their titles' colours alone: white only
  // on the hovered one.
  EXPECT_EQ(linkControlsTitleColor(*plain), gfx::Color::clear());
  EXPECT_EQ(hovered->title(), "Home");

  // Moving onto the second button ends the hover on the first and starts one on the second in the
  // same move.
  move({250, 25});
  EXPECT_FALSE(hovered->hovered());
  EXPECT_EQ(linkControlsTitleColor(*hovered), gfx::Color::clear());
  EXPECT_TRUE(plain->hovered());
}

// An overlay 800 points high at zoom 0.5 scrolled to (100, 40) puts the
// button of artboard (0, 0, 375, 667) at (198, 851, 379, 671) in its
// container, whose units are canvas points.
TEST_F(LinkControlsTest, LayerButtonInAZoomedContainerIsHoveredWhereItShowsOnScreen) {
  page->setZoomValue(0.5);
  window = appkit::NSWindow::make({0, 0, 800, 800});
  window->setContentView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 800, 800}));
  window->makeKeyAndOrderFront();
  auto container = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 800, 800});
  window->contentView()->addSubview(container);
  // The container halves its units, so the button's canvas-point frame (198, 851, 379, 671) shows
  // on screen at (99, 425.5, 189.5, 335.5).
  container->scaleUnitSquareToSize({0.5, 0.5});
  auto button = TPCreateLinkButton::initWithFrame<TPLinkLayerButton>({198, 851, 379, 671});
  button->setTitle("Home");
  button->updateNotHovered();
  button->updateForScale(0.5f);
  container->addSubview(button);
  EXPECT_EQ(button->convertRectToView(button->bounds(), nullptr), (gfx::Rect{99, 425.5, 189.5, 335.5}));
  EXPECT_EQ(linkControlsTitleColor(*button), gfx::Color::clear());

  // The point (100, 426) lies inside the on-screen rectangle, though not inside the button's frame
  // in container units. Hovering and hit testing both go by where the button shows.
  move({100, 426});
  EXPECT_TRUE(button->hovered());
  EXPECT_EQ(button->font(), appkit::NSFont::systemFontOfSize(40, appkit::NSFont::Weight::Semibold));
  EXPECT_EQ(window->contentView()->hitTest({100, 426}), button);
}

TEST_F(LinkControlsTest, LayerButtonKeepsItsFontForAZoomThatIsNotAboveZero) {
  auto button = layerButton({0, 0, 100, 50});
  // Scale 2 gives 20 / 2 = 10 points.
  button->updateForScale(2);
  ASSERT_EQ(button->font().pointSize, 10);
  page->setZoomValue(0);
  // With zoom 0 the hover still shows the white title but leaves the font at 10; a negative scale
  // is ignored in the same way.
  button->updateHovered();
  EXPECT_EQ(button->font().pointSize, 10);
  EXPECT_EQ(linkControlsTitleColor(*button), gfx::Color::white());
  button->updateNotHovered();
  button->updateForScale(-1);
  EXPECT_EQ(button->font().pointSize, 10);
  EXPECT_EQ(linkControlsTitleColor(*button), gfx::Color::clear());
}

// ---- TPLinkLineView ----

class LinkControlsLineTest : public LinkControlsTest {
 protected:
  void SetUp() override {
    LinkControlsTest::SetUp();
    // A 200x200 view drawn in pure red for borders and pure blue for fills, so each probed pixel
    // can be matched exactly.
    line = std::make_shared<TPLinkLineView>(gfx::Rect{0, 0, 200, 200});
    line->setRoundedBorderColor(NSColor::withColor(kBorder));
    line->setRoundedFillColor(NSColor::withColor(kFill));
    window->contentView()->addSubview(line);
  }
  // The pixel under a point of the line view (y up).
  gfx::Color at(const gfx::Bitmap& bitmap, gfx::Point p) const {
    // The view's y runs up while bitmap rows run down, so view y 0 is the bitmap's row 199.
    return bitmap.pixel(static_cast<int>(p.x), static_cast<int>(199 - p.y));
  }
  static constexpr gfx::Color kBorder{1, 0, 0, 1};
  static constexpr gfx::Color kFill{0, 0, 1, 1};
  std::shared_ptr<TPLinkLineView> line;
};

TEST_F(LinkControlsLineTest, DrawsTheFramesAndALineKeptOutOfThem) {
  struct Case {
    const char* name;
    gfx::Rect target;
    bool drawTargetFrame;
    gfx::Color insideTarget;    // (85, 115): inside the target, off the line
    gfx::Color onLineInTarget;  // (100, 100)
  };
  const gfx::Color none{0, 0, 0, 0};
  for (const Case& c :
       {Case{"target drawn", {80, 80, 40, 40}, true, kFill, kFill},
        Case{"target only cuts", {80, 80, 40, 40}, false, none, none}, Case{"no target", {}, true, none, kBorder}}) {
    SCOPED_TRACE(c.name);
    // The line starts in the origin frame (20, 20, 20, 20) at (30, 30) and runs to the mouse at
    // (170, 170), crossing the target frame at (100, 100).
    line->setLineOriginFrame({20, 20, 20, 20});
    line->setLineOrigin({30, 30});
    // The three cases show the target frame always keeps the line out of its area. With
    // drawTargetFrame it is filled in the fill colour; without, the area is left clear. A zero
    // rectangle draws no frame and cuts nothing, so the line runs through (100, 100).
    line->setTargetArtboardFrame(c.target);
    line->setDrawTargetFrame(c.drawTargetFrame);
    line->setTargetArtboardFrameRadius(5);
    line->setMouseLocation({170, 170});
    auto bitmap = line->renderToBitmap();
    EXPECT_EQ(at(bitmap, {30, 30}), kFill);    // inside the origin frame: fill only
    EXPECT_EQ(at(bitmap, {17, 30}), kBorder);  // its edge, 2 points out
    EXPECT_EQ(at(bitmap, {60, 60}), kBorder);  // the line between the frames
    EXPECT_EQ(at(bitmap, {85, 115}), c.insideTarget);
    EXPECT_EQ(at(bitmap, {100, 100}), c.onLineInTarget);
    EXPECT_EQ(at(bitmap, {150, 20}).alpha, 0);   // nothing else
    EXPECT_GT(at(bitmap, {170, 170}).alpha, 0);  // the end dot
    EXPECT_EQ(at(bitmap, {0, 0}).alpha, 0);      // no target frame at the zero rectangle
  }
  EXPECT_EQ(appkit::NSBezierPath::defaultLineWidth(), 1);  // put back after drawing
}

TEST_F(LinkControlsLineTest, MouseXOfZeroDrawsNothingAndLeftOfTheViewEndsAtZero) {
  line->setLineOriginFrame({90, 90, 20, 20});
  line->setLineOrigin({100, 100});
  line->setMouseLocation({0, 100});
  auto nothing = line->renderToBitmap();
  // With the mouse at x 0 the result equals an untouched 200x200 bitmap at scale 1: no frame, no
  // line and no dot.
  EXPECT_EQ(nothing, gfx::Bitmap::withPointSize({200, 200}, 1));

  // Moving the view right by 50 and renewing its tracking area lets a window point left of the
  // view reach it as a negative x.
  line->setFrameOrigin({50, 0});
  line->updateTrackingArea();
  move({45, 100});  // 5 points left of the line view
  EXPECT_EQ(line->mouseLocation(), (gfx::Point{-5, 100}));
  auto bitmap = line->renderToBitmap();
  // The line from (100, 100) towards x −5 passes through (50, 100).
  EXPECT_EQ(at(bitmap, {50, 100}), kBorder);
  // The line reaches x 0 and its end dot sits there.
  EXPECT_EQ(at(bitmap, {0, 100}).alpha, 1);
  EXPECT_GT(at(bitmap, {0, 100}).blue, 0);
}

TEST_F(LinkControlsLineTest, FollowsTheMouseOverTheWholeWindowWhileKeyAndNeverTakesAClick) {
  line->setFrame({100, 100, 100, 100});  // placing the view renews its area
  ASSERT_EQ(line->trackingAreas().size(), 1u);
  EXPECT_EQ(line->trackingAreas().at(0), line->trackingArea());
  // The tracking area covers the whole 400x300 window in the view's own coordinates: with the view
  // at (100, 100), that starts at (−100, −100).
  EXPECT_EQ(line->trackingArea()->rect(), (gfx::Rect{-100, -100, 400, 300}));
  EXPECT_EQ(line->mouseLocation(), (gfx::Point{}));
  move({20, 20});  // outside the view, inside the window
  // Window point (20, 20) minus the view's origin (100, 100) gives (−80, −80).
  EXPECT_EQ(line->mouseLocation(), (gfx::Point{-80, -80}));

  line->setFrame({0, 0, 400, 300});
  line->updateTrackingArea();
  ASSERT_EQ(line->trackingAreas().size(), 1u);
  EXPECT_EQ(line->trackingArea()->rect(), (gfx::Rect{0, 0, 400, 300}));
  auto button = TPCreateLinkButton::initWithFrame({10, 10, 50, 30});
  // The button sits below the line view, yet hit testing returns the button; at (150, 150) it
  // returns the content view. The line view never takes a hit.
  window->contentView()->addSubview(button, appkit::NSView::Ordered::Below, line);
  EXPECT_EQ(window->contentView()->hitTest({20, 20}), button);
  EXPECT_EQ(window->contentView()->hitTest({150, 150}), window->contentView());

  // Once another window is key, moves here no longer update the mouse location, which stays at its
  // last value.
  appkit::NSWindow::make({0, 0, 50, 50})->makeKeyAndOrderFront();
  move({30, 30});
  EXPECT_EQ(line->mouseLocation(), (gfx::Point{-80, -80}));
}

TEST_F(LinkControlsLineTest, NibLineViewsAreLayerBackedWithTheDefaultColoursWhereNoneAreSet) {
  auto fresh = std::make_shared<TPLinkLineView>(gfx::Rect{0, 0, 10, 10});
  fresh->setRoundedFillColor(NSColor::whiteColor());
  appkit::awakeBuiltObjects({fresh});
  EXPECT_TRUE(fresh->wantsLayer());
  // Waking makes the view layer-backed and fills in the default border colour (50, 9, 232), while
  // the fill that was already set stays white.
  EXPECT_EQ(fresh->roundedBorderColor()->CGColor(), gfx::Color::fromRGB255(50, 9, 232));
  EXPECT_EQ(fresh->roundedFillColor()->CGColor(), gfx::Color::white());
  auto bare = std::make_shared<TPLinkLineView>(gfx::Rect{0, 0, 10, 10});
  appkit::awakeBuiltObjects({bare});
  // With nothing set, the fill default is the same deep colour at 40% alpha.
  EXPECT_EQ(bare->roundedFillColor()->CGColor(), gfx::Color::fromRGB255(50, 9, 232).withAlpha(0.4));
}

}  // namespace
}  // namespace zelto
