// The panel's custom controls: segmented selection and drawing, the
// properties and pop-up buttons' drawing, tint buttons' theme colours,
// proxy buttons, gradients, click-blocking views and the cells' geometry.
#include "plugin/ui/panel_controls.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/nib.h"
#include "platform/foundation/bundle.h"
#include "platform/graphics/bitmap.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/ui/panel_cells.h"
#include "plugin/ui/panel_views.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"
#include "tests/platform/graphics/pixels.h"

namespace zelto {
namespace {

using appkit::NSButton;
using appkit::NSControlStateValueMixed;
using appkit::NSControlStateValueOff;
using appkit::NSControlStateValueOn;
using gfx::testing::near;

// Expected bright-theme colours; pixel checks compare them with near() rather than exact equality.
const gfx::Color kWhite{1, 1, 1, 1};
const gfx::Color kBorder{201 / 255.0, 201 / 255.0, 201 / 255.0, 1};  // panelControlBorder, bright
const gfx::Color kTint{0, 122 / 255.0, 1, 1};                         // panelSelectedIconTint

// Every test starts in the bright theme and leaves the look as it found it.
class PanelControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { useLook(appkit::NSAppearanceNameAqua); }
  // A null appearance hands the look back to the application's default, undoing useLook.
  void TearDown() override { appkit::NSApplication::shared().setAppearance(nullptr); }
  // The appearance is set application-wide, so theme colours fetched afterwards follow it.
  static void useLook(const char* name) {
    appkit::NSApplication::shared().setAppearance(appkit::NSAppearance::appearanceNamed(name));
  }
  // One shared theme answers colours for the current appearance.
  static TPUITheme& theme() { return *TPUITheme::sharedInstance(); }
};

// ---- TPSolidSegmented ----

std::shared_ptr<TPSolidSegmented> threeSegments() {
  // 90 points wide with three segments of 30: segment 0 covers x 0–30, the first divider sits at x
  // 30 and the second at x 60.
  auto control = appkit::NSView::make<TPSolidSegmented>(gfx::Rect{0, 0, 90, 20});
  control->setSegmentCount(3);
  // Tags 10, 11 and 12 map to segments 0, 1 and 2.
  for (long i = 0; i < 3; ++i) control->setTag(10 + i, i);
  return control;
}

TEST_F(PanelControlsTest, SegmentedSelectionAndSelectNone) {
  struct Case {
    const char* name;
    std::function<void(TPSolidSegmented&)> act;
    bool selectNone;
    long selected;    // as answered
    long underlying;  // the kit's own selection
  };
  // An index outside 0..2 (here -1 or 3) turns select-none on and answers -1 while the kit's
  // selection stays at 1; a valid index or a known tag turns it off. An unknown tag fails but
  // still turns select-none off, uncovering the earlier selection 1.
  const std::vector<Case> cases = {
      {"valid index", [](TPSolidSegmented& c) { c.setSelectedSegment(2); }, false, 2, 2},
      {"index -1", [](TPSolidSegmented& c) { c.setSelectedSegment(-1); }, true, -1, 1},
      {"index = count", [](TPSolidSegmented& c) { c.setSelectedSegment(3); }, true, -1, 1},
      {"select none then valid index", [](TPSolidSegmented& c) { c.setSelectNone(true); c.setSelectedSegment(0); },
       false, 0, 0},
      {"select none then tag", [](TPSolidSegmented& c) { c.setSelectNone(true); EXPECT_TRUE(c.selectSegmentWithTag(12)); },
       false, 2, 2},
      {"select none then unknown tag", [](TPSolidSegmented& c) { c.setSelectNone(true); EXPECT_FALSE(c.selectSegmentWithTag(99)); },
       false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto control = threeSegments();
    control->setSelectedSegment(1);
    control->display();
    c.act(*control);
    EXPECT_EQ(control->selectNone(), c.selectNone);
    EXPECT_EQ(control->selectedSegment(), c.selected);
    // Calls the base-class method explicitly to get past the override.
    EXPECT_EQ(control->NSSegmentedControl::selectedSegment(), c.underlying);
  }
  auto control = threeSegments();
  // Drawn first so that the needs-display flag checked below can only come from setSelectNone.
  control->display();
  control->setSelectNone(true);
  EXPECT_TRUE(control->needsDisplay());
}

TEST_F(PanelControlsTest, SegmentedDrawsDividersAwayFromTheSelection) {
  struct Case {
    const char* name;
    long select;  // -2: select none
    // Colours at the middle row, x = 15 (segment 0), 30 (divider 1), 45, 60 (divider 2), 75.
    gfx::Color at15, at30, at45, at60, at75;
  };
  // A divider is left out when a segment beside it is selected: selecting 1 drops both, 0 drops
  // the one at x 30, 2 the one at x 60. With select-none both show and no segment is filled,
  // although the kit still holds segment 1.
  const std::vector<Case> cases = {
      {"segment 1: no divider", 1, kWhite, kTint, kTint, kWhite, kWhite},
      {"segment 0: second divider only", 0, kTint, kWhite, kWhite, kBorder, kWhite},
      {"segment 2: first divider only", 2, kWhite, kBorder, kWhite, kTint, kTint},
      {"select none: both dividers, no fill", -2, kWhite, kBorder, kWhite, kBorder, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto control = threeSegments();
    control->setSelectedSegment(1);
    if (c.select == -2)
      control->setSelectNone(true);
    else
      control->setSelectedSegment(c.select);
    // Row 10 is the middle row of the 20-point-high control.
    gfx::Bitmap pixels = control->renderToBitmap();
    EXPECT_TRUE(near(pixels.pixel(15, 10), c.at15));
    EXPECT_TRUE(near(pixels.pixel(30, 10), c.at30));
    EXPECT_TRUE(near(pixels.pixel(45, 10), c.at45));
    EXPECT_TRUE(near(pixels.pixel(60, 10), c.at60));
    EXPECT_TRUE(near(pixels.pixel(75, 10), c.at75));
  }
}

TEST_F(PanelControlsTest, SegmentedWithoutSegmentsOrSelectionDrawsOnlyItsBox) {
  auto empty = appkit::NSView::make<TPSolidSegmented>(gfx::Rect{0, 0, 40, 20});
  // With no segments only the white box is drawn.
  EXPECT_TRUE(near(empty->renderToBitmap().pixel(20, 10), kWhite));
  auto unselected = threeSegments();  // nothing selected underneath, select-none off
  gfx::Bitmap pixels = unselected->renderToBitmap();
  EXPECT_TRUE(near(pixels.pixel(15, 10), kWhite));
  // With no selection the dividers are drawn as with select-none.
  EXPECT_TRUE(near(pixels.pixel(30, 10), kBorder));
}

TEST_F(PanelControlsTest, SegmentedWakesWithCornerRadius4) {
  auto control = threeSegments();
  // awakeBuiltObjects wakes the control as a nib load would; the corner radius is checked after
  // that.
  appkit::awakeBuiltObjects({control});
  EXPECT_EQ(tnCornerRadius(*control), 4);
}

// ---- TPPropertiesButton ----

TEST_F(PanelControlsTest, PropertiesButtonDrawsHalfOpaqueWhileDisabled) {
  // Disabling makes the whole button half opaque rather than recolouring it, and highlighting
  // fills the icon box with the tint. The last case repeats the first to show that re-enabling and
  // unhighlighting restore full opacity and white.
  auto button = appkit::NSView::make<TPPropertiesButton>(gfx::Rect{0, 0, 60, 40});
  button->setTitle("Fill");
  struct Case {
    bool enabled;
    bool highlighted;
    double alpha;
    gfx::Color box;
  };
  for (const Case& c : {Case{true, false, 1, kWhite}, Case{false, false, 0.5, kWhite}, Case{true, true, 1, kTint},
                        Case{true, false, 1, kWhite}}) {
    SCOPED_TRACE(std::to_string(c.enabled) + std::to_string(c.highlighted));
    button->setEnabled(c.enabled);
    button->setHighlighted(c.highlighted);
    EXPECT_EQ(button->alphaValue(), c.alpha);
    gfx::Bitmap pixels = button->renderToBitmap();
    gfx::Color box = pixels.pixel(5, 10);  // inside the icon box, clear of the image
    // The box colour is seen through the view's alpha, so the disabled case expects white at half
    // opacity.
    EXPECT_TRUE(near(box, c.box.withAlpha(c.alpha)));
    // The gap between box and caption stays clear in every state.
    EXPECT_TRUE(near(pixels.pixel(30, 22), gfx::testing::kClear));  // between the box and the caption
  }
}

// ---- TPPanelPopUpButton ----

class PanelPopUpTest : public PanelControlsTest {
 protected:
  void SetUp() override {
    PanelControlsTest::SetUp();
    // The arrow images load by name from the plugin bundle, so its path must be set first.
    ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
  }
  std::shared_ptr<TPPanelPopUpButton> popUp(bool bordered) {
    auto button = appkit::NSView::make<TPPanelPopUpButton>(gfx::Rect{0, 0, 100, 22});
    button->addItemsWithTitles({"Fixed", "Fill"});
    // The bordered flag decides whether a box is drawn and whether the title is inset, as the next
    // tests show.
    button->setTpBordered(bordered);
    return button;
  }
};

TEST_F(PanelPopUpTest, ArrowImageByThemeBorderAndHighlight) {
  auto normal = TPSketch::imageWithName("panel_popup_button_arrows");
  auto dark = TPSketch::imageWithName("dark_panel_popup_button_arrows");
  ASSERT_TRUE(normal && dark);
  struct Case {
    bool darkTheme, bordered, highlighted, darkArrows;
  };
  // Dark arrows appear when the button is bordered in the dark theme, or whenever it is
  // highlighted; an unbordered button in the dark theme keeps the normal ones.
  for (const Case& c : {Case{false, false, false, false}, Case{false, true, false, false}, Case{true, false, false, false},
                        Case{true, true, false, true}, Case{false, false, true, true}, Case{false, true, true, true}}) {
    SCOPED_TRACE(::testing::Message() << c.darkTheme << c.bordered << c.highlighted);
    // The appearance is switched before the button is built.
    useLook(c.darkTheme ? appkit::NSAppearanceNameDarkAqua : appkit::NSAppearanceNameAqua);
    auto button = popUp(c.bordered);
    button->setHighlighted(c.highlighted);
    EXPECT_EQ(button->arrowImage(), c.darkArrows ? dark : normal);
  }
}

TEST_F(PanelPopUpTest, TitleRectLeavesRoomForTheArrows) {
  // The arrows are 7 points wide.
  EXPECT_EQ(popUp(true)->titleRect(), (gfx::Rect{6, 4, 100 - 6 - 10 - 7, 13}));
  // Without a border the title loses the 6-point left inset: x 0 and width 100 − 10 − 7 = 83,
  // against 77 bordered; both sit at y 4, 13 high.
  EXPECT_EQ(popUp(false)->titleRect(), (gfx::Rect{0, 4, 100 - 10 - 7, 13}));
}

TEST_F(PanelPopUpTest, BorderedBoxAndArrowsAreDrawnWhereExpected) {
  auto button = popUp(true);
  gfx::Bitmap pixels = button->renderToBitmap();
  EXPECT_TRUE(near(pixels.pixel(3, 20), kWhite));  // the box, below the title
  // Arrows at x = 100 - 5 - 7 = 88, y = round(10.5 - 5) + 1 = 7: the tip is at (91, 7).
  EXPECT_LT(pixels.pixel(91, 7).red, 0.6);
  // One row above the tip is still the box's white.
  EXPECT_TRUE(near(pixels.pixel(91, 6), kWhite));
  button->setHighlighted(true);
  // Highlighting fills the box with the tint.
  EXPECT_TRUE(near(button->renderToBitmap().pixel(3, 20), kTint));

  auto plain = popUp(false);
  // An unbordered button draws no box at all.
  EXPECT_TRUE(near(plain->renderToBitmap().pixel(3, 20), gfx::testing::kClear));
  plain->setIsPanelTitle(true);
  plain->renderToBitmap();
  // The font is read after a render with the panel-title flag set, and is then the 10-point
  // semibold system font.
  EXPECT_EQ(plain->font(), appkit::NSFont::systemFontOfSize(10, appkit::NSFont::Weight::Semibold));
}

// ---- TPTintButton ----

TEST_F(PanelControlsTest, TintButtonColoursByNameAndState) {
  struct Case {
    const char* name;
    std::optional<std::string> title, titleOn, bg, bgOn;
    int state;
    const char* expectedTitle;  // theme colour name
    const char* expectedBg;
  };
  // Each colour prefers the name for the current state and falls back to the other one, so an
  // on-state name also serves the off state when no plain name is set; a title with no name at all
  // takes panelBackground.
  const std::vector<Case> cases = {
      {"only a background name: title takes the panel background", {}, {}, "panelBorder", {}, NSControlStateValueOff,
       "panelBackground", "panelBorder"},
      {"off: plain names", "panelLabel", "panelSelectedIconTint", "panelBorder", "panelMainHeader",
       NSControlStateValueOff, "panelLabel", "panelBorder"},
      {"on: on-state names", "panelLabel", "panelSelectedIconTint", "panelBorder", "panelMainHeader",
       NSControlStateValueOn, "panelSelectedIconTint", "panelMainHeader"},
      {"on without on-state names: plain names", "panelLabel", {}, "panelBorder", {}, NSControlStateValueOn,
       "panelLabel", "panelBorder"},
      {"off with only on-state names and a title name", "panelLabel", {}, {}, "panelMainHeader",
       NSControlStateValueOff, "panelLabel", "panelMainHeader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = appkit::NSView::make<TPTintButton>();
    button->setTitle("Publish");
    button->setTitleColorName(c.title);
    button->setTitleOnColorName(c.titleOn);
    button->setBgColorName(c.bg);
    button->setBgOnColorName(c.bgOn);
    // Push-on-push-off lets the state hold On.
    button->setButtonType(appkit::NSButtonType::PushOnPushOff);
    button->setState(c.state);
    EXPECT_EQ(button->titleColor(), theme().colorForName(c.expectedTitle));
    // The background is read through tnBgColor and compared as CGColor, as is the attributed
    // title's foreground below, so the stored colour and the drawn look must agree.
    EXPECT_EQ(tnBgColor(*button)->CGColor(), theme().colorForName(c.expectedBg)->CGColor());
    EXPECT_EQ(button->attributedTitle()->attributesAtIndex(0).foregroundColor,
              theme().colorForName(c.expectedTitle)->CGColor());
  }
}

TEST_F(PanelControlsTest, TintButtonAppliesItsTintOnWakeAndTitleChangesOnly) {
  auto button = appkit::NSView::make<TPTintButton>();
  button->setTitle("Go");
  EXPECT_EQ(button->titleColor(), nullptr);  // no names, no tint: nothing applied
  auto tint = appkit::NSColor::colorWithRed(1, 0, 0);
  // With no theme names, the tint colour is what gets applied, and that happens when the button
  // wakes.
  button->setTitleTintColor(tint);
  appkit::awakeBuiltObjects({button});
  EXPECT_EQ(button->titleColor(), tint);
  // Setting the title reapplies the tint to the new attributed title.
  button->setTitle("Again");
  EXPECT_EQ(button->title(), "Again");
  EXPECT_EQ(button->attributedTitle()->attributesAtIndex(0).foregroundColor, tint->CGColor());

  // A theme change alone repaints nothing; the next title change does.
  button->setTitleTintColor(nullptr);
  button->setTitleColorName("panelLabel");
  button->applyTheme();
  // Keeps the bright label colour to compare with after the switch.
  auto bright = theme().panelLabel();
  useLook(appkit::NSAppearanceNameDarkAqua);
  EXPECT_EQ(button->titleColor(), bright);
  button->setTitle("Dark");
  EXPECT_EQ(button->titleColor(), theme().panelLabel());
  // The new colour differs, so the repaint read the dark theme's label colour.
  EXPECT_NE(button->titleColor(), bright);
}

TEST_F(PanelControlsTest, TintButtonKeepsItsBackgroundWhenTheDarkThemeHasNone) {
  useLook(appkit::NSAppearanceNameDarkAqua);
  auto button = appkit::NSView::make<TPTintButton>();
  // A background set directly, before the name is given.
  setTnBgColor(*button, appkit::NSColor::colorWithRed(0, 1, 0));
  button->setBgColorName("textPropertyBackground");
  button->setTitle("Name");
  // That background survives the name, while the title, having no name of its own, takes
  // panelBackground.
  EXPECT_EQ(tnBgColor(*button)->CGColor(), (gfx::Color{0, 1, 0, 1}));
  EXPECT_EQ(button->titleColor(), theme().panelBackground());
}

// ---- TPProxyButton ----

class ActionRecorder : public appkit::NSResponder {
 public:
  // Each action name with its sender, in order of arrival.
  std::vector<std::pair<std::string, rt::ObjectPtr>> received;

 protected:
  // Answers true for every action it is sent.
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override {
    received.emplace_back(std::string(action), sender);
    return true;
  }
};

TEST_F(PanelControlsTest, ProxyForwardsToTheFirstUsableTarget) {
  enum Kind { Usable, Hidden, Disabled, Missing };
  struct Case {
    Kind first, second, third;
    int picked;  // -1: none
  };
  // A target counts only when set, visible and enabled; the proxy takes the first one in the order
  // target, secondary, third, and sends nothing when none counts.
  const std::vector<Case> cases = {
      {Usable, Usable, Usable, 0},       {Hidden, Usable, Usable, 1},   {Hidden, Disabled, Usable, 2},
      {Missing, Missing, Usable, 2},     {Hidden, Disabled, Hidden, -1}, {Missing, Missing, Missing, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << c.second << c.third);
    auto recorder = std::make_shared<ActionRecorder>();
    auto proxy = appkit::NSView::make<TPProxyButton>();
    std::vector<std::shared_ptr<NSButton>> targets;
    Kind kinds[] = {c.first, c.second, c.third};
    for (int i = 0; i < 3; ++i) {
      auto b = appkit::NSView::make<NSButton>();
      b->setTarget(recorder);
      // Numbered action names show which target was used.
      b->setAction("action" + std::to_string(i) + ":");
      b->setHidden(kinds[i] == Hidden);
      b->setEnabled(kinds[i] != Disabled);
      targets.push_back(b);
    }
    proxy->setTargetButton(c.first == Missing ? nullptr : targets[0]);
    proxy->setSecondaryTargetButton(c.second == Missing ? nullptr : targets[1]);
    proxy->setThirdTargetButton(c.third == Missing ? nullptr : targets[2]);
    // The proxy is woken after its targets are set.
    appkit::awakeBuiltObjects({proxy});
    proxy->performClick(nullptr);
    if (c.picked < 0) {
      EXPECT_TRUE(recorder->received.empty());
      continue;
    }
    ASSERT_EQ(recorder->received.size(), 1u);
    EXPECT_EQ(recorder->received[0].first, "action" + std::to_string(c.picked) + ":");
    // The sender is the chosen target button, not the proxy.
    EXPECT_EQ(recorder->received[0].second, targets[c.picked]);
  }
}

TEST_F(PanelControlsTest, ProxyTogglesTheTargetsStateFirstWhenAsked) {
  struct Case {
    int before, after;
  };
  // Toggling turns On into Off, and both Off and Mixed into On.
  for (const Case& c : {Case{NSControlStateValueOn, NSControlStateValueOff},
                        Case{NSControlStateValueOff, NSControlStateValueOn},
                        Case{NSControlStateValueMixed, NSControlStateValueOn}}) {
    auto target = appkit::NSView::make<NSButton>();
    // Mixed must be allowed for the target to hold that state.
    target->setAllowsMixedState(true);
    target->setState(c.before);
    target->setAction("toggled:");
    // A value no state takes, so an action that never arrives fails the check.
    int stateWhenSent = -5;
    auto proxy = appkit::NSView::make<TPProxyButton>();
    proxy->setTargetButton(target);
    proxy->setToggleTargetState(true);
    appkit::awakeBuiltObjects({proxy});
    auto probe = std::make_shared<appkit::NSResponder>();
    // The probe reads the target's state as the action arrives, showing the toggle comes before
    // the send.
    probe->setActionHandler("toggled:", [&](const rt::ObjectPtr&) { stateWhenSent = target->state(); });
    target->setTarget(probe);
    proxy->performClick(nullptr);
    EXPECT_EQ(stateWhenSent, c.after);
  }
}

// ---- TPGradient ----

TEST_F(PanelControlsTest, GradientRunsLeftToRightAndRefitsWithoutAnimation) {
  auto gradient = appkit::NSView::make<TPGradient>(gfx::Rect{0, 0, 100, 10});
  gradient->setPresentedColor1(appkit::NSColor::colorWithRed(1, 0, 0));
  gradient->setPresentedColor2(appkit::NSColor::colorWithRed(0, 0, 1));
  appkit::awakeBuiltObjects({gradient});
  auto layer = gradient->gradientLayer();
  ASSERT_TRUE(layer && gradient->layer());
  // The gradient layer is the only sublayer of the view's layer.
  EXPECT_EQ(gradient->layer()->sublayers(), std::vector<std::shared_ptr<appkit::CALayer>>{layer});
  EXPECT_EQ(layer->colors, (std::vector<gfx::Color>{{1, 0, 0, 1}, {0, 0, 1, 1}}));
  // Start (0, 1) and end (1, 1) run horizontally, left to right, in unit coordinates.
  EXPECT_EQ(layer->startPoint, (gfx::Point{0, 1}));
  EXPECT_EQ(layer->endPoint, (gfx::Point{1, 1}));
  EXPECT_EQ(layer->frame, (gfx::Rect{0, 0, 100, 10}));
  EXPECT_EQ(layer->contentsGravity, appkit::kCAGravityResize);
  // Waking already removed the layer's animations at least once; the count is kept so the refit
  // below can be checked for exactly one more removal.
  int removed = layer->animationsRemovedCount();
  EXPECT_GE(removed, 1);

  gfx::Bitmap pixels = gradient->renderToBitmap();
  // Near the left edge red dominates, near the right edge blue.
  EXPECT_GT(pixels.pixel(2, 5).red, 0.9);
  EXPECT_GT(pixels.pixel(97, 5).blue, 0.9);

  gradient->setFrame({0, 0, 160, 12});
  EXPECT_EQ(layer->frame, (gfx::Rect{0, 0, 160, 12}));
  // A frame change refits the layer to the new bounds and removes its animations once, so the
  // resize is not animated.
  EXPECT_EQ(layer->animationsRemovedCount(), removed + 1);
  gradient->update();  // again: one gradient layer, not two
  EXPECT_EQ(gradient->layer()->sublayers().size(), 1u);
  EXPECT_EQ(gradient->gradientLayer(), layer);
  gradient->setBoundsOrigin({5, 0});
  gradient->updateInternalViewFrame();
  // The layer follows the bounds rather than the frame: a bounds origin of (5, 0) moves it to x 5.
  EXPECT_EQ(layer->frame, (gfx::Rect{5, 0, 160, 12}));
}

// ---- TPBlockMouseView ----

class MouseRecorder : public appkit::NSView {
 public:
  using NSView::NSView;
  // Counts every left-down, drag and right-down that reaches this view.
  int downs = 0;
  void mouseDown(appkit::NSEvent&) override { ++downs; }
  void mouseDragged(appkit::NSEvent&) override { ++downs; }
  void rightMouseDown(appkit::NSEvent&) override { ++downs; }
};

TEST_F(PanelControlsTest, BlockMouseViewSwallowsClicks) {
  struct Case {
    const char* name;
    std::shared_ptr<appkit::NSView> view;
    int reachingBehind;
  };
  // The events are sent straight to the child: a plain view's handlers pass all three on to the
  // view behind it, while a blocking view keeps them.
  for (const Case& c : {Case{"plain view", appkit::NSView::make(), 3},
                        Case{"blocking view", appkit::NSView::make<TPBlockMouseView>(), 0}}) {
    SCOPED_TRACE(c.name);
    auto behind = appkit::NSView::make<MouseRecorder>(gfx::Rect{0, 0, 100, 100});
    behind->addSubview(c.view);
    auto event = appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {5, 5});
    c.view->mouseDown(*event);
    c.view->mouseDragged(*event);
    c.view->rightMouseDown(*event);
    EXPECT_EQ(behind->downs, c.reachingBehind);
  }
}

// ---- cells ----

TEST_F(PanelControlsTest, CellGeometry) {
  auto cell = appkit::NSView::make<TPButtonCell>();
  // The push-in highlight is set on wake.
  EXPECT_NE(cell->highlightsBy(), NSPushInCellMask);
  appkit::awakeBuiltObjects({cell});
  EXPECT_EQ(cell->highlightsBy(), NSPushInCellMask);

  // The padded title rect keeps the bounds' size but always starts at (0, 10): the origin (3, 4)
  // is dropped.
  EXPECT_EQ(TPPaddedButtonCell::titleRectForBounds({0, 0, 80, 30}), (gfx::Rect{0, 10, 80, 30}));
  EXPECT_EQ(TPPaddedButtonCell::titleRectForBounds({3, 4, 50, 20}), (gfx::Rect{0, 10, 50, 20}));

  struct PreviewCase {
    gfx::Rect bounds, standardTitle, image;
  };
  // The 14×14 image takes the standard title's x, and y = (bounds height − 14) / 2 − 1: a height
  // of 24 gives 4, 25 gives 4.5 and 10 gives −3.
  for (const PreviewCase& c : {PreviewCase{{0, 0, 60, 24}, {0, 0, 60, 24}, {0, 4, 14, 14}},
                               PreviewCase{{0, 0, 60, 25}, {7, 2, 40, 20}, {7, 4.5, 14, 14}},
                               PreviewCase{{0, 0, 60, 10}, {2, 0, 50, 10}, {2, -3, 14, 14}}})
    EXPECT_EQ(TDPreviewButtonCell::imageRectForBounds(c.bounds, c.standardTitle), c.image);

  // 13-point text is 16 high: y = -0.5 + (30 - 16) / 2.
  EXPECT_EQ(middleAlignedTitleRect({2, 0, 96, 30}, {0, 0, 100, 30}, 16), (gfx::Rect{2, 6.5, 96, 30}));
  // The field's own title rect follows the same rule, keeping x 2 and width 96 from the bounds.
  auto field = appkit::NSView::make<MiddleAlignedTextFieldCell>(gfx::Rect{0, 0, 100, 30});
  field->setStringValue("Label");
  field->setBezeled(false);
  EXPECT_EQ(field->titleRectForBounds(field->bounds()), (gfx::Rect{2, 6.5, 96, 30}));
  field->setBezeled(true);
  // Bezeled, the rect is 24 high instead of 30, while y stays 6.5.
  EXPECT_EQ(field->titleRectForBounds(field->bounds()), (gfx::Rect{2, 6.5, 96, 24}));
  auto segmented = appkit::NSView::make<MiddleAlignedSegmentedCell>(gfx::Rect{0, 0, 100, 20});
  segmented->setStringValue("Mode");
  segmented->setFont(appkit::NSFont::systemFontOfSize(10));  // 12 high
  // y = −0.5 + (20 − 12) / 2 = 3.5, over the full width from x 0.
  EXPECT_EQ(segmented->titleRectForBounds(segmented->bounds()), (gfx::Rect{0, 3.5, 100, 20}));
}

TEST_F(PanelControlsTest, MiddleAlignedFieldDrawsItsTextOnly) {
  auto field = appkit::NSView::make<MiddleAlignedTextFieldCell>(gfx::Rect{0, 0, 100, 30});
  field->setStringValue("MMMM");
  field->setBackgroundColor(appkit::NSColor::colorWithRed(1, 0, 0));
  // The background colour and its flag are set only to show they are not drawn.
  field->setDrawsBackground(true);
  gfx::Bitmap pixels = field->renderToBitmap();
  EXPECT_TRUE(near(pixels.pixel(60, 2), gfx::testing::kClear));   // no background, no bezel
  EXPECT_FALSE(gfx::testing::inkOutside(pixels, 0, 6, 100, 23));  // the text sits in the middle
  EXPECT_GT(gfx::testing::inkCount(pixels), 0);
  EXPECT_TRUE(gfx::testing::inkOutside(pixels, 20, 0, 100, 30));  // left aligned by default

  // A plain value carries the field's alignment, as its attributed value would.
  field->setAlignment(appkit::NSTextAlignment::Center);
  // Centred, the text keeps clear of the side margins tested here.
  EXPECT_FALSE(gfx::testing::inkOutside(field->renderToBitmap(), 20, 0, 80, 30));
}

TEST_F(PanelControlsTest, ActionsCellExposesItsPublishButton) {
  auto cell = appkit::NSView::make<TPActionsCell>();
  auto publish = appkit::NSView::make<NSButton>();
  cell->addSubview(publish);
  cell->setPublishButton(publish);
  // The outlet hands back the same button.
  EXPECT_EQ(cell->publishButton(), publish);
  // The class is registered under its own name, so a by-name lookup returns it.
  EXPECT_EQ(rt::NSClassFromString("TPActionsCell"), &TPActionsCell::staticClass());
}

}  // namespace
}  // namespace zelto
