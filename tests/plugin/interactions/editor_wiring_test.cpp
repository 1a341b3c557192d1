// The editor controller put together with its context, hub, canvas and list.
#include <gtest/gtest.h>

#include "platform/appkit/control.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/interactions/action_dialogs.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/interactions/states_list_view_controller.h"
#include "plugin/model/view_state.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "plugin/preview/states_container.h"
#include "tests/plugin/export/export_fixture.h"
#include "tests/plugin/interactions/editor_undo.h"

namespace zelto {
namespace {

// Builds artboard A with group Card holding rectangle Button, opens the editor on the card, then
// advances the run loop a second so the editor has finished opening before any test looks at it.
class WiringTest : public test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    auto board = artboard("A");
    card = add<sketch::MSLayerGroup>(board, "Card", {10, 10, 100, 50});
    add<sketch::MSRectangleShape>(card, "Button", {0, 0, 40, 20});
    openInteractionsEditor(card, 1);
    editor = TPInteractionsController::controllerOfWindow(document->window());
    ns::RunLoop::main().advance(1);
    ASSERT_TRUE(editor && editor->context);
  }
  // Closes the editor before the base teardown so its windows and context go before the document
  // they belong to.
  void TearDown() override {
    if (editor) editor->close();
    editor = nullptr;
    ExportTest::TearDown();
  }
  TDWindowContext& context() { return *editor->context; }
  sketch::UndoManager& undo() { return *context().undoManager(); }
  // Counts zero when the model has no states list at all.
  std::size_t stateCount() { return context().model()->states ? context().model()->states->size() : 0; }

  std::shared_ptr<sketch::MSLayerGroup> card;
  std::shared_ptr<TPInteractionsController> editor;
};

TEST_F(WiringTest, TheControllerWiresTheHubCanvasAndList) {
  auto hub = TPInteractionsActions::of(context());
  ASSERT_TRUE(hub);
  EXPECT_EQ(hub->delegate(), editor);
  EXPECT_EQ(hub->context(), editor->context);
  EXPECT_EQ(editor->canvasController->context(), editor->context);
  auto states = editor->canvasController->statesContainer();
  ASSERT_TRUE(states);
  ASSERT_EQ(states->stateViews().size(), 2u);
  // The list decides: a state view is selectable, a bare view is not.
  EXPECT_TRUE(editor->canvasController->isSelectable(states->stateViews()[0]));
  EXPECT_FALSE(editor->canvasController->isSelectable(std::make_shared<appkit::NSView>()));
}

// The two states added when the editor opens are not recorded for undo, so Command-Z with nothing
// done leaves both.
TEST_F(WiringTest, UndoNeverTakesAwayTheStatesTheEditorAddedOnOpening) {
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(stateCount(), 2u);
  EXPECT_FALSE(undo().canUndo());
  undo().undo();  // Command-Z with nothing done
  EXPECT_EQ(stateCount(), 2u);
}

// The helper leaves the rotation redone, so the extra undo here brings it back to 0; the state
// views are rebuilt by undo, which is why the view is fetched again.
TEST_F(WiringTest, RotatingInTheSheetIsOneUndoStep) {
  ns::RunLoop::main().runUntilIdle();
  auto stateView = editor->canvasController->statesContainer()->stateViews().at(1);
  // The first subview of state 1's root view is the view of the Button layer.
  auto button = std::dynamic_pointer_cast<TDUIView>(stateView->rootView()->subviews().at(0));
  ASSERT_TRUE(button);
  context().setSelectedViews({button});
  TPInteractionsActions::of(context())->rotate();
  auto sheetWindow = document->window()->attachedSheet();
  ASSERT_TRUE(sheetWindow);
  auto sheet = std::dynamic_pointer_cast<TPRotateViewController>(sheetWindow->contentViewController());
  ASSERT_TRUE(sheet);
  sheet->textField()->setStringValue("30");
  EXPECT_TRUE(test::oneEditorUndoStep(context(), [&] {
    sheet->performPressed(nullptr);
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(button->representedModel()->rotation, 30);
  }));
  undo().undo();
  ns::RunLoop::main().runUntilIdle();
  auto rebuilt = editor->canvasController->statesContainer()->stateViews().at(1);
  EXPECT_EQ(std::dynamic_pointer_cast<TDUIView>(rebuilt->rootView()->subviews().at(0))->representedModel()->rotation, 0);
  EXPECT_EQ(stateCount(), 2u);
}

}  // namespace
}  // namespace zelto
