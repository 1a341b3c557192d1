// The panel as a listener of the host: each event refreshes the sections
// of the current document's panel, then reaches the panel's document
// observer whatever the document.
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/document.h"
#include "platform/sketch/symbol.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/layout/document_observer.h"
#include "plugin/panel/breakpoints_bar.h"
#include "plugin/panel/padding_button.h"
#include "plugin/panel/padding_panel.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/panel/starlane_more_button.h"
#include "plugin/panel/starlane_object_button.h"
#include "plugin/panel/section_headers.h"
#include "plugin/panel/stack_group_button.h"
#include "plugin/panel/stack_panel.h"
#include "plugin/panel/transitions_button.h"

namespace zelto {
namespace {

// Seconds updateForSelectionWithDelay waits on the main run loop before running one more refresh.
constexpr double kDelayedRefresh = 2.0;

// True only when there is a current page and it has a current artboard. Paired with an empty
// selection, false means nothing at all is selected.
bool pageHasCurrentArtboard() {
  auto page = TPHostAccess::currentPage();
  return page && page->currentArtboard();
}

// Every selected layer holds the property (and, for a flag, holds it true).
bool allHold(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers, const char* key, bool mustBeTrue) {
  // An empty selection never holds, so the three highlight buttons go dark with nothing selected.
  if (layers.empty()) return false;
  for (const auto& layer : layers) {
    rt::Value value = TPHostAccess::getZeltoModelProperty(key, layer);
    // A null value fails for any key. With mustBeTrue, a present but false value fails too.
    // Example: "hover" set on one of two layers gives false.
    if (value.isNull() || (mustBeTrue && !value.boolValue())) return false;
  }
  return true;
}

}  // namespace

std::vector<std::shared_ptr<sketch::MSLayer>> TPPanelController::selectedLayers() const {
  auto document = TPHostAccess::currentDocument();
  // No current document gives an empty selection, which the callers treat like nothing selected.
  return document ? document->selectedLayers() : std::vector<std::shared_ptr<sketch::MSLayer>>{};
}

// ---- listener methods ----

void TPPanelController::currentArtboardDidChange() {
  // Each listener runs under tpProtect and returns at once on a retired panel. Sections are
  // refreshed before the document observer hears the event, then the frame and the breakpoints bar
  // follow.
  tpProtect("-[TPPanelController currentArtboardDidChange]", [&] {
    if (retired_) return;
    updateForSelection();
    if (docObserver_) docObserver_->currentArtboardDidChange();
    updateFrame();
    TPBreakpointsBar::refreshBarOfWindow(viewWindow());
  });
}

void TPPanelController::currentArtboardUnselected() {
  tpProtect("-[TPPanelController currentArtboardUnselected]", [&] {
    if (retired_) return;
    updateForSelection();
    if (docObserver_) docObserver_->currentArtboardUnselected();
    TPBreakpointsBar::refreshBarOfWindow(viewWindow());
  });
}

void TPPanelController::currentDocumentUpdated() {
  tpProtect("-[TPPanelController currentDocumentUpdated]", [&] {
    if (retired_) return;
    updateForSelection();
    if (docObserver_) docObserver_->currentDocumentUpdated();
    // Document updates re-lay out the frame only when showOnLocationChange_ is set.
    if (showOnLocationChange_) updateFrame();
  });
}

void TPPanelController::currentSelectionUpdated() {
  tpProtect("-[TPPanelController currentSelectionUpdated]", [&] {
    if (retired_) return;
    // When this panel's document is current and neither layers nor an artboard are selected, the
    // frame takes its empty layout before the sections refresh.
    if (documentIsCurrent() && selectedLayers().empty() && !pageHasCurrentArtboard()) updateFrameWithNoSelection();
    updateForSelection();
    if (docObserver_) docObserver_->currentSelectionUpdated();
    // The bar is not refreshed while any mouse button is down, so a drag that changes the
    // selection does not refresh it on every step.
    if (!appkit::NSEvent::pressedMouseButtons())
      TPBreakpointsBar::refreshBarOfWindow(viewWindow());
  });
}

void TPPanelController::layerVisabillityUpdated(const rt::ObjectPtr& layer) {
  tpProtect("-[TPPanelController layerVisabillityUpdated:]", [&] {
    // Only the document observer hears of visibility changes; the sections are not refreshed.
    if (!retired_ && docObserver_) docObserver_->layerVisabillityUpdated(layer);
  });
}

void TPPanelController::exportFrameUpdated() {
  tpProtect("-[TPPanelController exportFrameUpdated]", [&] {
    if (retired_) return;
    updateForSelection();
    // The frame is re-laid out on export-frame changes only under the tp_isSketchLessThan44 flag.
    if (tp_isSketchLessThan44) updateFrame();
  });
}

// ---- hand-over ----

void TPPanelController::clearSections(bool secondStackCall) {
  // Hands an empty list or a null layer to every section that exists and asks the Flow header to
  // refresh. Sections record these hand-overs in this order.
  auto& o = outlets_;
  const std::vector<std::shared_ptr<sketch::MSLayer>> none;
  if (o.constraintsView) o.constraintsView->setSelectedLayers(none);
  if (o.pinPanel) o.pinPanel->setSelectedLayers(none);
  if (o.linksPanel) o.linksPanel->setSelectedLayers(none);
  if (o.breakpointsHeader) o.breakpointsHeader->setSelectedLayer(nullptr);
  if (o.setHomeRow) o.setHomeRow->setSelectedLayer(nullptr);
  if (o.flowHeader) o.flowHeader->updateForPanels();
  if (o.stackPanel) o.stackPanel->setSelectedLayers(none);
  if (o.paddingPanel) o.paddingPanel->setSelectedLayers(none);
  for (const auto& button : {o.starlaneFormsButton, o.starlaneVideoButton, o.starlaneWidgetButton})
    if (button) button->setSelectedLayers(none);
  if (o.addSimilarScreenButton) o.addSimilarScreenButton->setSelectedLayer(nullptr);
  if (o.transitionsButton) o.transitionsButton->setSelectedLayer(nullptr);
  if (o.moreButton) o.moreButton->setSelectedLayers(none);
  if (o.paddingButton) o.paddingButton->setSelectedLayers(none);
  if (o.stackGroupButton) o.stackGroupButton->setSelectedLayers(none);
  // With secondStackCall the stack panel receives the empty selection twice. The no-document path
  // passes true, the no-selection path false.
  if (secondStackCall && o.stackPanel) o.stackPanel->setSelectedLayers(none);
}

void TPPanelController::updateForSelection() {
  tpProtect("-[TPPanelController updateForSelection]", [&] {
    if (retired_) return;
    auto& o = outlets_;
    // Without a related document all sections are cleared and the smart-layers header shows no
    // selection. The view-type pop-up and the toggle buttons are left as they were.
    if (!relatedDocument()) {
      clearSections(true);
      if (o.smartLayersHeader) o.smartLayersHeader->updateForButtonsWithSelection(false);
      return;
    }
    // A panel whose document is not current keeps its sections unchanged.
    if (!documentIsCurrent()) return;
    setNeedsBringToFront(true);
    const auto selection = selectedLayers();
    // This is the fully empty state: the pop-up is reduced to one disabled "-" item, and the
    // properties view, sections and buttons are emptied. An empty selection with a current
    // artboard falls through to the main path instead, with an empty list.
    if (selection.empty() && !pageHasCurrentArtboard()) {
      if (o.viewTypePopup) {
        o.viewTypePopup->setTitle("-");
        o.viewTypePopup->setEnabled(false);
        o.viewTypePopup->removeAllItems();
        o.viewTypePopup->addItemWithTitle("-");
      }
      updatePropertiesView(std::nullopt, nullptr);
      clearSections(false);
      if (o.unstackGroupButton) o.unstackGroupButton->setEnabled(false);
      for (const auto& button : {o.hoverButton, o.animationsButton, o.fixedButton})
        if (button) button->setHighlighted(false);
      if (o.smartLayersHeader) o.smartLayersHeader->updateForButtonsWithSelection(false);
      return;
    }
    // Every multi-layer section gets the whole selection. The timeline header is then set from the
    // first layer.
    if (o.constraintsView) o.constraintsView->setSelectedLayers(selection);
    if (o.pinPanel) o.pinPanel->setSelectedLayers(selection);
    if (o.stackPanel) o.stackPanel->setSelectedLayers(selection);
    if (o.paddingPanel) o.paddingPanel->setSelectedLayers(selection);
    if (o.moreButton) o.moreButton->setSelectedLayers(selection);
    if (o.linksPanel) o.linksPanel->setSelectedLayers(selection);
    for (const auto& button : {o.starlaneFormsButton, o.starlaneVideoButton, o.starlaneWidgetButton})
      if (button) button->setSelectedLayers(selection);
    if (o.paddingButton) o.paddingButton->setSelectedLayers(selection);
    if (o.stackGroupButton) o.stackGroupButton->setSelectedLayers(selection);
    updateTimelineButtonForSelection();
    // enterAnimation and hover only need a value on every layer; isFixedPosition must also be true
    // on each.
    if (o.animationsButton) o.animationsButton->setHighlighted(allHold(selection, "enterAnimation", false));
    if (o.hoverButton) o.hoverButton->setHighlighted(allHold(selection, "hover", false));
    if (o.fixedButton) o.fixedButton->setHighlighted(allHold(selection, "isFixedPosition", true));
    // Single-layer sections get a layer only when exactly one is selected. Otherwise they get
    // null, and the smart-layers header shows its buttons only for a non-empty selection.
    if (selection.size() == 1) {
      const auto& layer = selection[0];
      if (o.viewTypePopup) showViewTypeOfLayer(*o.viewTypePopup, layer);
      if (o.breakpointsHeader) o.breakpointsHeader->setSelectedLayer(layer);
      if (o.setHomeRow) o.setHomeRow->setSelectedLayer(layer);
      if (o.addSimilarScreenButton) o.addSimilarScreenButton->setSelectedLayer(layer);
      if (o.transitionsButton) o.transitionsButton->setSelectedLayer(layer);
      if (o.unstackGroupButton) o.unstackGroupButton->setEnabled(tp_isStackGroup(layer));
      if (o.smartLayersHeader) o.smartLayersHeader->updateForButtonsWithSelection(true);
    } else {
      if (o.breakpointsHeader) o.breakpointsHeader->setSelectedLayer(nullptr);
      if (o.setHomeRow) o.setHomeRow->setSelectedLayer(nullptr);
      if (o.addSimilarScreenButton) o.addSimilarScreenButton->setSelectedLayer(nullptr);
      if (o.transitionsButton) o.transitionsButton->setSelectedLayer(nullptr);
      if (o.smartLayersHeader) o.smartLayersHeader->updateForButtonsWithSelection(!selection.empty());
    }
    if (o.flowHeader) o.flowHeader->updateForPanels();
    // This runs once per controller. The first time the first selected layer is not an artboard,
    // both frames are recomputed, and the flag is never cleared.
    if (!didFixExportableFrame_ && !selection.empty() && !tp_isArtboard(selection[0])) {
      didFixExportableFrame_ = true;
      updateFrame();
      updatePropertiesTableFrame();
    }
    // A hidden panel view gets a frame update when showOnLocationChange_ is set.
    if (showOnLocationChange_ && outlets_.view->isHidden()) updateFrame();
  });
}

void TPPanelController::updateForSelectionWithDelay() {
  // The closure holds only a weak pointer, so a panel released during the delay is skipped rather
  // than kept alive.
  std::weak_ptr<TPPanelController> weak = std::static_pointer_cast<TPPanelController>(shared_from_this());
  ns::RunLoop::main().after(kDelayedRefresh, [weak] {
    if (auto panel = weak.lock()) panel->updateForSelection();
  });
}

void TPPanelController::updateTimelineButtonForSelection() {
  tpProtect("-[TPPanelController updateTimelineButtonForSelection]", [&] {
    if (retired_ || !outlets_.interactionHeader) return;
    const auto& header = outlets_.interactionHeader;
    const auto selection = selectedLayers();
    // Only the first selected layer is examined. A symbol instance with a master is replaced by
    // that master, so the instance shows its master's timeline.
    std::shared_ptr<sketch::MSLayer> taken = selection.empty() ? nullptr : selection[0];
    if (auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(taken))
      if (auto master = instance->symbolMaster()) taken = master;
    const auto type = taken ? tp_timelineType(taken) : std::nullopt;
    // Edit and trash appear only for exactly one selected group whose type is "component" or
    // "animation"; everything else gets Create. Any type other than "animation", including none,
    // sets component mode.
    if (selection.size() == 1 && tp_isGroup(taken) && (type == "component" || type == "animation"))
      header->showEdit();
    else
      header->showCreate();
    header->setMode(type == "animation" ? kTimelineModeAnimation : kTimelineModeComponent);
    // The variable-id fix runs for any layer with a timeline type, even when Create was shown.
    if (type) tp_fixVarIdsIfComponentDuplicated(taken);
  });
}

void TPPanelController::setupConstraintsView() {
  // Hands the selection to the four layout sections without the retired or current-document checks
  // updateForSelection makes.
  tpProtect("-[TPPanelController setupConstraintsView]", [&] {
    const auto selection = selectedLayers();
    if (outlets_.constraintsView) outlets_.constraintsView->setSelectedLayers(selection);
    if (outlets_.pinPanel) outlets_.pinPanel->setSelectedLayers(selection);
    if (outlets_.stackPanel) outlets_.stackPanel->setSelectedLayers(selection);
    if (outlets_.paddingPanel) outlets_.paddingPanel->setSelectedLayers(selection);
  });
}

}  // namespace zelto
