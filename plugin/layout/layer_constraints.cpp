#include "plugin/layout/layer_constraints.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_flags.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/page_mark.h"
#include "plugin/model/decoder.h"
#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

const char constraintsAssociationKey = 0;
const char isApplyingAssociationKey = 0;
const char isApplyingSublayersAssociationKey = 0;

template <class T>
std::shared_ptr<T> decodeStored(const rt::Value& dictionary) {
  return std::dynamic_pointer_cast<T>(TDModelDecoder::modelObjectFromDictionary(dictionary));
}

// The stored "constraints" dictionaries by width, 0 for the base one.
using StoredSets = std::map<int, rt::Value>;

StoredSets storedSets(const std::shared_ptr<sketch::MSLayer>& layer) {
  StoredSets stored;
  rt::Value breakpoints = tp_viewBreakpoints(layer);
  for (const auto& [width, entry] : breakpoints.dict())
    if (const rt::Value* constraints = entry.find("constraints"))
      stored[static_cast<int>(rt::Value(width).intValue())] = *constraints;
  rt::Value base = TPHostAccess::getZeltoModelProperty("constraints", layer);
  if (!base.isNull()) stored[0] = base;
  return stored;
}

struct CachedSet {
  std::shared_ptr<TDModelViewConstraints> constraints;
  rt::Value stored;  // the dictionary it mirrors; null for a set not stored
};

struct ConstraintsCache {
  StoredSets stored;  // what `sets` was last brought in line with
  std::map<int, CachedSet> sets;
};

// Brings the entries in line with the stored sets. An entry whose stored
// dictionary is unchanged stays the same object, with any in-memory change;
// a changed or new one is decoded afresh (no entry when it does not
// decode); sets that were never stored go once anything stored changed,
// since they stood for "nothing stored applies".
void sync(ConstraintsCache& cache, StoredSets stored) {
  if (stored == cache.stored) return;
  std::map<int, CachedSet> sets;
  for (const auto& [width, value] : stored) {
    auto kept = cache.sets.find(width);
    if (kept != cache.sets.end() && kept->second.stored == value)
      sets[width] = std::move(kept->second);
    else if (auto decoded = decodeStored<TDModelViewConstraints>(value))
      sets[width] = {std::move(decoded), value};
  }
  cache.sets = std::move(sets);
  cache.stored = std::move(stored);
}

std::shared_ptr<ConstraintsCache> existingCache(const std::shared_ptr<sketch::MSLayer>& layer) {
  return layer->associated<std::shared_ptr<ConstraintsCache>>(&constraintsAssociationKey);
}

// The layer's cache, made on first use and in line with what is stored.
std::shared_ptr<ConstraintsCache> syncedCache(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto cache = existingCache(layer);
  if (!cache) {
    cache = std::make_shared<ConstraintsCache>();
    layer->setAssociatedObject(&constraintsAssociationKey, cache);
  }
  sync(*cache, storedSets(layer));
  return cache;
}

}  // namespace

ConstraintsLookup tp_constraintsIfExistAndIsCurrentBp(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_constraintsIfExistAndIsCurrentBp:]", [&]() -> ConstraintsLookup {
    if (!layer) return {};
    auto cache = syncedCache(layer);
    int current = tp_screenEffectiveBreakpoint(layer);
    if (auto artboard = breakpointArtboard(layer)) {
      // The effective breakpoint is walked too, so a set cached there before
      // one is stored is found again rather than replaced on every call.
      std::vector<int> widths = tp_viewEnabledBreakpointsSorted(layer);
      if (current > 0 && std::find(widths.begin(), widths.end(), current) == widths.end()) {
        widths.push_back(current);
        std::sort(widths.begin(), widths.end(), std::greater<>());
      }
      float artboardWidth = static_cast<float>(artboard->frame().width);
      for (int width : widths) {
        if (static_cast<float>(width) > artboardWidth) continue;
        if (auto found = cache->sets.find(width); found != cache->sets.end())
          return {found->second.constraints, width == current};
      }
    }
    if (auto base = cache->sets.find(0); base != cache->sets.end()) return {base->second.constraints, current == 0};
    return {};
  });
}

std::shared_ptr<TDModelViewConstraints> tp_constraintsIfExist(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tp_constraintsIfExistAndIsCurrentBp(layer).constraints;
}

std::shared_ptr<TDModelViewConstraints> tp_constraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (auto constraints = tp_constraintsIfExist(layer)) return constraints;
  auto constraints = TDModel::create<TDModelViewConstraints>();
  tp_cacheConstraints(layer, constraints, false);
  return constraints;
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
    auto cache = syncedCache(layer);
    int current = tp_screenEffectiveBreakpoint(layer);
    if (!constraints || (removeFromCache && current > 0)) {
      cache->sets.erase(current);
      return;
    }
    auto stored = cache->stored.find(current);
    cache->sets[current] = {constraints, stored != cache->stored.end() ? stored->second : rt::Value()};
  });
}

void tp_clearConstraintsCache(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (layer) layer->setAssociatedObject(&constraintsAssociationKey, {});
}

std::shared_ptr<TDModelViewConstraints> tp_cachedConstraintsForWidth(const std::shared_ptr<sketch::MSLayer>& layer,
                                                                     int width) {
  auto cache = layer ? existingCache(layer) : nullptr;
  if (!cache) return nullptr;
  sync(*cache, storedSets(layer));
  auto found = cache->sets.find(width);
  return found != cache->sets.end() ? found->second.constraints : nullptr;
}

bool tp_shouldCopyConstraintsOnChange(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_shouldCopyConstraintsOnChange]", [&] {
    auto cache = layer ? existingCache(layer) : nullptr;
    if (!cache) return true;
    sync(*cache, storedSets(layer));
    return !cache->sets.contains(tp_screenEffectiveBreakpoint(layer));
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
