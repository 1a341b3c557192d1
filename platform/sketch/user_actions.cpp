/*
 * Drives a document the way a user would, each method calling document, layer or tool methods in a
 * fixed order. Most actions make one or two calls. Undo and redo capture the selection first, so
 * the aftermath can compare against it. The tree-changing actions open an UndoGroupScope so their
 * several changes form one undo step. moveLayerTo is the shared step that groupLayers and
 * ungroupLayers call for each layer.
 */
#include "platform/sketch/user_actions.h"

#include <algorithm>

#include "platform/appkit/event.h"
#include "platform/sketch/hook_points.h"
#include "platform/sketch/layer_inspector.h"

namespace sketch {

namespace {

// Wraps each layer in an rt::Value, in order, to form the array changeSelectionTo takes.
rt::Value layerArray(const std::vector<std::shared_ptr<MSLayer>>& layers) {
  rt::Value::Array out;
  for (const auto& l : layers) out.push_back(rt::Value(l));
  return rt::Value(std::move(out));
}

}  // namespace

void UserActions::selectLayers(const std::vector<std::shared_ptr<MSLayer>>& layers) {
  // The selection is changed first, then announced, then the inspector is reloaded; hooks see them
  // in this order.
  doc_->documentData()->changeSelectionTo(layerArray(layers));
  doc_->layerSelectionDidChange();
  doc_->reloadInspector();
}

void UserActions::moveLayer(const std::shared_ptr<MSLayer>& layer, double dx, double dy) {
  // The frame is offset in place; its size is kept.
  layer->setFrame(layer->frame().offsetBy(dx, dy));
  doc_->layerPositionPossiblyChanged();
}

void UserActions::resizeFromInspector(const std::shared_ptr<MSLayer>& layer, gfx::Size size) {
  // The origin is kept; only the size changes.
  layer->setFrame({layer->frame().origin(), size});
  // Hosts that know the resize kind call the selector with an argument.
  if (layer->respondsToSelector("layerDidResizeFromInspector:"))
    layer->layerDidResizeFromInspector(0);
  else if (layer->respondsToSelector("layerDidResizeFromInspector"))
    layer->layerDidResizeFromInspector();
}

void UserActions::mouseDown(std::uint64_t buttons) {
  // Only the pressed-button state is set; no layer is touched until mouseDrag.
  appkit::NSEvent::setPressedMouseButtons(buttons);
}

void UserActions::mouseDrag(const std::shared_ptr<MSLayer>& layer, double dx, double dy) {
  // A null layer moves nothing, but the position notification still goes out.
  if (layer) layer->setFrame(layer->frame().offsetBy(dx, dy));
  doc_->layerPositionPossiblyChanged();
}

void UserActions::mouseUp() {
  // Releasing clears every button before the selection check runs.
  appkit::NSEvent::setPressedMouseButtons(0);
  doc_->layerSelectionMightHaveChanged();
}

void UserActions::finishEditingText(const std::shared_ptr<MSTextLayer>& text, const std::string& value) {
  // The string is set before editing finishes, so finishEditing sees the final value.
  text->setStringValue(value);
  text->finishEditing();
}

void UserActions::setTextBehaviour(const std::shared_ptr<MSTextLayer>& text, TextBehaviour behaviour) {
  // Passed on as the enumeration's integer value.
  text->setTextBehaviour(static_cast<int>(behaviour));
}

void UserActions::undo() {
  // Taken before the undo so showUndoneState can tell whether the step changed the selection.
  const auto selected = doc_->selectedLayers();
  doc_->undoManager()->undo();
  // undoAction: gets an empty argument, after the model is already reverted.
  doc_->undoAction(rt::Value());
  showUndoneState(selected);
}

void UserActions::redo() {
  const auto selected = doc_->selectedLayers();
  // Unlike undo, no undoAction: call follows.
  doc_->undoManager()->redo();
  showUndoneState(selected);
}

void UserActions::showUndoneState(const std::vector<std::shared_ptr<MSLayer>>& selectedBefore) {
  // A selected layer the step took away or brought back changes the
  // selection the host shows, so it is announced like any other.
  if (doc_->selectedLayers() != selectedBefore) doc_->layerSelectionDidChange();
  refreshLayerInspector(*doc_);
}

void UserActions::setLayerVisible(const std::shared_ptr<MSLayer>& layer, bool visible) {
  layer->setIsVisible(visible);
}

void UserActions::switchArtboard(const std::shared_ptr<MSArtboardGroup>& artboard) {
  // A non-null artboard is made current on its own page; null is set on the current page. Nothing
  // happens when no page is found.
  if (auto page = artboard ? artboard->parentPage() : doc_->currentPage()) page->setCurrentArtboard(artboard);
}

void UserActions::switchPage(const std::shared_ptr<MSPage>& page) { doc_->setCurrentPage(page); }

void UserActions::toggleInspector() {
  // The inspector is reloaded after every toggle, whether it is now shown or hidden.
  doc_->toggleInspectorVisibility(rt::Value());
  doc_->reloadInspector();
}

void UserActions::enterPresentationMode() { doc_->presentationModeAction()->hideUIForPresentationMode(); }

void UserActions::leavePresentationMode() { doc_->presentationModeAction()->leavePresentationMode(); }

void UserActions::pickInsertArtboardTool() { doc_->insertArtboardEventHandler()->updateInspector(); }

void UserActions::makeWindowKey() { doc_->window()->makeKeyAndOrderFront(); }

std::shared_ptr<MSSymbolInstance> UserActions::createSymbol(const std::string& name) {
  // The symbol is built inside the naming sheet's completion; windowDidBecomeKey and confirm drive
  // the sheet as a user would.
  auto action = std::make_shared<MSCreateSymbolAction>();
  auto sheet = action->namingSheet();
  sheet->setSymbolName(name);
  std::shared_ptr<MSSymbolInstance> instance;
  // Captured by reference so the completion can set instance; if the completion returns early,
  // null is returned.
  sheet->setCompletion([&](const std::string& chosen) {
    // Everything the completion changes is one undo step; an early return leaves the group empty,
    // and an empty group is dropped.
    UndoGroupScope step(doc_->undoManager());
    auto selection = doc_->selectedLayers();
    auto page = doc_->currentPage();
    if (selection.empty() || !page) return;
    auto parent = selection.front()->parentGroup();
    if (!parent) return;
    // Starting from the first frame keeps the union to the selection: frames (10,10,20,20) and
    // (40,0,10,10) give (10,0,40,30).
    gfx::Rect bounds = selection.front()->frame();
    for (const auto& l : selection) bounds = bounds.unionWith(l->frame());

    auto master = std::make_shared<MSSymbolMaster>();
    master->setName(chosen);
    master->setFrame(bounds);
    for (const auto& l : selection) {
      auto copy = l->copy();
      // Copies are offset by the bounds' origin, making their frames relative to the master: a
      // layer at (40,0) in bounds at (10,0) sits at (30,0).
      copy->setFrame(l->frame().offsetBy(-bounds.x, -bounds.y));
      master->addLayer(copy);
    }
    instance = std::make_shared<MSSymbolInstance>();
    instance->setName(chosen);
    instance->setSymbolID(master->symbolID());
    instance->setFrame(bounds);
    // The index is taken before the layers are removed; a negative index becomes 0.
    long index = parent->indexOfLayer(*selection.front());
    for (const auto& l : selection) l->removeFromParent();
    parent->insertLayer(instance, static_cast<std::size_t>(index < 0 ? 0 : index));
    // The master goes on the current page, while the instance takes the selection's place in its
    // parent.
    page->addLayer(master);
    doc_->documentData()->changeSelectionTo(rt::Value::arrayOf({rt::Value(instance)}));
  });
  action->windowDidBecomeKey();
  sheet->confirm(rt::Value());
  return instance;
}

void UserActions::reloadLayerList() { doc_->reloadLayerList(); }

std::vector<std::shared_ptr<MSImmutableSymbolMaster>> UserActions::renderSymbols() {
  std::vector<std::shared_ptr<MSImmutableSymbolMaster>> out;
  auto page = doc_->currentPage();
  if (!page) return out;
  // Instances with no rendered master are left out.
  for (const auto& layer : page->allDescendants())
    if (auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(layer))
      if (auto rendered = instance->renderedMaster()) out.push_back(rendered);
  return out;
}

std::shared_ptr<MSLayerGroup> UserActions::detachSymbol(const std::shared_ptr<MSSymbolInstance>& instance) {
  // The whole event, hooks included, is one step.
  UndoGroupScope step(doc_->undoManager());
  return instance->detachByReplacingWithGroup().as<MSLayerGroup>();
}

std::shared_ptr<MSLayerGroup> UserActions::groupLayers(const std::vector<std::shared_ptr<MSLayer>>& layers) {
  // Every refusal happens before any group is opened, so a refused call leaves no undo step.
  if (layers.empty()) return nullptr;
  auto parent = layers.front()->parentGroup();
  if (!parent) return nullptr;
  long top = -1;
  for (const auto& layer : layers) {
    if (layer->parentGroup() != parent) return nullptr;
    // top ends as the highest index: with layers at 1 and 3, the group goes in at 4, above them.
    top = std::max(top, parent->indexOfLayer(*layer));
  }
  UndoGroupScope step(doc_->undoManager());
  auto group = std::make_shared<MSLayerGroup>();
  group->setName("Group");
  parent->insertLayer(group, static_cast<std::size_t>(top + 1));
  // Each layer is appended at the group's current end, keeping the given order; moveLayerTo's own
  // group folds into this one.
  for (const auto& layer : layers) moveLayerTo(layer, group, group->layers().size());
  group->resizeToFitChildren();
  return group;
}

void UserActions::ungroupLayers(const std::shared_ptr<MSLayerGroup>& group) {
  auto parent = group ? group->parentGroup() : nullptr;
  if (!parent) return;
  UndoGroupScope step(doc_->undoManager());
  // Child i goes to index + i: a group at 2 with three children puts them at 2, 3 and 4, pushing
  // the group to 5 before it is removed.
  auto index = static_cast<std::size_t>(parent->indexOfLayer(*group));
  // A copy, because moving each child changes the group's own list.
  const auto layers = group->layers();
  for (std::size_t i = 0; i < layers.size(); ++i) moveLayerTo(layers[i], parent, index + i);
  group->removeFromParent();
}

void UserActions::moveLayerTo(const std::shared_ptr<MSLayer>& layer, const std::shared_ptr<MSLayerGroup>& parent,
                              std::size_t index) {
  if (!layer || !parent) return;
  UndoGroupScope step(doc_->undoManager());
  // Read before the move, since the new parent places its children in its own coordinates.
  const gfx::Rect placed = layer->absoluteRect();
  parent->insertLayer(layer, index);
  // Restored only if the layer did land in parent.
  if (layer->parentGroupPointer() == parent.get()) layer->setAbsoluteRect(placed);
}

void UserActions::deleteLayers(const std::vector<std::shared_ptr<MSLayer>>& layers) {
  // All the removals form one undo step.
  UndoGroupScope step(doc_->undoManager());
  for (const auto& layer : layers) layer->removeFromParent();
}

}  // namespace sketch
