/*
 * Reads, settles and writes a layer's timeline kind, and keeps the component variable IDs
 * consistent across copies. tp_timelineType first answers from the value kept on the layer object
 * for the current stored-values stamp; otherwise it reads the stored property, converts older
 * forms, writes the result back through setTp_timelineType and keeps it. The variable-ID functions
 * all work on the pair "variableID" and "variableIDSketchID", comparing the second with objectID
 * and tpOriginalID to tell a copied layer from its source. The repair entry points lead into
 * repairVarIDs, which walks the tree with a list of used IDs per level and a stack of entered
 * symbol masters.
 */
#include "plugin/host/layer_timeline.h"

#include <algorithm>

#include "platform/sketch/symbol.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/stamped_layer_value.h"

namespace zelto {
namespace {

using sketch::MSLayer;
using Kind = std::optional<std::string>;

// Only its address is used, as the key of the kept kind.
const char kTimelineKind = 0;
constexpr const char* kTimelineTypeKey = "timelineType";
constexpr const char* kVariableID = "variableID";
constexpr const char* kVariableIDSketchID = "variableIDSketchID";

rt::Value property(const std::shared_ptr<MSLayer>& layer, const char* key) {
  return TPHostAccess::getZeltoModelProperty(key, layer);
}
void setProperty(const std::shared_ptr<MSLayer>& layer, const char* key, const rt::Value& value) {
  TPHostAccess::setZeltoModelProperty(key, value, layer);
}
// Clears both keys together, so an ID is never left without its sketch ID.
void removeVarIDs(const std::shared_ptr<MSLayer>& layer) {
  setProperty(layer, kVariableID, rt::Value());
  setProperty(layer, kVariableIDSketchID, rt::Value());
}

bool isTransition(const ModelPtr& action) {
  // False when the transition class is not registered or the action is null; subclasses of the
  // script animation also count.
  const ModelClass* transition = modelClassNamed("TDModelActionScriptAnimation");
  return transition && action && action->model().isSubclassOf(*transition);
}

// The kind a stored value (other than a string) stands for: legacy
// numbers, or for nothing stored, the layer's transitions.
Kind kindOfStored(const std::shared_ptr<MSLayer>& layer, const rt::Value& stored) {
  if (stored.isNull()) {
    // With nothing stored, any transition among the actions makes the layer an animation; no
    // actions, or no transitions among them, give none.
    auto actions = tp_actions(layer);
    if (actions && std::any_of(actions->begin(), actions->end(), isTransition)) return "animation";
    return std::nullopt;
  }
  if (stored.isInt() || stored.isDouble()) {
    // Numbers map 2 to "component" and 1 to "animation"; any other number, and any other type,
    // yields none, which the caller writes as a removal.
    if (stored == rt::Value(2)) return "component";
    if (stored == rt::Value(1)) return "animation";
  }
  return std::nullopt;
}

// The repair step. `masters` holds the symbol masters entered on the way
// down, so that a master holding an instance of itself ends the walk.
void repairVarIDs(const std::shared_ptr<MSLayer>& layer, std::vector<rt::Value>* used, bool changed,
                  std::vector<const MSLayer*>& masters) {
  // All three facts are read before any write below, so every branch sees the layer as it was.
  const rt::Value id = property(layer, kVariableID);
  const bool mismatch = tp_mismatchStoredVarId(layer);
  const bool hasID = !id.isNull();
  // The IDs are removed when the ID repeats one kept by an earlier sibling, or when a copy took it
  // over inside a component that is not itself copied. Example: a pasted layer storing sketch ID
  // "L1", with objectID "L2" and no sketchLayerID, under an unchanged component, loses both keys.
  if ((hasID && used && listContains(*used, id)) || (mismatch && !changed)) {
    removeVarIDs(layer);
  } else if (hasID) {
    if (used) used->push_back(id);
    if (mismatch) setProperty(layer, kVariableIDSketchID, tpOriginalID(layer));
  } else if (mismatch && tp_timelineType(layer)) {
    setProperty(layer, kVariableIDSketchID, tpOriginalID(layer));
  }

  // Below a component, what counts is whether the component itself was
  // copied (or never stamped), not whether its container was.
  bool childrenChanged = changed;
  // Read after the writes above, so a component whose IDs were just removed, or that was never
  // stamped, makes its children count as copied.
  if (tp_timelineType(layer)) childrenChanged = mismatch || property(layer, kVariableIDSketchID).isNull();

  auto sublayers = tp_layers(layer);
  if (!sublayers) return;
  // A fresh list for each level, because IDs only clash among siblings of one group.
  std::vector<rt::Value> childrenUsed;
  for (auto sublayer : *sublayers) {
    const MSLayer* entered = nullptr;
    // An instance is walked as its master, whose ID is then checked against this level's siblings.
    // It is skipped when there is no master or that master is already on the current path; the
    // stack is popped after each master, so masters are tracked per path, not per walk.
    if (tp_isSymbolInstance(sublayer)) {
      auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(sublayer);
      auto master = instance ? instance->symbolMaster() : nullptr;
      if (!master || std::find(masters.begin(), masters.end(), master.get()) != masters.end()) continue;
      entered = master.get();
      masters.push_back(entered);
      sublayer = master;
    }
    repairVarIDs(sublayer, &childrenUsed, childrenChanged, masters);
    if (entered) masters.pop_back();
  }
}

}  // namespace

Kind tp_timelineType(const std::shared_ptr<MSLayer>& layer) {
  if (!layer) return std::nullopt;
  // A kept answer counts only while the layer's stored-values stamp is unchanged.
  if (const Kind* kept = tpCurrentLayerValue<Kind>(layer, &kTimelineKind)) return *kept;
  return tpProtect("-[NSObject(MSLayerZelto) tp_timelineType]", [&]() -> Kind {
    // The stamp is taken before the read, so the kept answer is tied to the state that was read.
    const auto stamp = TPHostAccess::storedValuesStamp(layer);
    auto stored = tpReadModelPropertyToKeep("-[NSObject(MSLayerZelto) tp_timelineType]", kTimelineTypeKey, layer);
    // A failed read answers none and keeps nothing.
    if (!stored) return std::nullopt;
    // Any string is kept and answered as it is, not only "component" and "animation".
    if (stored->isString()) {
      tpKeepLayerValue<Kind>(layer, &kTimelineKind, stored->string(), stamp);
      return stored->string();
    }
    Kind kind = kindOfStored(layer, *stored);
    if (!kind && stored->isNull()) {
      // Nothing stored and nothing to record: no write, so the stamp read
      // before still stands for the answer.
      tpKeepLayerValue<Kind>(layer, &kTimelineKind, kind, stamp);
      return kind;
    }
    // Every other case writes: stored 2 becomes "component", stored 1 becomes "animation", nothing
    // stored with a transition becomes "animation", and any other value is removed;
    // setTp_timelineType also keeps the result.
    setTp_timelineType(layer, kind);
    return kind;
  });
}

Kind zeltoTimelineType(const std::shared_ptr<MSLayer>& layer) { return tp_timelineType(layer); }

void setTp_timelineType(const std::shared_ptr<MSLayer>& layer, const Kind& type) {
  tpProtect("-[NSObject(MSLayerZelto) setTp_timelineType:]", [&] {
    if (!layer) return;
    const auto before = TPHostAccess::storedValuesStamp(layer);
    // A null value removes the key, which is how nullopt clears the kind.
    setProperty(layer, kTimelineTypeKey, type ? rt::Value(*type) : rt::Value());
    tpKeepWrittenLayerValue<Kind>(layer, &kTimelineKind, type, before);
  });
}

bool tpIsInsideComponent(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("-[NSObject(MSLayerZelto) tpIsInsideComponent]", [&] {
    // Checks the layer itself first, then each parent group, and stops at the page or at a layer
    // without a parent.
    for (std::shared_ptr<MSLayer> l = layer; l && !tp_isPage(l); l = l->parentGroup())
      if (tp_timelineType(l)) return true;
    return false;
  });
}

void tp_removeTimelineData(const std::shared_ptr<MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_removeTimelineData]", [&] {
    if (!layer) return;
    // Read before the transitions go: a kind only inferred from them would
    // be lost with them, and the IDs below would stay.
    const bool hadKind = tp_timelineType(layer).has_value();
    // Only transitions go; the other actions keep their order, and an empty list is stored when
    // nothing remains.
    std::vector<ModelPtr> kept;
    if (auto actions = tp_actions(layer))
      std::copy_if(actions->begin(), actions->end(), std::back_inserter(kept),
                   [](const ModelPtr& action) { return !isTransition(action); });
    setTp_actions(layer, kept);
    setProperty(layer, "states", rt::Value());
    setProperty(layer, "exportSettings", rt::Value());
    // Only a layer that had a kind clears its sublayers' IDs, and tp_removeComponentVarIDs stops
    // at nested components.
    if (hadKind)
      if (auto sublayers = tp_layers(layer))
        for (const auto& sublayer : *sublayers) tp_removeComponentVarIDs(sublayer);
    // Done last, after the transitions are gone, so the next read finds neither a stored kind nor
    // a transition to infer "animation" from.
    setTp_timelineType(layer, std::nullopt);
  });
}

void tp_removeComponentVarIDs(const std::shared_ptr<MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_removeComponentVarIDs]", [&] {
    // A layer with a kind ends the walk, and this includes the starting layer, so a call on a
    // component changes nothing.
    if (!layer || tp_timelineType(layer)) return;
    removeVarIDs(layer);
    if (auto sublayers = tp_layers(layer))
      for (const auto& sublayer : *sublayers) tp_removeComponentVarIDs(sublayer);
  });
}

void tp_enableComponentVarNamesAfterCopy(const std::shared_ptr<MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_enableComponentVarNamesAfterCopy]", [&] {
    auto sublayers = layer ? tp_layers(layer) : std::nullopt;
    if (!sublayers) return;
    // Claims count within one sibling list, and the layer itself is not stamped. Example: siblings
    // A and B both storing "x", and C storing none: A is stamped and walked, while B and C are
    // skipped with everything below them.
    std::vector<rt::Value> claimed;
    for (const auto& sublayer : *sublayers) {
      const rt::Value id = property(sublayer, kVariableID);
      if (id.isNull() || listContains(claimed, id)) continue;
      setProperty(sublayer, kVariableIDSketchID, sublayer->objectID());
      claimed.push_back(id);
      tp_enableComponentVarNamesAfterCopy(sublayer);
    }
  });
}

bool tp_mismatchStoredVarId(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_mismatchStoredVarId]", [&] {
    if (!layer) return false;
    const rt::Value stored = property(layer, kVariableIDSketchID);
    // A layer that was never stamped is not a mismatch.
    if (stored.isNull()) return false;
    // Example: a layer storing "L1", with objectID "L2" and no sketchLayerID, is a mismatch; an
    // export duplicate storing sketchLayerID "L1" is not.
    return stored != rt::Value(layer->objectID()) && stored != rt::Value(tpOriginalID(layer));
  });
}

void tp_fixInvalidVarIds(const std::shared_ptr<MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_fixInvalidVarIds]", [&] {
    // No used list is passed, so the top layer's own ID is never taken for a sibling repeat;
    // whether the top layer counts as copied is its own mismatch.
    if (layer) tp_removeMismatchStoredVarIdsWithUsed(layer, nullptr, tp_mismatchStoredVarId(layer));
  });
}

void tp_fixVarIdsIfComponentDuplicated(const std::shared_ptr<MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_fixVarIdsIfComponentDuplicated]", [&] {
    if (!layer || !tp_timelineType(layer)) return;
    // A component that was never stamped is repaired too: repairVarIDs then finds its sketch ID
    // null and makes its children count as copied.
    if (tp_mismatchStoredVarId(layer) || property(layer, kVariableIDSketchID).isNull()) tp_fixInvalidVarIds(layer);
  });
}

void tp_removeMismatchStoredVarIdsWithUsed(const std::shared_ptr<MSLayer>& layer, std::vector<rt::Value>* used,
                                           bool componentIDChanged) {
  tpProtect("-[NSObject(MSLayerZelto) tp_removeMismatchStoredVarIdsWithUsed:componentIDChanged:]", [&] {
    if (!layer) return;
    std::vector<const MSLayer*> masters;
    // A master given as the start is put on the stack, so an instance of itself inside it is
    // skipped.
    if (tp_isSymbolMaster(layer)) masters.push_back(layer.get());
    repairVarIDs(layer, used, componentIDChanged, masters);
  });
}

std::string tpOriginalID(const std::shared_ptr<MSLayer>& layer) {
  if (!layer) return "";
  const rt::Value stored = property(layer, kSketchLayerID);
  // An empty or non-string sketchLayerID falls back to the objectID.
  return stored.isString() && !stored.string().empty() ? stored.string() : layer->objectID();
}

}  // namespace zelto
