// View utilities: rotation-free geometry, autoresizing presets, layer looks
// and theme names, dark-mode following, border lines, hover tracking, nib
// loading and the one-per-kind relative constraints.
#include "plugin/ui/view_utils.h"

#include <gtest/gtest.h>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/process_info.h"
#include "plugin/ui/theme.h"

namespace zelto {
namespace {

using appkit::NSLayoutAttribute;
using appkit::NSView;

// Starts every test under the bright Aqua look and clears the application appearance afterwards,
// since appearance is process-wide and later tests depend on it. The parent is a fresh 300 × 200
// view for each test.
class ViewUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useLook(appkit::NSAppearanceNameAqua);
  }
  void TearDown() override { appkit::NSApplication::shared().setAppearance(nullptr); }
  static void useLook(const char* name) {
    appkit::NSApplication::shared().setAppearance(appkit::NSAppearance::appearanceNamed(name));
  }
  // A child in a 300 × 200 parent.
  std::shared_ptr<NSView> child(gfx::Rect frame) {
    auto view = NSView::make(frame);
    parent->addSubview(view);
    return view;
  }
  std::shared_ptr<NSView> parent = NSView::make(gfx::Rect{0, 0, 300, 200});
};

// ---- geometry ----

TEST_F(ViewUtilsTest, EdgeSettersMeasureInsetsFromTheSuperview) {
  auto view = child({20, 30, 80, 50});
  // setTop takes an inset from the superview's top edge in bottom-up coordinates, so y = 200 − 10
  // − 50 = 140, while top() reads back the view's own upper edge, 140 + 50 = 190.
  setTop(*view, 10);
  EXPECT_EQ(view->frame().y, 140);
  EXPECT_EQ(top(*view), 190);
  setRight(*view, 15);
  EXPECT_EQ(view->frame().x, 300 - 80 - 15);
  EXPECT_EQ(right(*view), 285);
  setLeft(*view, 5);
  setBottom(*view, 6);
  EXPECT_EQ(view->frame(), (gfx::Rect{5, 6, 80, 50}));
  EXPECT_EQ(left(*view), 5);
  EXPECT_EQ(bottom(*view), 6);
  setWidth(*view, 81);
  setHeight(*view, 41);
  EXPECT_EQ(view->frame(), (gfx::Rect{5, 6, 81, 41}));
  EXPECT_EQ(centerX(*view), 45);  // 45.5 rounded down
  EXPECT_EQ(centerY(*view), 26);  // 26.5 rounded down
  EXPECT_EQ(center(*view), (gfx::Point{45, 26}));

  centerHorizontally(*view);  // (300 - 81) / 2 = 109.5
  centerVertically(*view);    // (200 - 41) / 2 = 79.5
  EXPECT_EQ(view->frame().origin(), (gfx::Point{109, 79}));

  setCenter(*view, {100.25, 50});  // no rounding
  EXPECT_EQ(view->frame().origin(), (gfx::Point{100.25 - 40.5, 50 - 20.5}));

  // Without a superview the superview counts as empty.
  auto lone = NSView::make(gfx::Rect{0, 0, 40, 30});
  // An absent superview acts as a zero-height one, so y = 0 − 5 − 30 = −35.
  setTop(*lone, 5);
  EXPECT_EQ(lone->frame().y, -35);
}

TEST_F(ViewUtilsTest, RotationIsIgnoredByEdgesAndKept) {
  auto view = child({10, 20, 100, 40});
  // A 30 degree rotation makes the kit report the rotated bounding box as the frame. The edge
  // helpers below work from the unrotated rectangle instead: top is 20 + 40 and right is 10 + 100.
  view->setFrameCenterRotation(30);
  EXPECT_NE(view->frame(), (gfx::Rect{10, 20, 100, 40}));  // the kit answers the rotated box
  EXPECT_EQ(frameIgnoringRotation(*view), (gfx::Rect{10, 20, 100, 40}));
  EXPECT_EQ(view->frameCenterRotation(), 30);
  EXPECT_EQ(top(*view), 60);
  EXPECT_EQ(right(*view), 110);
  EXPECT_GT(width(*view), 100);  // size as the kit reports it

  // Setting the unrotated frame, like the edge setter after it, leaves the rotation angle
  // untouched.
  setFrameIgnoringRotation(*view, {1, 2, 3, 4});
  EXPECT_EQ(view->unrotatedFrame(), (gfx::Rect{1, 2, 3, 4}));
  EXPECT_EQ(view->frameCenterRotation(), 30);

  setLeft(*view, 50);
  EXPECT_EQ(view->unrotatedFrame(), (gfx::Rect{50, 2, 3, 4}));

  // accumulatedRotation adds the view's angle to its ancestors' angles: 30 + 12.5 = 42.5.
  parent->setFrameCenterRotation(12.5);
  EXPECT_FLOAT_EQ(accumulatedRotation(*view), 42.5f);
  EXPECT_FLOAT_EQ(accumulatedRotation(*parent), 12.5f);
}

TEST_F(ViewUtilsTest, LargerAndFullyContaining) {
  struct Case {
    gfx::Rect inner;
    bool expected;
  };
  // Larger means bigger in at least one dimension. An equal frame fails, while a 300 × 100 child
  // of the 300 × 200 parent passes; any overhang on a side fails.
  const Case cases[] = {
      {{10, 10, 50, 50}, true},     // inside
      {{0, 0, 300, 200}, false},    // same size: not larger
      {{0, 0, 300, 100}, true},     // taller only
      {{-1, 10, 50, 50}, false},    // sticks out left
      {{10, 160, 50, 50}, false},   // sticks out top
      {{260, 10, 50, 50}, false},   // sticks out right
  };
  for (const auto& c : cases) {
    auto inner = child(c.inner);
    EXPECT_EQ(isLargerAndFullyContainingViewFrame(*parent, inner.get()), c.expected)
        << c.inner.x << "," << c.inner.y << " " << c.inner.width << "x" << c.inner.height;
    inner->removeFromSuperview();
  }
  // A null inner view is judged like a zero-size frame: the 300 × 200 parent is larger than it,
  // but an empty view is not.
  EXPECT_TRUE(isLargerAndFullyContainingViewFrame(*parent, nullptr));
  EXPECT_FALSE(isLargerAndFullyContainingViewFrame(*NSView::make(), nullptr));
}

// ---- autoresizing ----

TEST_F(ViewUtilsTest, PresetsTurnOffEveryFlagNotWantedFlexible) {
  using namespace appkit;
  // The six margin and size bits; each preset's flexibility is judged on these.
  constexpr NSAutoresizingMaskOptions defined =
      NSViewMinXMargin | NSViewWidthSizable | NSViewMaxXMargin | NSViewMinYMargin | NSViewHeightSizable |
      NSViewMaxYMargin;
  struct Case {
    const char* name;
    void (*preset)(NSView&);
    NSAutoresizingMaskOptions flexible;
  };
  const Case cases[] = {
      {"fixEdges", fixEdges, NSViewWidthSizable | NSViewHeightSizable},
      {"fixTopRight", fixTopRight, NSViewMinXMargin | NSViewMinYMargin},
      {"fixBottomRight", fixBottomRight, NSViewMinXMargin | NSViewMaxYMargin},
      {"fixTop", fixTop, NSViewWidthSizable | NSViewMinYMargin},
      {"fixLeft", fixLeft, NSViewHeightSizable | NSViewMaxXMargin},
      {"fixRight", fixRight, NSViewHeightSizable | NSViewMinXMargin},
      {"fixBottom", fixBottom, NSViewWidthSizable | NSViewMaxYMargin},
  };
  for (const auto& c : cases) {
    auto view = NSView::make();
    c.preset(*view);
    // Among the six bits, only those the preset wants flexible may be set.
    EXPECT_EQ(view->autoresizingMask() & defined, c.flexible) << c.name;
    EXPECT_EQ(view->autoresizingMask() | defined, ~NSAutoresizingMaskOptions{0}) << c.name;
  }

  // In effect: the top-right preset keeps the view at the top-right corner.
  auto corner = child({250, 150, 40, 40});
  fixTopRight(*corner);
  parent->setFrameSize({400, 300});
  EXPECT_EQ(corner->frame(), (gfx::Rect{350, 250, 40, 40}));
}

TEST_F(ViewUtilsTest, SingleBitsAndTheBottomEdge) {
  auto view = NSView::make();
  // setAutoresizingBit sets or clears one bit without touching the rest. fixBottomEdge below
  // clears the bottom-margin flexibility when given true and sets it when given false.
  setAutoresizingBit(*view, appkit::NSViewWidthSizable, true);
  setAutoresizingBit(*view, appkit::NSViewMinXMargin, true);
  setAutoresizingBit(*view, appkit::NSViewMinXMargin, false);
  EXPECT_EQ(view->autoresizingMask(), appkit::NSViewWidthSizable);
  fixBottomEdge(*view, false);
  EXPECT_EQ(view->autoresizingMask(), appkit::NSViewWidthSizable | appkit::NSViewMaxYMargin);
  fixBottomEdge(*view, true);
  EXPECT_EQ(view->autoresizingMask(), appkit::NSViewWidthSizable);
}

// ---- layer looks and theme names ----

TEST_F(ViewUtilsTest, LayerLooksReadBackAndMakeTheViewLayerBacked) {
  auto red = appkit::NSColor::colorWithRed(1, 0, 0);
  auto view = NSView::make(gfx::Rect{0, 0, 10, 10});
  // A view that never had a colour reports null through tnBgColor but clear through
  // tdBackgroundColor.
  EXPECT_EQ(tnBgColor(*view), nullptr);
  EXPECT_TRUE(tdBackgroundColor(*view)->isEqual(*appkit::NSColor::clearColor()));
  EXPECT_EQ(tnBorderWidth(*view), 0);

  setTdBackgroundColor(*view, red);
  // Setting a colour turns on layer backing.
  ASSERT_TRUE(view->wantsLayer());
  EXPECT_TRUE(tdBackgroundColor(*view)->isEqual(*red));
  // display() clears the pending redraw, so the next check sees only what the equal colour caused.
  view->display();
  setTdBackgroundColor(*view, appkit::NSColor::colorWithRed(1, 0, 0));  // equal: nothing to redraw
  EXPECT_FALSE(view->needsDisplay());

  // The object set reads back while the layer shows it; else a new one.
  EXPECT_EQ(tnBgColor(*view), red);
  // Writing the layer directly makes the stored object stale, so tnBgColor builds a new colour
  // from the layer's value instead.
  view->layer()->backgroundColor = gfx::Color{0, 0, 1, 1};
  EXPECT_EQ(tnBgColor(*view)->CGColor(), (gfx::Color{0, 0, 1, 1}));

  setTnBgColor(*view, nullptr);
  EXPECT_EQ(tnBgColor(*view), nullptr);
  setTnBorderColor(*view, red);
  setTnBorderWidth(*view, 2);
  EXPECT_EQ(tnBorderColor(*view), red);
  EXPECT_EQ(tnBorderWidth(*view), 2);

  auto rounded = NSView::make();
  setTnCornerRadius(*rounded, 4);
  EXPECT_EQ(tnCornerRadius(*rounded), 4);
  // A corner radius also turns on clipping to bounds, so content follows the rounded corners.
  EXPECT_TRUE(rounded->layer()->masksToBounds);

  // setTnHideOnLoad hides the view at once and remembers the flag.
  setTnHideOnLoad(*view, true);
  EXPECT_TRUE(view->isHidden());
  EXPECT_TRUE(tnHideOnLoad(*view));
}

TEST_F(ViewUtilsTest, ThemeNamesColourTheLayerOrKeepTheCurrentColour) {
  // The theme is a shared instance. This test changes one of its colours and puts it back before
  // asserting, so later tests see the original.
  auto& theme = *TPUITheme::sharedInstance();
  auto view = NSView::make();
  setTnThemeColorName(*view, "panelBackground");
  setTnThemeBorderColorName(*view, "panelControlBorder");
  EXPECT_EQ(tnThemeColorName(*view), "panelBackground");
  EXPECT_EQ(tnThemeBorderColorName(*view), "panelControlBorder");
  EXPECT_TRUE(tnBgColor(*view)->isEqual(*theme.panelBackground()));
  EXPECT_TRUE(tnBorderColor(*view)->isEqual(*theme.panelControlBorder()));

  // A name whose colour is absent leaves the background as it was.
  auto kept = theme.panelBackground();
  theme.setPanelBackground(nullptr);
  auto green = appkit::NSColor::colorWithRed(0, 1, 0);
  auto other = NSView::make();
  setTnBgColor(*other, green);
  setTnThemeColorName(*other, "panelBackground");
  theme.setPanelBackground(kept);
  EXPECT_TRUE(tnBgColor(*other)->isEqual(*green));

  setTnThemeColorName(*view, std::nullopt);
  EXPECT_EQ(tnThemeColorName(*view), std::nullopt);
}

TEST_F(ViewUtilsTest, FollowDarkModeOnlyTakesTheDarkLook) {
  auto aqua = appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua);
  auto dark = appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameDarkAqua);
  auto view = NSView::make();
  EXPECT_FALSE(followDarkMode(*view));

  // In a bright application, turning the flag on changes nothing; the view's own appearance stays
  // null, so it inherits.
  setFollowDarkMode(*view, true);  // bright application: unchanged
  EXPECT_TRUE(followDarkMode(*view));
  EXPECT_EQ(view->appearance(), nullptr);

  useLook(appkit::NSAppearanceNameDarkAqua);
  setFollowDarkMode(*view, true);
  EXPECT_EQ(view->appearance(), dark);

  setFollowDarkMode(*view, false);  // off forces bright, even in a dark application
  EXPECT_FALSE(followDarkMode(*view));
  EXPECT_EQ(view->appearance(), aqua);

  // Before appearances existed the flag is only kept.
  ns::ProcessInfo::setOperatingSystemVersion("10.13");
  auto old = NSView::make();
  setFollowDarkMode(*old, true);
  EXPECT_TRUE(followDarkMode(*old));
  setFollowDarkMode(*old, false);
  EXPECT_EQ(old->appearance(), nullptr);
  ns::ProcessInfo::resetOperatingSystemVersion();
}

// ---- border lines and hover tracking ----

TEST_F(ViewUtilsTest, BorderLinesHugTheirEdgesAndFollowResizing) {
  auto red = appkit::NSColor::colorWithRed(1, 0, 0);
  auto box = NSView::make(gfx::Rect{0, 0, 100, 60});
  // All four edges give four one-point subviews, in the order left, right, bottom, top, each
  // filled with the colour. Each line hugs its edge with a thickness of 1; for example, the right
  // one sits at x = 100 − 1 = 99.
  addBorder(*box, kTDBorderLeft | kTDBorderRight | kTDBorderTop | kTDBorderBottom, red);
  ASSERT_EQ(box->subviews().size(), 4u);
  const auto& lines = box->subviews();  // left, right, bottom, top
  EXPECT_EQ(lines[0]->frame(), (gfx::Rect{0, 0, 1, 60}));
  EXPECT_EQ(lines[1]->frame(), (gfx::Rect{99, 0, 1, 60}));
  EXPECT_EQ(lines[2]->frame(), (gfx::Rect{0, 0, 100, 1}));
  EXPECT_EQ(lines[3]->frame(), (gfx::Rect{0, 59, 100, 1}));
  for (const auto& line : lines) EXPECT_TRUE(tdBackgroundColor(*line)->isEqual(*red));
  // The bottom line has no autoresizing, so after growing to 200 × 100 it stays 100 long. The
  // other lines stretch or follow their edge, and the top one moves to y = 100 − 1 = 99.
  EXPECT_EQ(lines[2]->autoresizingMask(), appkit::NSViewNotSizable);

  box->setFrameSize({200, 100});
  EXPECT_EQ(lines[0]->frame(), (gfx::Rect{0, 0, 1, 100}));
  EXPECT_EQ(lines[1]->frame(), (gfx::Rect{199, 0, 1, 100}));
  EXPECT_EQ(lines[2]->frame(), (gfx::Rect{0, 0, 100, 1}));  // keeps its length
  EXPECT_EQ(lines[3]->frame(), (gfx::Rect{0, 99, 200, 1}));

  auto one = NSView::make(gfx::Rect{0, 0, 10, 10});
  // A single flag adds just that one line.
  addBorder(*one, kTDBorderTop, red);
  EXPECT_EQ(one->subviews().size(), 1u);
}

TEST_F(ViewUtilsTest, HoverTrackingCoversTheBoundsItWasMadeWith) {
  auto view = NSView::make(gfx::Rect{5, 5, 40, 20});
  addHoverTracking(*view);
  ASSERT_EQ(view->trackingAreas().size(), 1u);
  const auto& area = *view->trackingAreas()[0];
  // The tracking rect is the bounds at the time of the call, in the view's own coordinates, so the
  // 5,5 origin becomes 0,0. It is not updated when the view grows to 80 × 80.
  EXPECT_EQ(area.rect(), (gfx::Rect{0, 0, 40, 20}));
  EXPECT_EQ(area.options(), appkit::NSTrackingMouseEnteredAndExited | appkit::NSTrackingActiveAlways);
  EXPECT_EQ(area.owner(), view);
  EXPECT_TRUE(area.userInfo().isNull());
  view->setFrameSize({80, 80});
  EXPECT_EQ(view->trackingAreas()[0]->rect(), (gfx::Rect{0, 0, 40, 20}));
}

// ---- nibs ----

TEST_F(ViewUtilsTest, InstantiateFromNibAnswersTheFirstObjectOfTheClass) {
  // Registers a nib whose loading yields a colour, a 1 × 1 view and a label, in that order. It is
  // unregistered at the end so the name does not linger in the shared registry.
  appkit::NSNib::registerNib("ViewUtilsTestNib", [](const rt::ObjectPtr&) {
    return std::vector<rt::ObjectPtr>{appkit::NSColor::clearColor(), NSView::make(gfx::Rect{0, 0, 1, 1}),
                                      appkit::NSTextField::labelWithString("label")};
  });
  // The lookup returns the first loaded object of the requested class, so the colour is skipped
  // and the 1-wide view is found before the label.
  auto view = instantiateFromNib<NSView>("ViewUtilsTestNib");
  ASSERT_TRUE(view);
  EXPECT_EQ(view->frame().width, 1);
  auto field = instantiateFromNib<appkit::NSTextField>("ViewUtilsTestNib");
  ASSERT_TRUE(field);
  EXPECT_EQ(field->stringValue(), "label");
  // No loaded object is a button, and an unregistered nib name yields nothing; both give null.
  EXPECT_EQ(instantiateFromNib<appkit::NSButton>("ViewUtilsTestNib"), nullptr);
  EXPECT_EQ(instantiateFromNib<NSView>("NoSuchNib"), nullptr);
  appkit::NSNib::unregisterNib("ViewUtilsTestNib");
}

// ---- relative constraints ----

TEST_F(ViewUtilsTest, RelativeConstraintRulesByType) {
  struct Case {
    int type;
    double constant;
    double multiplier;
    NSLayoutAttribute attribute;
    bool toSuperview;
    NSLayoutAttribute toAttribute;
    double expectedMultiplier;
    double expectedConstant;
  };
  using A = NSLayoutAttribute;
  // Types 0 to 7 map to centre X, centre Y, height, width, top, left, right and bottom. The centre
  // types ignore the multiplier, and a zero multiplier gives a plain edge-to-edge or constant-only
  // rule. Otherwise the multiplier is rescaled: left 0.25 pins to the superview's centre X at 0.25
  // × 2 = 0.5, right 0.25 at 2 × (1 − 0.25) = 1.5, and bottom 0.25 at 1 − 0.25 = 0.75. Right and
  // bottom constants are negated.
  const Case cases[] = {
      {0, 5, 0.3, A::CenterX, true, A::CenterX, 1, 5},
      {1, -5, 0.3, A::CenterY, true, A::CenterY, 1, -5},
      {2, 10, 0.5, A::Height, true, A::Height, 0.5, 10},
      {2, 10, 0, A::Height, false, A::NotAnAttribute, 1, 10},
      {3, 120, 0, A::Width, false, A::NotAnAttribute, 1, 120},
      {4, 8, 0.25, A::Top, true, A::Bottom, 0.25, 8},
      {4, 8, 0, A::Top, true, A::Top, 1, 8},
      {5, 4, 0.25, A::Left, true, A::CenterX, 0.5, 4},
      {5, 4, 0, A::Left, true, A::Left, 1, 4},
      {6, 4, 0.25, A::Right, true, A::CenterX, 1.5, -4},
      {6, 4, 1, A::Right, true, A::Left, 1, -4},
      {7, 3, 0.25, A::Bottom, true, A::Bottom, 0.75, -3},
      {7, 3, 1, A::Bottom, true, A::Top, 1, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " multiplier " << c.multiplier);
    auto view = child({0, 0, 10, 10});
    // Turned on beforehand to show that the helper switches autoresizing translation off.
    view->setTranslatesAutoresizingMaskIntoConstraints(true);
    auto made = tnSetRelativeConstraint(*view, c.type, c.constant, c.multiplier);
    ASSERT_TRUE(made);
    EXPECT_FALSE(view->translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(made->isActive());
    EXPECT_EQ(made->firstItem(), view);
    EXPECT_EQ(made->firstAttribute(), c.attribute);
    EXPECT_EQ(made->relation(), appkit::NSLayoutRelation::Equal);
    EXPECT_EQ(made->secondItem(), c.toSuperview ? parent : nullptr);
    EXPECT_EQ(made->secondAttribute(), c.toAttribute);
    EXPECT_DOUBLE_EQ(made->multiplier(), c.expectedMultiplier);
    EXPECT_DOUBLE_EQ(made->constant(), c.expectedConstant);
    // The priority encodes the type as 920 plus its number, for example 923 for a width.
    EXPECT_EQ(made->priority(), 920 + c.type);
    // Deactivating and detaching keep earlier cases from constraining the shared parent.
    made->setActive(false);
    view->removeFromSuperview();
  }
}

TEST_F(ViewUtilsTest, ALaterCallReplacesTheConstraintOfItsTypeOnly) {
  auto view = child({0, 0, 10, 10});
  auto width = tnSetRelativeConstraint(*view, kTNConstraintWidth, 120, 0);
  ASSERT_TRUE(width);
  auto top = tnSetRelativeConstraint(*view, kTNConstraintTop, 8, 0.25);
  // Setting a width again deactivates the first width but leaves the top rule active.
  auto wider = tnSetRelativeConstraint(*view, kTNConstraintWidth, 140, 0);
  ASSERT_TRUE(wider);
  EXPECT_FALSE(width->isActive());
  EXPECT_TRUE(top->isActive());
  // The top rule relates the view to its superview, so it is not in this list.
  ASSERT_EQ(view->constraints().size(), 1u);  // constant-only ones live on the view
  EXPECT_EQ(view->constraints()[0], wider);
  EXPECT_EQ(wider->constant(), 140);
  EXPECT_EQ(wider->priority(), 923);

  // Any other type is a height.
  auto odd = tnSetRelativeConstraint(*view, 42, 7, 0);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->firstAttribute(), NSLayoutAttribute::Height);
  EXPECT_EQ(odd->priority(), 922);
  auto height = tnSetRelativeConstraint(*view, kTNConstraintHeight, 9, 0);
  EXPECT_FALSE(odd->isActive());
  EXPECT_TRUE(height->isActive());
}

TEST_F(ViewUtilsTest, ARefusedConstraintIsReportedOnTheConsoleAndNotAdded) {
  auto lone = NSView::make(gfx::Rect{0, 0, 10, 10});
  ::testing::internal::CaptureStderr();
  // A centre rule needs a superview. With none, the helper returns null, writes a message starting
  // with "Constraints issue: " to standard error and adds nothing.
  auto made = tnSetRelativeConstraint(*lone, kTNConstraintCenterX, 0, 1);  // no superview to centre in
  std::string console = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(made, nullptr);
  // rfind from position 0 matches only at the start, which makes this a prefix check.
  EXPECT_EQ(console.rfind("Constraints issue: ", 0), 0u) << console;
  EXPECT_TRUE(lone->constraints().empty());
}

}  // namespace
}  // namespace zelto
