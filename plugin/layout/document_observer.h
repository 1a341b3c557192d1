#pragma once
// Keeps the layouts of one document current while the user edits it. The
// side panel of the document's window owns it and forwards the host's
// events; after each it lays out again the stack and padded groups the edit
// touched, drops constraints of layers that changed parent, swaps those of
// layers dragged into or out of a table and stores the selection's frames
// and visibility for the artboard's breakpoint.
//
// While a mouse button is down nothing is laid out: the work is marked
// pending, the host bridge's mouse-up watchdog is started, and the work
// runs once when the release is announced.
//
// The stored selection is that of the previous event, so the handlers that
// compare old and new run before it is refreshed.
#include <memory>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/runtime/object.h"
#include "plugin/host/layer_predicates.h"

namespace sketch {
class MSDocument;
class MSLayerGroup;
}  // namespace sketch

namespace zelto {

class TPDocumentObserver : public rt::Object {
  RT_CLASS(TPDocumentObserver)
 public:
  static std::shared_ptr<TPDocumentObserver> make();
  ~TPDocumentObserver() override;

  // Weak; also (re)registers for the notifications that concern it.
  void setDocument(const std::shared_ptr<sketch::MSDocument>& document);
  std::shared_ptr<sketch::MSDocument> document() const { return document_.lock(); }

  void currentArtboardDidChange();
  void currentArtboardUnselected();
  void currentDocumentUpdated();
  void currentSelectionUpdated();
  void layerVisabillityUpdated(const rt::ObjectPtr& layer);

  const LayerList& selection() const { return selection_; }
  bool updateStacksDirtyFlag() const { return updateStacksDirtyFlag_; }
  bool updateBreakpointsDirtyFlag() const { return updateBreakpointsDirtyFlag_; }
  // How many times the touched stacks and padded groups were laid out.
  int layoutPasses() const { return layoutPasses_; }

 private:
  void inspectorValueUpdated();
  void mouseUp();
  void paddingChaned(const ns::Notification& notification);
  void removeObservers();
  bool observesCurrentDocument() const;
  LayerList selectedLayers() const;

  void updateSelectionParent();
  void storeBreakpointData();
  void applyPaddingForSelection();
  void updateParentStacksAndPadding();
  // `swapped`: layers whose constraints a table drag just swapped; they
  // keep them although their parent changed.
  void handleParentChange(const LayerList& swapped);
  // Answers the layers whose constraints it swapped.
  LayerList handleDragInOutOfTable();

  std::weak_ptr<sketch::MSDocument> document_;
  LayerList selection_;
  std::vector<std::shared_ptr<sketch::MSLayerGroup>> selectionParents_;
  std::weak_ptr<sketch::MSLayer> firstSelection_;
  LayerList selectionGroupSublayers_;
  bool firstSelectionWasCell_ = false;
  bool updateStacksDirtyFlag_ = false;
  bool updateBreakpointsDirtyFlag_ = false;
  int layoutPasses_ = 0;
  std::vector<ns::NotificationCenter::Token> observers_;
};

}  // namespace zelto
