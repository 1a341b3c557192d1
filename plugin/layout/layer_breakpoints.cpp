/*
 * Reads and writes a layer's per-width overrides ("breakpoints", keyed by decimal width strings)
 * and an artboard's enabled widths ("enabledBreakpoints"), both held in the layer's stored model
 * properties. The width in force for an artboard is the largest enabled width not above its
 * current frame width. The value in force for a field is taken from the widest override entry at
 * or below a ceiling that holds that field, otherwise from the base property. Decoded forms of
 * both stored values are kept in mirrors attached to the layer. Frame stores and visibility stores
 * choose between the base property and the override at the width in force, and drop overrides that
 * equal what a narrower width already gives. Frames are read through tpFrame, so frames pending in
 * a layout count.
 */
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
#include "plugin/layout/stored_value_mirror.h"
#include "plugin/layout/frame_overlay.h"

namespace zelto {
namespace {

// Only the addresses of these two chars matter: each names its own association on the layer, and
// the value is never read.
const char enabledBreakpointsAssociationKey = 0;
const char overridesAssociationKey = 0;

// A list entry that is not a decimal integer counts as 0.
int widthOf(const rt::Value& entry) { return static_cast<int>(entry.intValue()); }

// A string entry keeps its own text; any other entry is written as its integer value, so the
// number 768 becomes "768".
std::string widthString(const rt::Value& entry) {
  return entry.isString() ? entry.string() : std::to_string(widthOf(entry));
}

// Null both for a null layer and for a layer that is not an artboard.
std::shared_ptr<sketch::MSArtboardGroup> asArtboard(const std::shared_ptr<sketch::MSLayer>& layer) {
  return std::dynamic_pointer_cast<sketch::MSArtboardGroup>(layer);
}

// An entry of the layer's property dictionary, read for a mirror: a host
// failure passes through rather than reading as "nothing stored".
rt::Value storedProperty(const std::shared_ptr<sketch::MSLayer>& layer, std::string_view key) {
  return TPHostAccess::valueForKeyUnprotected(kModelPropertiesKey, layer)[key];
}

// An artboard's "enabledBreakpoints", decoded. `has` starts as "the list is
// not empty"; its setter changes it until the list changes.
struct EnabledBreakpoints {
  bool has = false;
  std::vector<int> widths;  // in stored order, largest first
};
using EnabledMirror = StoredValueMirror<rt::Value, EnabledBreakpoints>;

EnabledBreakpoints& enabledBreakpoints(const LayerMirrorRef<EnabledMirror>& mirror,
                                       const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
  // The fetch reads the raw stored list and the decode turns it into widths; for example,
  // ["1024","768"] gives has true and widths {1024, 768}.
  return mirror->value(
      artboard, [&] { return storedProperty(artboard, "enabledBreakpoints"); },
      [](const rt::Value& enabled) {
        EnabledBreakpoints decoded;
        decoded.has = !enabled.array().empty();
        for (const auto& entry : enabled.array()) decoded.widths.push_back(widthOf(entry));
        return decoded;
      });
}

LayerMirrorRef<EnabledMirror> enabledMirror(const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
  return tpLayerMirror<EnabledMirror>(artboard, &enabledBreakpointsAssociationKey);
}

// A layer's "breakpoints" with its widths sorted largest first; the
// overrides in force are read from the mirror's copy, not the host's.
using OverridesMirror = StoredValueMirror<rt::Value, std::vector<int>>;

// Keys are parsed as integers and sorted descending, so keys "768" and "1024" give {1024, 768}; a
// key that is not a number becomes 0 and sorts last.
std::vector<int> sortedWidths(const rt::Value& breakpoints) {
  std::vector<int> widths;
  for (const auto& [key, entry] : breakpoints.dict()) widths.push_back(widthOf(rt::Value(key)));
  std::sort(widths.begin(), widths.end(), std::greater<>());
  return widths;
}

// The mirror's own values, valid while the layer's stored data stays.
struct Overrides {
  LayerMirrorRef<OverridesMirror> mirror;  // keeps the two below
  const std::vector<int>& widths;
  const rt::Value& breakpoints;
};

Overrides overrides(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto mirror = tpLayerMirror<OverridesMirror>(layer, &overridesAssociationKey);
  const auto& widths = mirror->value(layer, [&] { return storedProperty(layer, "breakpoints"); }, sortedWidths);
  return {mirror, widths, *mirror->stored()};
}

// Stored numbers compare by value whatever their kind, booleans included:
// a "hidden" written as YES equals one written as 1.
bool sameStoredValue(const rt::Value& a, const rt::Value& b) {
  // Comparing by doubleValue makes YES and 1, or 2 and 2.0, equal.
  if (a.isNumber() && b.isNumber()) return a.doubleValue() == b.doubleValue();
  if (a.isArray() && b.isArray()) {
    const auto& x = a.array();
    const auto& y = b.array();
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), sameStoredValue);
  }
  if (a.isDictionary() && b.isDictionary()) {
    // Equal sizes plus every key of `a` being found in `b` with an equal value means the key sets
    // are the same.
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
  // A non-array, a length other than 4, or any element that is not a number all give nullopt; [0,
  // 0, "a", 10], for instance, is rejected.
  if (!array.isArray() || array.size() != 4) return std::nullopt;
  for (const auto& number : array.array())
    if (!number.isNumber()) return std::nullopt;
  return gfx::Rect(array.at(0).floatValue(), array.at(1).floatValue(), array.at(2).floatValue(),
                   array.at(3).floatValue());
}

// This holds for any artboard, whether or not it has enabled widths.
bool isBreakpointArtboard(const std::shared_ptr<sketch::MSLayer>& layer) { return asArtboard(layer) != nullptr; }

// Whether the frame now is what the layer gets at `width` anyway. A failure
// passes through, so a store that asks leaves the stored frames alone.
bool frameDerivedAt(const std::shared_ptr<sketch::MSLayer>& layer, int width) {
  // Width 0 is the default layout, and it is never treated as derived.
  if (!layer || width == 0) return false;
  // The set computing the frame: the widest override set in force at the
  // width (the base set never counts); the frame to compare with: what the
  // width inherits from below it.
  std::optional<ConstraintRules> computing;
  // The predicate skips any override width whose constraint rules are not cached, so the lookup
  // falls through to a narrower width that has them.
  if (auto at = tpOverrideWidthInForce(layer, "constraints", static_cast<float>(width), [&](int w) {
        return tpCachedConstraintRulesForWidth(layer, w) != nullptr;
      }))
    if (const ConstraintRules* rules = tpCachedConstraintRulesForWidth(layer, *at)) computing = *rules;
  // Nothing to compare with: nothing is derived.
  std::optional<gfx::Rect> inherited =
      rectFromArray(tpBreakpointValue(layer, "frameAsArray", static_cast<float>(width - 1)).value);
  if (!inherited) return false;
  const gfx::Rect& frame = tpFrame(layer);
  // With no override rules computing the frame, only an exact match with the inherited frame
  // counts as derived.
  if (!computing) return frame == *inherited;
  bool origin = false, computesWidth = false, computesHeight = false;
  computing->affectsOrigin(origin, computesWidth, computesHeight);
  // Each part of the frame must either be computed by the rules or equal the inherited one; if the
  // rules compute the width, a width of 300 against an inherited 280 still counts as derived,
  // provided height and origin match.
  return (computesWidth || frame.width == inherited->width) && (computesHeight || frame.height == inherited->height) &&
         (origin || (frame.x == inherited->x && frame.y == inherited->y));
}

}  // namespace

const std::vector<std::string>& tp_breakpointAffectedFields() {
  static const std::vector<std::string> fields = {"frameAsArray", "hidden", "constraints"};
  return fields;
}

// ---- the breakpoint in force ----

std::shared_ptr<sketch::MSArtboardGroup> breakpointArtboard(const std::shared_ptr<sketch::MSLayer>& layer) {
  // A layer that is itself an artboard is its own breakpoint artboard; otherwise its parent
  // artboard is used, and a null layer gives null.
  if (auto artboard = asArtboard(layer)) return artboard;
  return layer ? layer->parentArtboard() : nullptr;
}

int tp_screenEffectiveBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto artboard = breakpointArtboard(layer);
  if (!artboard) return 0;
  auto mirror = enabledMirror(artboard);
  const EnabledBreakpoints& enabled = enabledBreakpoints(mirror, artboard);
  // When `has` has been set to false, 0 is answered even though the list still holds widths.
  if (!enabled.has || enabled.widths.empty()) return 0;
  float artboardWidth = static_cast<float>(tpFrame(artboard).width);
  // Because the widths are stored largest first, back() is the narrowest; an artboard narrower
  // than that is at the default layout.
  if (artboardWidth < static_cast<float>(enabled.widths.back())) return 0;
  // The first width not above the artboard's is the largest such width: with {1024, 768}, an
  // artboard of 900 gives 768, one of 1200 gives 1024 and one of 700 gives 0.
  for (int width : enabled.widths)
    if (static_cast<float>(width) <= artboardWidth) return width;
  return 0;
}

std::optional<int> tpOverrideWidthInForce(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key,
                                          std::optional<float> ceiling, const std::function<bool(int width)>& usable) {
  if (!layer) return std::nullopt;
  // Without a ceiling, the artboard's current width is used; a layer outside any artboard has no
  // override in force.
  if (!ceiling) {
    auto artboard = breakpointArtboard(layer);
    if (!artboard) return std::nullopt;
    ceiling = static_cast<float>(tpFrame(artboard).width);
  }
  Overrides stored = overrides(layer);
  // Since the widths are largest first, the first eligible one is the widest not above the
  // ceiling: with overrides at 1024 and 768 both holding "hidden" and a ceiling of 900, 768 is
  // answered.
  for (int width : stored.widths) {
    if (static_cast<float>(width) > *ceiling) continue;
    if (stored.breakpoints[std::to_string(width)].contains(key) && (!usable || usable(width))) return width;
  }
  return std::nullopt;
}

BreakpointValue tpBreakpointValue(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& key,
                                  std::optional<float> ceiling) {
  std::optional<int> width = tpOverrideWidthInForce(layer, key, ceiling);
  // With no override in force, the base property is returned with no width.
  if (!width) return {storedProperty(layer, key), std::nullopt};
  return {overrides(layer).breakpoints[std::to_string(*width)][key], width};
}

// ---- overrides on a layer ----

bool tp_addBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width, const std::string& field,
                      const rt::Value& value) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_addBreakpoint:withProperty:value:]", [&] {
    if (!layer) return false;
    // The stored dictionaries are copies here, so every call writes back;
    // a call without a field only prunes the entry.
    const std::string key = std::to_string(width);
    // A missing or non-dictionary value is replaced by an empty dictionary, and so is a missing
    // entry for the width.
    rt::Value breakpoints = tp_viewBreakpoints(layer);
    if (!breakpoints.isDictionary()) breakpoints = rt::Value::dictOf();
    rt::Value& entry = breakpoints.slot(key);
    if (!entry.isDictionary()) entry = rt::Value::dictOf();
    if (!field.empty()) {
      // A null value removes the field rather than storing a null.
      if (value.isNull())
        entry.erase(field);
      else
        entry.set(field, value);
    }
    breakpoints = tp_cleanUpBreakpoints(layer, std::move(breakpoints), width);
    TPHostAccess::setZeltoModelProperty("breakpoints", breakpoints, layer);
    // This is false when no field was given, when the value was null, or when cleanup dropped the
    // field because it matched what narrower widths already give.
    return !field.empty() && breakpoints[key].contains(field);
  });
}

rt::Value tp_cleanUpBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, rt::Value breakpoints, int width) {
  const std::string key = std::to_string(width);
  const rt::Value* entry = breakpoints.find(key);
  // When there is no entry for the width, or it is not a dictionary, the overrides are returned
  // unchanged.
  if (!entry || !entry->isDictionary()) return breakpoints;

  rt::Value remaining = rt::Value::dictOf();
  bool dropped = false;
  for (const auto& [field, value] : entry->dict()) {
    // The overrides below the width are still as stored: only its own entry
    // is being written.
    rt::Value lower = tpBreakpointValue(layer, field, static_cast<float>(width - 1)).value;
    // A value with nothing beneath it (null below) is always kept; only exact repeats of the
    // inherited value are dropped.
    if (!lower.isNull() && sameStoredValue(lower, value))
      dropped = true;
    else
      remaining.set(field, value);
  }
  // An entry left empty, including one that was empty to begin with, is removed, e.g. {"hidden":1}
  // at 768 over a base hidden of YES. The entry is rewritten only when something was dropped.
  if (remaining.size() == 0)
    breakpoints.erase(key);
  else if (dropped)
    breakpoints.set(key, std::move(remaining));
  return breakpoints;
}

rt::Value tp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value breakpoints = TPHostAccess::getZeltoModelProperty("breakpoints", layer);
  // Anything other than a dictionary reads as a null value.
  return breakpoints.isDictionary() ? breakpoints : rt::Value();
}

void setTp_viewBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& breakpoints) {
  TPHostAccess::setZeltoModelProperty("breakpoints", breakpoints, layer);
}

std::vector<int> tp_viewEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (!layer) return {};
  // These are the widths of the layer's own override entries, largest first, not the artboard's
  // enabled list.
  return overrides(layer).widths;
}

std::vector<int> tp_viewUpdateEnabledBreakpointsSorted(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tp_viewEnabledBreakpointsSorted(layer);
}

// ---- artboards ----

rt::Value tp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto artboard = breakpointArtboard(layer);
  // Null when the layer is in no artboard.
  return artboard ? TPHostAccess::getZeltoModelProperty("enabledBreakpoints", artboard) : rt::Value();
}

void setTp_screenEnabledBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& widths) {
  auto artboard = asArtboard(layer);
  if (!artboard) return;
  // Entries keep their stored form; the sort is descending by integer width, and a stable sort
  // keeps the order of entries with equal widths.
  rt::Value::Array sorted = widths.array();
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const rt::Value& a, const rt::Value& b) { return widthOf(a) > widthOf(b); });
  TPHostAccess::setZeltoModelProperty("enabledBreakpoints", rt::Value(std::move(sorted)), artboard);
}

bool tp_screenHasBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto artboard = breakpointArtboard(layer);
  return artboard && enabledBreakpoints(enabledMirror(artboard), artboard).has;
}

void setTp_screenHasBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer, bool has) {
  // This changes only the mirror's decoded copy, not the stored list, and it lasts until the
  // stored list changes.
  if (auto artboard = asArtboard(layer)) enabledBreakpoints(enabledMirror(artboard), artboard).has = has;
}

std::vector<std::string> tp_effectiveBreakpoints(const std::shared_ptr<sketch::MSLayer>& layer) {
  int effective = tp_screenEffectiveBreakpoint(layer);
  std::vector<std::string> widths;
  rt::Value enabled = tp_screenEnabledBreakpoints(layer);
  // Only entries no wider than the width in force are kept: with ["1024","768","480"] and 768 in
  // force, the result is ["768","480"].
  for (const auto& entry : enabled.array())
    if (widthOf(entry) <= effective) widths.push_back(widthString(entry));
  return widths;
}

void tp_screenAddBreakpoint(const std::shared_ptr<sketch::MSLayer>& artboard, int width) {
  tpProtect("-[NSObject(MSLayerZelto) tp_screenAddBreakpoint:]", [&] {
    if (!asArtboard(artboard)) return;
    // The width is stored as a decimal string and appended only when absent; the setter then
    // re-sorts the list, and `has` is set true either way.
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
    // For an artboard the width also leaves the enabled list, and `has` then follows whether any
    // widths remain.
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
      // Removing the last override stores null instead of an empty dictionary.
      setTp_viewBreakpoints(layer, breakpoints.size() == 0 ? rt::Value() : breakpoints);
    }
    if (recursive)
      if (auto sublayers = tp_layers(layer))
        for (const auto& sublayer : *sublayers) tp_removeBreakpoint(sublayer, width, true);
  });
}

bool tp_screenRemoveBreakpointIfEmpty(const std::shared_ptr<sketch::MSLayer>& artboard, int width) {
  // The breakpoint is kept, and false answered, while any layer in the subtree still has data at
  // that width.
  if (!artboard || tp_viewHasDataForBreakpointRecursive(artboard, std::to_string(width))) return false;
  tp_removeBreakpoint(artboard, width, false);
  return true;
}

bool tp_viewHasDataForBreakpointRecursive(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& width) {
  if (!layer) return false;
  // An entry that exists but is empty does not count as data.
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
  // A null frame writes a null value, which clears the stored frame.
  if (frame) value = rt::Value::arrayOf({frame->x, frame->y, frame->width, frame->height});
  if (forDefaultBreakpoint)
    TPHostAccess::setZeltoModelProperty("frameAsArray", value, layer);
  else
    tp_setProperty(layer, "frameAsArray", value);
}

rt::Value tp_viewHidden(const std::shared_ptr<sketch::MSLayer>& layer) { return tp_getProperty(layer, "hidden"); }

void setTp_viewHidden(const std::shared_ptr<sketch::MSLayer>& layer, bool hidden, bool forDefaultBreakpoint) {
  // The default breakpoint writes the base model property directly; any other width goes through
  // tp_setProperty.
  if (forDefaultBreakpoint)
    TPHostAccess::setZeltoModelProperty("hidden", hidden, layer);
  else
    tp_setProperty(layer, "hidden", hidden);
}

void tp_viewStoreFrameIfRequired(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_viewStoreFrameIfRequired]", [&] {
    // Artboards themselves and layers whose artboard has no breakpoints store nothing.
    if (!layer || isBreakpointArtboard(layer) || !tp_screenHasBreakpoints(layer)) return;
    int effective = tp_screenEffectiveBreakpoint(layer);
    bool hasBase = !storedProperty(layer, "frameAsArray").isNull();
    if (effective == 0 && !hasBase) return;
    // When a base frame exists, a frame the width would produce anyway clears the override, and
    // any other frame is written to the base at width 0 or through tp_setProperty otherwise.
    if (!hasBase)
      // Met for the first time at a breakpoint: this frame is the default
      // layout's.
      setTp_viewFrame(layer, tpFrame(layer), true);
    else if (frameDerivedAt(layer, effective))
      setTp_viewFrame(layer, std::nullopt, false);
    else
      setTp_viewFrame(layer, tpFrame(layer), effective == 0);
    if (tp_isGroup(layer)) tp_storeGroupBreakpointFramesAfterLayout(layer, false);
  });
}

bool tp_viewIsFrameDerivedForBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer, int width) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_viewIsFrameDerivedForBreakpoint:]", [&] {
    return frameDerivedAt(layer, width);
  });
}

void tp_viewStoreBpPropertyIfRequired(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& field,
                                      const rt::Value& value) {
  tpProtect("-[NSObject(MSLayerZelto) tp_viewStoreBpPropertyIfRequired:value:]", [&] {
    if (!layer || isBreakpointArtboard(layer) || !tp_screenHasBreakpoints(layer)) return;
    int effective = tp_screenEffectiveBreakpoint(layer);
    bool hasBase = !storedProperty(layer, field).isNull();
    // A value is written through tp_setProperty only at a breakpoint over an existing base; the
    // first store made at a breakpoint becomes the base value.
    if (effective == 0 && !hasBase) return;
    if (effective > 0 && hasBase)
      tp_setProperty(layer, field, value);
    else
      TPHostAccess::setZeltoModelProperty(field, value, layer);
  });
}

void tp_viewStoreHiddenIfRequired(const std::shared_ptr<sketch::MSLayer>& layer) {
  // Hidden is stored as 1 and visible as 0.
  if (layer) tp_viewStoreBpPropertyIfRequired(layer, "hidden", layer->isVisible() ? 0 : 1);
}

}  // namespace zelto
