/*
 * Keeps the plug-in's layout in step with one host document. The host calls the event methods on
 * artboard, document, selection and visibility changes, and `setDocument` subscribes to inspector,
 * mouse-up and padding notifications. Each event takes a snapshot of the selection and its parents
 * and stores breakpoint frames and hidden state. It then re-lays out the stacks and padded groups
 * around the selection, or, while a mouse button is down, sets a dirty flag that `mouseUp` acts
 * on. `handleParentChange` and `handleDragInOutOfTable` compare the current selection with the
 * last snapshot, so they must run before `updateSelectionParent` replaces it.
 */
#include "plugin/layout/document_observer.h"

#include <algorithm>
#include <unordered_set>

#include "platform/appkit/event.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/frame_constraints.h"
#include "plugin/layout/frame_overlay.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/notifications.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/view_type.h"

namespace zelto {
namespace {

// Any pressed button counts here, even while a panel label is being dragged, unlike
// tpMouseHoldsLayout.
bool mouseIsDown() { return appkit::NSEvent::pressedMouseButtons() != 0; }

bool isStackOrPadded(const std::shared_ptr<sketch::MSLayer>& layer) {
  return layer && (tpIsStack(layer) || tp_padding(layer));
}

bool hasConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpConstraintRulesIfExist(layer) != nullptr;
}

// The method's name is spelt out in full where it is called, so nothing is
// built for the protected block on every event.
template <class Block>
void protect(const char* method, Block&& block) {
  tpProtect(method, std::forward<Block>(block));
}

}  // namespace

RT_DEFINE_CLASS(TPDocumentObserver, rt::Object)

std::shared_ptr<TPDocumentObserver> TPDocumentObserver::make() { return std::make_shared<TPDocumentObserver>(); }

// The notification tokens are removed so the center keeps no blocks registered for a destroyed
// observer.
TPDocumentObserver::~TPDocumentObserver() { removeObservers(); }

void TPDocumentObserver::removeObservers() {
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
  observers_.clear();
}

void TPDocumentObserver::setDocument(const std::shared_ptr<sketch::MSDocument>& document) {
  // Dropping the old tokens first means setting the document again never registers the handlers
  // twice; a null document leaves the observer with no subscriptions.
  removeObservers();
  document_ = document;
  if (!document) return;
  auto& center = ns::NotificationCenter::defaultCenter();
  // The blocks capture a weak pointer, so they do not keep the observer alive and do nothing once
  // it is gone; shared_from_this needs the object to be owned by a shared_ptr, as `make` does.
  std::weak_ptr<TPDocumentObserver> weak = std::static_pointer_cast<TPDocumentObserver>(shared_from_this());
  observers_.push_back(center.addObserver(kTPNotificationInspectorValueUpdated, nullptr, [weak](const ns::Notification&) {
    if (auto self = weak.lock()) self->inspectorValueUpdated();
  }));
  observers_.push_back(center.addObserver(kTPNotificationEventTypeLeftMouseUp, nullptr, [weak](const ns::Notification&) {
    if (auto self = weak.lock()) self->mouseUp();
  }));
  // Registered for any object and filtered on delivery: the window is the
  // one the document has when the notification comes.
  observers_.push_back(center.addObserver(kTPPaddingChangedNotification, nullptr, [weak](const ns::Notification& n) {
    if (auto self = weak.lock()) self->paddingChaned(n);
  }));
}

// The inspector and mouse-up notifications are registered for any object, so their handlers act
// only while the observed document is alive and is the host's current one.
bool TPDocumentObserver::observesCurrentDocument() const {
  auto document = document_.lock();
  return document && document == TPHostAccess::currentDocument();
}

LayerList TPDocumentObserver::selectedLayers() const {
  auto document = document_.lock();
  return document ? document->selectedLayers() : LayerList{};
}

// ---- host events ----

void TPDocumentObserver::currentArtboardDidChange() {
  protect("-[TPDocumentObserver currentArtboardDidChange]", [&] {
    updateSelectionParent();
    // During a drag the layout waits: the host is asked for a mouse-up and the breakpoints flag is
    // set.
    if (mouseIsDown()) {
      TPHostAccess::notifyMouseUp();
      updateBreakpointsDirtyFlag_ = true;
    }
  });
}

void TPDocumentObserver::currentArtboardUnselected() {
  protect("-[TPDocumentObserver currentArtboardUnselected]", [&] { updateSelectionParent(); });
}

void TPDocumentObserver::currentDocumentUpdated() {
  protect("-[TPDocumentObserver currentDocumentUpdated]", [&] {
    LayoutFrames frames;
    updateSelectionParent();
    storeBreakpointData();
    if (mouseIsDown()) {
      TPHostAccess::notifyMouseUp();
      updateStacksDirtyFlag_ = true;
    } else {
      applyPaddingForSelection();
      updateParentStacksAndPadding();
      TPHostAccess::fireMouseUpIfRequired();
    }
  });
}

void TPDocumentObserver::currentSelectionUpdated() {
  protect("-[TPDocumentObserver currentSelectionUpdated]", [&] {
    // The table check and the parent check both compare against the previous snapshot, and the
    // layers swapped into or out of a table cell keep their constraints. The snapshot is refreshed
    // only after both have run.
    handleParentChange(handleDragInOutOfTable());
    updateSelectionParent();
    storeBreakpointData();
    if (!mouseIsDown()) {
      updateParentStacksAndPadding();
      ns::NotificationCenter::defaultCenter().post(kNotificationSelectionChanged,
                                                   std::make_shared<sketch::MSLayerArray>(selectedLayers()));
    } else {
      TPHostAccess::notifyMouseUp();
      updateStacksDirtyFlag_ = true;
      updateBreakpointsDirtyFlag_ = true;
    }
    // With nothing selected the snapshot is not refreshed, so the flag keeps the value from the
    // last non-empty selection.
    tp_isSymbolMasterSelected = selection_.size() == 1 && tp_isSymbolMaster(selection_[0]);
  });
}

void TPDocumentObserver::layerVisabillityUpdated(const rt::ObjectPtr& object) {
  protect("-[TPDocumentObserver layerVisabillityUpdated:]", [&] {
    auto layer = std::dynamic_pointer_cast<sketch::MSLayer>(object);
    if (!layer) return;
    tp_viewStoreHiddenIfRequired(layer);
    // Hiding an item changes its stack's layout, so a stack parent is laid out again.
    if (auto parent = layer->parentGroup(); parent && tp_isStackGroup(parent)) tp_applyModelConstraints(parent);
  });
}

// ---- notifications ----

void TPDocumentObserver::inspectorValueUpdated() {
  protect("-[TPDocumentObserver inspectorValueUpdated:]", [&] {
    if (!observesCurrentDocument()) return;
    if (mouseIsDown()) {
      TPHostAccess::notifyMouseUp();
      updateStacksDirtyFlag_ = true;
    } else {
      updateParentStacksAndPadding();
    }
  });
}

void TPDocumentObserver::mouseUp() {
  protect("-[TPDocumentObserver mouseUp:]", [&] {
    if (!observesCurrentDocument()) return;
    // The stacks are laid out once per release, however many events marked them during the drag.
    if (updateStacksDirtyFlag_) {
      updateStacksDirtyFlag_ = false;
      updateParentStacksAndPadding();
    }
    updateBreakpointsDirtyFlag_ = false;
  });
}

void TPDocumentObserver::paddingChaned(const ns::Notification& notification) {
  protect("-[TPDocumentObserver paddingChaned:]", [&] {
    auto document = document_.lock();
    // A notification without an object reaches every observer; one with an object counts only when
    // it is this document's window at delivery time.
    if (notification.object && (!document || notification.object != document->window())) return;
    updateParentStacksAndPadding();
  });
}

// ---- steps ----

void TPDocumentObserver::updateSelectionParent() {
  LayerList selected = selectedLayers();
  // An empty selection leaves the whole previous snapshot in place.
  if (selected.empty()) return;
  auto first = selected.front();
  firstSelection_ = first;
  selectionParents_.clear();
  for (const auto& layer : selected) selectionParents_.push_back(layer->parentGroup());
  selection_ = std::move(selected);
  // The first layer's children are kept so a later call can tell that the group was ungrouped or
  // emptied.
  selectionGroupSublayers_ = tpChildren(first);
  firstSelectionWasCell_ = tp_isTableCell(first);
}

void TPDocumentObserver::storeBreakpointData() {
  for (const auto& layer : selectedLayers()) {
    tp_viewStoreFrameIfRequired(layer);
    tp_viewStoreHiddenIfRequired(layer);
  }
}

void TPDocumentObserver::applyPaddingForSelection() {
  for (const auto& layer : selection_)
    if (tp_padding(layer)) tp_applyPadding(layer);
}

void TPDocumentObserver::updateParentStacksAndPadding() {
  LayoutFrames frames;
  ++layoutPasses_;
  // The nearest stack or padded group among each layer, its parent and its
  // grandparent; each once, in the order found.
  LayerList pending;
  auto addOnce = [&](const std::shared_ptr<sketch::MSLayer>& layer) {
    if (std::find(pending.begin(), pending.end(), layer) == pending.end()) pending.push_back(layer);
  };
  for (const auto& layer : selection_) {
    std::shared_ptr<sketch::MSLayer> candidate = layer;
    // Up to three levels are looked at (the layer, its parent, its grandparent), and only the
    // nearest stack or padded one is taken. Example: a selected layer in padded group P inside
    // stack S queues only P.
    for (int level = 0; candidate && level < 3; ++level, candidate = candidate->parentGroup())
      if (isStackOrPadded(candidate)) {
        addOnce(candidate);
        break;
      }
  }
  // An ancestor of a collected group is reached by climbing from it.
  std::unordered_set<const sketch::MSLayer*> ancestors;
  // Each climb stops at the first ancestor already recorded, so a shared chain is walked once.
  // Every queued group that is an ancestor of another queued group is then dropped.
  for (const auto& layer : pending)
    for (auto parent = layer->parentGroup(); parent && ancestors.insert(parent.get()).second; parent = parent->parentGroup()) {
    }
  std::erase_if(pending, [&](const auto& layer) { return ancestors.contains(layer.get()); });

  while (!pending.empty()) {
    // The queue is sorted again on each round because parents added below may have a lower
    // tp_nestingLevel. The highest level goes first, and the stable sort keeps the found order
    // among equal levels. In the example, P is laid out first, then its stack parent S is queued
    // and laid out.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const auto& a, const auto& b) { return tp_nestingLevel(a) > tp_nestingLevel(b); });
    auto layer = pending.front();
    pending.erase(pending.begin());
    tp_applyModelConstraints(layer);
    // addOnce skips a parent already waiting in the queue, so siblings that share a parent trigger
    // one layout of it.
    if (auto parent = layer->parentGroup(); isStackOrPadded(parent)) addOnce(parent);
  }
}

void TPDocumentObserver::handleParentChange(const LayerList& swapped) {
  // Old parents are paired with selected layers by index, so a snapshot of mismatched length is
  // not used.
  if (selection_.empty() || selectionParents_.size() != selection_.size()) return;
  auto first = firstSelection_.lock();
  if (first && first->parentGroup() != selectionParents_.front()) {
    std::vector<std::shared_ptr<sketch::MSLayerGroup>> noted, oldParents;
    auto note = [&](const std::shared_ptr<sketch::MSLayerGroup>& group) {
      if (group && std::find(noted.begin(), noted.end(), group) == noted.end()) noted.push_back(group);
    };
    for (std::size_t i = 0; i < selection_.size(); ++i) {
      const auto& layer = selection_[i];
      const auto& oldParent = selectionParents_[i];
      auto newParent = layer->parentGroup();
      if (newParent == oldParent) continue;
      if (oldParent && std::find(oldParents.begin(), oldParents.end(), oldParent) == oldParents.end())
        oldParents.push_back(oldParent);
      bool keepsConstraints = std::find(swapped.begin(), swapped.end(), layer) != swapped.end();
      // A layer that changed parent loses its constraints unless it was swapped at a table
      // boundary. The remaining constrained children of both its old and new parent then have
      // their constraints recomputed from their current frames.
      if (!keepsConstraints && hasConstraints(layer)) {
        setTp_constraints(layer, nullptr);
        if (newParent) {
          note(oldParent);
          note(newParent);
        }
      }
      if (!tp_viewBreakpoints(layer).isNull()) setTp_viewBreakpoints(layer, rt::Value());
    }
    for (const auto& parent : noted)
      for (const auto& child : parent->layers())
        if (hasConstraints(child)) tp_updateConstraintsFromFrame(child, false);
    // A stack that lost an item is laid out again.
    for (const auto& parent : oldParents)
      if (tp_isStackGroup(parent)) tp_applyModelConstraints(parent);
  }
  // The group was ungrouped or its content moved out.
  if (!selectionGroupSublayers_.empty() && selectionGroupSublayers_.front()->parentGroup() != first)
    for (const auto& layer : selectionGroupSublayers_)
      if (hasConstraints(layer)) setTp_constraints(layer, nullptr);
}

LayerList TPDocumentObserver::handleDragInOutOfTable() {
  LayerList swapped;
  LayerList selected = selectedLayers();
  auto first = firstSelection_.lock();
  // The result is empty unless the first selected layer is the same one as in the snapshot and its
  // table-cell state has changed since then.
  if (selected.empty() || selected.front() != first || tp_isTableCell(first) == firstSelectionWasCell_) return swapped;
  // The selection may have grown or shrunk, so only the positions present in both lists are
  // paired.
  std::size_t count = std::min(selectionParents_.size(), selected.size());
  for (std::size_t i = 0; i < count; ++i) {
    const auto& layer = selected[i];
    const auto& oldParent = selectionParents_[i];
    bool wasInTable = oldParent && tp_viewType(oldParent) == std::optional<std::string>("TDModelTableView");
    bool isCell = tp_isTableCell(layer);
    if (isCell && !wasInTable) {
      tp_stashConstraintsAndSetCellConstraints(layer);
      swapped.push_back(layer);
    } else if (!isCell && wasInTable) {
      tp_unstashConstraints(layer);
      swapped.push_back(layer);
    }
  }
  return swapped;
}

}  // namespace zelto
