#pragma once
// The states list over a real canvas: a 200 × 100 component with a button
// and a group holding a label, in states named by the test, the list's view
// in the same key window.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/appkit/menu_popup.h"
#include "platform/sketch/host_images.h"
#include "plugin/interactions/states_list_rows.h"
#include "plugin/interactions/states_list_view_controller.h"
#include "plugin/model/label.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/preview/states_canvas_fixture.h"

namespace zelto {

class StatesListTest : public StatesCanvasTest {
 protected:
  void SetUp() override {
    StatesCanvasTest::SetUp();
    sketch::registerHostImages();
    window->makeKeyAndOrderFront();
    label = modelAt<TDModelLabel>("label", {5, 5, 40, 20});
    label->viewName = "Label";
    group = modelAt("group", {100, 20, 80, 60}, {label});
    group->viewName = "Group";
    group->isGroup = true;
    model->subviews.push_back(group);
  }
  void TearDown() override {
    appkit::closeMenuUp();
    list.reset();
    StatesCanvasTest::TearDown();
  }

  // States named `names` in `mode`, the canvas and the list attached.
  void open(int mode, std::vector<std::string> names) {
    context->mode = mode;
    addStates(std::move(names));
    model->defaultStateName = (*model->states)[0]->name;
    attach();
    list = TPStatesListViewController::instantiate();
    content->addSubview(list->view());
    list->view()->setFrame({0, 0, 240, 600});
    list->setContext(context);
    controller->setSelectionDelegate(list);
  }
  // Chains the keyframes in order, as the editor does when adding them.
  void chain() {
    for (std::size_t i = 1; i < model->states->size(); ++i) model->addAnimationFromState(state(i - 1), state(i));
  }

  TPStatesOutlineView& outline() { return *list->outline(); }
  std::shared_ptr<TPStateView> stateView(std::size_t i) { return container()->stateViews().at(i); }
  TDUIViewPtr live(std::size_t i, const TDModelViewPtr& of) {
    TDUIViewPtr found;
    std::vector<std::shared_ptr<appkit::NSView>> pending{stateView(i)->rootView()};
    while (!pending.empty() && !found) {
      auto view = pending.back();
      pending.pop_back();
      // The state shows its own copy of the model, with the same IDs.
      if (auto l = std::dynamic_pointer_cast<TDUIView>(view); l && l->representedModel() && l->representedModel()->isEqual(*of))
        found = l;
      for (const auto& sub : view->subviews()) pending.push_back(sub);
    }
    return found;
  }
  long rowOf(const std::shared_ptr<appkit::NSView>& view) { return outline().rowForItem(TPStatesOutlineView::itemFor(view)); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& s : *model->states) out.push_back(s->name.value_or("?"));
    return out;
  }
  // "from→to" of every transition with an origin, sorted.
  std::set<std::string> transitions() const {
    std::set<std::string> out;
    for (const auto& t : model->animations())
      out.insert(t->originStateName.value_or("") + "→" + t->targetStateName.value_or(""));
    return out;
  }
  // A right click on the row, then the menu's item of that title.
  bool chooseFromMenu(long row, const std::string& title) {
    auto menu = rightClick(row);
    return menu && appkit::chooseFromMenuUp(title);
  }
  std::shared_ptr<appkit::NSMenu> rightClick(long row) {
    const gfx::Rect rect = outline().rectOfRow(row);
    const gfx::Point at = outline().convertPointToView({rect.x + 10, rect.y + rect.height / 2}, nullptr);
    auto event = appkit::NSEvent::mouseEvent(appkit::NSEventType::RightMouseDown, at, 0, 1, window);
    outline().rightMouseDown(*event);
    const auto* up = appkit::menuUp();
    return up ? up->menu : nullptr;
  }
  // Titles of the menu's enabled items.
  static std::vector<std::string> enabledTitles(const appkit::NSMenu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items())
      if (item->isEnabled()) out.push_back(item->title());
    return out;
  }
  std::shared_ptr<TPTableRowView> rowView(long row) {
    return std::dynamic_pointer_cast<TPTableRowView>(outline().rowViewAtRow(row, true));
  }
  std::shared_ptr<TPLayerCellView> cell(long row) {
    auto view = rowView(row);
    return view ? std::dynamic_pointer_cast<TPLayerCellView>(view->viewAtColumn(0)) : nullptr;
  }

  TDModelViewPtr group;
  std::shared_ptr<TDModelLabel> label;
  std::shared_ptr<TPStatesListViewController> list;
};

}  // namespace zelto
