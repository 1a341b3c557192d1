#pragma once
// One per side panel: receives the host events the panel forwards and keeps
// layouts up to date. While a mouse button is down it only defers its work
// and starts the mouse-up watchdog; the deferred work runs when the release
// is announced.
#include <memory>

#include "platform/foundation/notification_center.h"
#include "platform/runtime/object.h"

namespace zelto {

class TPDocumentObserver : public rt::Object {
  RT_CLASS(TPDocumentObserver)
 public:
  static std::shared_ptr<TPDocumentObserver> make();
  ~TPDocumentObserver() override;

  void currentArtboardDidChange();
  void currentArtboardUnselected();
  void currentDocumentUpdated();
  void currentSelectionUpdated();
  void layerVisabillityUpdated(const rt::ObjectPtr& layer);

  bool hasDeferredLayout() const { return layoutDeferred_; }
  int deferredLayoutRuns() const { return deferredLayoutRuns_; }

 private:
  // Answers whether the work was deferred because a button is down.
  bool deferWhileMouseDown();
  void runDeferredLayout();

  ns::NotificationCenter::Token mouseUpObserver_ = 0;
  bool layoutDeferred_ = false;
  int deferredLayoutRuns_ = 0;
};

}  // namespace zelto
