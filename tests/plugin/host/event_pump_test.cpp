/*
 * Tests how the plug-in's entry relays host events to its registered listeners. It checks that a
 * selection burst is coalesced onto a later run-loop turn inside one undo grouping, that a nested
 * document update is not delivered, and that the ignore flag silences updates. It also covers
 * artboard and selection changes, sheets, the optional export-frame call, events from a
 * non-current document, released listeners, panel visibility and window-key handling.
 * `EventPumpTest::SetUp` loads the plug-in, opens a document, starts the entry with a recording
 * listener, drains the run loop and then clears what startup produced, so each test counts only
 * its own calls. `WindowKeyTest` does none of this, so each of its tests orders loading, starting
 * and opening itself.
 */
#include "tests/plugin/host/host_fixture.h"

#include "platform/appkit/window.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/panel/panel_controller.h"

namespace zelto::test {
namespace {

class EventPumpTest : public HostTest {
 protected:
  // The order matters: the plug-in loads before the document opens, and the entry starts after the
  // document exists.
  void SetUp() override {
    HostTest::SetUp();
    loadPlugin();
    document = openDocument();
    listener = startWithListener();
    actions = std::make_unique<sketch::UserActions>(document);
    // Drains deliveries queued during startup, so the clears that follow leave a clean count.
    ns::RunLoop::main().runUntilIdle();
    listener->calls.clear();
    undoEvents.clear();
    // Only grouping open and close are recorded, so a burst shows up as one "open", "close" pair.
    document->undoManager()->setObserver([this](const sketch::UndoEvent& e) {
      if (e.kind == sketch::UndoEvent::Kind::GroupOpened) undoEvents.push_back("open");
      if (e.kind == sketch::UndoEvent::Kind::GroupClosed) undoEvents.push_back("close");
    });
  }
  // The plug-in started by its script, with a recording listener registered.
  std::shared_ptr<RecordingListener> startWithListener() {
    TPSketch::start();
    auto listener = std::make_shared<RecordingListener>();
    TPSketch::shared()->addListener(listener);
    return listener;
  }
  // Returns the first descendant of the current page with that name, or null if none matches.
  std::shared_ptr<sketch::MSLayer> layer(const std::string& name) {
    for (const auto& l : document->currentPage()->allDescendants())
      if (l->name() == name) return l;
    return nullptr;
  }

  std::shared_ptr<sketch::MSDocument> document;
  std::shared_ptr<RecordingListener> listener;
  std::unique_ptr<sketch::UserActions> actions;
  std::vector<std::string> undoEvents;
};

TEST_F(EventPumpTest, SelectionBurstGivesOneCallPerListenerOnALaterTurnAndOneUndoGroup) {
  auto second = std::make_shared<RecordingListener>();
  TPSketch::shared()->addListener(second);
  // Ten changes in one turn: no listener is called yet, and a single undo grouping is held open.
  for (int i = 0; i < 10; ++i) document->layerSelectionDidChange();
  EXPECT_EQ(listener->count("currentSelectionUpdated"), 0);
  EXPECT_EQ(tp_undoGroupingCount, 1);
  ns::RunLoop::main().runUntilIdle();
  // After the turn, each listener receives exactly one call and the grouping closes, bringing the
  // count back to zero.
  EXPECT_EQ(listener->count("currentSelectionUpdated"), 1);
  EXPECT_EQ(second->count("currentSelectionUpdated"), 1);
  EXPECT_EQ(undoEvents, (std::vector<std::string>{"open", "close"}));
  EXPECT_EQ(tp_undoGroupingCount, 0);

  // A change after delivery starts a fresh burst and brings a second call.
  document->layerSelectionMightHaveChanged();  // after delivery: a new burst
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(listener->count("currentSelectionUpdated"), 2);
}

// The first listener throws on every call. The second is still reached, and the exception is
// logged once.
TEST_F(EventPumpTest, SelectionDeliveryGoesOnAfterAListenerThrows) {
  listener->onCall = [](const std::string&) { throw rt::Exception("listener failed"); };
  auto second = std::make_shared<RecordingListener>();
  TPSketch::shared()->addListener(second);
  layer("Box")->layerDidResizeFromInspector();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(second->count("currentSelectionUpdated"), 1);
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_NE(logLines()[0].find("Exception: listener failed"), std::string::npos);
}

// The listener moves Box inside its own `currentDocumentUpdated`, which feeds the host another
// update.
TEST_F(EventPumpTest, DocumentUpdateDuringDeliveryIsNotNested) {
  int depth = 0, maxDepth = 0;
  listener->onCall = [&](const std::string& call) {
    if (call != "currentDocumentUpdated") return;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    actions->moveLayer(layer("Box"), 1, 0);  // feeds another host event back
    --depth;
  };
  actions->moveLayer(layer("Box"), 5, 0);
  // The fed-back update is dropped, not delivered inside the first one: one call in total and a
  // depth of at most 1.
  EXPECT_EQ(listener->count("currentDocumentUpdated"), 1);
  EXPECT_EQ(maxDepth, 1);
  // A later, separate move is delivered again, showing the in-delivery guard was reset.
  actions->moveLayer(layer("Box"), 5, 0);  // the flag was cleared
  EXPECT_EQ(listener->count("currentDocumentUpdated"), 2);
}

// With the flag set, four host events (position, undo, text editing, visibility) reach no
// listener, but each still opens an undo grouping. All four close on the next run-loop turn.
TEST_F(EventPumpTest, IgnoreUpdatesSilencesDocumentAndVisibilityButStillGroupsUndo) {
  tp_ignoreUpdates = true;
  document->layerPositionPossiblyChanged();
  document->undoAction({});
  std::static_pointer_cast<sketch::MSTextLayer>(layer("Title"))->finishEditing();
  layer("Box")->setIsVisible(false);
  EXPECT_TRUE(listener->calls.empty());
  EXPECT_EQ(tp_undoGroupingCount, 4);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(tp_undoGroupingCount, 0);
  tp_ignoreUpdates = false;
  layer("Box")->setIsVisible(true);
  // Once the flag is cleared, a visibility change is delivered under the listener's visibility
  // call name.
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"layerVisabillityUpdated:"}));
}

TEST_F(EventPumpTest, ArtboardAndSelectionChangesReachListeners) {
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> calls;
  };
  auto page = document->currentPage();
  auto b = std::dynamic_pointer_cast<sketch::MSArtboardGroup>(layer("B"));
  // Selecting layers inside artboard A counts as an artboard change. An empty or non-array
  // selection and an export-area layout reach this listener with nothing.
  std::vector<Case> cases = {
      {"select an artboard", [&] { page->setCurrentArtboard(b); }, {"currentArtboardDidChange"}},
      {"deselect the artboard", [&] { page->setCurrentArtboard(nullptr); }, {"currentArtboardUnselected"}},
      {"change selection to layers", [&] { document->documentData()->changeSelectionTo(rt::Value::arrayOf({layer("Box")})); },
       {"currentArtboardDidChange"}},
      {"change selection to nothing", [&] { document->documentData()->changeSelectionTo(rt::Value::Array{}); }, {}},
      {"change selection to a non-array", [&] { document->documentData()->changeSelectionTo(layer("Box")); }, {}},
      {"export area laid out", [&] { document->exportStackView()->layout(); }, {}},
  };
  for (const auto& c : cases) {
    // Cleared per case so each action is judged by its own calls only.
    listener->calls.clear();
    c.act();
    EXPECT_EQ(listener->calls, c.calls) << c.what;
  }
}

// While a sheet is key, no artboard change is sent and the current document stays the sheet's
// parent. Ending the sheet sends exactly one refresh.
TEST_F(EventPumpTest, ASheetTakesTheKeyAndItsEndRefreshesTheListenersOnce) {
  auto window = document->window();
  auto sheet = appkit::NSWindow::make({0, 0, 200, 100});
  window->beginSheet(sheet);
  EXPECT_TRUE(sheet->isKeyWindow());
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(listener->count("currentArtboardDidChange"), 0);
  EXPECT_EQ(TPSketch::currentDocument(), document);  // still the window the user works in
  window->endSheet(sheet);
  EXPECT_TRUE(window->isKeyWindow());
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(listener->count("currentArtboardDidChange"), 1);
}

// `ExportFrameListener` is a registered runtime class that answers the optional call. The plain
// recording listener does not, so it is skipped.
TEST_F(EventPumpTest, ExportFrameGoesOnlyToListenersThatAnswerIt) {
  auto answering = std::make_shared<ExportFrameListener>();
  TPSketch::shared()->addListener(answering);
  document->exportStackView()->layout();
  EXPECT_EQ(answering->count("exportFrameUpdated"), 1);
  EXPECT_EQ(listener->count("exportFrameUpdated"), 0);
}

TEST_F(EventPumpTest, EventsOfAnotherArtboardAreDropped) {
  // The new document becomes current, so the first document's events no longer belong to the
  // current artboard and are dropped.
  auto other = openDocument();  // now current, artboard "A" of its own
  document->layerPositionPossiblyChanged();
  document->layerSelectionDidChange();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(listener->count("currentDocumentUpdated"), 0);
  EXPECT_EQ(listener->count("currentSelectionUpdated"), 0);

  // With no current artboard on either side the test passes.
  other->currentPage()->setCurrentArtboard(nullptr);
  document->currentPage()->setCurrentArtboard(nullptr);
  // Both documents now have no current artboard. With the cached current document cleared as well,
  // the first document's update goes through.
  TPSketch::clearCachedCurrentDocument();
  listener->calls.clear();
  document->layerPositionPossiblyChanged();
  EXPECT_EQ(listener->count("currentDocumentUpdated"), 1);
}

TEST_F(EventPumpTest, DeadListenerGetsNothing) {
  std::size_t before = TPSketch::shared()->listeners().count();
  auto extra = std::make_shared<RecordingListener>();
  TPSketch::shared()->addListener(extra);
  // Dropping the only strong reference leaves a dead entry. The next event skips it, and the
  // listener count returns to what it was before.
  extra.reset();
  document->layerPositionPossiblyChanged();
  EXPECT_EQ(listener->count("currentDocumentUpdated"), 1);
  EXPECT_EQ(TPSketch::shared()->listeners().count(), before);
}

TEST_F(EventPumpTest, PresentationModeAndInspectorHideAndShowThePanel) {
  auto panel = TPPanelController::panelForCurrentWindow();
  ASSERT_TRUE(panel);
  TPPanelController::showPanelForCurrentWindow();
  // Presentation mode and the inspector toggle each hide the panel and then show it again.
  actions->enterPresentationMode();
  EXPECT_FALSE(panel->isViewVisible());
  actions->leavePresentationMode();
  EXPECT_TRUE(panel->isViewVisible());
  actions->toggleInspector();
  EXPECT_FALSE(panel->isViewVisible());
  actions->toggleInspector();
  EXPECT_TRUE(panel->isViewVisible());
}

// Picking the insert-artboard tool hides the panel and remembers to show it on the next location
// change. The next document update shows it.
TEST_F(EventPumpTest, InsertArtboardToolHidesThePanelUntilTheNextDocumentUpdate) {
  auto panel = TPPanelController::panelForCurrentWindow();
  TPPanelController::showPanelForCurrentWindow();
  actions->pickInsertArtboardTool();
  EXPECT_FALSE(panel->isViewVisible());
  EXPECT_TRUE(panel->showOnLocationChange());
  actions->pickInsertArtboardTool();  // hidden already: the remembered flag survives
  EXPECT_TRUE(panel->showOnLocationChange());
  document->layerPositionPossiblyChanged();
  EXPECT_TRUE(panel->isViewVisible());
}

TEST_F(EventPumpTest, WindowClosingUnselectsTheArtboard) {
  // Closing the document's window sends one `currentArtboardUnselected`.
  sketch::DocumentController::shared().closeDocument(document);
  EXPECT_EQ(listener->count("currentArtboardUnselected"), 1);
}

class WindowKeyTest : public HostTest {};

// The first key window gets a panel and two analytics events.
TEST_F(WindowKeyTest, FirstKeyWindowGetsOnePanel) {
  loadPlugin();
  TPSketch::start();
  auto document = openDocument();
  sketch::UserActions(document).makeWindowKey();
  ns::RunLoop::main().runUntilIdle();
  auto panel = TPPanelController::panelOfWindow(document->window());
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isViewVisible());
  EXPECT_EQ(events(), (std::vector<std::string>{"Window switch while plugin installed", "Presenting panel in a new window"}));

  // Becoming key again reuses the same panel. The repeated window-switch event is throttled, so
  // the event count stays at two.
  document->windowDidBecomeKey(document->window());  // the same window again
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(TPPanelController::panelOfWindow(document->window()), panel);
  EXPECT_EQ(events().size(), 2u);  // the window-switch event is throttled
}

// A key-window event with no current document schedules one retry about a second later. At 0.9 s
// there is no panel yet, and by 1.1 s there is.
TEST_F(WindowKeyTest, KeyWindowWithoutDocumentRetriesOnceAfterOneSecond) {
  loadPlugin();
  TPSketch::start();
  auto probe = sketch::MSDocument::make();
  probe->windowDidBecomeKey(rt::Value());  // no current document yet
  auto document = openDocument(false);
  ns::RunLoop::main().advance(0.9);
  EXPECT_FALSE(TPPanelController::panelOfWindow(document->window()));
  ns::RunLoop::main().advance(0.2);
  EXPECT_TRUE(TPPanelController::panelOfWindow(document->window()));

  // A document opened after that single retry gets no panel, even five seconds on.
  auto later = openDocument(false);
  ns::RunLoop::main().advance(5);
  EXPECT_FALSE(TPPanelController::panelOfWindow(later->window()));
}

// With `MSExportStackView` hidden and `undoAction:` removed, only those hooks are lost. The undo
// call sends nothing, while the position change is still delivered.
TEST_F(WindowKeyTest, MissingHostClassesAndSelectorsLoseOnlyTheirHooks) {
  loadPlugin();
  rt::setClassHidden("MSExportStackView", true);
  const_cast<rt::Class&>(sketch::MSDocument::staticClass()).removeInstanceSelector("undoAction:");
  auto document = openDocument();
  TPSketch::start();
  auto listener = std::make_shared<RecordingListener>();
  TPSketch::shared()->addListener(listener);
  document->undoAction({});
  document->layerPositionPossiblyChanged();
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"currentDocumentUpdated"}));
}

}  // namespace
}  // namespace zelto::test
