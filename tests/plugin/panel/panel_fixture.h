/*
 * Fixture for the panel tests. It builds on StoredValuesTest, and SetUp fixes the host version at
 * 52 so each test starts from the same placement rules. Helpers show the panel of the test
 * document's window and switch it to the Layout tab. Others read the host's window views and the
 * constraint constants of the inspector content stack. select changes the selection through the
 * host's user actions, then drains the main run loop so observers have reacted before a test
 * asserts.
 */
#pragma once
// A document open with the plug-in loaded, and its side panel.
#include <gtest/gtest.h>

#include "platform/appkit/stack_view.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/sketch/undo_manager.h"
#include "platform/sketch/user_actions.h"
#include "platform/sketch/window_views.h"
#include "plugin/host/flags.h"
#include "plugin/layout/document_observer.h"
#include "plugin/panel/concrete_panel.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sections.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {

class PanelTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // A test that needs another host version calls setHostVersion again before it shows a panel.
    setHostVersion(52);
  }
  // Keeps the three host-version globals consistent. For example, 43 sets less-than-44 true and
  // 44-and-above false, and 44 flips both.
  static void setHostVersion(float version) {
    tp_sketchVersion = version;
    tp_isSketchLessThan44 = version < 44;
    tp_isSketch44AndAbove = version >= 44;
  }
  // Asks for the current window's panel to be shown, then returns the panel registered for the
  // document's window.
  std::shared_ptr<TPPanelController> shownPanel() {
    TPPanelController::showPanelForCurrentWindow();
    return TPPanelController::panelOfWindow(document->window());
  }
  // Shows the Layout tab, which holds the layout sections.
  static void showLayoutTab(const std::shared_ptr<TPPanelController>& panel) {
    // The cast assumes the panel is the auto-layout subclass; the lifecycle test checks that it
    // is.
    std::static_pointer_cast<TPAutoLayoutPanelController>(panel)->selectTabWithIndex(0);
  }
  sketch::DocumentWindowViews hostViews() const { return sketch::documentWindowViews(*document); }
  // The constants of the inspector content stack's bottom constraints.
  std::vector<double> bottomConstants() const {
    std::vector<double> out;
    // Collects every constraint on the stack, so a test that expects a single entry fails if an
    // extra constraint appears.
    for (const auto& c : hostViews().inspectorContentStack->constraints()) out.push_back(c->constant());
    return out;
  }
  void select(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
    sketch::UserActions(document).selectLayers(layers);
    // Drains the loop so selection notifications reach the panel before the test checks it.
    ns::RunLoop::main().runUntilIdle();
  }
};

}  // namespace zelto::test
