#pragma once
// The side panel of a document window. One per window, attached to it and
// found from it; it listens to the host events and forwards them to its
// document observer.
#include <memory>

#include "plugin/host/listener.h"

namespace appkit {
class NSView;
class NSWindow;
}  // namespace appkit

namespace zelto {

class TPDocumentObserver;

class TPPanelController : public SketchNotificationsListener {
  RT_CLASS(TPPanelController)
 public:
  // The class methods act on the current document's window; sent to
  // TPAutoLayoutPanelController they do the same.
  static bool currentWindowHasPanel();
  static std::shared_ptr<TPPanelController> panelForCurrentWindow();
  static void showPanelForCurrentWindow();
  static void hidePanelForCurrentWindow();
  static void togglePanelForCurrentWindow();
  // The panel attached to `window`, if any.
  static std::shared_ptr<TPPanelController> panelOfWindow(const std::shared_ptr<appkit::NSWindow>& window);

  const std::shared_ptr<appkit::NSView>& view() const { return view_; }
  bool isViewVisible() const;
  bool showOnLocationChange() const { return showOnLocationChange_; }
  void setShowOnLocationChange(bool show) { showOnLocationChange_ = show; }
  const std::shared_ptr<TPDocumentObserver>& documentObserver() const { return documentObserver_; }

  void currentArtboardDidChange() override;
  void currentArtboardUnselected() override;
  void currentDocumentUpdated() override;
  void currentSelectionUpdated() override;
  void layerVisabillityUpdated(const rt::ObjectPtr& layer) override;
  void exportFrameUpdated() override;

  TPPanelController();

 private:
  void show();
  void place();

  std::shared_ptr<appkit::NSView> view_;
  std::weak_ptr<appkit::NSWindow> window_;
  std::shared_ptr<TPDocumentObserver> documentObserver_;
  bool showOnLocationChange_ = false;
};

class TPAutoLayoutPanelController : public TPPanelController {
  RT_CLASS(TPAutoLayoutPanelController)
};

}  // namespace zelto
