/*
 * Exercises controls and how they are presented: buttons, pop-up buttons, segmented controls,
 * stack views, collection views, popovers, sheets and alerts, appearances, animations, nibs and
 * storyboards. SetUp switches to a virtual clock, so animations and run-loop turns advance only
 * when a test advances them. TearDown closes any popover still shown, resets the application,
 * notification center, run loop and nib registry, and restores the real clock. The counter helper
 * builds a responder whose named actions append their names to a shared log, which the tests count
 * to see how many actions were sent.
 */
#include <gtest/gtest.h>

#include "platform/appkit/alert.h"
#include "platform/appkit/animation.h"
#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/collection_view.h"
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/stack_view.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"

namespace {

using namespace appkit;

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override { ns::Clock::useVirtual(1000); }
  void TearDown() override {
    NSAnimationContext::reset();
    // Closes popovers before the application and run loop are reset, so none is still listed as
    // shown in the next test.
    for (const auto& p : NSPopover::shownPopovers()) p->close();
    NSApplication::shared().reset();
    ns::NotificationCenter::defaultCenter().reset();
    ns::RunLoop::main().reset();
    NSNib::resetRegistry();
    ns::Clock::useReal();
  }
  // A responder that counts the actions it is sent, by name.
  std::shared_ptr<NSResponder> counter(std::vector<std::string>& log, std::vector<std::string> actions) {
    auto r = std::make_shared<NSResponder>();
    // The log is captured by reference and must outlive the responder; each action name is copied
    // into its own handler.
    for (auto& a : actions) r->setActionHandler(a, [&log, a](const rt::ObjectPtr&) { log.push_back(a); });
    return r;
  }
};

TEST_F(ControlsTest, ButtonsToggleTheirStateAndSendTheirAction) {
  std::vector<std::string> log;
  auto target = counter(log, {"pressed:"});
  // Momentary buttons stay off, switches toggle, radio buttons stay on once clicked, and with
  // mixed allowed the state cycles through three values.
  struct Case {
    NSButtonType type;
    bool mixed;
    std::vector<int> states;  // after each of three clicks
  } cases[] = {
      {NSButtonType::MomentaryPushIn, false, {0, 0, 0}},
      {NSButtonType::Switch, false, {1, 0, 1}},
      // Mixed allowed: off → mixed → on → off.
      {NSButtonType::PushOnPushOff, true, {NSControlStateValueMixed, 1, 0}},
      {NSButtonType::Switch, true, {NSControlStateValueMixed, 1, 0}},
      {NSButtonType::Radio, false, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    auto b = std::make_shared<NSButton>(gfx::Rect{0, 0, 80, 24});
    b->setButtonType(c.type);
    b->setAllowsMixedState(c.mixed);
    b->setTarget(target);
    b->setAction("pressed:");
    for (int expected : c.states) {
      b->performClick(nullptr);
      EXPECT_EQ(b->state(), expected) << int(c.type);
    }
  }
  // Five cases of three clicks each: every click of an enabled button sends the action whether or
  // not its state changed, giving 15.
  EXPECT_EQ(log.size(), 15u);
  auto disabled = NSButton::buttonWithTitle("Off", target, "pressed:");
  disabled->setEnabled(false);
  disabled->performClick(nullptr);
  EXPECT_EQ(log.size(), 15u);
  target.reset();  // the target is weak: a click then finds nobody
  // Without a target the action reaches nobody and sendAction returns false.
  EXPECT_FALSE(NSButton::buttonWithTitle("x", nullptr, "pressed:")->sendAction());
}

TEST_F(ControlsTest, PopUpButtonsSelectItemsAndReportTheUsersChoice) {
  std::vector<std::string> log;
  auto target = counter(log, {"chose:"});
  auto popup = std::make_shared<NSPopUpButton>(gfx::Rect{0, 0, 120, 22});
  popup->addItemsWithTitles({"One", "Two", "Three"});
  popup->itemAtIndex(2)->setTag(7);
  popup->setTarget(target);
  popup->setAction("chose:");
  EXPECT_EQ(popup->titleOfSelectedItem(), "One");
  // The tag set on the third item selects index 2 and turns that item's state on; an unknown tag
  // returns false and leaves the selection alone.
  EXPECT_TRUE(popup->selectItemWithTag(7));
  EXPECT_EQ(popup->indexOfSelectedItem(), 2);
  EXPECT_EQ(popup->itemAtIndex(2)->state(), NSControlStateValueOn);
  EXPECT_FALSE(popup->selectItemWithTag(99));
  EXPECT_EQ(popup->indexOfSelectedItem(), 2);
  EXPECT_TRUE(log.empty());  // programmatic selection sends nothing

  std::vector<std::string> itemRuns;
  popup->itemAtIndex(1)->setAction([&](NSMenuItem& item) { itemRuns.push_back(item.title()); });
  // Unlike the programmatic selections above, this runs both the item's own handler and the
  // popup's target action.
  popup->selectItemAtIndexAndSendAction(1);
  EXPECT_EQ(popup->title(), "Two");
  EXPECT_EQ(itemRuns, std::vector<std::string>{"Two"});
  EXPECT_EQ(log, std::vector<std::string>{"chose:"});

  popup->addItemWithTitle("One");  // an existing title moves to the end
  EXPECT_EQ(popup->itemTitles(), (std::vector<std::string>{"Two", "Three", "One"}));
  popup->removeItemAtIndex(0);  // the selected one: the first becomes selected
  EXPECT_EQ(popup->titleOfSelectedItem(), "Three");
}

TEST_F(ControlsTest, SegmentedControlsByTrackingMode) {
  std::vector<std::string> log;
  auto target = counter(log, {"segment:"});
  auto seg = std::make_shared<NSSegmentedControl>(gfx::Rect{0, 0, 90, 24});
  seg->setSegmentCount(3);
  // Tags 10, 11 and 12 go to segments 0, 1 and 2.
  for (long i = 0; i < 3; ++i) seg->setTag(10 + i, i);
  seg->setTarget(target);
  seg->setAction("segment:");
  EXPECT_EQ(seg->selectedSegment(), -1);
  seg->setSelectedSegment(1);
  // Tag 12 selects segment 2, and in the default tracking mode that deselects segment 1.
  EXPECT_TRUE(seg->selectSegmentWithTag(12));
  EXPECT_FALSE(seg->isSelectedForSegment(1));
  EXPECT_EQ(seg->selectedSegment(), 2);
  // An index past the three segments clears the selection to −1.
  seg->setSelectedSegment(5);
  EXPECT_EQ(seg->selectedSegment(), -1);
  // The 90-wide control splits into three 30-wide segments, so x 45 falls in segment 1 and segment
  // 2 spans 60 to 90.
  EXPECT_EQ(seg->segmentAtPoint({45, 5}), 1);
  EXPECT_EQ(seg->rectForSegment(2), (gfx::Rect{60, 0, 30, 24}));

  auto window = NSWindow::make({0, 0, 200, 100});
  window->contentView()->addSubview(seg);
  // A press at x 75 in the window lands in segment 2 and sends the first action.
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::LeftMouseDown, {75, 10}));
  EXPECT_EQ(seg->selectedSegment(), 2);
  // In select-any mode each click toggles its own segment alone: 0 turns on, and 2, selected
  // before, turns off.
  seg->setTrackingMode(NSSegmentSwitchTracking::SelectAny);
  seg->clickSegment(0);
  seg->clickSegment(2);
  EXPECT_TRUE(seg->isSelectedForSegment(0));
  EXPECT_FALSE(seg->isSelectedForSegment(2));
  seg->setEnabled(false, 1);
  seg->clickSegment(1);
  // Three actions: the press and the two clicks; the click on the disabled segment 1 sends none.
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(ControlsTest, StackViewsFitAndLayOutTheirVisibleViews) {
  auto stack = std::make_shared<NSStackView>(gfx::Rect{0, 0, 200, 300});
  stack->setOrientation(NSUserInterfaceLayoutOrientation::Vertical);
  stack->setSpacing(4);
  stack->setEdgeInsets({10, 5, 10, 5});
  stack->setAlignment(NSLayoutAttribute::Leading);
  auto a = std::make_shared<NSView>(gfx::Rect{0, 0, 50, 20});
  auto b = std::make_shared<NSView>(gfx::Rect{0, 0, 80, 30});
  auto c = std::make_shared<NSView>(gfx::Rect{0, 0, 60, 40});
  stack->setViews({a, b, c});
  // Height 10 + 20 + 4 + 30 + 4 + 40 + 10 = 118 and width 80 + 5 + 5 = 90; b sits below a at y 10
  // + 20 + 4 = 34.
  EXPECT_EQ(stack->fittingSize(), (gfx::Size{90, 118}));
  EXPECT_EQ(b->frame(), (gfx::Rect{5, 34, 80, 30}));  // from the top: the stack is flipped
  b->setHidden(true);
  // A hidden view takes neither room nor spacing: height 10 + 20 + 4 + 40 + 10 = 84, width 60 + 10
  // = 70, and c moves up to b's old place.
  EXPECT_EQ(stack->fittingSize(), (gfx::Size{70, 84}));
  EXPECT_EQ(c->frame(), (gfx::Rect{5, 34, 60, 40}));
  stack->setAlignment(NSLayoutAttribute::Width);
  // Width alignment stretches each view to the stack's width less the insets: 200 − 5 − 5 = 190.
  EXPECT_EQ(c->frame().width, 190);
  stack->removeArrangedSubview(a);
  EXPECT_EQ(a->superview(), stack);  // stays a subview
  EXPECT_EQ(stack->arrangedSubviews().size(), 2u);
}

// Rows of the collection view: one per entry of `rows`.
class Rows : public NSCollectionViewDataSource {
 public:
  long count = 0;
  // Reports count for every section asked about.
  long numberOfItemsInSection(NSCollectionView&, long) override { return count; }
  std::shared_ptr<NSCollectionViewItem> itemForRepresentedObjectAtIndexPath(NSCollectionView& view,
                                                                             const NSIndexPath& path) override {
    // Builds each item through the view from the nib registered as Row and tags it with its index;
    // a null item is returned as it is.
    auto item = view.makeItemWithIdentifier("Row", path);
    if (item) item->setRepresentedObject(rt::Value(path.item));
    return item;
  }
};

TEST_F(ControlsTest, CollectionViewFlowLayoutAndScrollPositionOnReload) {
  int built = 0;
  // Counts nib loads; each load yields a plain view and an item as its top-level objects.
  NSNib::registerNib("Row", [&](const rt::ObjectPtr&) -> std::vector<rt::ObjectPtr> {
    ++built;
    return {std::make_shared<NSView>(), std::make_shared<NSCollectionViewItem>()};
  });
  auto scroll = std::make_shared<NSScrollView>(gfx::Rect{0, 0, 304, 200});
  auto collection = std::make_shared<NSCollectionView>();
  scroll->setDocumentView(collection);
  auto layout = std::make_shared<NSCollectionViewFlowLayout>();
  // Full-width, 50-high items with no spacing stack one per row, so 20 rows make the view 1000
  // high and row 3 starts at y 150.
  layout->itemSize = {scroll->bounds().width, 50};
  layout->minimumLineSpacing = 0;
  layout->minimumInteritemSpacing = 0;
  collection->setCollectionViewLayout(layout);
  collection->registerNib("Row", "Row");
  auto rows = std::make_shared<Rows>();
  rows->count = 20;
  collection->setDataSource(rows);
  collection->reloadData();
  // One nib load for each of the 20 items.
  EXPECT_EQ(built, 20);
  EXPECT_EQ(collection->frame().size(), (gfx::Size{304, 1000}));
  EXPECT_EQ(collection->frameForItemAtIndexPath({0, 3}), (gfx::Rect{0, 150, 304, 50}));
  EXPECT_EQ(collection->itemAtIndexPath({0, 3})->view()->frame(), (gfx::Rect{0, 150, 304, 50}));

  scroll->contentView()->scrollToPoint({0, 500});
  rows->count = 19;
  // 19 rows are 950 high, which lets the 200-high clip view scroll as far as 750, so 500 stays.
  collection->reloadData();
  EXPECT_EQ(scroll->contentView()->bounds().origin(), (gfx::Point{0, 500}));
  rows->count = 5;  // shorter than the position: the clip view keeps within it
  collection->reloadData();
  // 5 rows are 250 high, so the origin is pulled back to 250 − 200 = 50.
  EXPECT_EQ(scroll->contentView()->bounds().origin(), (gfx::Point{0, 50}));

  // A smaller flow: three 90-wide items per row with 10 between them.
  NSCollectionViewFlowLayout grid;
  grid.itemSize = {90, 40};
  grid.sectionInset = {5, 7, 5, 7};
  // One section of four items across 304: 304 − 7 − 7 = 290 leaves 20 after three items, 10 per
  // gap, so item 2 sits at 7 + 2 × 100 = 207 and item 3 wraps to y 5 + 40 + 10 = 55.
  auto frames = grid.layoutItems({4}, 304);
  EXPECT_EQ(frames[0][2], (gfx::Rect{207, 5, 90, 40}));
  EXPECT_EQ(frames[0][3], (gfx::Rect{7, 55, 90, 40}));
}

TEST_F(ControlsTest, PopoversShowAndCloseIncludingTransientOnes) {
  auto window = NSWindow::make({100, 100, 400, 300});
  auto anchor = std::make_shared<NSView>(gfx::Rect{50, 50, 20, 20});
  window->contentView()->addSubview(anchor);
  auto content = std::make_shared<NSViewController>();
  content->setView(std::make_shared<NSView>(gfx::Rect{0, 0, 480, 390}));
  auto popover = std::make_shared<NSPopover>();
  popover->setContentViewController(content);
  popover->setBehavior(NSPopoverBehavior::Transient);
  popover->showRelativeToRect(anchor->bounds(), anchor, NSRectEdge::MinX);
  EXPECT_TRUE(popover->isShown());
  ASSERT_NE(popover->popoverWindow(), nullptr);
  // The anchor is at (150, 150) on screen, the window's 100 plus 50; the 480-wide popover ends at
  // its left edge, x 150 − 480 = −330, and is centred on it vertically, 160 − 390 / 2 = −35.
  EXPECT_EQ(popover->popoverWindow()->frame(), (gfx::Rect{-330, -35, 480, 390}));  // left of the anchor on screen
  // Showing places the content view in the popover's own window.
  EXPECT_EQ(content->view()->window(), popover->popoverWindow());
  EXPECT_EQ(NSPopover::shownPopovers().size(), 1u);

  // A click inside the popover keeps it; one in another window closes it.
  popover->popoverWindow()->sendEvent(*NSEvent::mouseEvent(NSEventType::LeftMouseDown, {10, 10}));
  EXPECT_TRUE(popover->isShown());
  window->sendEvent(*NSEvent::mouseEvent(NSEventType::LeftMouseDown, {10, 10}));
  EXPECT_FALSE(popover->isShown());
  EXPECT_EQ(content->view()->window(), nullptr);
  popover->close();  // closing again does nothing

  // Presented by a controller: dismissing closes it and forgets the presenter.
  auto presenter = std::make_shared<NSViewController>();
  window->contentView()->addSubview(presenter->view());
  auto shown = std::make_shared<NSViewController>();
  // Application-defined behaviour leaves closing to the code, here the dismissal below.
  presenter->presentViewController(shown, {}, anchor, NSRectEdge::MaxY, NSPopoverBehavior::ApplicationDefined);
  EXPECT_EQ(shown->presentingViewController(), presenter);
  shown->dismissController(nullptr);
  EXPECT_EQ(shown->presentingViewController(), nullptr);
  EXPECT_TRUE(NSPopover::shownPopovers().empty());
}

TEST_F(ControlsTest, SheetsComeAndGoWithTheirCompletion) {
  auto window = NSWindow::make({0, 0, 400, 300});
  auto presenter = std::make_shared<NSViewController>();
  window->contentView()->addSubview(presenter->view());
  auto sheet = std::make_shared<NSViewController>();
  sheet->setView(std::make_shared<NSView>(gfx::Rect{0, 0, 200, 100}));
  // The sheet's content view is the presented controller's view, and dismissing that controller
  // detaches the sheet.
  presenter->presentViewControllerAsSheet(sheet);
  ASSERT_NE(window->attachedSheet(), nullptr);
  EXPECT_EQ(window->attachedSheet()->contentView(), sheet->view());
  sheet->dismissController(nullptr);
  EXPECT_EQ(window->attachedSheet(), nullptr);

  long code = 0;
  auto plain = NSWindow::make({0, 0, 100, 100});
  window->beginSheet(plain, [&](NSModalResponse r) { code = r; });
  // The completion receives the code given to endSheet.
  window->endSheet(plain, NSModalResponseOK);
  EXPECT_EQ(code, NSModalResponseOK);

  // Alert sheets answer from the scripted responder on the next turn.
  ScriptedResponder::shared().pushAnswer("Delete");
  auto alert = std::make_shared<NSAlert>();
  alert->addButtonWithTitle("Cancel");
  alert->addButtonWithTitle("Delete");
  long response = 0;
  alert->beginSheetModalForWindow(window, [&](long r) { response = r; });
  // Nothing answers until the run loop turns; then Delete, the second button added, gives the
  // second-button return.
  EXPECT_EQ(response, 0);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(response, NSAlertSecondButtonReturn);
  // TearDown does not reset the scripted responder, so its answers are cleared here.
  ScriptedResponder::shared().reset();
}

TEST_F(ControlsTest, AControllerWhoseWindowWasBegunAsASheetEndsThatSheetOnDismissal) {
  auto window = NSWindow::make({0, 0, 400, 300});
  auto controller = std::make_shared<NSViewController>();
  auto sheet = NSWindow::make({0, 0, 200, 100});
  sheet->setContentViewController(controller);
  std::vector<NSModalResponse> codes;
  window->beginSheet(sheet, [&](NSModalResponse r) { codes.push_back(r); });
  ASSERT_EQ(window->attachedSheet(), sheet);
  // Dismissing the content controller of a window begun as a sheet ends that sheet and reports
  // cancel to the completion.
  controller->dismissController(nullptr);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_EQ(sheet->sheetParent(), nullptr);
  EXPECT_EQ(codes, std::vector<NSModalResponse>{NSModalResponseCancel});

  // No longer a sheet, a window of its own, or no view yet: nothing happens.
  controller->dismissController(nullptr);
  auto plain = NSWindow::make({0, 0, 100, 100});
  auto content = std::make_shared<NSViewController>();
  plain->setContentViewController(content);
  content->dismissController(nullptr);
  auto unloaded = std::make_shared<NSViewController>();
  unloaded->dismissController(nullptr);
  // Only the first dismissal reached a sheet; the others left the plain window's content and the
  // unloaded controller untouched.
  EXPECT_EQ(codes.size(), 1u);
  EXPECT_EQ(plain->contentView(), content->view());
  EXPECT_FALSE(unloaded->isViewLoaded());
}

TEST_F(ControlsTest, AppearanceChangesReachObserversAndViews) {
  class Watcher : public NSView {
   public:
    int changes = 0;
    void viewDidChangeEffectiveAppearance() override { ++changes; }
  };
  auto& app = NSApplication::shared();
  auto window = NSWindow::make({0, 0, 100, 100});
  window->orderFront();
  auto view = std::make_shared<Watcher>();
  window->contentView()->addSubview(view);
  std::vector<std::string> seen;
  // Records the name of each new effective appearance of the application until the token is
  // removed.
  auto token = app.addEffectiveAppearanceObserver([&](const auto& a) { seen.push_back(a->name()); });
  EXPECT_FALSE(view->effectiveAppearance()->isDark());
  app.setAppearance(NSAppearance::appearanceNamed(NSAppearanceNameDarkAqua));
  EXPECT_TRUE(view->effectiveAppearance()->isDark());
  EXPECT_EQ(view->changes, 1);
  // From here the view's own Aqua overrides whatever the application sets.
  view->setAppearance(NSAppearance::appearanceNamed(NSAppearanceNameAqua));  // its own wins
  app.setAppearance(nullptr);
  EXPECT_EQ(view->changes, 2);  // its own change only; the application's no longer reaches it
  app.removeEffectiveAppearanceObserver(token);
  app.setSystemAppearance(NSAppearance::appearanceNamed(NSAppearanceNameDarkAqua));
  // Clearing the application's appearance gave Aqua, the second name recorded; the later system
  // change came after removal and is absent.
  EXPECT_EQ(seen, (std::vector<std::string>{NSAppearanceNameDarkAqua, NSAppearanceNameAqua}));
  EXPECT_EQ(NSAppearance::appearanceNamed("nope"), nullptr);
}

TEST_F(ControlsTest, AnimationsAdvanceWithTheRunLoopClock) {
  auto view = std::make_shared<NSView>(gfx::Rect{0, 0, 100, 100});
  view->setAlphaValue(0);
  int completions = 0;
  NSAnimationContext::runAnimationGroup(
      [&](NSAnimationContext& context) {
        context.setDuration(0.5);
        animator(view).setAlphaValue(1);
        animator(view).setFrameOrigin({100, 0});
      },
      [&] { ++completions; });
  EXPECT_EQ(view->alphaValue(), 0);
  ns::RunLoop::main().advance(0.25);
  // A quarter of a second into the half-second animation, both values are near halfway.
  EXPECT_NEAR(view->alphaValue(), 0.5, 0.04);
  EXPECT_NEAR(view->frame().x, 50, 4);
  EXPECT_EQ(completions, 0);
  // 0.55 s in all passes the end: final values, one completion and no animation left running.
  ns::RunLoop::main().advance(0.3);
  EXPECT_EQ(view->alphaValue(), 1);
  EXPECT_EQ(view->frame().x, 100);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(NSAnimationContext::runningAnimations(), 0u);
  animator(view).setAlphaValue(0.2);  // outside a group: at once
  EXPECT_EQ(view->alphaValue(), 0.2);
}

TEST_F(ControlsTest, NibsAndStoryboardsBuildByName) {
  class Awake : public NSView {
   public:
    int awakes = 0;
    void awakeFromNib() override { ++awakes; }
  };
  std::shared_ptr<Awake> child;
  NSNib::registerNib("Panel", [&](const rt::ObjectPtr&) -> std::vector<rt::ObjectPtr> {
    auto top = std::make_shared<Awake>();
    child = std::make_shared<Awake>();
    top->addSubview(child);
    return {top};
  });
  // Loading runs awakeFromNib once on the top-level view and once on its nested child.
  auto top = NSNib::firstObjectOfClass<Awake>("Panel");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->awakes, 1);
  EXPECT_EQ(child->awakes, 1);
  // No top-level NSButton and no nib named Missing both give nullptr.
  EXPECT_EQ(NSNib::firstObjectOfClass<NSButton>("Panel"), nullptr);
  EXPECT_EQ(NSNib::nibNamed("Missing"), nullptr);

  // Registers a factory for the Alert controller of the Main storyboard; asking for another
  // identifier throws, and another storyboard name gives nullptr.
  NSStoryboard::registerController("Main", "Alert", [] { return std::make_shared<NSViewController>(); });
  auto board = NSStoryboard::storyboardWithName("Main");
  ASSERT_NE(board, nullptr);
  auto controller = std::dynamic_pointer_cast<NSViewController>(board->instantiateControllerWithIdentifier("Alert"));
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->storyboard(), board);
  EXPECT_THROW(board->instantiateControllerWithIdentifier("Nope"), rt::Exception);
  EXPECT_EQ(NSStoryboard::storyboardWithName("Other"), nullptr);
}

}  // namespace
