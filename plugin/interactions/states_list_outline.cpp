/*
 * A states outline that builds a context menu for the clicked row, finds which state a selected
 * row belongs to, reveals and selects views by expanding their ancestors, and forwards menu
 * actions to its outline delegate. Top-level rows are state views, recognised by `isStateView`;
 * the layers below them are `TDUIView` items. Menu entries carry only selectors, and
 * `performAction` maps those selectors onto the methods here, leaving the rest to the outline
 * view. Each entry point runs its body through `tpProtect` under a label naming the method.
 */
#include "plugin/interactions/states_list_outline.h"

#include <algorithm>

#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "plugin/foundation/logging.h"
#include "plugin/preview/state_view.h"

namespace zelto {

RT_DEFINE_CLASS(TPStatesOutlineView, appkit::NSOutlineView, "menuForEvent:", "defaultMenu", "selectedStateIndex",
                "parentsOfItem:", "expandParentsOfItem:", "selectItem:", "selectMultipleItems:", "moveUp:",
                "moveDown:", "duplicateSelectedState", "deleteSelectedState", "hideLayer", "showLayer", "lockLayer",
                "unlockLayer")

std::shared_ptr<appkit::NSMenu> TPStatesOutlineView::menuForEvent(appkit::NSEvent& event) {
  return tpProtect("-[TPStatesOutlineView menuForEvent:]", [&]() -> std::shared_ptr<appkit::NSMenu> {
    // A null view converts from window coordinates. A negative row means the click hit no row, and
    // then no menu is shown.
    const long row = rowAtPoint(convertPoint(event.locationInWindow(), nullptr));
    if (row < 0) return std::shared_ptr<appkit::NSMenu>();
    // The clicked row is selected first, replacing the selection, because `defaultMenu` builds its
    // entries from the selected row.
    selectRowIndexes(appkit::NSIndexSet{row}, false);
    // The menu's items name no target: they travel from the first
    // responder, which the clicked outline becomes.
    if (auto w = window()) w->makeFirstResponder(std::static_pointer_cast<appkit::NSResponder>(shared_from_this()));
    return defaultMenu();
  });
}

std::shared_ptr<appkit::NSMenu> TPStatesOutlineView::defaultMenu() {
  return tpProtect("-[TPStatesOutlineView defaultMenu]", [&]() -> std::shared_ptr<appkit::NSMenu> {
    std::shared_ptr<appkit::NSMenu> menu;
    // With no selection, or no view for the row, the menu stays null.
    const auto item = viewOf(itemAtRow(selectedRow()));
    if (!item) return menu;
    // Disabled entries get no selector at all, so they carry no action.
    auto add = [&](const char* title, const char* action, bool enabled) {
      auto entry = appkit::NSMenuItem::make(title, {}, "");
      if (enabled) entry->setActionSelector(action);
      entry->setEnabled(enabled);
      menu->addItem(entry);
    };
    if (isStateView(item)) {
      // The position of the state that holds the selection; without one there is no menu.
      const long index = selectedStateIndex();
      if (index == kNotFound) return menu;
      auto ctx = context.lock();
      const auto& model = ctx ? ctx->model() : nullptr;
      // With three states, index 0 disables Move Up and index 2 disables Move Down. Without a
      // model the count is 0, and Move Down stays enabled.
      const long states = model && model->states ? static_cast<long>(model->states->size()) : 0;
      menu = appkit::NSMenu::make();
      add("Move Up", "moveUp:", index != 0);
      add("Move Down", "moveDown:", index != states - 1);
      add("Duplicate", "duplicateSelectedState", true);
      add("Delete", "deleteSelectedState", true);
      return menu;
    }
    auto layer = std::dynamic_pointer_cast<TDUIView>(item);
    if (!layer || !layer->representedModel()) return menu;
    menu = appkit::NSMenu::make();
    // Only a fully transparent layer counts as hidden; an alpha of 0.2 still offers Hide.
    if (layer->alphaValue() != 0) add("Hide", "hideLayer", true);
    else add("Show", "showLayer", true);
    if (layer->representedModel()->locked) add("Unlock", "unlockLayer", true);
    else add("Lock", "lockLayer", true);
    return menu;
  });
}

long TPStatesOutlineView::selectedStateIndex() {
  return tpProtect("-[TPStatesOutlineView selectedStateIndex]", kNotFound, [&]() -> long {
    auto ctx = context.lock();
    auto container = ctx ? ctx->statesContainer.lock() : nullptr;
    const auto item = viewOf(itemAtRow(selectedRow()));
    if (!container || !item) return kNotFound;
    // Climbs to the enclosing state, then finds its position by pointer among the container's
    // state views in order.
    const auto state = parentsOfItem(item);
    const auto& views = container->stateViews();
    for (std::size_t i = 0; i < views.size(); ++i)
      if (views[i] == state) return static_cast<long>(i);
    return kNotFound;
  });
}

std::shared_ptr<appkit::NSView> TPStatesOutlineView::parentsOfItem(const std::shared_ptr<appkit::NSView>& item) {
  return tpProtect("-[TPStatesOutlineView parentsOfItem:]", [&]() -> std::shared_ptr<appkit::NSView> {
    auto view = item;
    // Walks up the superviews until it reaches a state view or a superview the outline cannot
    // expand. It returns the last view reached, which is a state only when the chain is unbroken.
    while (view && !isStateView(view)) {
      auto up = view->superview();
      if (!up || !isExpandable(itemFor(up))) break;
      view = up;
    }
    return view;
  });
}

void TPStatesOutlineView::expandParentsOfItem(const std::shared_ptr<appkit::NSView>& item) {
  tpProtect("-[TPStatesOutlineView expandParentsOfItem:]", [&] {
    if (!item) return;
    // Opens each collapsed ancestor from the nearest upward. It stops at the first one that is
    // neither a layer nor a state, or that is not expandable.
    for (auto up = item->superview(); up; up = up->superview()) {
      if (!std::dynamic_pointer_cast<TDUIView>(up) && !isStateView(up)) break;
      if (!isExpandable(itemFor(up))) break;
      if (!isItemExpanded(itemFor(up))) expandItem(itemFor(up), true);
    }
  });
}

long TPStatesOutlineView::rowRevealing(const std::shared_ptr<appkit::NSView>& item) {
  // A view under a collapsed parent has no row. The parents are expanded and the row looked up
  // once more; it stays negative for a view not in the outline.
  long row = rowForItem(itemFor(item));
  if (row < 0) {
    expandParentsOfItem(item);
    row = rowForItem(itemFor(item));
  }
  return row;
}

void TPStatesOutlineView::selectItem(const std::shared_ptr<appkit::NSView>& item) {
  tpProtect("-[TPStatesOutlineView selectItem:]", [&] {
    if (!item) return;
    const long row = rowRevealing(item);
    // Passing true adds the row to the current selection instead of replacing it.
    if (row >= 0) selectRowIndexes(appkit::NSIndexSet{row}, true);
  });
}

void TPStatesOutlineView::selectMultipleItems(const std::vector<std::shared_ptr<appkit::NSView>>& items) {
  tpProtect("-[TPStatesOutlineView selectMultipleItems:]", [&] {
    for (const auto& item : items)
      if (item) rowRevealing(item);
    // Opening a parent moves the rows found before it: look them up again.
    appkit::NSIndexSet found;
    // The second pass reads rows only after every expansion is done. Views without a row are left
    // out, and an empty set is still passed on.
    for (const auto& item : items)
      if (const long row = item ? rowForItem(itemFor(item)) : -1; row >= 0) found.insert(row);
    selectRowIndexes(found, true);
  });
}

TDUIViewPtr TPStatesOutlineView::selectedLayer() const {
  // Null when the selected row is a state rather than a layer.
  return std::dynamic_pointer_cast<TDUIView>(viewOf(itemAtRow(selectedRow())));
}

void TPStatesOutlineView::move(long by) {
  const long index = selectedStateIndex();
  if (index == kNotFound) return;
  // Moves the top-level row (empty parent) from `index` to `index + by`, for example 2 to 1 on
  // Move Up. The delegate is then told the same pair of indices.
  moveItemAtIndex(index, rt::Value(), index + by);
  if (auto d = outlineDelegate.lock()) d->stateOutlineViewDidMoveStateFromIndex(*this, index, index + by);
}

void TPStatesOutlineView::moveUp(const rt::ObjectPtr&) {
  tpProtect("-[TPStatesOutlineView moveUp:]", [&] { move(-1); });
}

void TPStatesOutlineView::moveDown(const rt::ObjectPtr&) {
  tpProtect("-[TPStatesOutlineView moveDown:]", [&] { move(+1); });
}

void TPStatesOutlineView::duplicateSelectedState() {
  tpProtect("-[TPStatesOutlineView duplicateSelectedState]", [&] {
    // The delegate receives `kNotFound` when no state is selected.
    if (auto d = outlineDelegate.lock()) d->stateOutlineViewDidClickDuplicateStateAtIndex(*this, selectedStateIndex());
  });
}

void TPStatesOutlineView::deleteSelectedState() {
  tpProtect("-[TPStatesOutlineView deleteSelectedState]", [&] {
    if (auto d = outlineDelegate.lock()) d->stateOutlineViewDidClickDeleteStateAtIndex(*this, selectedStateIndex());
  });
}

void TPStatesOutlineView::hideLayer() {
  tpProtect("-[TPStatesOutlineView hideLayer]", [&] {
    // `selectedLayer` may be null; the delegate gets it as it is.
    if (auto d = outlineDelegate.lock()) d->stateOutlineViewDidClickHideItem(*this, selectedLayer());
  });
}

void TPStatesOutlineView::showLayer() {
  tpProtect("-[TPStatesOutlineView showLayer]", [&] {
    if (auto d = outlineDelegate.lock()) d->stateOutlineViewDidClickShowItem(*this, selectedLayer());
  });
}

void TPStatesOutlineView::lockLayer() {
  tpProtect("-[TPStatesOutlineView lockLayer]", [&] {
    if (auto d = outlineDelegate.lock()) d->stateOutlineViewDidClickLockItem(*this, selectedLayer());
  });
}

void TPStatesOutlineView::unlockLayer() {
  tpProtect("-[TPStatesOutlineView unlockLayer]", [&] {
    if (auto d = outlineDelegate.lock()) d->stateOutlineViewDidClickUnlockItem(*this, selectedLayer());
  });
}

// Each match runs its method and reports the action as handled through the comma expression;
// unmatched selectors go to the outline view's own handling.
bool TPStatesOutlineView::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "moveUp:") return moveUp(sender), true;
  if (action == "moveDown:") return moveDown(sender), true;
  if (action == "duplicateSelectedState") return duplicateSelectedState(), true;
  if (action == "deleteSelectedState") return deleteSelectedState(), true;
  if (action == "hideLayer") return hideLayer(), true;
  if (action == "showLayer") return showLayer(), true;
  if (action == "lockLayer") return lockLayer(), true;
  if (action == "unlockLayer") return unlockLayer(), true;
  return NSOutlineView::performAction(action, sender);
}

}  // namespace zelto
