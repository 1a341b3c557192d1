#include "platform/sketch/symbol.h"

#include "platform/foundation/uuid.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer_coding.h"

namespace sketch {

// ---- MSSymbolMaster ----

RT_DEFINE_CLASS(MSOverrideRepresentation, rt::Object, "name")

RT_DEFINE_CLASS(MSSymbolMaster, MSArtboardGroup, "symbolID", "setSymbolID:", "immutableModelObject")

MSSymbolMaster::MSSymbolMaster() : symbolID_(ns::uuidString()) {}

void MSSymbolMaster::setSymbolID(std::string symbolID) {
  if (symbolID == symbolID_) return;
  symbolID_ = std::move(symbolID);
  markChanged();
}

std::shared_ptr<MSImmutableSymbolMaster> MSSymbolMaster::immutableModelObject() const {
  return MSImmutableSymbolMaster::snapshot(*this);
}

// ---- MSSymbolInstance ----

RT_DEFINE_CLASS(MSSymbolInstance, MSLayer, "symbolID", "setSymbolID:", "symbolMaster", "resizeInstanceToFitSymbol:",
                "detachByReplacingWithGroup")

void MSSymbolInstance::setSymbolID(std::string symbolID) {
  if (symbolID == symbolID_) return;
  symbolID_ = std::move(symbolID);
  markChanged();
}

std::shared_ptr<MSSymbolMaster> MSSymbolInstance::symbolMaster() const {
  auto doc = document();
  return doc ? doc->documentData()->symbolWithID(symbolID_) : nullptr;
}

rt::Value MSSymbolInstance::resizeInstanceToFitSymbol(const rt::Value& immutableMaster) {
  return dispatch("resizeInstanceToFitSymbol:", {immutableMaster}, [this, immutableMaster] {
    gfx::Size size;
    if (auto snapshot = immutableMaster.as<MSImmutableSymbolMaster>())
      size = snapshot->size();
    else if (auto master = symbolMaster())
      size = master->frame().size();
    else
      return rt::Value();
    setFrame({frame().origin(), size});
    return rt::Value();
  });
}

rt::Value MSSymbolInstance::detachByReplacingWithGroup() {
  return dispatch("detachByReplacingWithGroup", {}, [this] {
    auto master = symbolMaster();
    auto parent = parentGroup();
    if (!master || !parent) return rt::Value();
    auto self = std::static_pointer_cast<MSSymbolInstance>(shared_from_this());
    auto group = std::make_shared<MSLayerGroup>();
    group->setName(name());
    group->setFrame(frame());
    for (const auto& layer : master->layers()) group->addLayer(layer->copy());
    long index = parent->indexOfLayer(*this);
    parent->removeLayer(self);
    parent->insertLayer(group, static_cast<std::size_t>(index));
    if (auto doc = parent->document()) {
      std::weak_ptr<MSLayerGroup> weakParent = parent;
      doc->undoManager()->registerUndo("Detach Symbol", [weakParent, group, self, index] {
        auto p = weakParent.lock();
        if (!p) return;
        p->removeLayer(group);
        p->insertLayer(self, static_cast<std::size_t>(index));
      });
    }
    return rt::Value(group);
  });
}

// ---- MSImmutableSymbolMaster ----

RT_DEFINE_CLASS(MSImmutableSymbolMaster, rt::Object, "symbolID", "objectID", "name", "frame", "layers",
                "newMutableCopy", "modifiedMasterByApplyingInstance:inDocument:",
                "masterWithOverrides:size:allSymbols:")

std::shared_ptr<MSImmutableSymbolMaster> MSImmutableSymbolMaster::snapshot(const MSSymbolMaster& master) {
  auto out = std::make_shared<MSImmutableSymbolMaster>();
  out->master_ = std::static_pointer_cast<MSSymbolMaster>(LayerCoding::copy(master, false));
  return out;
}

std::shared_ptr<MSSymbolMaster> MSImmutableSymbolMaster::newMutableCopy() const {
  return std::static_pointer_cast<MSSymbolMaster>(LayerCoding::copy(*master_, true));
}

std::shared_ptr<MSImmutableSymbolMaster> MSImmutableSymbolMaster::withSize(gfx::Size size,
                                                                           const rt::Value& overrides) const {
  auto copy = std::static_pointer_cast<MSSymbolMaster>(LayerCoding::copy(*master_, false));
  copy->setFrame({copy->frame().origin(), size});
  for (const auto& [objectID, value] : overrides.dict())
    if (auto text = std::dynamic_pointer_cast<MSTextLayer>(copy->layerWithID(objectID)); text && value.isString())
      text->setStringValue(value.string());
  auto out = std::make_shared<MSImmutableSymbolMaster>();
  out->master_ = std::move(copy);
  return out;
}

rt::Value MSImmutableSymbolMaster::modifiedMasterByApplyingInstance(const rt::Value& instance,
                                                                    const rt::Value& document) {
  return dispatch("modifiedMasterByApplyingInstance:inDocument:", {instance, document}, [this, instance] {
    auto inst = instance.as<MSSymbolInstance>();
    return rt::Value(withSize(inst ? inst->frame().size() : size(), rt::Value()));
  });
}

rt::Value MSImmutableSymbolMaster::masterWithOverrides(const rt::Value& overrides, gfx::Size size,
                                                       const rt::Value& allSymbols) {
  rt::Value sizeValue = rt::Value::dictOf({{"width", size.width}, {"height", size.height}});
  return dispatch("masterWithOverrides:size:allSymbols:", {overrides, sizeValue, allSymbols},
                  [this, overrides, size] { return rt::Value(withSize(size, overrides)); });
}

}  // namespace sketch
