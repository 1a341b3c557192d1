/*
 * Tests a text field that shows its value with a unit suffix ("px" here): number formatting,
 * capping at a maximum and flooring at zero, the "Multiple" placeholder state, arrow-key stepping,
 * and the order in which a change is announced. The fixture makes a key window holding one field
 * with the suffix set. raw() reads the base-class text, so it sees the suffix; the field's own
 * stringValue() answers without it. Some effects happen only on a later run-loop turn, so those
 * tests drain the main run loop before checking. The same fixture then tests smaller panel
 * classes: a hover label border, a kerned label, a text field and its delegate, a clickable field,
 * a text view and a cell border.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/text_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/ui/suffix_text_field.h"
#include "plugin/ui/text_fields.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto {
namespace {

using appkit::NSEvent;
using appkit::NSEventType;

// Records what a field tells its delegate.
class RecordingDelegate : public appkit::NSTextFieldDelegate {
 public:
  // Holds the callbacks in the order they arrive: "shouldEnd" for the end-editing query, then the
  // notification name for each didChange.
  std::vector<std::string> calls;
  // Answers true so that ending the edit is allowed, and records that the field asked.
  bool controlTextShouldEndEditing(appkit::NSControl&, appkit::NSTextView&) override {
    calls.push_back("shouldEnd");
    return true;
  }
  void controlTextDidChange(const ns::Notification& n) override {
    calls.push_back(n.name);
    // Keeps the notification's object so a test can check that the field posts as itself.
    object = n.object;
  }
  rt::ObjectPtr object;
};

class SuffixTextFieldTest : public ::testing::Test {
 protected:
  // The window is made key and ordered front so the field can become first responder and get the
  // window's field editor.
  void SetUp() override {
    window = appkit::NSWindow::make({0, 0, 400, 300});
    window->makeKeyAndOrderFront();
    field = std::make_shared<TDSuffixTextField>(gfx::Rect{10, 10, 80, 22});
    field->setSuffix("px");
    window->contentView()->addSubview(field);
  }
  void TearDown() override {
    // Clears queued run-loop work, the application appearance and the application state, so
    // deferred actions or a dark look from one test do not reach the next.
    ns::RunLoop::main().reset();
    appkit::NSApplication::shared().setAppearance(nullptr);
    appkit::NSApplication::shared().reset();
  }

  // Starts editing and types `text` in place of the field's text.
  void type(const std::string& text) {
    // selectText makes the field first responder and attaches the field editor, but only when no
    // edit is already running.
    if (!field->currentEditor()) field->selectText(nullptr);
    // With false, the window gives back the field editor it already has instead of making a new
    // one; selectText has just attached it.
    auto editor = window->fieldEditor(false);
    // Selecting everything before inserting replaces the whole text, as typing over a selection
    // would, and goes through the editor's change path.
    editor->selectAll();
    editor->insertText(text);
  }
  // Clearing the first responder ends the field's edit.
  void endEditing() { window->makeFirstResponder(nullptr); }
  void key(const char* characters, appkit::NSEventModifierFlags flags = 0) {
    // The same characters serve as both the plain and the modifier-free characters, with key code
    // 0; the arrow tests pass function-key characters here.
    auto event = NSEvent::keyEvent(NSEventType::KeyDown, characters, 0, flags, characters, window);
    window->sendEvent(*event);
  }
  // The qualified call skips the field's override of stringValue(), which drops the suffix. For
  // example, after setNumberValue(12), raw() is "12px" while stringValue() is "12".
  std::string raw() const { return field->NSTextField::stringValue(); }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<TDSuffixTextField> field;
};

TEST_F(SuffixTextFieldTest, NumbersShowWithOneOrTwoDecimalsOrNone) {
  struct Case {
    double number;
    bool longFriction;
    const char* shown;
  };
  const Case cases[] = {
      {12, false, "12px"},      {12.5, false, "12.5px"},    {12.04, false, "12px"},
      {12.26, false, "12.3px"}, {12.26, true, "12.26px"},   {-3, false, "-3px"},
      {7.97, false, "8px"},     {0.05, false, "0px"},       {100.55, true, "100.55px"},
      {2.951, false, "3px"},    {2.9, false, "2.9px"},     {-1.25, true, "-1.25px"},
      {-0.04, false, "0px"},    {-0.06, false, "-0.1px"},
  };
  for (const auto& c : cases) {
    // Names the number of the failing case in the gtest output.
    SCOPED_TRACE(c.number);
    // The long-fraction flag is set before the number because the text is formatted when the
    // number is set.
    field->setAllowLongFriction(c.longFriction);
    field->setNumberValue(c.number);
    EXPECT_EQ(raw(), c.shown);
  }
  field->setNumberValue(12);
  EXPECT_EQ(field->stringValue(), "12");
  EXPECT_FLOAT_EQ(field->floatValue(), 12);
  field->setIntegerValue(4);
  EXPECT_EQ(raw(), "4px");
  // With no number the text is empty; no lone suffix is left behind.
  field->setNumberValue(std::nullopt);
  EXPECT_EQ(raw(), "");
}

// The field must render exactly like a plain field whose text already holds "12px" and unlike one
// holding "12", so the suffix is drawn as part of the text.
TEST_F(SuffixTextFieldTest, TheFieldShowsItsValueWithTheSuffix) {
  field->setNumberValue(12);
  auto plain = std::make_shared<appkit::NSTextField>(field->frame());
  plain->setStringValue("12px");
  auto unsuffixed = std::make_shared<appkit::NSTextField>(field->frame());
  unsuffixed->setStringValue("12");
  auto pixels = [](appkit::NSView& v) {
    gfx::Bitmap b = v.renderToBitmap();
    // Copies width × height pixels so the two renderings compare pixel by pixel.
    return std::vector<std::uint32_t>(b.data(), b.data() + b.width() * b.height());
  };
  EXPECT_EQ(pixels(*field), pixels(*plain));
  EXPECT_NE(pixels(*field), pixels(*unsuffixed));
}

// Worked cases: a cap of 100 turns "150" and "150.5px" into "100px", while a cap of 0 means no
// cap. Text that already ends in the suffix is not suffixed again. "abc" is not a number but still
// gets the suffix. Empty text stays empty. With negatives forbidden, "-5" and "-0.5px" both become
// "0px".
TEST_F(SuffixTextFieldTest, TextIsCappedFlooredAndSuffixedOnce) {
  struct Case {
    float maxValue;
    bool forbidNegative;
    const char* input;
    const char* shown;
  };
  const Case cases[] = {
      {100, false, "150", "100px"}, {100, false, "150.5px", "100px"}, {0, false, "150", "150px"},
      {100, false, "100", "100px"}, {0, false, "12px", "12px"},       {0, false, "", ""},
      {0, true, "-5", "0px"},       {0, false, "-5", "-5px"},         {0, false, "abc", "abcpx"},
      {100, true, "-0.5px", "0px"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The cap and the sign rule are set before the text because setStringValue applies them at the
    // moment it is called.
    field->setMaxValue(c.maxValue);
    field->setForbidNegativeValues(c.forbidNegative);
    field->setStringValue(c.input);
    EXPECT_EQ(raw(), c.shown);
  }
  // Text that is no number reads as 0.
  EXPECT_EQ(field->floatValue(), 0);
  // The cap applies to numbers too.
  field->setMaxValue(10);
  // Under a cap of 10, 12.5 is shown as "10px".
  field->setFloatValue(12.5f);
  EXPECT_EQ(raw(), "10px");
}

// A non-empty placeholder gets the suffix and an empty one stays empty. In the "Multiple" state
// the text is emptied and the placeholder becomes "Multiple" plus the suffix.
TEST_F(SuffixTextFieldTest, MultipleValuesShowAsPlaceholderUntilANumberIsSet) {
  field->setPlaceholderString("Width");
  EXPECT_EQ(field->placeholderString(), "Widthpx");
  field->setPlaceholderString("");
  EXPECT_EQ(field->placeholderString(), "");

  field->setFloatValue(5);
  field->setShowMultipleValues(true);
  EXPECT_EQ(raw(), "");
  EXPECT_EQ(field->placeholderString(), "Multiplepx");
  // No number leaves the state alone.
  field->setNumberValue(std::nullopt);
  EXPECT_TRUE(field->showMultipleValues());
  EXPECT_EQ(field->placeholderString(), "Multiplepx");

  // Setting a number leaves the "Multiple" state, clears the placeholder and shows the number with
  // its suffix.
  field->setFloatValue(3);
  EXPECT_FALSE(field->showMultipleValues());
  EXPECT_EQ(field->placeholderString(), "");
  EXPECT_EQ(raw(), "3px");
  // Turning the state off leaves the text alone.
  field->setShowMultipleValues(true);
  field->setStringValue("7");
  field->setShowMultipleValues(false);
  EXPECT_EQ(raw(), "7px");
}

// Worked cases: a step of 0 behaves as 1 (5 becomes 6). Shift multiplies the step by ten (5 + 10 =
// 15; with step 0.5, 5 + 5 = 10). Down from 0 stops at 0 when negatives are forbidden and goes to
// -1 otherwise. A cap of 12 clamps 15 to 12.
TEST_F(SuffixTextFieldTest, ArrowKeysStepTheValueWhileEditing) {
  struct Case {
    float step;
    bool shift;
    const char* key;
    float start;
    bool forbidNegative;
    float maxValue;
    const char* shown;
  };
  const Case cases[] = {
      {0, false, appkit::NSUpArrowFunctionKey, 5, false, 0, "6px"},
      {0, true, appkit::NSUpArrowFunctionKey, 5, false, 0, "15px"},
      {0.5f, true, appkit::NSUpArrowFunctionKey, 5, false, 0, "10px"},
      {0.5f, false, appkit::NSDownArrowFunctionKey, 5, false, 0, "4.5px"},
      {0, false, appkit::NSDownArrowFunctionKey, 0, true, 0, "0px"},
      {0, false, appkit::NSDownArrowFunctionKey, 0, false, 0, "-1px"},
      {0, true, appkit::NSUpArrowFunctionKey, 5, false, 12, "12px"},
  };
  // The switch button is turned On by each arrow press. It is reset to Off before every case, so
  // each case proves its own press set it.
  auto button = std::make_shared<appkit::NSButton>();
  button->setButtonType(appkit::NSButtonType::Switch);
  field->setButtonToSetOnChange(button);
  field->setAllowUpDownArrows(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << (c.shift ? " shift " : " ") << c.step);
    button->setState(appkit::NSControlStateValueOff);
    field->setArrowsStep(c.step);
    field->setForbidNegativeValues(c.forbidNegative);
    field->setMaxValue(c.maxValue);
    field->setFloatValue(c.start);
    // Arrows act only while the field is editing, so each case starts an edit first.
    field->selectText(nullptr);
    ASSERT_TRUE(field->isFirstResponder());
    key(c.key, c.shift ? appkit::NSEventModifierFlagShift : 0);
    EXPECT_EQ(raw(), c.shown);
    EXPECT_EQ(button->state(), appkit::NSControlStateValueOn);
    // Ends the edit so the next case's selectText starts a fresh one.
    endEditing();
  }
}

TEST_F(SuffixTextFieldTest, ArrowKeysAreLeftAloneWhenNotAllowedOrNotEditing) {
  // Three presses must leave the value at 5: one with arrows not allowed, one with a key that is
  // not an arrow, and one with the field not first responder.
  field->setFloatValue(5);
  field->selectText(nullptr);
  key(appkit::NSUpArrowFunctionKey);  // arrows not allowed
  EXPECT_EQ(field->floatValue(), 5);

  field->setAllowUpDownArrows(true);
  key("a");  // not an arrow
  endEditing();
  EXPECT_FALSE(field->isFirstResponder());
  field->setFloatValue(5);
  key(appkit::NSUpArrowFunctionKey);  // not first responder
  EXPECT_EQ(field->floatValue(), 5);
}

// notifyAboutChange works in a fixed order. At once, observers get the end-editing notification,
// the delegate is asked whether editing should end and then gets didChange with the field as
// object, and the button is turned On. The action reaches the target only on a later run-loop
// turn, with the field as sender.
TEST_F(SuffixTextFieldTest, AChangeIsAnnouncedToObserversDelegateButtonAndLaterTheTarget) {
  auto delegate = std::make_shared<RecordingDelegate>();
  field->setDelegate(delegate);
  auto button = std::make_shared<appkit::NSButton>();
  field->setButtonToSetOnChange(button);
  std::vector<std::string> log;
  // The observer is registered for this field only, so posts from other controls are not logged.
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      appkit::NSControlTextDidEndEditingNotification, field, [&](const ns::Notification&) { log.push_back("ended"); });
  auto target = std::make_shared<appkit::NSResponder>();
  rt::ObjectPtr sender;
  target->setActionHandler("valueChanged:", [&](const rt::ObjectPtr& s) {
    log.push_back("action");
    sender = s;
  });
  field->setTarget(target);
  field->setAction("valueChanged:");

  field->notifyAboutChange();
  // Right after the call only the notification is logged; the action is still queued.
  EXPECT_EQ(log, std::vector<std::string>{"ended"});
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"shouldEnd", appkit::NSControlTextDidChangeNotification}));
  EXPECT_EQ(delegate->object, field);
  EXPECT_EQ(button->state(), appkit::NSControlStateValueOn);
  // Draining the run loop sends the deferred action.
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"ended", "action"}));
  EXPECT_EQ(sender, field);
  ns::NotificationCenter::defaultCenter().removeObserver(token);

  // Nothing to tell: no delegate, target or button.
  auto bare = std::make_shared<TDSuffixTextField>();
  bare->notifyAboutChange();
  ns::RunLoop::main().runUntilIdle();
}

// With negatives forbidden, typing "-5" shows "0px" and turns the button On at once, without
// waiting for a run-loop turn.
TEST_F(SuffixTextFieldTest, TypingANegativeValueWhereForbiddenGivesZero) {
  auto button = std::make_shared<appkit::NSButton>();
  field->setButtonToSetOnChange(button);
  field->setForbidNegativeValues(true);
  type("-5");
  EXPECT_EQ(raw(), "0px");
  EXPECT_EQ(button->state(), appkit::NSControlStateValueOn);
  // Typing made the field its own delegate.
  EXPECT_TRUE(field->hasDelegate());
}

// Right after the edit ends, the raw text is still "150" with no cap and no suffix. After the next
// turn it is capped to 100 and suffixed.
TEST_F(SuffixTextFieldTest, EndingAnEditAppliesCapAndSuffixOnTheNextTurn) {
  field->setMaxValue(100);
  type("150");
  endEditing();
  EXPECT_EQ(raw(), "150");
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(raw(), "100px");

  // A value under the cap gets only the suffix on the next turn.
  type("42");
  endEditing();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(raw(), "42px");
}

// Return, sent with its key code, ends the edit: the field editor is detached and the field gives
// up first responder. The suffix follows on the next run-loop turn.
TEST_F(SuffixTextFieldTest, ReturnEndsEditingWhenTheFieldIsItsOwnDelegate) {
  type("8");
  ASSERT_TRUE(field->hasDelegate());
  auto event = NSEvent::keyEvent(NSEventType::KeyDown, "\r", appkit::kVK_Return, 0, "\r", window);
  window->sendEvent(*event);
  EXPECT_EQ(field->currentEditor(), nullptr);
  EXPECT_FALSE(field->isFirstResponder());
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(raw(), "8px");
}

// Following dark mode takes the background and text colours from the theme's text-property
// colours. Background drawing turns on only when there is a background colour.
TEST_F(SuffixTextFieldTest, FollowingDarkModeTakesThePropertyFieldColours) {
  field->setDrawsBackground(false);
  field->setFollowDarkMode(true);
  auto theme = TPUITheme::sharedInstance();
  EXPECT_EQ(field->backgroundColor(), theme->textPropertyBackground());
  EXPECT_EQ(field->textColor(), theme->textPropertyText());
  EXPECT_EQ(field->drawsBackground(), theme->textPropertyBackground() != nullptr);

  // The dark appearance is set on the application before the second field is made, so the shared
  // theme already answers with its dark colours.
  appkit::NSApplication::shared().setAppearance(appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameDarkAqua));
  auto dark = std::make_shared<TDSuffixTextField>();
  dark->setDrawsBackground(false);
  dark->setFollowDarkMode(true);
  // The dark theme has no field background: background drawing stays off.
  EXPECT_EQ(dark->backgroundColor(), nullptr);
  EXPECT_FALSE(dark->drawsBackground());
  // theme is the same shared instance as before, so its getter now answers the dark text colour.
  EXPECT_EQ(dark->textColor(), theme->textPropertyText());
}

// The bottom line shows only for a value of one or more: "3" and "12px" show it; "0", "0.5", ""
// and "-4" do not.
TEST_F(SuffixTextFieldTest, BorderedFieldShowsItsBottomLineForValuesOfOneOrMore) {
  auto bordered = std::make_shared<TPBorderColoredTextField>(gfx::Rect{0, 0, 60, 20});
  auto red = appkit::NSColor::colorWithRed(1, 0, 0);
  bordered->setEnabledBorderColor(red);
  struct Case {
    const char* text;
    bool shown;
  };
  const Case cases[] = {{"3", true}, {"0", false}, {"0.5", false}, {"", false}, {"12px", true}, {"-4", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    bordered->setStringValue(c.text);
    EXPECT_EQ(!bordered->bottomBorder()->isHidden(), c.shown);
  }
  // The "Multiple" state empties the text, so the line goes too.
  bordered->setStringValue("3");
  bordered->setShowMultipleValues(true);
  EXPECT_TRUE(bordered->bottomBorder()->isHidden());
  // On a 60-point-wide field the line starts at x = 1 and is 58 wide, one point in from each side,
  // and 2 high. Its layer takes the enabled border colour, and the field's layer clips to its
  // bounds.
  const auto& border = bordered->bottomBorder();
  EXPECT_EQ(border->frame(), (gfx::Rect{1, 0, 58, 2}));
  EXPECT_EQ(border->superview(), bordered);
  ASSERT_TRUE(border->layer());
  EXPECT_EQ(border->layer()->backgroundColor, red->CGColor());
  EXPECT_TRUE(bordered->layer()->masksToBounds);
}

// A 50-wide bounds gives a drawing rect at x = 2 that is 46 wide (50 − 2 − 2); the height is
// unchanged.
TEST(PropertyTextFieldCell, DrawsTwoPointsInFromEitherSide) {
  TPPropertyTextFieldCell cell;
  EXPECT_EQ(cell.drawingRectForBounds({0, 0, 50, 20}), (gfx::Rect{2, 0, 46, 20}));
}

// ---- the small text classes of the same panels ----

using SmallTextClassesTest = SuffixTextFieldTest;

// The tracking area is made in awakeFromNib at the view's size then. Worked steps after widening
// the view: (50,15) is inside the area, border width 1; (150,15) is inside the view but outside
// the area, width 0; (99,29) is on the area's last point, width 1; (300,200) is outside, width 0.
TEST_F(SmallTextClassesTest, LabelBorderShowsWhileTheMouseIsOverItsBoundsOnWaking) {
  auto border = std::make_shared<TPPropertyLabelBorder>(gfx::Rect{0, 0, 100, 30});
  window->contentView()->addSubview(border);
  border->awakeFromNib();
  ASSERT_TRUE(border->mouseEnterTrackingArea());
  EXPECT_EQ(border->mouseEnterTrackingArea()->rect(), (gfx::Rect{0, 0, 100, 30}));
  EXPECT_EQ(border->trackingAreas().size(), 1u);
  // Not refitted: the area keeps the size the view had on waking.
  border->setFrameSize({200, 30});
  struct Step {
    gfx::Point at;
    double width;
  };
  for (const Step& step : {Step{{50, 15}, 1}, Step{{150, 15}, 0}, Step{{99, 29}, 1}, Step{{300, 200}, 0}}) {
    SCOPED_TRACE(testing::Message() << step.at.x << "," << step.at.y);
    window->sendEvent(*NSEvent::mouseEvent(NSEventType::MouseMoved, step.at, 0, 0, window));
    EXPECT_EQ(tnBorderWidth(*border), step.width);
  }
}

// Waking turns the plain string into attributed text that carries the letter spacing, text colour,
// a clear background, the font and the alignment. After waking the field reports the Aqua
// appearance.
TEST_F(SmallTextClassesTest, KernFieldDrawsItsTextAttributedAndBright) {
  auto kern = std::make_shared<TDKernTextField>(gfx::Rect{0, 0, 120, 20});
  auto blue = appkit::NSColor::colorWithRed(0, 0, 1);
  kern->setTextColor(blue);
  kern->setFont(appkit::NSFont::systemFontOfSize(11, appkit::NSFont::Weight::Semibold));
  kern->setAlignment(appkit::NSTextAlignment::Center);
  kern->setLetterSpacing(1.5);
  // A nib sets the plain text; waking gives it the attributes.
  kern->NSTextField::setStringValue("DELAY");
  kern->awakeFromNib();
  auto text = kern->attributedStringValue();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->string(), "DELAY");
  EXPECT_EQ(kern->stringValue(), "DELAY");
  auto attributes = text->attributesAtIndex(0);
  EXPECT_EQ(attributes.kern, 1.5);
  EXPECT_EQ(attributes.foregroundColor, blue->CGColor());
  EXPECT_EQ(attributes.backgroundColor, gfx::Color::clear());
  EXPECT_EQ(attributes.font, appkit::NSFont::systemFontOfSize(11, appkit::NSFont::Weight::Semibold));
  EXPECT_EQ(attributes.alignment, appkit::NSTextAlignment::Center);
  EXPECT_EQ(kern->appearance(), appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua));

  auto theme = TPUITheme::sharedInstance();
  // Naming a theme colour replaces the text colour with the theme's colour of that name and
  // re-applies the attributes; the text itself is kept.
  kern->setThemeTextColorName("textPropertyText");
  EXPECT_EQ(kern->themeTextColorName(), "textPropertyText");
  EXPECT_EQ(kern->textColor(), theme->textPropertyText());
  EXPECT_EQ(kern->attributedStringValue()->attributesAtIndex(0).foregroundColor, theme->textPropertyText()->CGColor());
  EXPECT_EQ(kern->attributedStringValue()->string(), "DELAY");
}

// Records whether a field editor existed at the moment of each callback.
class BecomeFirstResponderRecorder : public TDTextFieldDelegate {
 public:
  std::vector<bool> editingWhenTold;
  void textFieldDidBecomeFirstResponder(TDTextField& field) override {
    editingWhenTold.push_back(field.currentEditor() != nullptr);
  }
};

// The recorder sees false, so the delegate is told before editing starts. Only a
// TDTextFieldDelegate is told: with a plain delegate the recorder's count stays at 1.
TEST_F(SmallTextClassesTest, TextFieldTellsItsDelegateBeforeBecomingFirstResponder) {
  auto text = std::make_shared<TDTextField>(gfx::Rect{0, 40, 100, 22});
  window->contentView()->addSubview(text);
  auto recorder = std::make_shared<BecomeFirstResponderRecorder>();
  text->setDelegate(recorder);
  text->selectText(nullptr);
  EXPECT_EQ(recorder->editingWhenTold, std::vector<bool>{false});
  EXPECT_TRUE(text->currentEditor());
  // Any other delegate is not told.
  window->makeFirstResponder(nullptr);
  auto plain = std::make_shared<RecordingDelegate>();
  text->setDelegate(plain);
  text->selectText(nullptr);
  EXPECT_TRUE(text->currentEditor());
  EXPECT_EQ(recorder->editingWhenTold.size(), 1u);
}

// The cursor rect covers the whole bounds with the pointing hand. A mouse down sends clickAction:
// to the target with the field as sender.
TEST_F(SmallTextClassesTest, PointerFieldShowsTheHandAndSendsClickAction) {
  auto pointer = std::make_shared<TDPointerTextField>(gfx::Rect{0, 40, 100, 22});
  window->contentView()->addSubview(pointer);
  pointer->resetCursorRects();
  ASSERT_EQ(pointer->cursorRects().size(), 1u);
  EXPECT_EQ(pointer->cursorRects()[0].rect, pointer->bounds());
  EXPECT_EQ(pointer->cursorRects()[0].cursor, appkit::NSCursor::pointingHandCursor());

  std::vector<std::string> log;
  auto target = std::make_shared<appkit::NSResponder>();
  target->setActionHandler("clickAction:", [&](const rt::ObjectPtr& sender) {
    log.push_back(sender == pointer ? "target" : "target, other sender");
  });
  pointer->setTarget(target);
  // The point (10,50) in window coordinates lies inside the field's frame (x 0–100, y 40–62).
  auto down = NSEvent::mouseEvent(NSEventType::LeftMouseDown, {10, 50}, 0, 1, window);
  pointer->mouseDown(*down);
  EXPECT_EQ(log, std::vector<std::string>{"target"});

  // Without a target the action travels the responder chain.
  pointer->setTarget(nullptr);
  window->contentView()->setActionHandler("clickAction:", [&](const rt::ObjectPtr&) { log.push_back("chain"); });
  // The field is made first responder so the untargeted action starts at the field and climbs the
  // chain to the content view.
  window->makeFirstResponder(pointer);
  pointer->mouseDown(*down);
  EXPECT_EQ(log, (std::vector<std::string>{"target", "chain"}));
}

// becomeFirstResponder posts the begin-editing notification even when the delegate refuses editing
// and the answer is false, so the count rises to 2.
TEST_F(SmallTextClassesTest, TextViewPostsBeginEditingWhateverTheAnswer) {
  auto view = std::make_shared<TPTextView>(gfx::Rect{0, 100, 200, 60});
  window->contentView()->addSubview(view);
  int posted = 0;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      appkit::NSControlTextDidBeginEditingNotification, view, [&](const ns::Notification&) { ++posted; });
  EXPECT_TRUE(window->makeFirstResponder(view));
  EXPECT_EQ(posted, 1);
  // A delegate that refuses editing makes the answer NO; the post still goes out.
  struct Refuser : appkit::NSTextViewDelegate {
    bool textShouldBeginEditing(appkit::NSTextView&) override { return false; }
  };
  auto refuser = std::make_shared<Refuser>();
  view->setDelegate(refuser);
  EXPECT_FALSE(view->becomeFirstResponder());
  EXPECT_EQ(posted, 2);
  ns::NotificationCenter::defaultCenter().removeObserver(token);
}

// The cell border's layer takes the theme's bars border colour, which has alpha 0 and is fully
// transparent.
TEST_F(SmallTextClassesTest, CellBorderTakesTheThemeBarsBorderColourOnWaking) {
  auto border = std::make_shared<TDPropertiesCellBorder>(gfx::Rect{0, 0, 200, 1});
  border->awakeFromNib();
  auto colour = TPUITheme::sharedInstance()->barsBorderColor();
  ASSERT_TRUE(border->layer());
  EXPECT_EQ(border->layer()->backgroundColor, colour->CGColor());
  EXPECT_EQ(colour->alphaComponent(), 0);
}

// The hover border's failure is logged; the host fixture catches the post.
class LabelBorderFailureTest : public test::HostTest {};

// On the stack the border cannot make its tracking area. awakeFromNib catches the failure and logs
// one line naming the method and "Exception: ", and the border ends up with no hover area.
TEST_F(LabelBorderFailureTest, ABorderThatCannotTrackIsLoggedAndHasNoHover) {
  // Not held by a shared pointer: the tracking area cannot name its owner.
  TPPropertyLabelBorder border({0, 0, 100, 30});
  border.awakeFromNib();
  EXPECT_FALSE(border.mouseEnterTrackingArea());
  EXPECT_TRUE(border.trackingAreas().empty());
  // Draining the run loop lets the queued log post reach the fixture before logLines() is read.
  ns::RunLoop::main().runUntilIdle();
  auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("-[TPPropertyLabelBorder awakeFromNib] [Line "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Exception: "), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace zelto
