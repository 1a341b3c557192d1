// Section headers: button wiring, the visibility operations, and the expand
// button's section, stack view, user-collapse memory, analytics and failures.
#include "plugin/ui/panel_header.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <tuple>

#include "platform/appkit/nib.h"
#include "platform/appkit/stack_view.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto {
namespace {

using appkit::NSButton;
using appkit::NSControlStateValueOff;
using appkit::NSControlStateValueOn;

// Records add and trash callbacks with the header they came from; with raise set, every callback
// throws before recording anything.
class RecordingHeaderDelegate : public TPPanelHeaderDelegate {
 public:
  std::vector<std::string> calls;
  TPPanelHeader* header = nullptr;
  bool raise = false;
  void headerAddPressed(TPPanelHeader& h) override { note("add", h); }
  void headerTrashPressed(TPPanelHeader& h) override { note("trash", h); }

 private:
  void note(const char* call, TPPanelHeader& h) {
    if (raise) throw std::runtime_error("delegate failed");
    calls.push_back(call);
    header = &h;
  }
};

// Counts toggles and keeps the button that sent the last one.
class RecordingExpandDelegate : public TPPanelExpandButtonDelegate {
 public:
  int toggles = 0;
  TPPanelExpandButton* button = nullptr;
  void expandButtonDidToggle(TPPanelExpandButton& b) override {
    ++toggles;
    button = &b;
  }
};

// A header as its nib builds it: the buttons are its subviews.
struct HeaderNib {
  std::shared_ptr<TPPanelHeader> header = appkit::NSView::make<TPPanelHeader>(gfx::Rect{0, 0, 200, 24});
  std::shared_ptr<NSButton> add = appkit::NSView::make<NSButton>();
  std::shared_ptr<NSButton> addWithGroup = appkit::NSView::make<NSButton>();
  std::shared_ptr<NSButton> trash = appkit::NSView::make<NSButton>();
  std::shared_ptr<TPPanelExpandButton> expand = appkit::NSView::make<TPPanelExpandButton>();
  std::shared_ptr<RecordingHeaderDelegate> delegate = std::make_shared<RecordingHeaderDelegate>();

  // Subviews, outlets and the delegate come first and waking comes last, the order a nib load
  // follows.
  HeaderNib() {
    for (const auto& b : {add, addWithGroup, trash, std::static_pointer_cast<NSButton>(expand)})
      header->addSubview(b);
    header->setAddButton(add);
    header->setAddButtonWithGroup(addWithGroup);
    header->setTrashButton(trash);
    header->setExpandButton(expand);
    header->setDelegate(delegate);
    appkit::awakeBuiltObjects({header});
  }
};

// Both add buttons end in headerAddPressed, and every callback carries the header itself.
TEST(TPPanelHeaderTest, ButtonsReachTheDelegateWithTheHeader) {
  struct Case {
    const char* button;
    const char* call;
  };
  for (const Case& c : {Case{"add", "add"}, Case{"addWithGroup", "add"}, Case{"trash", "trash"}}) {
    SCOPED_TRACE(c.button);
    HeaderNib nib;
    auto button = std::string(c.button) == "add" ? nib.add : std::string(c.button) == "trash" ? nib.trash
                                                                                              : nib.addWithGroup;
    button->performClick(nullptr);
    EXPECT_EQ(nib.delegate->calls, std::vector<std::string>{c.call});
    EXPECT_EQ(nib.delegate->header, nib.header.get());
  }
}

TEST(TPPanelHeaderTest, VisibilityOperations) {
  struct Case {
    const char* name;
    std::function<void(TPPanelHeader&)> operation;
    bool add, addWithGroup, trash, expand;  // hidden afterwards
  };
  // Each show-only operation shows one button and hides the other three; hideAllActions(false)
  // shows add, trash and expand but leaves add-with-group hidden.
  const std::vector<Case> cases = {
      {"hideAllActions:YES", [](TPPanelHeader& h) { h.hideAllActions(true); }, true, true, true, true},
      {"hideAllActions:NO", [](TPPanelHeader& h) { h.hideAllActions(false); }, false, true, false, false},
      {"showAddOnly", [](TPPanelHeader& h) { h.showAddOnly(); }, false, true, true, true},
      {"showAddWithGroupOnly", [](TPPanelHeader& h) { h.showAddWithGroupOnly(); }, true, false, true, true},
      {"showTrashOnly", [](TPPanelHeader& h) { h.showTrashOnly(); }, true, true, false, true},
  };
  // Every case runs from all hidden and from all shown, so the result never depends on what was
  // visible before.
  for (const Case& c : cases)
    for (bool startHidden : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (startHidden ? " from all hidden" : " from all shown"));
      HeaderNib nib;
      // The header's subviews are exactly the four buttons.
      for (const auto& b : nib.header->subviews()) b->setHidden(startHidden);
      c.operation(*nib.header);
      EXPECT_EQ(nib.add->isHidden(), c.add);
      EXPECT_EQ(nib.addWithGroup->isHidden(), c.addWithGroup);
      EXPECT_EQ(nib.trash->isHidden(), c.trash);
      EXPECT_EQ(nib.expand->isHidden(), c.expand);
    }
}

TEST(TPPanelHeaderTest, VisibilityWithMissingOutletsChangesTheOthers) {
  HeaderNib nib;
  // Clearing two outlets puts their buttons out of the header's reach, although they stay its
  // subviews.
  nib.header->setTrashButton(nullptr);
  nib.header->setExpandButton(nullptr);
  nib.header->showTrashOnly();
  EXPECT_TRUE(nib.add->isHidden());
  EXPECT_TRUE(nib.addWithGroup->isHidden());
  EXPECT_FALSE(nib.trash->isHidden());  // no longer the header's outlet
}

// An expand button over a section, as a nib wires it.
struct ExpandNib {
  std::shared_ptr<TPPanelExpandButton> button = appkit::NSView::make<TPPanelExpandButton>();
  std::shared_ptr<appkit::NSView> section = appkit::NSView::make(gfx::Rect{0, 0, 200, 50});
  std::shared_ptr<RecordingExpandDelegate> delegate = std::make_shared<RecordingExpandDelegate>();

  // The button starts expanded by default; On means the section is shown.
  explicit ExpandNib(bool open = true) {
    button->setButtonType(appkit::NSButtonType::PushOnPushOff);
    button->setState(open ? NSControlStateValueOn : NSControlStateValueOff);
    button->setExpantionView(section);
    button->setDelegate(delegate);
    appkit::awakeBuiltObjects({button});
  }
};

TEST(TPPanelExpandButtonTest, ClickHidesAndShowsASectionInAStackViewAndRefitsIt) {
  ExpandNib nib;
  auto header = appkit::NSView::make(gfx::Rect{0, 0, 200, 20});
  auto stack = appkit::NSStackView::stackViewWithViews({header, nib.section});
  stack->setOrientation(appkit::NSUserInterfaceLayoutOrientation::Vertical);
  stack->setSpacing(0);
  // The stack is given 300 points, more than its content, so a refit shows up as a new height.
  stack->setFrame({5, 7, 200, 300});

  nib.button->performClick(nullptr);
  EXPECT_EQ(nib.button->state(), NSControlStateValueOff);
  EXPECT_TRUE(nib.section->isHidden());
  EXPECT_TRUE(nib.button->collapsedByUser());
  // Collapsing refits the stack to the header alone, 20 high, keeping its origin; the delegate
  // hears of it with the button.
  EXPECT_EQ(stack->frame(), (gfx::Rect{5, 7, 200, 20}));
  EXPECT_EQ(nib.delegate->toggles, 1);
  EXPECT_EQ(nib.delegate->button, nib.button.get());

  nib.button->performClick(nullptr);
  EXPECT_FALSE(nib.section->isHidden());
  EXPECT_FALSE(nib.button->collapsedByUser());
  // Expanding again restores 20 + 50 = 70 and clears the user-collapse flag.
  EXPECT_EQ(stack->frame(), (gfx::Rect{5, 7, 200, 70}));
  EXPECT_EQ(nib.delegate->toggles, 2);
}

TEST(TPPanelExpandButtonTest, SectionInAPlainViewNeverTellsTheDelegate) {
  ExpandNib nib;
  auto plain = appkit::NSView::make(gfx::Rect{0, 0, 200, 300});
  plain->addSubview(nib.section);
  // Hiding and showing still work in a plain superview, but nothing is resized and the delegate is
  // not told.
  nib.button->performClick(nullptr);
  EXPECT_TRUE(nib.section->isHidden());
  nib.button->expand();
  EXPECT_FALSE(nib.section->isHidden());
  EXPECT_EQ(plain->frame().height, 300);
  EXPECT_EQ(nib.delegate->toggles, 0);
}

TEST(TPPanelExpandButtonTest, UserCollapseSurvivesSelectionChangesUntilExpanded) {
  ExpandNib nib;
  nib.button->performClick(nullptr);  // the user closes the section
  // A programmatic collapse after the user's leaves the user's choice in place, so
  // expandIfUserAllows keeps the section shut.
  nib.button->collapse();             // the selection changes
  nib.button->expandIfUserAllows();
  EXPECT_EQ(nib.button->state(), NSControlStateValueOff);
  EXPECT_TRUE(nib.section->isHidden());

  nib.button->expand();  // the owner's explicit expand opens it, the user's choice stays
  EXPECT_EQ(nib.button->state(), NSControlStateValueOn);
  EXPECT_FALSE(nib.section->isHidden());
  EXPECT_TRUE(nib.button->collapsedByUser());

  // A collapse the user never made sets no flag, so expandIfUserAllows reopens the section.
  ExpandNib untouched;
  untouched.button->collapse();
  EXPECT_TRUE(untouched.section->isHidden());
  EXPECT_FALSE(untouched.button->collapsedByUser());
  untouched.button->expandIfUserAllows();
  EXPECT_FALSE(untouched.section->isHidden());
}

TEST(TPPanelExpandButtonTest, CollapseAndExpandActOnlyOnAChange) {
  ExpandNib nib(/*open=*/false);
  nib.section->setHidden(false);  // out of step with the state on purpose
  // The button is already off, so collapse does nothing and the section stays out of step until
  // updateFromButtonState applies the state.
  nib.button->collapse();         // already off: nothing is updated
  EXPECT_FALSE(nib.section->isHidden());
  nib.button->updateFromButtonState();
  EXPECT_TRUE(nib.section->isHidden());
}

TEST(TPPanelExpandButtonTest, MissingExpansionViewStillRecordsTheUsersChoice) {
  ExpandNib nib;
  nib.button->setExpantionView(nullptr);
  // With no section to hide, the click is still recorded as the user's, but the delegate hears
  // nothing.
  nib.button->performClick(nullptr);
  EXPECT_TRUE(nib.button->collapsedByUser());
  EXPECT_EQ(nib.delegate->toggles, 0);
}

using PanelHeaderHostTest = zelto::test::HostTest;

TEST_F(PanelHeaderHostTest, UserClicksSendTheButtonsAnalyticsEventOnly) {
  ExpandNib nib;
  // The event name given to the button is sent on user clicks only; collapse, expand and
  // expandIfUserAllows send none.
  nib.button->setMixpanelEvent("Panel.Section.Toggled");
  nib.button->performClick(nullptr);
  nib.button->collapse();
  nib.button->expand();
  nib.button->expandIfUserAllows();
  EXPECT_EQ(events(), std::vector<std::string>{"Panel.Section.Toggled"});

  ExpandNib silent;
  // A button without an event name sends nothing.
  silent.button->performClick(nullptr);
  EXPECT_EQ(events().size(), 1u);
}

// What a click could change on the header's buttons: their look and wiring.
using ButtonState = std::tuple<bool, int, bool, rt::ObjectPtr, std::string>;
// One tuple per button (hidden, state, enabled, target and action) in the order add,
// add-with-group, trash, expand.
std::vector<ButtonState> buttonStates(const HeaderNib& nib) {
  std::vector<ButtonState> out;
  for (const auto& b : {nib.add, nib.addWithGroup, nib.trash, std::static_pointer_cast<NSButton>(nib.expand)})
    out.emplace_back(b->isHidden(), b->state(), b->isEnabled(), b->target(), b->action());
  return out;
}

TEST_F(PanelHeaderHostTest, ButtonsWithoutADelegateDoNothing) {
  struct Case {
    const char* name;
    std::function<void(HeaderNib&)> dropDelegate;
  };
  const Case cases[] = {
      {"delegate unset", [](HeaderNib& nib) { nib.header->setDelegate({}); }},
      // The link is weak: a released delegate answers nothing.
      {"delegate released", [](HeaderNib& nib) { nib.delegate.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases run in the same fixture, so the recorded posts are cleared each round.
    posts.clear();
    HeaderNib nib;
    // Watches the original delegate: in the released case it is gone and the calls check below is
    // skipped.
    std::weak_ptr<RecordingHeaderDelegate> dropped = nib.delegate;
    c.dropDelegate(nib);
    const std::vector<ButtonState> before = buttonStates(nib);
    for (const auto& button : {nib.add, nib.addWithGroup, nib.trash}) button->performClick(nullptr);

    // The header reports no delegate in both cases, a released one included.
    EXPECT_FALSE(nib.header->delegate());
    if (auto d = dropped.lock()) {
      EXPECT_EQ(d->calls, std::vector<std::string>{});
    }
    // The clicks left every button's look and wiring as they were, and nothing was logged or sent.
    EXPECT_EQ(buttonStates(nib), before);
    EXPECT_EQ(logLines(), std::vector<std::string>{});
    EXPECT_EQ(events(), std::vector<std::string>{});

    // Still wired, and nothing was held back: a delegate set now hears the
    // next click only.
    auto later = std::make_shared<RecordingHeaderDelegate>();
    nib.header->setDelegate(later);
    nib.trash->performClick(nullptr);
    EXPECT_EQ(later->calls, std::vector<std::string>{"trash"});
  }
}

// An exception from the delegate is caught rather than passed on; exactly one log line records it,
// naming the header's add action and carrying the exception's message.
TEST_F(PanelHeaderHostTest, ADelegateExceptionIsLoggedAndStopsThere) {
  HeaderNib nib;
  nib.delegate->raise = true;
  nib.add->performClick(nullptr);
  auto lines = logLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("-[TPPanelHeader addPressed:] [Line "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("Exception: "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("delegate failed"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace zelto
