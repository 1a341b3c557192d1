#pragma once
// What a user does in a document, as the simulator and tests drive it.
// Each action calls the host's hookable methods in the order the real
// application does, so plug-in hooks see the same sequence:
//
//   selectLayers          changeSelectionTo:, layerSelectionDidChange,
//                         then (inspector visible) MSExportStackView layout
//   moveLayer             (setFrame) layerPositionPossiblyChanged
//   resizeFromInspector   (setFrame) layerDidResizeFromInspector: — or the
//                         selector without argument on hosts that lack it
//   mouseDown / Drag / Up pressed buttons; each drag step moves the layer
//                         and calls layerPositionPossiblyChanged; mouse up
//                         calls layerSelectionMightHaveChanged.
//   finishEditingText     (stringValue) finishEditing
//   setTextBehaviour      setTextBehaviour:
//   undo                  (undo manager undo) undoAction:, then as redo
//   redo                  (undo manager redo) layerSelectionDidChange when
//                         the step took a selected layer away or brought
//                         it back; the inspector's frame fields rewritten
//   setLayerVisible       setIsVisible:
//   switchArtboard        setCurrentArtboard:
//   toggleInspector       toggleInspectorVisibility:, then layout if shown
//   enter/leavePresentationMode   hideUIForPresentationMode / leavePresentationMode
//   pickInsertArtboardTool        updateInspector
//   makeWindowKey         window key, windowDidBecomeKey: (when not key yet)
//   createSymbol          MSCreateSymbolAction windowDidBecomeKey, naming
//                         sheet confirm:, then the selection becomes an
//                         instance of a new master on the page
//   reloadLayerList       viewAtColumn:, isNodeLocked for each row
//   renderSymbols         the canvas redraws: every symbol instance of the
//                         current page, depth first, is drawn from its
//                         master (modifiedMasterByApplyingInstance:inDocument:)
//   detachSymbol          detachByReplacingWithGroup
//   groupLayers / ungroupLayers / moveLayerTo / deleteLayers   the tree
//
// Undo: like the host, the actions of one change open no undo group of
// their own (a plug-in's groups stay the only ones its observers see).
// Each model change registers one undo step, so each drag step is a step
// of its own unless someone groups them. The actions made of several
// changes (creating or detaching a symbol, grouping, ungrouping, moving
// and deleting layers) open one group, so one undo takes each back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/sketch/document.h"
#include "platform/sketch/symbol.h"

namespace sketch {

class UserActions {
 public:
  explicit UserActions(std::shared_ptr<MSDocument> document) : doc_(std::move(document)) {}
  const std::shared_ptr<MSDocument>& document() const { return doc_; }

  void selectLayers(const std::vector<std::shared_ptr<MSLayer>>& layers);
  void moveLayer(const std::shared_ptr<MSLayer>& layer, double dx, double dy);
  void resizeFromInspector(const std::shared_ptr<MSLayer>& layer, gfx::Size size);
  void mouseDown(std::uint64_t buttons = 1);
  void mouseDrag(const std::shared_ptr<MSLayer>& layer, double dx, double dy);
  void mouseUp();
  void finishEditingText(const std::shared_ptr<MSTextLayer>& text, const std::string& value);
  void setTextBehaviour(const std::shared_ptr<MSTextLayer>& text, TextBehaviour behaviour);
  void undo();
  void redo();
  void setLayerVisible(const std::shared_ptr<MSLayer>& layer, bool visible);
  void switchArtboard(const std::shared_ptr<MSArtboardGroup>& artboard);
  void switchPage(const std::shared_ptr<MSPage>& page);
  void toggleInspector();
  void enterPresentationMode();
  void leavePresentationMode();
  void pickInsertArtboardTool();
  void makeWindowKey();
  std::shared_ptr<MSSymbolInstance> createSymbol(const std::string& name);
  void reloadLayerList();
  // The rendered masters, in the order drawn.
  std::vector<std::shared_ptr<MSImmutableSymbolMaster>> renderSymbols();
  // The new group, or null when the host could not detach the instance.
  std::shared_ptr<MSLayerGroup> detachSymbol(const std::shared_ptr<MSSymbolInstance>& instance);
  // Group: a new group "Group" in the parent of the first layer, where the
  // topmost of them was, holding them in their order and fitted to them;
  // they keep their place on the canvas. Null when the layers have no
  // one parent.
  std::shared_ptr<MSLayerGroup> groupLayers(const std::vector<std::shared_ptr<MSLayer>>& layers);
  // Ungroup: the group's layers take its place in its parent, in their
  // order, keeping their place on the canvas; the group goes.
  void ungroupLayers(const std::shared_ptr<MSLayerGroup>& group);
  // Moves the layer into `parent` at `index` (z-order within its own
  // parent too), keeping its place on the canvas.
  void moveLayerTo(const std::shared_ptr<MSLayer>& layer, const std::shared_ptr<MSLayerGroup>& parent,
                   std::size_t index);
  void deleteLayers(const std::vector<std::shared_ptr<MSLayer>>& layers);

 private:
  // After an undo or redo the host shows the document as it now is.
  void showUndoneState(const std::vector<std::shared_ptr<MSLayer>>& selectedBefore);
  std::shared_ptr<MSDocument> doc_;
};

}  // namespace sketch
