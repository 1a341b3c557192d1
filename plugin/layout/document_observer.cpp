#include "plugin/layout/document_observer.h"

#include "platform/appkit/event.h"
#include "platform/sketch/document.h"
#include "plugin/host/flags.h"
#include "plugin/host/tp_sketch.h"

namespace zelto {

RT_DEFINE_CLASS(TPDocumentObserver, rt::Object)

std::shared_ptr<TPDocumentObserver> TPDocumentObserver::make() {
  auto observer = std::make_shared<TPDocumentObserver>();
  std::weak_ptr<TPDocumentObserver> weak = observer;
  observer->mouseUpObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
      kTPNotificationEventTypeLeftMouseUp, nullptr, [weak](const ns::Notification&) {
        if (auto self = weak.lock()) self->runDeferredLayout();
      });
  return observer;
}

TPDocumentObserver::~TPDocumentObserver() { ns::NotificationCenter::defaultCenter().removeObserver(mouseUpObserver_); }

bool TPDocumentObserver::deferWhileMouseDown() {
  if (appkit::NSEvent::pressedMouseButtons() != 0) {
    layoutDeferred_ = true;
    TPSketch::notifyMouseUp();
    return true;
  }
  TPSketch::fireMouseUpIfRequired();
  return false;
}

void TPDocumentObserver::runDeferredLayout() {
  if (!layoutDeferred_) return;
  layoutDeferred_ = false;
  ++deferredLayoutRuns_;
}

void TPDocumentObserver::currentArtboardDidChange() {}

void TPDocumentObserver::currentArtboardUnselected() {}

void TPDocumentObserver::currentDocumentUpdated() { deferWhileMouseDown(); }

void TPDocumentObserver::currentSelectionUpdated() {
  auto document = TPSketch::currentDocument();
  auto selection = document ? document->selectedLayers() : std::vector<std::shared_ptr<sketch::MSLayer>>{};
  tp_isSymbolMasterSelected = selection.size() == 1 && selection[0]->isKindOfClass("MSSymbolMaster");
  deferWhileMouseDown();
}

void TPDocumentObserver::layerVisabillityUpdated(const rt::ObjectPtr&) {}

}  // namespace zelto
