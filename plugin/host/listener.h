#pragma once
// The host events the plug-in's views listen to. The side panel of each
// document window implements it and registers with `TPSketch`.
#include "platform/runtime/object.h"

namespace zelto {

class SketchNotificationsListener : public rt::Object {
 public:
  static const rt::Class& staticClass();
  const rt::Class& objcClass() const override { return staticClass(); }

  // The current artboard may have changed; re-read it.
  virtual void currentArtboardDidChange() = 0;
  // There is no current artboard (or the document window is closing).
  virtual void currentArtboardUnselected() = 0;
  // Layers of the document changed (moved, resized, undone, text edited).
  virtual void currentDocumentUpdated() = 0;
  // The selection changed, or a layer was resized from the host inspector.
  virtual void currentSelectionUpdated() = 0;
  // The visibility of `layer` was set. (The name is the protocol's own.)
  virtual void layerVisabillityUpdated(const rt::ObjectPtr& layer) = 0;
  // Optional: called only on listeners whose class answers
  // "exportFrameUpdated".
  virtual void exportFrameUpdated() {}
};

}  // namespace zelto
