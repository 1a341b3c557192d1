/*
 * Makes export cache keys and duplicates layers for export, with each copy keeping its source's
 * IDs. It also holds one process-wide collection of what an export changes in symbol masters, so
 * those changes can be undone. The collection is a static optional: while it is empty, every
 * collect call does nothing. tp_startCollectingSymbolToRestore fills it, and
 * tp_restoreCollectedSymbols takes it out before undoing. A test-reset hook clears it between
 * tests.
 */
#include "plugin/export/export_keys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <unordered_set>
#include <vector>

#include "platform/sketch/export_host.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"

namespace zelto {
namespace {

using sketch::MSLayer;

// The plug-in values and resizing pins a layer had when it was first recorded.
struct Recorded {
  std::shared_ptr<MSLayer> layer;
  rt::Value userInfo;
  unsigned pins;
};

struct Collection {
  std::vector<std::shared_ptr<MSLayer>> generatedSymbolBackgrounds;
  std::vector<std::shared_ptr<MSLayer>> symbolsToRepairConstraints;
  std::vector<Recorded> recorded;
  // Raw pointers of the recorded layers, used only to keep one record per layer.
  std::unordered_set<const MSLayer*> recordedLayers;
};

std::optional<Collection>& collection() {
  static std::optional<Collection> c;
  return c;
}

void resetCollection() { collection().reset(); }
// Registered during static initialisation, so tests can reset the collection without calling into
// this file.
[[maybe_unused]] const bool kResetCollection = registerTestReset(&resetCollection);

std::string dateFallbackKey() {
  // Clock ticks since the epoch, hashed and printed in hexadecimal.
  auto now = std::chrono::system_clock::now().time_since_epoch().count();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lx", static_cast<unsigned long>(std::hash<long long>{}(now)));
  return buffer;
}

}  // namespace

std::string tpCacheHash(const std::shared_ptr<MSLayer>& layer) {
  std::optional<std::string> key;
  // An exception inside is caught by tpProtect, which leaves `key` empty so the fallback key is
  // returned.
  tpProtect("-[NSObject(MSLayerZelto) tpCacheHash]", [&] {
    // A null layer throws on purpose, so it takes the fallback path as well.
    if (!layer) throw rt::Exception("NSInvalidArgumentException", "no layer");
    key = tnSha256(sketch::treeAsDictionaryDescription(*layer));
  });
  return key ? *key : dateFallbackKey();
}

void tpUpdateNestedSymbolsCacheKey(const std::shared_ptr<MSLayer>& artboard) {
  tpProtect("-[NSObject(MSLayerZelto) tpUpdateNestedSymbolsCacheKey]", [&] {
    auto group = std::dynamic_pointer_cast<sketch::MSLayerGroup>(artboard);
    if (!group) return;
    std::vector<std::string> entries;
    for (const auto& instance : sketch::allSymbolInstancesInChildren(*group)) {
      auto master = instance->symbolMaster();
      // Instances without a master are skipped; each entry is the master's ID followed by its
      // hash, and a master used twice appears twice.
      if (master) entries.push_back(master->objectID() + tpCacheHash(master));
    }
    // Sorted, so the key does not depend on the order instances are found in.
    std::sort(entries.begin(), entries.end());
    std::string joined;
    for (std::size_t i = 0; i < entries.size(); ++i) joined += (i ? "," : "") + entries[i];
    std::string key = tnSha256(joined);
    // Writing the same key again would still mark the document edited.
    if (tp_getProperty(artboard, "nestedSymbolsCacheKey") != rt::Value(key))
      tp_setProperty(artboard, "nestedSymbolsCacheKey", key);
  });
}

std::shared_ptr<MSLayer> tpDuplicateForExport(const std::shared_ptr<MSLayer>& layer) {
  auto copy = sketch::duplicate(layer);
  // IDs are copied before the visibility change, so they are set even when that change fails under
  // tpProtect.
  tp_getExportLayerIDFrom(copy, layer);
  tpProtect("-[NSObject(MSLayerZelto) tpDuplicateForExport]", [&] {
    if (!copy->isVisible()) copy->setIsVisible(true);
  });
  return copy;
}

void tp_getExportLayerIDFrom(const std::shared_ptr<MSLayer>& copy, const std::shared_ptr<MSLayer>& source) {
  // An ID the copy already carries is kept.
  if (tp_getProperty(copy, kSketchLayerID).isNull()) tp_setProperty(copy, kSketchLayerID, tpOriginalID(source));
  auto copies = tp_layers(copy);
  auto sources = tp_layers(source);
  // Children are paired by index only when both sides have the same non-zero count; otherwise the
  // copy's descendants get no IDs from here.
  if (!copies || !sources || copies->size() != sources->size() || copies->empty()) return;
  for (std::size_t i = 0; i < copies->size(); ++i) tp_getExportLayerIDFrom((*copies)[i], (*sources)[i]);
}

bool tp_exceedsFrame(const std::shared_ptr<MSLayer>& layer) {
  // A layer that cannot answer `style` gives false, and its children are not examined.
  if (!layer || !layer->respondsToSelector("style")) return false;
  if (!sketch::enabledShadows(*layer).empty() || !sketch::enabledBorders(*layer).empty()) return true;
  if (auto children = tp_layers(layer))
    for (const auto& child : *children)
      if (tp_exceedsFrame(child)) return true;
  return false;
}

std::shared_ptr<sketch::MSExportOptions> tp_exportOptions(const std::shared_ptr<MSLayer>& layer) {
  return layer ? sketch::exportOptionsGeneric(*layer) : nullptr;
}

// ---- the collection ----

void tp_startCollectingSymbolToRestore() { collection().emplace(); }

bool tp_isCollectingSymbols() { return collection().has_value(); }

void tp_collectGeneratedBackground(const std::shared_ptr<MSLayer>& background) {
  if (collection()) collection()->generatedSymbolBackgrounds.push_back(background);
}

void tp_collectStashedMaster(const std::shared_ptr<MSLayer>& master) {
  if (collection()) collection()->symbolsToRepairConstraints.push_back(master);
}

void tp_recordLayerBeforeChange(const std::shared_ptr<MSLayer>& layer) {
  if (!collection() || !layer) return;
  // Only the first record of a layer is kept, so a later call cannot overwrite its earlier state.
  if (!collection()->recordedLayers.insert(layer.get()).second) return;
  collection()->recorded.push_back({layer, layer->userInfo(), layer->resizingPins()});
}

void tp_restoreCollectedSymbols() {
  if (!collection()) return;
  // Taken out first: whatever happens below, the collection has ended.
  Collection c = std::move(*collection());
  collection().reset();
  tpProtect("+[NSObject(MSLayerZelto) tp_restoreCollectedSymbols]", [&] {
    // Each removal has its own tpProtect, so one failing background does not stop the others.
    for (const auto& background : c.generatedSymbolBackgrounds)
      tpProtect("+[NSObject(MSLayerZelto) tp_restoreCollectedSymbols]", [&] { background->removeFromParent(); });
    // Latest first, so the earliest state of each layer is what stays.
    for (auto it = c.recorded.rbegin(); it != c.recorded.rend(); ++it) {
      if (it->layer->userInfo() != it->userInfo) it->layer->setUserInfo(it->userInfo);
      // Only the fixed-width and fixed-height flags are put back; the other pins stay as they are.
      for (auto pin : {MSLayer::FixedWidth, MSLayer::FixedHeight})
        it->layer->setHasFixed(pin, (it->pins & pin) != 0);
    }
    for (const auto& master : c.symbolsToRepairConstraints) {
      auto children = tp_layers(master);
      if (!children) continue;
      // Only the direct children of each master are repaired.
      for (const auto& child : *children) {
        rt::Value stashed = tp_getProperty(child, "stashed_constraints");
        if (stashed.isNull()) continue;
        tp_setProperty(child, "constraints", stashed);
        // The stash is cleared and the constraints cache dropped, so a later restore cannot apply
        // it again and the restored constraints are read afresh.
        tp_setProperty(child, "stashed_constraints", rt::Value());
        tp_clearConstraintsCache(child);
      }
    }
  });
}

}  // namespace zelto
