#pragma once
// Symbols: masters, instances and the immutable master snapshots that
// override resolution works on.
//
// Contract:
// - A master has a symbolID (a new UUID unless decoded or set); an
//   instance refers to its master by that ID and finds it through its
//   document (`symbolMaster()` is null outside a document or when missing).
// - Hookable: "resizeInstanceToFitSymbol:" (argument: the immutable master
//   or null; sizes the instance to the master) and
//   "detachByReplacingWithGroup" (replaces the instance in its parent by a
//   group with the instance's name and frame holding copies of the master's
//   layers; answers the group as an object Value, null when the instance
//   has no master or no parent).
// - MSImmutableSymbolMaster keeps a private deep copy (same IDs) taken when
//   it was made; it never changes. Its hookable
//   "modifiedMasterByApplyingInstance:inDocument:" and
//   "masterWithOverrides:size:allSymbols:" answer new immutable masters as
//   object Values: a copy with the instance's (or the given) size applied;
//   overrides that map a text layer's objectID to a string replace that
//   layer's text, and those that map a nested instance's objectID to
//   {"symbolID": id} swap its master ("" shows nothing).
// - An instance's overrides are a dictionary keyed by the objectIDs of the
//   master's layers, or null when it has none. They are saved with the
//   document, so copies, snapshots, counterparts and rendered masters keep
//   the overrides of the instances inside them.
// - The host draws an instance with `renderedMaster()`: its master's
//   immutable snapshot answers "modifiedMasterByApplyingInstance:inDocument:"
//   for a frozen copy of the instance and the instance's document data, so
//   hooks on that method see every render.
// - `invalidateModifiedSymbolCache` drops the renders the host keeps of a
//   master; the stand-in keeps none and only counts the calls.
#include <memory>
#include <string>
#include <vector>

#include "platform/sketch/layer.h"

namespace sketch {

// A row of a symbol instance's overrides in the layer list: no layer, only
// what the row shows.
class MSOverrideRepresentation : public rt::Object {
  RT_CLASS(MSOverrideRepresentation)
 public:
  explicit MSOverrideRepresentation(std::string name = "") : name_(std::move(name)) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

class MSImmutableSymbolMaster;
class MSSymbolInstance;

class MSSymbolMaster : public MSArtboardGroup {
  RT_CLASS(MSSymbolMaster)
 public:
  MSSymbolMaster();
  const std::string& symbolID() const { return symbolID_; }
  void setSymbolID(std::string symbolID);
  std::shared_ptr<MSImmutableSymbolMaster> immutableModelObject() const;

  // The instances of this master in its document, page by page, depth first.
  std::vector<std::shared_ptr<MSSymbolInstance>> allInstances() const;
  void invalidateModifiedSymbolCache();
  int modifiedSymbolCacheInvalidations() const { return cacheInvalidations_; }

 private:
  friend struct LayerCoding;
  std::string symbolID_;
  int cacheInvalidations_ = 0;
};

class MSSymbolInstance : public MSLayer {
  RT_CLASS(MSSymbolInstance)
 public:
  const std::string& symbolID() const { return symbolID_; }
  void setSymbolID(std::string symbolID);
  std::shared_ptr<MSSymbolMaster> symbolMaster() const;

  const rt::Value& overrides() const { return overrides_; }
  void setOverrides(rt::Value overrides);
  // What an override can change in the master: one row per text layer and
  // nested instance, depth first; empty without a master.
  std::vector<std::shared_ptr<MSOverrideRepresentation>> availableOverrides() const;
  // A frozen copy (same objectIDs, overrides kept) that renders hand around.
  std::shared_ptr<MSSymbolInstance> immutableModelObject() const;
  // Back to the master's size; nothing without a master.
  void resetSizeToMaster();
  // The host draws the instance; null without a master or a document.
  std::shared_ptr<MSImmutableSymbolMaster> renderedMaster();

  rt::Value resizeInstanceToFitSymbol(const rt::Value& immutableMaster);  // hookable
  rt::Value detachByReplacingWithGroup();                               // hookable

 private:
  friend struct LayerCoding;
  std::string symbolID_;
  rt::Value overrides_;
};

class MSImmutableSymbolMaster : public rt::Object {
  RT_CLASS(MSImmutableSymbolMaster)
 public:
  static std::shared_ptr<MSImmutableSymbolMaster> snapshot(const MSSymbolMaster& master);

  const std::string& symbolID() const { return master_->symbolID(); }
  const std::string& objectID() const { return master_->objectID(); }
  const std::string& name() const { return master_->name(); }
  const gfx::Rect& frame() const { return master_->frame(); }
  gfx::Size size() const { return master_->frame().size(); }
  // The snapshot's layers: read them, do not change them.
  const std::vector<std::shared_ptr<MSLayer>>& layers() const { return master_->layers(); }
  // A mutable copy with new objectIDs.
  std::shared_ptr<MSSymbolMaster> newMutableCopy() const;
  // A mutable copy with the same objectIDs, as the host's counterparts are.
  std::shared_ptr<MSSymbolMaster> newMutableCounterpart() const;

  // Hookable "modifiedMasterByApplyingInstance:inDocument:"; the document
  // is the instance's document data (a document is taken for its data).
  rt::Value modifiedMasterByApplyingInstance(const rt::Value& instance, const rt::Value& document);
  // Hookable "masterWithOverrides:size:allSymbols:"; the size travels to
  // hooks as {"width", "height"}.
  rt::Value masterWithOverrides(const rt::Value& overrides, gfx::Size size, const rt::Value& allSymbols);

 private:
  std::shared_ptr<MSImmutableSymbolMaster> withSize(gfx::Size size, const rt::Value& overrides) const;
  std::shared_ptr<const MSSymbolMaster> master_;
};

}  // namespace sketch
