#include "plugin/layout/layer_constraints.h"

#include <algorithm>
#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/foundation/value_digest.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_flags.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/layout_shortcuts.h"
#include "plugin/layout/page_mark.h"
#include "plugin/layout/stored_value_mirror.h"
#include "plugin/model/decoder.h"
#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

const char constraintsAssociationKey = 0;
const char isApplyingAssociationKey = 0;
const char isApplyingSublayersAssociationKey = 0;

constexpr const char* kLookupMethod = "-[NSObject(MSLayerZelto) tp_constraintsIfExistAndIsCurrentBp:]";

// The stored "constraints" dictionaries by width, 0 for the base one; never
// null.
using StoredSets = std::map<int, rt::Value>;

// One read of the layer's property dictionary; a host failure passes
// through, so it is never taken for "no sets stored".
StoredSets storedSets(const std::shared_ptr<sketch::MSLayer>& layer) {
  StoredSets stored;
  rt::Value properties = TPHostAccess::valueForKeyUnprotected(kModelPropertiesKey, layer);
  for (const auto& [width, entry] : properties["breakpoints"].dict())
    if (const rt::Value& constraints = entry["constraints"]; !constraints.isNull())
      stored[static_cast<int>(rt::Value(width).intValue())] = constraints;
  if (const rt::Value& base = properties["constraints"]; !base.isNull()) stored[0] = base;
  return stored;
}

struct CachedSet {
  // The set handed out to a caller or given by one; null while the width
  // is kept as `rules` alone, which is how a stored set no caller holds is
  // kept: its objects and IDs are made again, from what is stored, when a
  // caller asks for the set.
  std::shared_ptr<TDModelViewConstraints> constraints;
  // The set's rules while `constraints` is null: those stored, with any
  // aspect-ratio bookkeeping the solver wrote since. Beside a set, a copy
  // of its rules as last read.
  ConstraintRules rules;
  // Whether the width holds a set: false when the stored dictionary does
  // not decode, and the width then inherits the set in force below it.
  bool present = false;
  // It mirrors the dictionary the mirror's stored sets hold at its width
  // (kept there only, not copied again here); false for a set not stored.
  bool stored = false;

  const ConstraintRules* rulesInForce() {
    if (constraints) rules = ConstraintRules::of(*constraints);
    return &rules;
  }
};
// The sets by width, in width order. Nearly every layer has one (the base
// set): it sits inside the mirror itself, and only a layer with sets at
// breakpoints keeps them in a vector of their own, so reading a layer's set
// takes no step beyond the mirror.
class CachedSets {
 public:
  using Entry = std::pair<int, CachedSet>;
  using iterator = Entry*;
  using const_iterator = const Entry*;

  iterator begin() { return many() ? more_.data() : &one_; }
  iterator end() { return begin() + size(); }
  const_iterator begin() const { return const_cast<CachedSets*>(this)->begin(); }
  const_iterator end() const { return const_cast<CachedSets*>(this)->end(); }
  std::size_t size() const { return many() ? more_.size() : hasOne_ ? 1 : 0; }
  iterator find(int width) {
    auto at = lowerBound(width);
    return at != end() && at->first == width ? at : end();
  }
  const_iterator find(int width) const { return const_cast<CachedSets*>(this)->find(width); }
  bool contains(int width) const { return find(width) != end(); }
  CachedSet& operator[](int width) {
    auto at = lowerBound(width);
    if (at != end() && at->first == width) return at->second;
    if (size() == 0) {
      one_ = Entry{width, CachedSet{}};
      hasOne_ = true;
      return one_.second;
    }
    if (!many()) {
      more_.push_back(std::move(one_));
      one_ = Entry{};
      hasOne_ = false;
    }
    auto index = lowerBound(width) - begin();
    return more_.insert(more_.begin() + index, Entry{width, CachedSet{}})->second;
  }
  void erase(int width) {
    auto at = find(width);
    if (at == end()) return;
    if (!many()) {
      one_ = Entry{};
      hasOne_ = false;
      return;
    }
    more_.erase(more_.begin() + (at - begin()));
    if (more_.size() == 1) {
      one_ = std::move(more_.front());
      hasOne_ = true;
      more_ = {};
    }
  }

 private:
  bool many() const { return !more_.empty(); }
  iterator lowerBound(int width) {
    return std::lower_bound(begin(), end(), width, [](const Entry& entry, int w) { return entry.first < w; });
  }
  Entry one_{};
  bool hasOne_ = false;
  std::vector<Entry> more_;  // two or more entries, else empty
};

// What the mirror keeps of the stored sets: a digest per width, in width
// order. A copy of the dictionaries cost more than the rest of a layer's
// layout data together.
struct StoredDigests {
  using Digest = std::pair<int, std::uint64_t>;
  // The base set's alone, as on nearly every layer, sits in `one`; two or
  // more are all in `more`.
  std::optional<Digest> one;
  std::vector<Digest> more;

  StoredDigests() = default;
  explicit StoredDigests(const StoredSets& stored) {
    if (stored.size() == 1) {
      one.emplace(stored.begin()->first, tpValueDigest(stored.begin()->second));
      return;
    }
    more.reserve(stored.size());
    for (const auto& [width, value] : stored) more.emplace_back(width, tpValueDigest(value));
  }
  bool operator==(const StoredDigests&) const = default;
  // Whether the width holds a set stored as `value`.
  bool holds(int width, const rt::Value& value) const {
    if (one) return one->first == width && one->second == tpValueDigest(value);
    auto at = std::lower_bound(more.begin(), more.end(), Digest{width, std::uint64_t{0}});
    return at != more.end() && at->first == width && at->second == tpValueDigest(value);
  }
};
using ConstraintsMirror = StoredValueMirror<StoredSets, CachedSets, StoredDigests>;
const bool constraintsTopic =
    tpRegisterLayerMirrorTopic<ConstraintsMirror>(&constraintsAssociationKey);


// An entry whose stored dictionary is unchanged stays as it was, with any
// in-memory change; a changed or new one is decoded afresh, and one that
// does not decode is logged once, when it is met. Sets that were never
// stored go once anything stored changed, since they stood for "nothing
// stored applies". A decoded set is kept as rules alone.
// `before`: the stored sets `previous` mirrors, if any.
CachedSets decode(const std::shared_ptr<sketch::MSLayer>& layer, const StoredSets& stored, const StoredDigests* before,
                  CachedSets previous) {
  CachedSets sets;
  for (const auto& [width, value] : stored) {
    auto kept = previous.find(width);
    if (kept != previous.end() && kept->second.stored && before && before->holds(width, value)) {
      sets[width] = std::move(kept->second);
      continue;
    }
    auto decoded = std::dynamic_pointer_cast<TDModelViewConstraints>(TDModelDecoder::modelObjectFromDictionary(value));
    if (!decoded) {
      tpLogWarning(kLookupMethod, width == 0 ? "The base constraints on layer " + layer->objectID() +
                                                   " cannot be decoded; the layer has none"
                                             : "The constraints stored for width " + std::to_string(width) +
                                                   " on layer " + layer->objectID() +
                                                   " cannot be decoded; the set it inherits applies");
      sets[width] = {.stored = true};
      continue;
    }
    sets[width] = {.rules = ConstraintRules::of(*decoded), .present = true, .stored = true};
  }
  return sets;
}

// The layer's sets in line with what is stored, owned by `mirror`; null
// for a layer never read when `make` is false.
CachedSets* syncedSets(const std::shared_ptr<sketch::MSLayer>& layer, LayerMirrorRef<ConstraintsMirror>& mirror,
                       bool make = true) {
  mirror = tpLayerMirror<ConstraintsMirror>(layer, &constraintsAssociationKey, make);
  if (!mirror) return nullptr;
  return &mirror->value(
      layer, [&] { return storedSets(layer); },
      [&](const StoredSets& stored, CachedSets previous) {
        return decode(layer, stored, mirror->stored(), std::move(previous));
      });
}

// The entry holding a set at the width; `storedOnly`: only one standing for
// what is stored there, not one only cached.
CachedSet* setAt(CachedSets& sets, int width, bool storedOnly = false) {
  auto found = sets.find(width);
  if (found == sets.end() || !found->second.present || (storedOnly && !found->second.stored)) return nullptr;
  return &found->second;
}

// Sets handed out or given, by layer and width: once no caller holds one
// and it is exactly what is stored, it is kept as rules alone again. Looked
// over whenever the list has doubled, so a caller making sets for many
// layers in turn keeps only a few of them alive.
struct HandedOut {
  LayerMirrorRef<ConstraintsMirror> mirror;
  int width;
  auto key() const { return std::pair(mirror.get(), width); }
};
struct HandedOutList {
  std::vector<HandedOut> sets;
  std::size_t lookAt = 0;
};
HandedOutList& handedOut() {
  static HandedOutList list;
  return list;
}
void forgetHandedOut() { handedOut() = {}; }
[[maybe_unused]] const bool kForgetHandedOutRegistered = registerTestReset(&forgetHandedOut);

// Keeps the width's set as rules alone when nobody else holds it and it
// encodes to what is stored, so that making it again from there loses
// nothing. Answers whether the set needs no more looking at.
bool foldIfUnheld(ConstraintsMirror& mirror, int width) {
  CachedSet* entry = setAt(mirror.held(), width);
  if (!entry || !entry->constraints) return true;
  if (entry->constraints.use_count() > 1) return false;
  if (entry->stored && mirror.stored() && mirror.stored()->holds(width, entry->constraints->toDictionary())) {
    entry->rules = ConstraintRules::of(*entry->constraints);
    entry->constraints.reset();
  }
  return true;
}

void listHandedOut(const LayerMirrorRef<ConstraintsMirror>& mirror, int width) {
  HandedOutList& list = handedOut();
  list.sets.push_back({mirror, width});
  if (list.sets.size() < list.lookAt) return;
  auto byKey = [](const HandedOut& a, const HandedOut& b) { return a.key() < b.key(); };
  auto sameKey = [](const HandedOut& a, const HandedOut& b) { return a.key() == b.key(); };
  std::sort(list.sets.begin(), list.sets.end(), byKey);
  list.sets.erase(std::unique(list.sets.begin(), list.sets.end(), sameKey), list.sets.end());
  std::erase_if(list.sets, [](const HandedOut& set) { return foldIfUnheld(*set.mirror, set.width); });
  list.lookAt = std::max<std::size_t>(8, 2 * list.sets.size());
}

// The entry's set, made again from what is stored when it is kept as rules
// alone; null when that no longer decodes.
std::shared_ptr<TDModelViewConstraints> handOut(const std::shared_ptr<sketch::MSLayer>& layer,
                                                const LayerMirrorRef<ConstraintsMirror>& mirror, int width,
                                                CachedSet* entry) {
  if (!entry) return nullptr;
  if (!entry->constraints) {
    const ConstraintRules rules = entry->rules;
    StoredSets stored = storedSets(layer);
    auto found = stored.find(width);
    auto made = found == stored.end() ? nullptr
                                      : std::dynamic_pointer_cast<TDModelViewConstraints>(
                                            TDModelDecoder::modelObjectFromDictionary(found->second));
    // The read may have run other code: the entry is looked up again.
    entry = setAt(mirror->held(), width);
    if (!entry) return nullptr;
    if (!entry->constraints) {
      if (!made) return nullptr;
      rules.writeChangesTo(*made, ConstraintRules::of(*made));
      entry->constraints = std::move(made);
    }
  }
  // Held before it is listed, so the list does not take it back at once.
  std::shared_ptr<TDModelViewConstraints> handed = entry->constraints;
  listHandedOut(mirror, width);
  return handed;
}

struct InForce {
  CachedSet* entry = nullptr;
  int width = 0;
  bool isCurrentBreakpoint = true;
};

// Every failure reaches the caller: a half-read answer could let an editor
// change in place a set that is not the current breakpoint's.
InForce lookup(const std::shared_ptr<sketch::MSLayer>& layer, LayerMirrorRef<ConstraintsMirror>& mirror) {
  CachedSets& sets = *syncedSets(layer, mirror);
  int current = tp_screenEffectiveBreakpoint(layer);
  // A set never stored at a breakpoint does not drive layout.
  if (auto width = tpOverrideWidthInForce(layer, "constraints", std::nullopt,
                                          [&](int w) { return setAt(sets, w, true) != nullptr; }))
    return {setAt(sets, *width, true), *width, *width == current};
  if (auto* base = setAt(sets, 0)) return {base, 0, current == 0};
  return {};
}

// The set in force alone: a layer holding no set but the base one has it
// in force at every width, so no breakpoint is looked up.
InForce setInForce(const std::shared_ptr<sketch::MSLayer>& layer, LayerMirrorRef<ConstraintsMirror>& mirror) {
  if (!tpLayoutShortcuts()) return lookup(layer, mirror);
  CachedSets& sets = *syncedSets(layer, mirror);
  if (sets.size() > 1 || (sets.size() == 1 && sets.begin()->first != 0)) return lookup(layer, mirror);
  return {setAt(sets, 0), 0};
}

}  // namespace

ConstraintsLookup tp_constraintsIfExistAndIsCurrentBp(const std::shared_ptr<sketch::MSLayer>& layer) {
  // A failure must not answer the default "may edit in place".
  return tpProtect(kLookupMethod, ConstraintsLookup{.constraints = nullptr, .isCurrentBreakpoint = false}, [&] {
    if (!layer) return ConstraintsLookup{};
    LayerMirrorRef<ConstraintsMirror> mirror;
    InForce found = lookup(layer, mirror);
    return ConstraintsLookup{handOut(layer, mirror, found.width, found.entry), found.isCurrentBreakpoint};
  });
}

std::shared_ptr<TDModelViewConstraints> tp_constraintsIfExist(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect(kLookupMethod, std::shared_ptr<TDModelViewConstraints>(), [&] {
    if (!layer) return std::shared_ptr<TDModelViewConstraints>();
    LayerMirrorRef<ConstraintsMirror> mirror;
    InForce found = setInForce(layer, mirror);
    return handOut(layer, mirror, found.width, found.entry);
  });
}

const ConstraintRules* tpConstraintRulesIfExist(const std::shared_ptr<sketch::MSLayer>& layer, int* width) {
  return tpProtect(kLookupMethod, static_cast<const ConstraintRules*>(nullptr), [&]() -> const ConstraintRules* {
    if (!layer) return nullptr;
    LayerMirrorRef<ConstraintsMirror> mirror;
    InForce found = setInForce(layer, mirror);
    if (!found.entry) return nullptr;
    if (width) *width = found.width;
    return found.entry->rulesInForce();
  });
}

void tpChangeConstraintRules(const std::shared_ptr<sketch::MSLayer>& layer, int width, const ConstraintRules& before,
                             const ConstraintRules& after) {
  // The set as it is held, not brought in line: the rules were read from it,
  // and a stored set that changed since replaces it, edits and all.
  ConstraintsMirror* mirror = layer ? tpFindLayerMirror<ConstraintsMirror>(*layer, &constraintsAssociationKey) : nullptr;
  CachedSet* entry = mirror ? setAt(mirror->held(), width) : nullptr;
  if (!entry || after == before) return;
  if (entry->constraints) after.writeChangesTo(*entry->constraints, before);
  else after.writeChangesTo(entry->rules, before);
}

std::shared_ptr<TDModelViewConstraints> tp_constraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (auto constraints = tp_constraintsIfExist(layer)) return constraints;
  // Never cached: a set only an editor holds must not drive layout.
  return TDModel::create<TDModelViewConstraints>();
}

void setTp_constraints(const std::shared_ptr<sketch::MSLayer>& layer,
                       const std::shared_ptr<TDModelViewConstraints>& constraints) {
  tpProtect("-[NSObject(MSLayerZelto) setTp_constraints:]", [&] {
    if (!layer) return;
    bool removeFromCache = true;
    if (!constraints || constraints->isEmpty()) {
      tp_setProperty(layer, "constraints", rt::Value());
    } else {
      // The frame of a layer met for the first time at a breakpoint becomes
      // its base frame before the set lands at that breakpoint.
      if (tp_screenHasBreakpoints(layer) && tp_screenEffectiveBreakpoint(layer) != 0)
        tp_viewStoreFrameIfRequired(layer);
      removeFromCache = !tp_setProperty(layer, "constraints", constraints->toDictionary());
    }
    tp_cacheConstraints(layer, constraints, removeFromCache);
    tp_markPageIfLayoutData(layer);
  });
}

void tp_cacheConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                         const std::shared_ptr<TDModelViewConstraints>& constraints, bool removeFromCache) {
  tpProtect("-[NSObject(MSLayerZelto) tp_cacheConstraints:removeFromCache:]", [&] {
    if (!layer) return;
    LayerMirrorRef<ConstraintsMirror> mirror;
    CachedSets& sets = *syncedSets(layer, mirror);
    int current = tp_screenEffectiveBreakpoint(layer);
    // An entry standing for a stored set changes only with that set: the
    // caller's object takes its place when it is what is stored.
    auto entry = sets.find(current);
    if (entry != sets.end() && entry->second.stored) {
      if (constraints && !(removeFromCache && current > 0) &&
          mirror->stored()->holds(current, constraints->toDictionary())) {
        entry->second.constraints = constraints;
        entry->second.present = true;
        listHandedOut(mirror, current);
      }
      return;
    }
    if (!constraints || (removeFromCache && current > 0))
      sets.erase(current);
    else
      sets[current] = {.constraints = constraints, .present = true};
  });
}

void tp_clearConstraintsCache(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (layer) layer->setAssociatedObject(&constraintsAssociationKey, {});
}

const ConstraintRules* tpCachedConstraintRulesForWidth(const std::shared_ptr<sketch::MSLayer>& layer, int width) {
  LayerMirrorRef<ConstraintsMirror> mirror;
  CachedSets* sets = layer ? syncedSets(layer, mirror, false) : nullptr;
  CachedSet* entry = sets ? setAt(*sets, width) : nullptr;
  return entry ? entry->rulesInForce() : nullptr;
}

void tpPrefetchLayoutData(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  // A chunk at a time, so what the first levels loaded is still there for the next.
  constexpr std::size_t kChunk = 16;
  for (std::size_t from = 0; from < layers.size(); from += kChunk) {
    const std::size_t n = std::min(kChunk, layers.size() - from);
    tpPrefetchLayerMirrors(&layers[from], n);
    for (std::size_t i = 0; i < n; ++i) {
      const ConstraintsMirror* mirror = tpFindLayerMirror<ConstraintsMirror>(*layers[from + i], &constraintsAssociationKey);
      if (!mirror || mirror->held().size() == 0) continue;
      const char* rules = reinterpret_cast<const char*>(&mirror->held().begin()->second.rules);
      for (std::size_t line = 0; line < sizeof(ConstraintRules); line += 64) __builtin_prefetch(rules + line);
    }
  }
}

bool tp_shouldCopyConstraintsOnChange(const std::shared_ptr<sketch::MSLayer>& layer) {
  // A failure answers "copy first", the answer that cannot harm a set.
  return tpProtect("-[NSObject(MSLayerZelto) tp_shouldCopyConstraintsOnChange]", true, [&] {
    LayerMirrorRef<ConstraintsMirror> mirror;
    const CachedSets* sets = layer ? syncedSets(layer, mirror, false) : nullptr;
    return !sets || !sets->contains(tp_screenEffectiveBreakpoint(layer));
  });
}

bool tp_isApplyingConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpLayerFlag(layer, &isApplyingAssociationKey);
}

void setTp_isApplyingConstraints(const std::shared_ptr<sketch::MSLayer>& layer, bool applying) {
  tpSetLayerFlag(layer, &isApplyingAssociationKey, applying);
}

bool tp_isApplyingSublayersConstraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpLayerFlag(layer, &isApplyingSublayersAssociationKey);
}

void setTp_isApplyingSublayersConstraints(const std::shared_ptr<sketch::MSLayer>& layer, bool applying) {
  tpSetLayerFlag(layer, &isApplyingSublayersAssociationKey, applying);
}

}  // namespace zelto
