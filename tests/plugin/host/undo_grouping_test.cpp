/*
 * Tests how the plugin's undo grouping follows the run loop and the mouse. Nested begins within
 * one turn open a single host undo group, and queued lowerings close it. A drag holds one level
 * until the button is released. A group ends on the undo manager that began it. The fixture loads
 * the plugin, starts TPSketch, opens a document and appends group opens, group closes and
 * left-mouse-up notifications to the shared trace vector, so each test asserts on the strings in
 * trace and their order. A document opened later must be passed to watch before its events appear,
 * under its own name.
 */
#include "tests/plugin/host/host_fixture.h"

#include "plugin/entry/tp_sketch.h"
#include "plugin/layout/document_observer.h"
#include "plugin/panel/panel_controller.h"

namespace zelto::test {
namespace {

class UndoGroupingTest : public HostTest {
 protected:
  // loadPlugin must run before TPSketch::start. Draining the main run loop before watching keeps
  // work queued while the document opened out of the trace, so trace starts empty.
  void SetUp() override {
    HostTest::SetUp();
    loadPlugin();
    TPSketch::start();
    document = openDocument();
    ns::RunLoop::main().runUntilIdle();
    watch(document, "doc");
    // Every left-mouse-up notification appends "mouseUp", whatever its sender. Tests count these
    // entries to check that the end of a drag is announced exactly once.
    ns::NotificationCenter::defaultCenter().addObserver(kTPNotificationEventTypeLeftMouseUp, nullptr,
                                                        [this](const ns::Notification&) { trace.push_back("mouseUp"); });
  }
  // Only GroupOpened and GroupClosed events are recorded. The name prefix lets one trace tell
  // several documents apart, for example "doc close" against "other close".
  void watch(const std::shared_ptr<sketch::MSDocument>& doc, const std::string& name) {
    doc->undoManager()->setObserver([this, name](const sketch::UndoEvent& e) {
      if (e.kind == sketch::UndoEvent::Kind::GroupOpened) trace.push_back(name + " open");
      if (e.kind == sketch::UndoEvent::Kind::GroupClosed) trace.push_back(name + " close");
    });
  }

  std::shared_ptr<sketch::MSDocument> document;
  std::vector<std::string> trace;
};

TEST_F(UndoGroupingTest, CallsOfOneTurnFormOneGroupThatClosesAfterTheLastLowering) {
  // Three begins in one turn raise the counter to 3 but open the host group only once, so trace
  // holds a single "doc open".
  for (int i = 0; i < 3; ++i) TPSketch::undoGroupBegin();
  EXPECT_EQ(trace, (std::vector<std::string>{"doc open"}));
  EXPECT_EQ(tp_undoGroupingCount, 3);
  TPSketch::undoGroupEndInternal();
  TPSketch::undoGroupEndInternal();
  // Two direct ends have not closed the host group: its grouping level is still 1 until the run
  // loop turn runs the queued lowerings.
  EXPECT_EQ(document->undoManager()->groupingLevel(), 1);
  ns::RunLoop::main().runTurn();  // the three queued lowerings: the first ends it
  EXPECT_EQ(trace, (std::vector<std::string>{"doc open", "doc close"}));
  EXPECT_EQ(tp_undoGroupingCount, 0);
  // A further end with the counter already at 0 must leave it at 0, not -1.
  TPSketch::undoGroupEndInternal();  // never below zero
  EXPECT_EQ(tp_undoGroupingCount, 0);
}

TEST_F(UndoGroupingTest, ADragIsOneGroupAndItsEndIsAnnouncedOnce) {
  sketch::UserActions actions(document);
  // The third descendant is taken to be the layer named "Box", and the ASSERT stops the test if
  // the page layout differs.
  auto box = document->currentPage()->allDescendants().at(2);
  ASSERT_EQ(box->name(), "Box");
  actions.mouseDown();
  // Five drag steps 0.1 s apart keep the counter at 1. The panel only marks its stacks dirty and
  // runs no layout pass until the drag ends.
  for (int i = 0; i < 5; ++i) {
    actions.mouseDrag(box, 2, 0);
    ns::RunLoop::main().advance(0.1);
  }
  EXPECT_EQ(tp_undoGroupingCount, 1);  // the drag's own level
  auto panel = TPPanelController::panelForCurrentWindow();
  EXPECT_TRUE(panel->documentObserver()->updateStacksDirtyFlag());
  EXPECT_EQ(panel->documentObserver()->layoutPasses(), 0);  // nothing laid out during the drag

  actions.mouseUp();
  // 0.3 s after release the test expects one mouseUp, one group open ending with its close, the
  // dirty flag cleared and at least one layout pass. Another 5 s must not announce a second
  // mouseUp.
  ns::RunLoop::main().advance(0.3);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "mouseUp"), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "doc open"), 1);
  EXPECT_EQ(trace.back(), "doc close");
  EXPECT_FALSE(panel->documentObserver()->updateStacksDirtyFlag());
  EXPECT_GE(panel->documentObserver()->layoutPasses(), 1);
  ns::RunLoop::main().advance(5);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "mouseUp"), 1);
}

TEST_F(UndoGroupingTest, WatchdogStartsOnceAndWaitsForTheRelease) {
  // With a button reported pressed, ten mouse-up notices raise the counter only to 1. The watchdog
  // waits through 3 s without posting mouseUp, and within 0.3 s of release it posts exactly one
  // and drops the counter to 0.
  appkit::NSEvent::setPressedMouseButtons(1);
  for (int i = 0; i < 10; ++i) TPSketch::notifyMouseUp();
  EXPECT_EQ(tp_undoGroupingCount, 1);
  TPSketch::fireMouseUpIfRequired();
  ns::RunLoop::main().advance(3);
  EXPECT_EQ(tp_undoGroupingCount, 1);
  EXPECT_TRUE(std::find(trace.begin(), trace.end(), "mouseUp") == trace.end());
  appkit::NSEvent::setPressedMouseButtons(0);
  ns::RunLoop::main().advance(0.3);
  EXPECT_EQ(tp_undoGroupingCount, 0);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "mouseUp"), 1);
}

TEST_F(UndoGroupingTest, TheGroupEndsOnTheUndoManagerThatBeganIt) {
  TPSketch::undoGroupBegin();
  auto other = openDocument();  // the current document changes within the turn
  watch(other, "other");
  // Clearing the cached document makes the next lookup find the newly opened one. The group must
  // still close on the first document's undo manager, once and without logging.
  TPSketch::clearCachedCurrentDocument();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(document->undoManager()->groupingLevel(), 0);
  EXPECT_EQ(other->undoManager()->groupingLevel(), 0);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "doc close"), 1);
  EXPECT_TRUE(logLines().empty());
}

TEST_F(UndoGroupingTest, AGroupBegunWithoutDocumentEndsNothing) {
  sketch::DocumentController::shared().closeDocument(document);
  ns::RunLoop::main().runUntilIdle();
  TPSketch::clearCachedCurrentDocument();
  trace.clear();
  // The group begins while no document is open. Opening a document afterwards must not receive a
  // close: the counter returns to 0, trace stays empty and nothing is logged.
  TPSketch::undoGroupBegin();
  auto later = openDocument(false);
  watch(later, "later");
  TPSketch::clearCachedCurrentDocument();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(tp_undoGroupingCount, 0);
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(logLines().empty());
}

}  // namespace
}  // namespace zelto::test
