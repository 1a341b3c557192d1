#pragma once
// The host launched with its main menu, a document window holding artboard
// "A" with group "Card" (a rectangle "Button" inside), and the editor opened
// over that window for "Card" through the panel's way in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/cloud/api_client.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/interactions/interactions_menu_manager.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "plugin/preview/states_container.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto {

class MenuManagerEditorTest : public test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    auto board = artboard("A");
    card = add<sketch::MSLayerGroup>(board, "Card", {10, 10, 100, 50});
    add<sketch::MSRectangleShape>(card, "Button", {0, 0, 40, 20});
    window = document->window();
    TPAPIClient::sharedClient()->setAccessToken(std::nullopt);  // no named account unless a test signs in
    hostItems = bar()->items();
  }
  void TearDown() override {
    if (editor && editor->isPresented) editor->close();
    editor = nullptr;
    ExportTest::TearDown();
  }

  void open(long mode = 1) {
    openInteractionsEditor(card, mode);
    editor = TPInteractionsController::controllerOfWindow(window);
    ns::RunLoop::main().advance(1);
    ns::RunLoop::main().runUntilIdle();
    ASSERT_TRUE(editor && editor->context);
  }

  static std::shared_ptr<appkit::NSMenu> bar() { return appkit::NSApplication::shared().mainMenu(); }
  static std::vector<std::string> titles(const appkit::NSMenu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items()) out.push_back(item->isSeparatorItem() ? "-" : item->title());
    return out;
  }
  static std::vector<std::string> barTitles() { return titles(*bar()); }
  // The item at "Menu > Item" of the main menu; null when there is none.
  static std::shared_ptr<appkit::NSMenuItem> item(std::initializer_list<const char*> path) {
    std::shared_ptr<appkit::NSMenuItem> found;
    auto menu = bar();
    for (const char* title : path) {
      if (!menu) return nullptr;
      found = menu->itemWithTitle(title);
      if (!found) return nullptr;
      menu = found->submenu();
    }
    return found;
  }
  // Chooses the item as a click would; false when it is missing or disabled.
  static bool choose(std::initializer_list<const char*> path) {
    auto chosen = item(path);
    if (!chosen || !chosen->showsEnabled()) return false;
    chosen->performAction();
    ns::RunLoop::main().runUntilIdle();
    return true;
  }
  // A key press delivered by the editor's window, as the user's would be.
  void press(const std::string& key, appkit::NSEventModifierFlags flags) {
    auto event = appkit::NSEvent::keyEvent(appkit::NSEventType::KeyDown, key, 0, flags);
    window->sendEvent(*event);
    ns::RunLoop::main().runUntilIdle();
  }

  TDWindowContext& context() { return *editor->context; }
  sketch::UndoManager& undo() { return *context().undoManager(); }
  std::shared_ptr<TPStateView> stateView(std::size_t index) {
    return editor->canvasController->statesContainer()->stateViews().at(index);
  }
  // The live button of a state, as shown now.
  TDUIViewPtr buttonIn(std::size_t index) {
    return std::dynamic_pointer_cast<TDUIView>(stateView(index)->rootView()->subviews().at(0));
  }
  std::vector<std::string> stateNames() {
    std::vector<std::string> names;
    for (const auto& s : context().model()->states.value_or(std::vector<TDModelViewStatePtr>{}))
      names.push_back(s->name.value_or(""));
    return names;
  }
  bool editorShown() const { return editor && editor->isPresented && editor->view()->superview(); }

  static constexpr appkit::NSEventModifierFlags kCmd = appkit::NSEventModifierFlagCommand;
  static constexpr appkit::NSEventModifierFlags kShiftCmd = appkit::NSEventModifierFlagShift | kCmd;

  std::shared_ptr<sketch::MSLayerGroup> card;
  std::shared_ptr<appkit::NSWindow> window;
  std::vector<std::shared_ptr<appkit::NSMenuItem>> hostItems;
  std::shared_ptr<TPInteractionsController> editor;
};

}  // namespace zelto
