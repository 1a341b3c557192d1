#include "platform/sketch/layer.h"

#include <algorithm>

#include "platform/foundation/uuid.h"
#include "platform/sketch/document.h"
#include "platform/sketch/host_faults.h"
#include "platform/sketch/layer_coding.h"

namespace sketch {

RT_DEFINE_CLASS(MSStyle, rt::Object, "opacity", "setOpacity:")

// ---- MSLayer ----

RT_DEFINE_CLASS(MSLayer, rt::Object, "objectID", "name", "setName:", "frame", "setFrame:", "absoluteRect",
                "isVisible", "setIsVisible:", "isLocked", "setIsLocked:", "layerDidResizeFromInspector",
                "layerDidResizeFromInspector:", "userInfo", "setUserInfo:", "hasClippingMask", "setHasClippingMask:",
                "style", "parentGroup", "parentPage", "parentArtboard", "documentData", "removeFromParent", "copy")

MSLayer::MSLayer() : objectID_(ns::uuidString()), style_(std::make_shared<MSStyle>()) {}

void MSLayer::markChanged() const {
  if (auto doc = document()) doc->updateChangeCount();
}

void MSLayer::registerUndo(const std::string& name, std::function<void()> undo) const {
  if (auto doc = document()) doc->undoManager()->registerUndo(name, std::move(undo));
}

void MSLayer::setName(std::string name) {
  if (name == name_) return;
  name_ = std::move(name);
  markChanged();
}

void MSLayer::setFrame(const gfx::Rect& frame) {
  if (frame == frame_) return;
  gfx::Rect old = frame_;
  frame_ = frame;
  std::weak_ptr<MSLayer> weak = std::static_pointer_cast<MSLayer>(shared_from_this());
  registerUndo("Change Frame", [weak, old] {
    if (auto layer = weak.lock()) layer->setFrame(old);
  });
}

gfx::Rect MSLayer::absoluteRect() const {
  gfx::Rect r = frame_;
  for (auto p = parentGroup(); p && !p->isKindOfClass(&MSPage::staticClass()); p = p->parentGroup())
    r = r.offsetBy(p->frame().x, p->frame().y);
  return r;
}

void MSLayer::setIsVisible(bool visible) {
  dispatch("setIsVisible:", {visible}, [this, visible] {
    if (visible != visible_) {
      visible_ = visible;
      std::weak_ptr<MSLayer> weak = std::static_pointer_cast<MSLayer>(shared_from_this());
      registerUndo(visible ? "Show Layer" : "Hide Layer", [weak, visible] {
        if (auto layer = weak.lock()) layer->setIsVisible(!visible);
      });
    }
    return rt::Value();
  });
}

void MSLayer::setIsLocked(bool locked) {
  if (locked == locked_) return;
  locked_ = locked;
  markChanged();
}

void MSLayer::layerDidResizeFromInspector() {
  dispatch("layerDidResizeFromInspector", {}, [] { return rt::Value(); });
}

void MSLayer::layerDidResizeFromInspector(int kind) {
  dispatch("layerDidResizeFromInspector:", {kind}, [] { return rt::Value(); });
}

void MSLayer::setUserInfo(rt::Value userInfo) {
  if (userInfo == userInfo_) return;
  userInfo_ = std::move(userInfo);
  markChanged();
}

void MSLayer::setHasClippingMask(bool mask) {
  if (mask == hasClippingMask_) return;
  hasClippingMask_ = mask;
  markChanged();
}

const std::shared_ptr<MSStyle>& MSLayer::style() const {
  raiseIfAsked("style");
  return style_;
}

std::shared_ptr<MSPage> MSLayer::parentPage() const {
  auto p = parentGroup();
  return p ? p->parentPage() : nullptr;
}

std::shared_ptr<MSArtboardGroup> MSLayer::parentArtboard() const {
  for (auto p = parentGroup(); p; p = p->parentGroup())
    if (auto artboard = std::dynamic_pointer_cast<MSArtboardGroup>(p)) return artboard;
  return nullptr;
}

std::shared_ptr<MSDocument> MSLayer::document() const {
  auto page = parentPage();
  auto data = page ? page->documentData() : nullptr;
  return data ? data->document() : nullptr;
}

void MSLayer::removeFromParent() {
  if (auto p = parentGroup()) p->removeLayer(std::static_pointer_cast<MSLayer>(shared_from_this()));
}

std::shared_ptr<MSLayer> MSLayer::copy() const { return LayerCoding::copy(*this, true); }

// ---- MSLayerGroup ----

RT_DEFINE_CLASS(MSLayerGroup, MSLayer, "layers", "addLayer:", "insertLayer:atIndex:", "removeLayer:",
                "indexOfLayer:", "children", "layerWithID:", "resizeToFitChildrenWithOption:", "fixGeometryWithOptions:")

void MSLayerGroup::addLayer(const std::shared_ptr<MSLayer>& layer) { insertLayer(layer, layers_.size()); }

void MSLayerGroup::insertLayer(const std::shared_ptr<MSLayer>& layer, std::size_t index) {
  if (!layer) return;
  // A group cannot hold itself or one of its ancestors.
  for (const MSLayer* p = this; p; p = p->parent_.lock().get())
    if (p == layer.get()) return;
  layer->removeFromParent();
  index = std::min(index, layers_.size());
  layers_.insert(layers_.begin() + static_cast<long>(index), layer);
  layer->parent_ = std::static_pointer_cast<MSLayerGroup>(shared_from_this());
  markChanged();
}

void MSLayerGroup::removeLayer(const std::shared_ptr<MSLayer>& layer) {
  auto it = std::find(layers_.begin(), layers_.end(), layer);
  if (it == layers_.end()) return;
  markChanged();  // while the layer still leads to the document
  layers_.erase(it);
  layer->parent_.reset();
}

long MSLayerGroup::indexOfLayer(const MSLayer& layer) const {
  for (std::size_t i = 0; i < layers_.size(); ++i)
    if (layers_[i].get() == &layer) return static_cast<long>(i);
  return -1;
}

std::vector<std::shared_ptr<MSLayer>> MSLayerGroup::allDescendants() const {
  std::vector<std::shared_ptr<MSLayer>> out;
  for (const auto& layer : layers_) {
    out.push_back(layer);
    if (auto group = std::dynamic_pointer_cast<MSLayerGroup>(layer)) {
      auto below = group->allDescendants();
      out.insert(out.end(), below.begin(), below.end());
    }
  }
  return out;
}

std::shared_ptr<MSLayer> MSLayerGroup::layerWithID(const std::string& objectID) const {
  for (const auto& layer : allDescendants())
    if (layer->objectID() == objectID) return layer;
  return nullptr;
}

void MSLayerGroup::resizeToFitChildrenWithOption(int option) {
  dispatch("resizeToFitChildrenWithOption:", {option}, [this] {
    fitToLayers();
    return rt::Value();
  });
}

void MSLayerGroup::fixGeometryWithOptions(int options) {
  dispatch("fixGeometryWithOptions:", {options}, [this] {
    fitToLayers();
    return rt::Value();
  });
}

void MSLayerGroup::fitToLayers() {
  if (layers_.empty()) return;
  gfx::Rect bounds = layers_.front()->frame().standardized();
  for (const auto& layer : layers_) bounds = bounds.unionWith(layer->frame());
  for (const auto& layer : layers_) layer->setFrame(layer->frame().offsetBy(-bounds.x, -bounds.y));
  setFrame(bounds.offsetBy(frame().x, frame().y));
}

RT_DEFINE_CLASS(MSLayerArray, rt::Object, "layers")

RT_DEFINE_CLASS(MSArtboardGroup, MSLayerGroup, "hasBackgroundColor")
RT_DEFINE_CLASS(MSShapeGroup, MSLayerGroup, "style")
RT_DEFINE_CLASS(MSRectangleShape, MSLayer, "cornerRadiusFloat")

// ---- MSTextLayer ----

RT_DEFINE_CLASS(MSTextLayer, MSLayer, "stringValue", "setStringValue:", "textBehaviour", "setTextBehaviour:",
                "finishEditing")

void MSTextLayer::setStringValue(std::string value) {
  if (value == stringValue_) return;
  std::string old = std::move(stringValue_);
  stringValue_ = std::move(value);
  std::weak_ptr<MSTextLayer> weak = std::static_pointer_cast<MSTextLayer>(shared_from_this());
  registerUndo("Edit Text", [weak, old] {
    if (auto layer = weak.lock()) layer->setStringValue(old);
  });
}

void MSTextLayer::setTextBehaviour(int behaviour) {
  dispatch("setTextBehaviour:", {behaviour}, [this, behaviour] {
    if (behaviour != textBehaviour_) {
      int old = textBehaviour_;
      textBehaviour_ = behaviour;
      std::weak_ptr<MSTextLayer> weak = std::static_pointer_cast<MSTextLayer>(shared_from_this());
      registerUndo("Change Text Behaviour", [weak, old] {
        if (auto layer = weak.lock()) layer->setTextBehaviour(old);
      });
    }
    return rt::Value();
  });
}

void MSTextLayer::finishEditing() {
  dispatch("finishEditing", {}, [] { return rt::Value(); });
}

// ---- MSPage ----

RT_DEFINE_CLASS(MSPage, MSLayerGroup, "artboards", "currentArtboard", "setCurrentArtboard:")

std::shared_ptr<MSPage> MSPage::parentPage() const {
  return std::static_pointer_cast<MSPage>(std::const_pointer_cast<rt::Object>(shared_from_this()));
}

std::vector<std::shared_ptr<MSArtboardGroup>> MSPage::artboards() const {
  std::vector<std::shared_ptr<MSArtboardGroup>> out;
  for (const auto& layer : layers())
    if (auto artboard = std::dynamic_pointer_cast<MSArtboardGroup>(layer)) out.push_back(artboard);
  return out;
}

void MSPage::setCurrentArtboard(const std::shared_ptr<MSArtboardGroup>& artboard) {
  dispatch("setCurrentArtboard:", {rt::Value(artboard)}, [this, artboard] {
    currentArtboard_ = artboard;
    return rt::Value();
  });
}

}  // namespace sketch
