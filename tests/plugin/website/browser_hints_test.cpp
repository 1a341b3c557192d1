// The hints over the panel's website buttons: the browser preview popup
// (placement, picture, fade and scroll on the animation clock) and the
// shimmering label.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/appkit/animation.h"
#include "platform/appkit/color.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/shimmer_view.h"
#include "platform/appkit/text_field.h"
#include "platform/sketch/host_meter.h"
#include "plugin/ui/view_utils.h"
#include "plugin/website/browser_hints.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

// BrowserHintTest holds the shown panel, the shared preview popup, its picture view and that
// view's superview, which is the page area. It also holds the host meter, which counts the host's
// renders.
class BrowserHintTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    ASSERT_TRUE(panel);
    popup = TPBrowserPreviewPopup::sharedInstance();
    ASSERT_TRUE(popup);
    content = popup->browserContent();
    ASSERT_TRUE(content);
    viewport = content->superview();
    ASSERT_TRUE(viewport);
    sketch::hostMeter().clear();
    // The meter is cleared and switched on so render counts start at zero. TearDown switches it
    // off again.
    sketch::hostMeter().on = true;
  }
  void TearDown() override {
    sketch::hostMeter().on = false;
    PanelTest::TearDown();
  }
  // A picture `pages` page-area heights tall at the picture view's width.
  std::shared_ptr<appkit::NSImage> picture(double pages) const {
    // The bitmap is as wide as the picture view, so it is shown without scaling across. For
    // example, 3 pages over a 200-point area gives a bitmap 600 points tall.
    const double width = content->frame().width;
    return appkit::NSImage::imageWithBitmap(
        gfx::Bitmap(static_cast<int>(width), static_cast<int>(viewport->frame().height * pages)));
  }
  static void advance(double seconds) { ns::RunLoop::main().advance(seconds); }

  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<TPBrowserPreviewPopup> popup;
  std::shared_ptr<appkit::NSImageView> content;
  std::shared_ptr<appkit::NSView> viewport;
};

// A 300×900 artboard makes show return true. The popup joins the window's content view,
// layer-backed and at alpha 0. Its origin is 9 points right of the anchor's right edge minus the
// popup's width, and 10 below the anchor's top. For example, anchor maxX 400, popup width 320 and
// maxY 50 give (89, 40).
TEST_F(BrowserHintTest, ThePopupStandsTransparentAboveTheButtonsAndDrawsTheArtboardATurnLater) {
  auto b = page->artboards().at(1);
  b->setFrame({500, 0, 300, 900});
  EXPECT_TRUE(popup->showHintForCurrentWindowAndArtboard(b));

  // Placed over the website buttons in the window's content view, transparent.
  auto host = document->window()->contentView();
  const auto& buttons = panel->outlets().buttonsStarlane;
  const gfx::Rect anchor = buttons->convertRectToView(buttons->bounds(), host.get());
  EXPECT_EQ(popup->superview(), host);
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(popup->alphaValue(), 0);
  EXPECT_TRUE(popup->wantsLayer());
  EXPECT_EQ(popup->frame().origin(), (gfx::Point{anchor.maxX() - popup->frame().width + 9, anchor.maxY() - 10}));
  // The host document is not touched before the call returns.
  EXPECT_EQ(sketch::hostMeter().renders.calls, 0u);
  EXPECT_FALSE(content->image());

  // One run-loop turn makes the single render and installs the picture.
  ns::RunLoop::main().runTurn();
  EXPECT_EQ(sketch::hostMeter().renders.calls, 1u);
  ASSERT_TRUE(content->image());
  // The artboard's picture, scaled to the picture view's width, tops aligned.
  const double height = b->frame().height / b->frame().width * content->frame().width;
  EXPECT_NEAR(content->frame().height, height, 1e-6);
  EXPECT_NEAR(content->frame().maxY(), viewport->frame().height, 1e-6);
  EXPECT_EQ(tdBackgroundColor(*content)->CGColor(), gfx::Color::white());
  // The fade is halfway at 0.1 s and finished by 0.21 s, so it lasts about 0.2 s.
  advance(0.1);
  EXPECT_NEAR(popup->alphaValue(), 0.5, 0.05);
  advance(0.11);
  EXPECT_EQ(popup->alphaValue(), 1);
}

TEST_F(BrowserHintTest, APictureThreePageAreasTallFadesInThenScrollsForNineSeconds) {
  popup->showHintForCurrentWindowAndArtboard(nullptr);
  popup->showImage(picture(3));
  const double area = viewport->frame().height;
  // With the tops aligned, y = area − 3·area = −2·area. For a 200-point area that is −400.
  EXPECT_NEAR(content->frame().y, area - 3 * area, 1e-6);
  advance(0.2);
  EXPECT_EQ(popup->alphaValue(), 1);
  advance(0.1);  // the scroll starts when the fade has ended
  const double started = content->frame().y;
  // Just after the fade the picture has barely left −2·area. It reaches about −area after another
  // 4.4 s, and 0 once about 9 s of scrolling have passed.
  EXPECT_LT(started, -2 * area + 0.05 * area);
  advance(4.4);
  EXPECT_NEAR(content->frame().y, -area, 0.05 * area);
  advance(4.4);
  EXPECT_LT(content->frame().y, 0);
  advance(0.2);
  EXPECT_EQ(content->frame().y, 0);
  // No animation is still running once the scroll has ended.
  EXPECT_EQ(appkit::NSAnimationContext::runningAnimations(), 0u);
}

// Pictures one page area tall or half of one are top-aligned and keep their y after the fade.
TEST_F(BrowserHintTest, APictureNoTallerThanThePageAreaFadesInWithoutScrolling) {
  for (double pages : {1.0, 0.5}) {
    SCOPED_TRACE(pages);
    popup->showHintForCurrentWindowAndArtboard(nullptr);
    popup->showImage(picture(pages));
    const double y = content->frame().y;
    EXPECT_NEAR(content->frame().maxY(), viewport->frame().height, 1e-6);
    advance(10);
    EXPECT_EQ(popup->alphaValue(), 1);
    EXPECT_EQ(content->frame().y, y);
  }
}

// In both cases no picture arrives, and the popup stays visible at alpha 0. Removing every
// artboard and passing null makes show return false. A zero-width artboard makes it return true,
// but the render gives no image.
TEST_F(BrowserHintTest, NoPictureLeavesThePopupTransparentInPlace) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<sketch::MSLayer>()> artboard;
    bool started;
  };
  const Case cases[] = {
      {"a page without artboards",
       [&] {
         for (const auto& artboard : page->artboards()) artboard->removeFromParent();
         return nullptr;
       },
       false},
      // The host draws nothing of an artboard without width.
      {"an empty picture", [&] { return add<sketch::MSArtboardGroup>(page, "Empty", {0, 3000, 0, 100}); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto artboard = c.artboard();
    EXPECT_EQ(popup->showHintForCurrentWindowAndArtboard(artboard), c.started);
    ns::RunLoop::main().runUntilIdle();
    advance(1);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->alphaValue(), 0);
    EXPECT_FALSE(content->image());
  }
}

TEST_F(BrowserHintTest, ASecondShowStartsOverAndOnlyTheNewestPictureIsShown) {
  popup->showHintForCurrentWindowAndArtboard(nullptr);
  popup->showImage(picture(3));
  advance(1);  // visible and scrolling
  ASSERT_EQ(popup->alphaValue(), 1);

  auto b = page->artboards().at(1);
  // The 400×100 frame gives a picture a quarter as tall as the picture view is wide.
  b->setFrame({500, 0, 400, 100});
  popup->showHintForCurrentWindowAndArtboard(nullptr);
  // Two shows come back to back before any turn runs. Only the second one's artboard is drawn, so
  // the meter counts a single render.
  popup->showHintForCurrentWindowAndArtboard(b);
  EXPECT_EQ(popup->alphaValue(), 0);
  ns::RunLoop::main().runUntilIdle();
  // Only the last call's artboard is drawn; the old scroll does not move the new picture.
  EXPECT_EQ(sketch::hostMeter().renders.calls, 1u);
  const double y = content->frame().y;
  // The picture is drawn at the content's width, its height rounded to pixels.
  EXPECT_NEAR(content->frame().height, std::round(b->frame().height / b->frame().width * content->frame().width), 1e-6);
  advance(0.2);
  EXPECT_EQ(popup->alphaValue(), 1);
  advance(10);
  // The old picture's scroll was cut off by the restart, so the new picture keeps its y.
  EXPECT_EQ(content->frame().y, y);
}

// Hiding before any show does no harm, and hiding does not replace the shared popup. The shimmer
// hint's hide also makes it invisible.
TEST_F(BrowserHintTest, HideTakesTheViewsAwayAndDoesNothingWhenNotShown) {
  popup->hide();
  EXPECT_FALSE(popup->isVisible());
  popup->showHintForCurrentWindowAndArtboard(nullptr);
  popup->hide();
  EXPECT_FALSE(popup->isVisible());
  EXPECT_EQ(TPBrowserPreviewPopup::sharedInstance(), popup);

  auto hint = TPPreviewShimmerHint::sharedInstance();
  ASSERT_TRUE(hint);
  hint->hide();
  EXPECT_FALSE(hint->isVisible());
}

// The shimmer hint goes into the panel's website buttons view, keeps the frame it had from its
// nib, and takes the panel's background colour. Its shimmer runs at speed 100, pauses 1 s and uses
// opacity 0.3. Hiding it stops the shimmer.
TEST_F(BrowserHintTest, TheShimmerHintShimmersItsLabelOverTheButtonsInThePanelsColour) {
  setTdBackgroundColor(*panel->view(), appkit::NSColor::colorWithRed(0.2, 0.3, 0.4));
  auto hint = TPPreviewShimmerHint::sharedInstance();
  ASSERT_TRUE(hint);
  const gfx::Rect nibFrame = hint->frame();
  hint->showHintForCurrentWindow();
  EXPECT_EQ(hint->superview(), panel->outlets().buttonsStarlane);
  EXPECT_EQ(hint->frame(), nibFrame);
  EXPECT_EQ(tdBackgroundColor(*hint)->CGColor(), tdBackgroundColor(*panel->view())->CGColor());
  auto shimmer = hint->shimmerView();
  ASSERT_TRUE(shimmer);
  EXPECT_EQ(shimmer->contentView(), hint->labelForShimmer());
  EXPECT_TRUE(shimmer->isShimmering());
  EXPECT_EQ(shimmer->shimmeringSpeed(), 100);
  EXPECT_EQ(shimmer->shimmeringPauseDuration(), 1.0);
  EXPECT_EQ(shimmer->shimmeringAnimationOpacity(), 0.3);

  hint->hide();
  EXPECT_FALSE(shimmer->isShimmering());
  EXPECT_FALSE(hint->isVisible());
}

}  // namespace
}  // namespace zelto::test
