/*
 * Builds, before each test, an artboard holding a card group with one button, and a window that
 * already carries its own toolbar, so a test can see the editor's toolbar take that place. A test
 * calls open first, then toolbarOf on the returned controller, and hands that toolbar to the
 * static helpers, which look items up by identifier. The list of shown popovers is cleared in both
 * set-up and tear-down so none carries over between tests. seenEvents is the one piece of state
 * kept between calls, and only newEvents moves it forward.
 */
#pragma once
// An interactions editor opened the way the panel opens it, over a document
// window that shows a host toolbar, with helpers that press and read the
// editor's toolbar items.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/image.h"
#include "platform/appkit/popover.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/interactions/interactions_toolbar.h"
#include "plugin/model/timeline.h"
#include "plugin/panel/interactions_editor_entry.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto {

class ToolbarEditorTest : public test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    appkit::NSPopover::forgetShownPopovers();
    board = artboard("A");
    card = add<sketch::MSLayerGroup>(board, "Card", {10, 10, 100, 50});
    add<sketch::MSRectangleShape>(card, "Button", {0, 0, 40, 20});
    window = document->window();
    hostToolbar = std::make_shared<appkit::NSToolbar>("host");
    window->setToolbar(hostToolbar);
  }
  void TearDown() override {
    appkit::NSPopover::forgetShownPopovers();
    ExportTest::TearDown();
  }

  // Opened and loaded; the first-use tip is still 4 s away.
  std::shared_ptr<TPInteractionsController> open(long mode, const std::shared_ptr<sketch::MSLayer>& layer = nullptr) {
    // Defaults to the card when no layer is given; the controller is looked up through the window
    // rather than returned by the opener.
    openInteractionsEditor(layer ? layer : card, mode);
    auto controller = TPInteractionsController::controllerOfWindow(window);
    // One second of run loop lets the editor finish loading; the tip fires at five seconds, so
    // tests that check it count from here.
    ns::RunLoop::main().advance(1);
    return controller;
  }
  std::shared_ptr<TPInteractionsToolbar> toolbarOf(const std::shared_ptr<TPInteractionsController>& controller) const {
    // Null when no editor opened, so callers that dereference the result assert on it first.
    return controller ? controller->toolbar : nullptr;
  }
  static std::shared_ptr<appkit::NSToolbarItem> item(const TPInteractionsToolbar& toolbar, const std::string& id) {
    return toolbar.itemWithIdentifier(id);
  }
  static void press(const TPInteractionsToolbar& toolbar, const std::string& id) {
    auto pressed = item(toolbar, id);
    // ASSERT_TRUE here returns only from this helper, so a missing item fails the test while the
    // caller keeps running.
    ASSERT_TRUE(pressed) << id;
    pressed->sendAction();
  }
  static std::vector<std::string> identifiers(const TPInteractionsToolbar& toolbar) {
    std::vector<std::string> out;
    for (const auto& i : toolbar.items()) out.push_back(i->itemIdentifier());
    return out;
  }
  static std::vector<std::string> enabledItems(const TPInteractionsToolbar& toolbar) {
    std::vector<std::string> out;
    for (const auto& i : toolbar.items())
      if (i->isEnabled()) out.push_back(i->itemIdentifier());
    return out;
  }
  static std::string imageName(const TPInteractionsToolbar& toolbar, const std::string& id) {
    auto i = item(toolbar, id);
    // An empty string when the item or its image is missing, so a comparison fails with a readable
    // value instead of a null dereference.
    return i && i->image() ? i->image()->name() : std::string();
  }
  // Gives the transition one keyframe, so there is something to play.
  static void giveKeyframe(const TDModelActionScriptAnimationPtr& transition) {
    auto timeline = TDModel::create<TDModelAnimationTimeline>();
    timeline->animations.push_back(TDModel::create<TDModelAnimation>());
    transition->timelines.push_back(timeline);
  }
  // The analytics events sent since the last call.
  std::vector<std::string> newEvents() {
    auto all = events();
    // Clamping to the list size keeps the start from passing the end if the recorded list got
    // shorter; for example, seen 5 with 3 events yields nothing and moves the cursor to 3.
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(seenEvents, all.size())),
                                 all.end());
    seenEvents = all.size();
    return out;
  }

  std::shared_ptr<sketch::MSArtboardGroup> board;
  std::shared_ptr<sketch::MSLayerGroup> card;
  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSToolbar> hostToolbar;
  // How many recorded events newEvents has already handed out.
  std::size_t seenEvents = 0;
};

}  // namespace zelto
