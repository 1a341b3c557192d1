#include "plugin/panel/panel_controller.h"

#include "platform/appkit/view.h"
#include "platform/sketch/document.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/document_observer.h"

namespace zelto {
namespace {

const char kPanelKey = 0;

std::shared_ptr<sketch::MSDocument> currentHostDocument() { return sketch::DocumentController::shared().currentDocument(); }

std::shared_ptr<appkit::NSWindow> currentWindow() {
  auto document = currentHostDocument();
  return document ? document->window() : nullptr;
}

}  // namespace

RT_DEFINE_CLASS(SketchNotificationsListener, rt::Object, "currentArtboardDidChange", "currentArtboardUnselected",
                "currentDocumentUpdated", "currentSelectionUpdated", "layerVisabillityUpdated:")
RT_DEFINE_CLASS(TPPanelController, SketchNotificationsListener, "exportFrameUpdated", "showOnLocationChange",
                "setShowOnLocationChange:")
RT_DEFINE_CLASS(TPAutoLayoutPanelController, TPPanelController)

TPPanelController::TPPanelController() : view_(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 240, 600})) {
  view_->setIdentifier("TPPanelView");
  view_->setHidden(true);  // until it is first shown and placed
}

std::shared_ptr<TPPanelController> TPPanelController::panelOfWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  return window ? window->associated<std::shared_ptr<TPPanelController>>(&kPanelKey) : nullptr;
}

bool TPPanelController::currentWindowHasPanel() {
  return tpProtect("+[TPPanelController currentWindowHasPanel]",
                   [] { return panelOfWindow(currentWindow()) != nullptr; });
}

std::shared_ptr<TPPanelController> TPPanelController::panelForCurrentWindow() {
  return tpProtect("+[TPPanelController panelForCurrentWindow]", []() -> std::shared_ptr<TPPanelController> {
    auto window = currentWindow();
    if (!window) return nullptr;
    if (auto panel = panelOfWindow(window)) return panel;
    std::shared_ptr<TPPanelController> panel = std::make_shared<TPAutoLayoutPanelController>();
    panel->window_ = window;
    panel->documentObserver_ = TPDocumentObserver::make();
    panel->documentObserver_->setDocument(currentHostDocument());
    window->setAssociatedObject(&kPanelKey, panel);
    if (window->contentView()) window->contentView()->addSubview(panel->view_);
    if (auto sketch = TPHostAccess::shared()) sketch->addListener(panel);
    return panel;
  });
}

void TPPanelController::showPanelForCurrentWindow() {
  tpProtect("+[TPPanelController showPanelForCurrentWindow]", [] {
    if (auto panel = panelForCurrentWindow()) panel->show();
  });
}

void TPPanelController::hidePanelForCurrentWindow() {
  tpProtect("+[TPPanelController hidePanelForCurrentWindow]", [] {
    if (auto panel = panelForCurrentWindow()) panel->view_->setHidden(true);
  });
}

void TPPanelController::togglePanelForCurrentWindow() {
  tpProtect("+[TPPanelController togglePanelForCurrentWindow]", [] {
    auto panel = panelForCurrentWindow();
    if (!panel) return;
    panel->view_->setHidden(!panel->view_->isHidden());
    panel->place();
  });
}

bool TPPanelController::isViewVisible() const { return !view_->isHidden(); }

void TPPanelController::show() {
  view_->setHidden(false);
  place();
}

// Docks the panel at the right edge of the window's content.
void TPPanelController::place() {
  auto window = window_.lock();
  if (!window || !window->contentView()) return;
  gfx::Rect content = window->contentView()->frame();
  gfx::Rect frame = view_->frame();
  view_->setFrame({content.width - frame.width, 0, frame.width, content.height});
}

void TPPanelController::currentArtboardDidChange() { documentObserver_->currentArtboardDidChange(); }

void TPPanelController::currentArtboardUnselected() { documentObserver_->currentArtboardUnselected(); }

void TPPanelController::currentDocumentUpdated() {
  if (showOnLocationChange_) {
    showOnLocationChange_ = false;
    show();
  }
  documentObserver_->currentDocumentUpdated();
}

void TPPanelController::currentSelectionUpdated() { documentObserver_->currentSelectionUpdated(); }

void TPPanelController::layerVisabillityUpdated(const rt::ObjectPtr& layer) {
  documentObserver_->layerVisabillityUpdated(layer);
}

void TPPanelController::exportFrameUpdated() { place(); }

}  // namespace zelto
