#pragma once
// Small fixtures for the host stand-in: a document with a page, then
// artboards and layers added with one call each. `finish()` clears the
// undo stack and the edited flag, as for a freshly opened document.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/object.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "platform/sketch/register_classes.h"
#include "platform/sketch/symbol.h"

namespace zelto::test {

class DocumentBuilder {
 public:
  explicit DocumentBuilder(bool addToController = true) : doc_(sketch::MSDocument::make()) {
    if (addToController) sketch::DocumentController::shared().addDocument(doc_);
  }

  const std::shared_ptr<sketch::MSDocument>& doc() const { return doc_; }
  std::shared_ptr<sketch::MSPage> page() const { return doc_->currentPage(); }

  template <class T = sketch::MSLayer>
  std::shared_ptr<T> add(const std::string& name, gfx::Rect frame, std::shared_ptr<sketch::MSLayerGroup> parent = nullptr) {
    auto layer = std::make_shared<T>();
    layer->setName(name);
    layer->setFrame(frame);
    (parent ? parent : page())->addLayer(layer);
    return layer;
  }
  std::shared_ptr<sketch::MSArtboardGroup> artboard(const std::string& name, gfx::Rect frame) {
    return add<sketch::MSArtboardGroup>(name, frame);
  }
  std::shared_ptr<sketch::MSTextLayer> text(const std::string& name, const std::string& value, gfx::Rect frame,
                                            std::shared_ptr<sketch::MSLayerGroup> parent = nullptr) {
    auto t = add<sketch::MSTextLayer>(name, frame, std::move(parent));
    t->setStringValue(value);
    t->setFrame(frame);  // the given frame, not the measured one
    return t;
  }
  std::shared_ptr<sketch::MSSymbolInstance> instance(const std::shared_ptr<sketch::MSSymbolMaster>& master,
                                                     gfx::Rect frame, std::shared_ptr<sketch::MSLayerGroup> parent) {
    auto i = add<sketch::MSSymbolInstance>(master->name(), frame, std::move(parent));
    i->setSymbolID(master->symbolID());
    return i;
  }

  std::shared_ptr<sketch::MSDocument> finish() {
    doc_->undoManager()->removeAllActions();
    doc_->clearChangeCount();
    return doc_;
  }

 private:
  std::shared_ptr<sketch::MSDocument> doc_;
};

// Registers the host classes and puts every process-wide stand-in back as
// it was after each test.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { sketch::registerClasses(); }
  void TearDown() override { sketch::resetHostForTesting(); }
};

}  // namespace zelto::test
