/*
 * Sets up the inspector beside a 900-wide canvas showing the component's two states, placing it at
 * x 950 in the same window and binding it to the component-mode context. SetUp drains the run loop
 * before taking the undo baseline, so the baseline follows the inspector's first queued updates.
 * Tests reach live views through a semicolon path of variable ids with live, change the selection
 * with select, and enter values with type, which edits through the field editor and then resigns
 * first responder.
 */
#pragma once
// The inspector in a key window beside a canvas showing two states of a
// 200 × 100 component: "a" (10, 10, 50, 30) and "b" (10, 40, 60, 20) in the
// root, "g" (100, 50, 100, 40) holding "c" (0, 0, 20, 10); positions top-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/slider.h"
#include "platform/appkit/window.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/undo_manager.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/interactions/inspector_loop_pane.h"
#include "plugin/interactions/interactions_properties.h"
#include "plugin/model/decoder.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/ui/suffix_text_field.h"
#include "tests/plugin/interactions/editor_undo.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/interactions/hub_fixture.h"
#include "tests/plugin/preview/live_tree_fixture.h"

namespace zelto {
namespace {

class InspectorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    HubCanvasWindow opened = openHubCanvasWindow(900, 800);
    window = opened.window;
    scroll = opened.scroll;
    states = opened.states;

    component = modelAt("component", {0, 0, 200, 100},
                        {modelAt("a", {10, 10, 50, 30}), modelAt("b", {10, 40, 60, 20}),
                         modelAt("g", {100, 50, 100, 40}, {modelAt("c", {0, 0, 20, 10})})});
    component->timelineType = "component";
    context = showComponentStates(component, {"one", "two"}, window, scroll, states, canvas);

    inspector = TPInteractionsProperties::create();
    ASSERT_TRUE(inspector);
    inspector->setFrameOrigin({950, 0});
    window->contentView()->addSubview(inspector);
    inspector->setContext(context);
    ns::RunLoop::main().runUntilIdle();
    context->takeUndoBaseline();
  }
  void TearDown() override {
    // The inspector is dropped before the run loop is reset.
    inspector = nullptr;
    ns::RunLoop::main().reset();
  }

  // The live view at `path` ("a", "g;c") in state `index`.
  TDUIViewPtr live(int index, const std::string& path) const {
    // Walks down from the state's root one segment at a time, taking the child whose model
    // variableID matches (the last match wins); a missing segment leaves at null, so live returns
    // null.
    std::shared_ptr<appkit::NSView> at = states->views.at(index)->rootView();
    std::size_t start = 0;
    while (at && start <= path.size()) {
      std::size_t end = path.find(';', start);
      std::string id = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      std::shared_ptr<appkit::NSView> next;
      for (const auto& child : at->subviews())
        if (auto l = std::dynamic_pointer_cast<TDUIView>(child); l && l->representedModel() &&
                                                                 l->representedModel()->variableID == id)
          next = child;
      at = next;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return std::dynamic_pointer_cast<TDUIView>(at);
  }
  void select(std::vector<TDUIViewPtr> views) { context->setSelectedViews(TDUIViewOrderedSet(std::move(views))); }
  // Types `text` over the field as the user would and leaves it.
  void type(const std::shared_ptr<TDSuffixTextField>& field, const std::string& text) {
    ASSERT_TRUE(window->makeFirstResponder(field)) << field->identifier();
    auto editor = field->currentEditor();
    ASSERT_TRUE(editor);
    // Selecting all first makes the entry replace the whole text; an empty entry deletes it
    // instead, leaving the field empty.
    editor->selectAll();
    if (text.empty())
      editor->deleteBackward();
    else
      editor->insertText(text);
    // Leaving the field ends editing, which is when the typed value is applied.
    window->makeFirstResponder(nullptr);
  }
  // Frames ignore rotation and count y up from the parent's bottom.
  static gfx::Rect frameOf(const TDUIViewPtr& view) { return frameIgnoringRotation(*view); }

  std::shared_ptr<appkit::NSWindow> window;
  std::shared_ptr<appkit::NSScrollView> scroll;
  std::shared_ptr<HubStatesContainer> states;
  TDModelViewPtr component;
  std::shared_ptr<TDWindowContext> context;
  std::shared_ptr<TPInteractionsCanvasController> canvas;
  std::shared_ptr<TPInteractionsProperties> inspector;
};

}  // namespace
}  // namespace zelto
