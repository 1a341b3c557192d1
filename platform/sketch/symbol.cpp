/*
 * Symbol masters carry a symbolID, and instances find their master by looking that ID up in their
 * document's data. An immutable snapshot holds a private layer copy of a master and builds new
 * snapshots from it with a size and overrides applied. Drawing runs from an instance's
 * renderedMaster through its master's snapshot into the hookable
 * "modifiedMasterByApplyingInstance:inDocument:", whose default body is withSize. Changes to IDs
 * and overrides go through changeUndoably. Each hookable method passes its selector, its arguments
 * as Values and its default body to dispatch.
 */
#include "platform/sketch/symbol.h"

#include "platform/foundation/uuid.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer_coding.h"

namespace sketch {

// ---- MSSymbolMaster ----

RT_DEFINE_CLASS(MSOverrideRepresentation, rt::Object, "name")

RT_DEFINE_CLASS(MSSymbolMaster, MSArtboardGroup, "symbolID", "setSymbolID:", "immutableModelObject", "allInstances",
                "invalidateModifiedSymbolCache")

MSSymbolMaster::MSSymbolMaster() : symbolID_(ns::uuidString()) {}

// The change is recorded for undo under "Change Symbol". Instances still holding the old ID stop
// matching this master in allInstances, because that match compares IDs only.
void MSSymbolMaster::setSymbolID(std::string symbolID) {
  changeUndoably(&MSSymbolMaster::symbolID_, std::move(symbolID), "Change Symbol");
}

std::shared_ptr<MSImmutableSymbolMaster> MSSymbolMaster::immutableModelObject() const {
  return MSImmutableSymbolMaster::snapshot(*this);
}

// Matching is by symbolID alone, so an instance on any page of the document counts. The result is
// empty when the master has no document.
std::vector<std::shared_ptr<MSSymbolInstance>> MSSymbolMaster::allInstances() const {
  std::vector<std::shared_ptr<MSSymbolInstance>> out;
  auto doc = document();
  if (!doc) return out;
  for (const auto& page : doc->pages())
    for (const auto& layer : page->allDescendants())
      if (auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(layer); instance && instance->symbolID() == symbolID_)
        out.push_back(instance);
  return out;
}

// Only the counter moves; modifiedSymbolCacheInvalidations reads it back.
void MSSymbolMaster::invalidateModifiedSymbolCache() { ++cacheInvalidations_; }

// ---- MSSymbolInstance ----

RT_DEFINE_CLASS(MSSymbolInstance, MSLayer, "symbolID", "setSymbolID:", "symbolMaster", "overrides", "setOverrides:",
                "availableOverrides", "immutableModelObject", "resetSizeToMaster", "resizeInstanceToFitSymbol:",
                "detachByReplacingWithGroup")

void MSSymbolInstance::setSymbolID(std::string symbolID) {
  changeUndoably(&MSSymbolInstance::symbolID_, std::move(symbolID), "Change Symbol");
}

// Outside a document there is nothing to search, so the result is null; otherwise the document
// data resolves the stored ID.
std::shared_ptr<MSSymbolMaster> MSSymbolInstance::symbolMaster() const {
  auto doc = document();
  return doc ? doc->documentData()->symbolWithID(symbolID_) : nullptr;
}

void MSSymbolInstance::setOverrides(rt::Value overrides) {
  changeUndoably(&MSSymbolInstance::overrides_, std::move(overrides), "Change Overrides");
}

// Rows are named after the layers, so two layers with the same name give two rows with the same
// text.
std::vector<std::shared_ptr<MSOverrideRepresentation>> MSSymbolInstance::availableOverrides() const {
  std::vector<std::shared_ptr<MSOverrideRepresentation>> out;
  auto master = symbolMaster();
  if (!master) return out;
  for (const auto& layer : master->allDescendants())
    if (layer->isKindOfClass("MSTextLayer") || layer->isKindOfClass("MSSymbolInstance"))
      out.push_back(std::make_shared<MSOverrideRepresentation>(layer->name()));
  return out;
}

// overrides_ is assigned after the coding copy, so the frozen copy always holds this instance's
// current overrides.
std::shared_ptr<MSSymbolInstance> MSSymbolInstance::immutableModelObject() const {
  auto out = std::static_pointer_cast<MSSymbolInstance>(LayerCoding::copy(*this, false));
  out->overrides_ = overrides_;
  return out;
}

// The origin is kept and only the size changes, so the instance grows or shrinks from its top-left
// corner.
void MSSymbolInstance::resetSizeToMaster() {
  if (auto master = symbolMaster()) setFrame({frame().origin(), master->frame().size()});
}

// Both the master and the document are required, because the hookable call takes the document data
// as its second argument. Passing a frozen copy of this instance means later edits cannot change a
// render in progress.
std::shared_ptr<MSImmutableSymbolMaster> MSSymbolInstance::renderedMaster() {
  auto master = symbolMaster();
  auto doc = document();
  if (!master || !doc) return nullptr;
  return master->immutableModelObject()
      ->modifiedMasterByApplyingInstance(rt::Value(immutableModelObject()), rt::Value(doc->documentData()))
      .as<MSImmutableSymbolMaster>();
}

// A snapshot argument wins. For any other argument, including null, the live master's frame
// supplies the size. With neither, the frame is left alone. The default body always answers a null
// Value.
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

// The group takes this instance's name and frame. It is filled with copies of the master's layers,
// so the master keeps its own layers.
rt::Value MSSymbolInstance::detachByReplacingWithGroup() {
  return dispatch("detachByReplacingWithGroup", {}, [this] {
    auto master = symbolMaster();
    auto parent = parentGroup();
    if (!master || !parent) return rt::Value();
    // Holding a strong reference keeps the instance alive while it is removed from its parent
    // below.
    auto self = std::static_pointer_cast<MSSymbolInstance>(shared_from_this());
    auto doc = parent->document();
    // The undo scope opens before any change, so the removal and the insertion below both fall
    // inside it.
    UndoGroupScope step(doc ? doc->undoManager() : nullptr);
    auto group = std::make_shared<MSLayerGroup>();
    group->setName(name());
    group->setFrame(frame());
    for (const auto& layer : master->layers()) group->addLayer(layer->copy());
    // The index is read before the removal, so the group takes the slot the instance held.
    long index = parent->indexOfLayer(*this);
    parent->removeLayer(self);
    // The removal and the insertion register their own undo steps.
    parent->insertLayer(group, static_cast<std::size_t>(index));
    return rt::Value(group);
  });
}

// ---- MSImmutableSymbolMaster ----

RT_DEFINE_CLASS(MSImmutableSymbolMaster, rt::Object, "symbolID", "objectID", "name", "frame", "layers",
                "newMutableCopy", "modifiedMasterByApplyingInstance:inDocument:",
                "masterWithOverrides:size:allSymbols:")

std::shared_ptr<MSImmutableSymbolMaster> MSImmutableSymbolMaster::snapshot(const MSSymbolMaster& master) {
  // The copy keeps the master's objectIDs (the false flag). The snapshot holds only this copy, so
  // later edits to the master never reach it.
  auto out = std::make_shared<MSImmutableSymbolMaster>();
  auto copy = std::static_pointer_cast<MSSymbolMaster>(LayerCoding::copy(master, false));
  out->master_ = std::move(copy);
  return out;
}

// The true flag is what gives the copy new objectIDs. The false flag in newMutableCounterpart
// keeps them.
std::shared_ptr<MSSymbolMaster> MSImmutableSymbolMaster::newMutableCopy() const {
  auto copy = std::static_pointer_cast<MSSymbolMaster>(LayerCoding::copy(*master_, true));
  return copy;
}

std::shared_ptr<MSSymbolMaster> MSImmutableSymbolMaster::newMutableCounterpart() const {
  auto copy = std::static_pointer_cast<MSSymbolMaster>(LayerCoding::copy(*master_, false));
  return copy;
}

// The work is done on a counterpart because override keys are objectIDs of the master's layers,
// and only same-ID copies resolve them through layerWithID. Non-dictionary overrides, keys
// matching no layer and values of the wrong shape are skipped. Example: {"A": "Hi", "B":
// {"symbolID": "X"}} sets text layer A to "Hi" and points nested instance B at master X.
std::shared_ptr<MSImmutableSymbolMaster> MSImmutableSymbolMaster::withSize(gfx::Size size,
                                                                           const rt::Value& overrides) const {
  auto copy = newMutableCounterpart();
  copy->setFrame({copy->frame().origin(), size});
  if (overrides.isDictionary())
    for (const auto& [objectID, value] : overrides.dict()) {
      auto layer = copy->layerWithID(objectID);
      if (auto text = std::dynamic_pointer_cast<MSTextLayer>(layer); text && value.isString())
        text->setStringValue(value.string());
      if (auto nested = std::dynamic_pointer_cast<MSSymbolInstance>(layer); nested && value["symbolID"].isString())
        nested->setSymbolID(value["symbolID"].string());
    }
  auto out = std::make_shared<MSImmutableSymbolMaster>();
  out->master_ = std::move(copy);
  return out;
}

// When the argument is not a symbol instance, the snapshot keeps its own size and no overrides are
// applied. The document reaches hooks only; the default body ignores it.
rt::Value MSImmutableSymbolMaster::modifiedMasterByApplyingInstance(const rt::Value& instance,
                                                                    const rt::Value& document) {
  return dispatch("modifiedMasterByApplyingInstance:inDocument:", {instance, document}, [this, instance] {
    auto inst = instance.as<MSSymbolInstance>();
    return rt::Value(withSize(inst ? inst->frame().size() : size(), inst ? inst->overrides() : rt::Value()));
  });
}

// The size is packed as a dictionary only for hooks; the default body uses the captured gfx::Size.
// allSymbols is seen only by hooks.
rt::Value MSImmutableSymbolMaster::masterWithOverrides(const rt::Value& overrides, gfx::Size size,
                                                       const rt::Value& allSymbols) {
  rt::Value sizeValue = rt::Value::dictOf({{"width", size.width}, {"height", size.height}});
  return dispatch("masterWithOverrides:size:allSymbols:", {overrides, sizeValue, allSymbols},
                  [this, overrides, size] { return rt::Value(withSize(size, overrides)); });
}

}  // namespace sketch
