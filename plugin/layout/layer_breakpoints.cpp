#include "plugin/layout/layer_breakpoints.h"

#include <algorithm>
#include <functional>

#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

const char screenHasBreakpointsAssociationKey = 0;
const char viewEnabledBreakpointsSortedAssociationKey = 0;

// The flag together with the "enabledBreakpoints" it was decided for: once
// the stored list differs (undo, another writer) the flag is decided anew.
struct KeptHasBreakpoints {
  rt::Value enabled;
  bool has = false;
};

// The widths come from the keys of "breakpoints" alone, so the keys are
// all a kept list needs to be checked against.
struct KeptSortedWidths {
  std::vector<std::string> keys;  // in the dictionary's order
  std::vector<int> widths;        // largest first
};

// A list entry that is not a decimal integer counts as 0.
int widthOf(const rt::Value& entry) { return static_cast<int>(entry.intValue()); }

std::string widthString(const rt::Value& entry) {
  return entry.isString() ? entry.string() : std::to_string(widthOf(entry));
}

std::shared_ptr<sketch::MSArtboardGroup> asArtboard(const std::shared_ptr<sketch::MSLayer>& layer) {
  return std::dynamic_pointer_cast<sketch::MSArtboardGroup>(layer);
}

rt::Value storedEnabledBreakpoints(const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
  return TPHostAccess::getZeltoModelProperty("enabledBreakpoints", artboard);
}

void keepHasBreakpoints(const std::shared_ptr<sketch::MSArtboardGroup>& artboard, rt::Value enabled, bool has) {
  artboard->setAssociatedObject(&screenHasBreakpointsAssociationKey, KeptHasBreakpoints{std::move(enabled), has});
}

// `enabled` is the artboard's stored list, read by the caller.
bool hasBreakpoints(const std::shared_ptr<sketch::MSArtboardGroup>& artboard, const rt::Value& enabled) {
  if (const std::any* kept = artboard->associatedObject(&screenHasBreakpointsAssociationKey))
    if (const auto* flag = std::any_cast<KeptHasBreakpoints>(kept); flag && flag->enabled == enabled) return flag->has;
  bool has = !enabled.array().empty();
  keepHasBreakpoints(artboard, enabled, has);
  return has;
}

std::vector<int> rebuildSortedWidths(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& breakpoints) {
  KeptSortedWidths kept;
  for (const auto& [key, entry] : breakpoints.dict()) {
    kept.keys.push_back(key);
    kept.widths.push_back(widthOf(rt::Value(key)));
  }
  std::sort(kept.widths.begin(), kept.widths.end(), std::greater<>());
  std::vector<int> widths = kept.widths;
  layer->setAssociatedObject(&viewEnabledBreakpointsSortedAssociationKey, std::move(kept));
  return widths;
}

bool sameKeys(const std::vector<std::string>& keys, const rt::Value::Dictionary& dictionary) {
  if (keys.size() != dictionary.size()) return false;
  auto key = keys.begin();
  for (const auto& entry : dictionary)
    if (entry.first != *key++) return false;
  return true;
}

// Stored numbers compare by value whatever their kind, booleans included:
// a "hidden" written as YES equals one written as 1.
bool sameStoredValue(const rt::Value& a, const rt::Value& b) {
  if (a.isNumber() && b.isNumber()) return a.doubleValue() == b.doubleValue();
  if (a.isArray() && b.isArray()) {
    const auto& x = a.array();
    const auto& y = b.array();
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), sameStoredValue);
  }
  if (a.isDictionary() && b.isDictionary()) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.dict()) {
      const rt::Value* other = b.find(key);
      if (!other || !sameStoredValue(value, *other)) return false;
    }
    return true;
  }
  return a == b;
}

// Four numbers, read as single-precision values; nullopt otherwise.
std::optional<gfx::Rect> rectFromArray(const rt::Value& array) {
  if (!array.isArray() || array.size() != 4) return std::nullopt;
  for (const auto& number : array.array())
    if (!number.isNumber()) return std::nullopt;
  return gfx::Rect(array.at(0).floatValue(), array.at(1).floatValue(), array.at(2).floatValue(),
                   array.at(3).floatValue());
}

bool isBreakpointArtboard(const std::shared_ptr<sketch::MSLayer>& layer) { return asArtboard(layer) != nullptr; }

}  // namespace

const std::vector<std::string>& tp_breakpointAffectedFields() {
  static const std::vector<std::string> fields = {"frameAsArray", "hidden", "constraints"};
  return fields;
}

std::shared_ptr<sketch::MSArtboardGroup> breakpointArtboard(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (auto artboard = asArtboard(layer)) return artboard;
  return layer ? layer->parentArtboard() : nullptr;
}

int tp_screenEffectiveBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto artboard = breakpointArtboard(layer);
  if (!artboard) return 0;
  rt::Value enabled = storedEnabledBreakpoints(artboard);
  if (!hasBreakpoints(artboard, enabled)) return 0;
  const auto& widths = enabled.array();
  if (widths.empty()) return 0;
  float artboardWidth = static_cast<float>(artboard->frame().width);
  if (artboardWidth < static_cast<float>(widthOf(widths.back()))) return 0;
  for (const auto& entry : widths)
    if (static_cast<float>(widthOf(entry)) <= artboardWidth) return widthOf(entry);
  return 0;
}

// ---- overrides on a layer ----

bool tp_addBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width, const std::string& field,
                      const rt::Value& value) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_addBreakpoint:withProperty:value:]", [&] {
    if (!layer) return false;
    // The stored dictionaries are copies here, so every call writes back;
    // a call without a field only prunes the entry.
    const std::string key = std::to_string(width);
    rt::Value breakpoints = tp_viewBreakpoints(layer);
    if (!breakpoints.isDictionary()) breakpoints = rt::Value::dictOf();
    rt::Value& entry = breakpoints.slot(key);
    if (!entry.isDictionary()) entry = rt::Value::dictOf();
    if (!field.empty()) {
      if (value.isNull())
        entry.erase(field);
      else
        entry.set(field, value);
    }
    breakpoints = tp_cleanUpBreakpoints(layer, std::move(breakpoints), width);
    TPHostAccess::setZeltoModelProperty("breakpoints", breakpoints, layer);
    tp_viewUpdateEnabledBreakpointsSorted(layer);
    return !field.empty() && breakpoints[key].contains(field);
  });
}

rt::Value tp_cleanUpBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, rt::Value breakpoints, int width) {
  const std::string key = std::to_string(width);
  const rt::Value* entry = breakpoints.find(key);
  if (!entry || !entry->isDictionary()) return breakpoints;
  rt::Value base = TPHostAccess::valueForKey(kModelPropertiesKey, layer);
  // The widths as stored before this write; only those below `width` count.
  std::vector<int> widths = tp_viewEnabledBreakpointsSorted(layer);

  rt::Value remaining = rt::Value::dictOf();
  bool dropped = false;
  for (const auto& [field, value] : entry->dict()) {
    const rt::Value* lower = nullptr;
    for (int w : widths) {
      if (w >= width) continue;
      if ((lower = breakpoints[std::to_string(w)].find(field))) break;
    }
    if (!lower) lower = base.find(field);
    if (lower && !lower->isNull() && sameStoredValue(*lower, value))
      dropped = true;
    else
      remaining.set(field, value);
  }
  if (remaining.size() == 0)
    breakpoints.erase(key);
  else if (dropped)
    breakpoints.set(key, std::move(remaining));
  return breakpoints;
}

rt::Value tp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value breakpoints = TPHostAccess::getZeltoModelProperty("breakpoints", layer);
  return breakpoints.isDictionary() ? breakpoints : rt::Value();
}

void setTp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& breakpoints) {
  TPHostAccess::setZeltoModelProperty("breakpoints", breakpoints, layer);
}

std::vector<int> tp_viewEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return {};
  return tp_viewEnabledBreakpointsSorted(layer, tp_viewBreakpoints(layer));
}

std::vector<int> tp_viewEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer,
                                                 const rt::Value& breakpoints) {
  if (!layer) return {};
  if (const std::any* kept = layer->associatedObject(&viewEnabledBreakpointsSortedAssociationKey))
    if (const auto* sorted = std::any_cast<KeptSortedWidths>(kept); sorted && sameKeys(sorted->keys, breakpoints.dict()))
      return sorted->widths;
  return rebuildSortedWidths(layer, breakpoints);
}

std::vector<int> tp_viewUpdateEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return {};
  return rebuildSortedWidths(layer, tp_viewBreakpoints(layer));
}

// ---- artboards ----

rt::Value tp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto artboard = breakpointArtboard(layer);
  return artboard ? storedEnabledBreakpoints(artboard) : rt::Value();
}

void setTp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& widths) {
  auto artboard = asArtboard(layer);
  if (!artboard) return;
  rt::Value::Array sorted = widths.array();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const rt::Value& a, const rt::Value& b) { return widthOf(a) > widthOf(b); });
  TPHostAccess::setZeltoModelProperty("enabledBreakpoints", rt::Value(std::move(sorted)), artboard);
}

bool tp_screenHasBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto artboard = breakpointArtboard(layer);
  return artboard && hasBreakpoints(artboard, storedEnabledBreakpoints(artboard));
}

void setTp_screenHasBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, bool has) {
  if (auto artboard = asArtboard(layer)) keepHasBreakpoints(artboard, storedEnabledBreakpoints(artboard), has);
}

std::vector<std::string> tp_effectiveBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) {
  int effective = tp_screenEffectiveBreakpoint(layer);
  std::vector<std::string> widths;
  rt::Value enabled = tp_screenEnabledBreakpoints(layer);
  for (const auto& entry : enabled.array())
    if (widthOf(entry) <= effective) widths.push_back(widthString(entry));
  return widths;
}

void tp_screenAddBreakpoint(const std::shared_ptr<sketch::MSLayer>& artboard, int width) {
  tpProtect("-[NSObject(MSLayerZelto) tp_screenAddBreakpoint:]", [&] {
    if (!asArtboard(artboard)) return;
    rt::Value added = rt::Value(std::to_string(width));
    rt::Value::Array list = tp_screenEnabledBreakpoints(artboard).array();
    if (std::find(list.begin(), list.end(), added) == list.end()) {
      list.push_back(std::move(added));
      setTp_screenEnabledBreakpoints(artboard, rt::Value(std::move(list)));
    }
    setTp_screenHasBreakpoints(artboard, true);
  });
}

void tp_removeBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width, bool recursive) {
  tpProtect("-[NSObject(MSLayerZelto) tp_removeBreakpoint:recursive:]", [&] {
    if (!layer) return;
    const std::string key = std::to_string(width);
    if (isBreakpointArtboard(layer)) {
      rt::Value::Array list = tp_screenEnabledBreakpoints(layer).array();
      auto removed = std::remove(list.begin(), list.end(), rt::Value(key));
      if (removed != list.end()) {
        list.erase(removed, list.end());
        setTp_screenEnabledBreakpoints(layer, rt::Value(list));
      }
      setTp_screenHasBreakpoints(layer, !list.empty());
    }
    rt::Value breakpoints = tp_viewBreakpoints(layer);
    if (breakpoints.contains(key)) {
      breakpoints.erase(key);
      setTp_viewBreakpoints(layer, breakpoints.size() == 0 ? rt::Value() : breakpoints);
      tp_viewUpdateEnabledBreakpointsSorted(layer);
    }
    if (recursive)
      if (auto sublayers = tp_layers(layer))
        for (const auto& sublayer : *sublayers) tp_removeBreakpoint(sublayer, width, true);
  });
}

bool tp_screenRemoveBreakpointIfEmpty(const std::shared_ptr<sketch::MSLayer>& artboard, int width) {
  if (!artboard || tp_viewHasDataForBreakpointRecursive(artboard, std::to_string(width))) return false;
  tp_removeBreakpoint(artboard, width, false);
  return true;
}

bool tp_viewHasDataForBreakpointRecursive(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& width) {
  if (!layer) return false;
  if (tp_viewBreakpoints(layer)[width].size() > 0) return true;
  if (auto sublayers = tp_layers(layer))
    for (const auto& sublayer : *sublayers)
      if (tp_viewHasDataForBreakpointRecursive(sublayer, width)) return true;
  return false;
}

// ---- per-layer values ----

std::optional<gfx::Rect> tp_viewFrame(const std::shared_ptr<sketch::MSLayer>& layer) {
  return rectFromArray(tp_getProperty(layer, "frameAsArray"));
}

void setTp_viewFrame(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<gfx::Rect>& frame,
                     bool forDefaultBreakpoint) {
  rt::Value value;
  if (frame) value = rt::Value::arrayOf({frame->x, frame->y, frame->width, frame->height});
  if (forDefaultBreakpoint)
    TPHostAccess::setZeltoModelProperty("frameAsArray", value, layer);
  else
    tp_setProperty(layer, "frameAsArray", value);
}

rt::Value tp_viewHidden(const std::shared_ptr<sketch::MSLayer>& layer) { return tp_getProperty(layer, "hidden"); }

void setTp_viewHidden(const std::shared_ptr<sketch::MSLayer>& layer, bool hidden, bool forDefaultBreakpoint) {
  if (forDefaultBreakpoint)
    TPHostAccess::setZeltoModelProperty("hidden", hidden, layer);
  else
    tp_setProperty(layer, "hidden", hidden);
}

void tp_viewStoreFrameIfRequired(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_viewStoreFrameIfRequired]", [&] {
    if (!layer || isBreakpointArtboard(layer) || !tp_screenHasBreakpoints(layer)) return;
    int effective = tp_screenEffectiveBreakpoint(layer);
    bool hasBase = !TPHostAccess::getZeltoModelProperty("frameAsArray", layer).isNull();
    if (effective == 0 && !hasBase) return;
    if (!hasBase)
      // Met for the first time at a breakpoint: this frame is the default
      // layout's.
      setTp_viewFrame(layer, layer->frame(), true);
    else if (tp_viewIsFrameDerivedForBreakpoint(layer, effective))
      setTp_viewFrame(layer, std::nullopt, false);
    else
      setTp_viewFrame(layer, layer->frame(), effective == 0);
    if (tp_isGroup(layer)) tp_storeGroupBreakpointFramesAfterLayout(layer, false);
  });
}

bool tp_viewIsFrameDerivedForBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_viewIsFrameDerivedForBreakpoint:]", [&] {
    if (!layer || width == 0) return false;
    rt::Value breakpoints = tp_viewBreakpoints(layer);
    std::shared_ptr<TDModelViewConstraints> computing;
    const rt::Value* lowerFrame = nullptr;
    for (int w : tp_viewEnabledBreakpointsSorted(layer, breakpoints)) {
      if (w > width) continue;
      if (!computing) computing = tp_cachedConstraintsForWidth(layer, w);
      if (!lowerFrame && w < width) lowerFrame = breakpoints[std::to_string(w)].find("frameAsArray");
      if (computing && lowerFrame) break;
    }
    rt::Value base;
    if (!lowerFrame) {
      base = TPHostAccess::getZeltoModelProperty("frameAsArray", layer);
      lowerFrame = &base;
    }
    // Nothing to compare with: nothing is derived.
    std::optional<gfx::Rect> inherited = rectFromArray(*lowerFrame);
    if (!inherited) return false;
    const gfx::Rect& frame = layer->frame();
    if (!computing) return frame == *inherited;
    bool origin = false, computesWidth = false, computesHeight = false;
    computing->affectsOrigin(origin, computesWidth, computesHeight);
    return (computesWidth || frame.width == inherited->width) && (computesHeight || frame.height == inherited->height) &&
           (origin || (frame.x == inherited->x && frame.y == inherited->y));
  });
}

void tp_viewStoreBpPropertyIfRequired(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& field,
                                      const rt::Value& value) {
  tpProtect("-[NSObject(MSLayerZelto) tp_viewStoreBpPropertyIfRequired:value:]", [&] {
    if (!layer || isBreakpointArtboard(layer) || !tp_screenHasBreakpoints(layer)) return;
    int effective = tp_screenEffectiveBreakpoint(layer);
    bool hasBase = !TPHostAccess::getZeltoModelProperty(field, layer).isNull();
    if (effective == 0 && !hasBase) return;
    if (effective > 0 && hasBase)
      tp_setProperty(layer, field, value);
    else
      TPHostAccess::setZeltoModelProperty(field, value, layer);
  });
}

void tp_viewStoreHiddenIfRequired(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (layer) tp_viewStoreBpPropertyIfRequired(layer, "hidden", layer->isVisible() ? 0 : 1);
}

}  // namespace zelto
