/*
 * Reads and writes a stack group's settings on a layer: its kind, direction, alignment, spacing,
 * collapsing and container resizing, plus stashed size constraints. Reads go through `settings`,
 * which keeps a per-layer `SettingsMirror` built by `readSettings`, compared through
 * `SettingsDigest` and turned into `Settings` by `Settings::of`. Writes go through `store`, which
 * sets one model property and marks the page. Per-pass flags and the last calculated frame live on
 * the layer under the addresses of file-local keys, not in stored properties. The guessing
 * functions derive a direction, spacing and alignment from the children's frames, and
 * `tp_setAsStackGroup` stores them in that order.
 */
#include "plugin/layout/stack_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/value_digest.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_flags.h"
#include "plugin/layout/page_mark.h"
#include "plugin/layout/stored_value_mirror.h"
#include "plugin/model/constraint.h"
#include "plugin/model/decoder.h"
#include "plugin/layout/frame_overlay.h"

namespace zelto {
namespace {

constexpr const char* kStackViewType = "TDModelStackView";

// Only each key's address identifies its flag. Each is a distinct object, so the five addresses
// differ whatever the values.
const char flippingDirectionKey = 0;
const char forceToFlowKey = 0;
const char weightDirtyKey = 0;
const char lastCalculatedFrameKey = 0;
const char calculatingSizeKey = 0;

// Reads one stored model property through the host on every call, bypassing the settings mirror.
rt::Value stored(const std::shared_ptr<sketch::MSLayer>& layer, const char* key) {
  return TPHostAccess::getZeltoModelProperty(key, layer);
}

// Directions and alignments are kept as the unsigned numbers the model
// writes and read back signed, so a stored -1 survives the trip.
rt::Value codeValue(std::int32_t code) { return rt::Value(static_cast<std::uint32_t>(code)); }
std::int32_t codeOf(const rt::Value& value) { return static_cast<std::int32_t>(value.intValue()); }

// What the engine reads of a stack's kind and settings, as stored.
struct StoredSettings {
  rt::Value viewType;
  rt::Value stackType, type, align, spacing, isCollapsing, resizesContainer;
};
// Kept to compare with the next read.
struct SettingsDigest {
  std::uint64_t value = 0;
  explicit SettingsDigest(const StoredSettings& s) {
    // Folds the seven digests in a fixed order by multiplying and then xoring, so swapping two
    // values generally changes the result too.
    for (const rt::Value* v : {&s.viewType, &s.stackType, &s.type, &s.align, &s.spacing, &s.isCollapsing,
                               &s.resizesContainer})
      value = value * 0x100000001B3ull ^ tpValueDigest(*v);
  }
  // Equality compares only the folded digests, not the stored values themselves.
  bool operator==(const SettingsDigest&) const = default;
};
// The settings as the engine reads them, mirrored on every layer it meets:
// it reads them many times in a pass, a read through the host copies the
// layer's whole property dictionary, and the stored values themselves
// would take several times the room.
struct Settings {
  bool isStack = false;
  // The stored direction, null when neither key holds one.
  std::optional<std::int32_t> type;
  std::int32_t align = 0;
  float spacing = 0;
  bool isCollapsing = false;
  bool resizesContainer = false;

  // A stored `stackType` wins over a stored `type`. When both are null, `type` stays empty and
  // `tp_stackGroupType` falls back to guessing.
  static Settings of(const StoredSettings& s) {
    static const rt::Value kStack(kStackViewType);
    Settings out;
    // A layer is a stack only when its view type equals the stack view type string exactly.
    out.isStack = s.viewType == kStack;
    if (!s.stackType.isNull()) out.type = codeOf(s.stackType);
    else if (!s.type.isNull()) out.type = codeOf(s.type);
    out.align = codeOf(s.align);
    out.spacing = s.spacing.floatValue();
    out.isCollapsing = s.isCollapsing.boolValue();
    out.resizesContainer = s.resizesContainer.boolValue();
    return out;
  }
};
using SettingsMirror = StoredValueMirror<StoredSettings, Settings, SettingsDigest>;
const char settingsMirrorKey = 0;
const bool settingsTopic = tpRegisterLayerMirrorTopic<SettingsMirror>(&settingsMirrorKey);

// The properties dictionary is fetched once and indexed for six keys. The view type is a separate
// key outside that dictionary.
StoredSettings readSettings(const std::shared_ptr<sketch::MSLayer>& layer) {
  const rt::Value properties = TPHostAccess::valueForKeyUnprotected(kModelPropertiesKey, layer);
  return {TPHostAccess::valueForKeyUnprotected(kViewTypeKey, layer),
          properties["stackType"],
          properties["type"],
          properties["align"],
          properties["spacing"],
          properties["isCollapsing"],
          properties["resizesContainer"]};
}

// A failed read answers nothing stored, as a failed read of one key does,
// and is not kept. The answer is the mirror's own, held by the layer: read
// it before the next call.
const Settings& settings(const std::shared_ptr<sketch::MSLayer>& layer) {
  // The fallback is static so the returned reference stays valid for a null layer, or when the
  // protected read does not complete.
  static const Settings kNothingStored;
  const Settings* kept = &kNothingStored;
  if (!layer) return *kept;
  tpProtect("+[TPSketch valueForKey:onLayer:]", [&] {
    kept = &tpLayerMirror<SettingsMirror>(layer, &settingsMirrorKey)
                ->value(layer, [&] { return readSettings(layer); }, &Settings::of);
  });
  return *kept;
}

// Every write also marks the page, so each setter below has that side effect.
void store(const std::shared_ptr<sketch::MSLayer>& layer, const char* key, const rt::Value& value) {
  TPHostAccess::setZeltoModelProperty(key, value, layer);
  tp_markPageIfLayoutData(layer);
}

// Children in ascending order of their frame x or y; equal positions keep
// the host's order.
LayerList sortedAlong(const std::shared_ptr<sketch::MSLayer>& layer, bool byX) {
  LayerList sorted = tpChildren(layer);
  std::stable_sort(sorted.begin(), sorted.end(), [byX](const auto& a, const auto& b) {
    return byX ? tpFrame(a).x < tpFrame(b).x : tpFrame(a).y < tpFrame(b).y;
  });
  return sorted;
}

// Sum of the gaps between neighbours along one axis, each gap taken in
// double precision and added as a float.
float gapSum(const LayerList& sorted, bool alongX) {
  // Example: frames x 0 width 50 and x 60 width 40 give a gap of 10. Overlapping neighbours give
  // negative gaps that lower the sum.
  float sum = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const gfx::Rect& a = tpFrame(sorted[i - 1]);
    const gfx::Rect& b = tpFrame(sorted[i]);
    sum += static_cast<float>(alongX ? b.x - (a.x + a.width) : b.y - (a.y + a.height));
  }
  return sum;
}

// Null entries are skipped, so reading the key back can return fewer constraints than were passed
// in.
void storeConstraints(const std::shared_ptr<sketch::MSLayer>& layer, const char* key,
                      const std::vector<std::shared_ptr<TDModelConstraint>>& sizes) {
  rt::Value::Array dictionaries;
  for (const auto& constraint : sizes)
    if (constraint) dictionaries.push_back(constraint->toDictionary());
  store(layer, key, rt::Value(std::move(dictionaries)));
}

// Decoded models that are not `TDModelConstraint` are dropped silently.
std::vector<std::shared_ptr<TDModelConstraint>> storedConstraints(const std::shared_ptr<sketch::MSLayer>& layer,
                                                                  const char* key) {
  std::vector<std::shared_ptr<TDModelConstraint>> sizes;
  for (const auto& model : TDModelDecoder::modelArrayFromDictionaryArray(stored(layer, key)))
    if (auto constraint = std::dynamic_pointer_cast<TDModelConstraint>(model)) sizes.push_back(std::move(constraint));
  return sizes;
}

}  // namespace

bool tpIsStack(const std::shared_ptr<sketch::MSLayer>& layer) { return settings(layer).isStack; }

std::int32_t tp_stackGroupType(const std::shared_ptr<sketch::MSLayer>& layer) {
  // A stored direction wins. Without one, the direction is guessed from the children on each call
  // and is not stored.
  if (std::optional<std::int32_t> type = settings(layer).type) return *type;
  // 0 is vertical, 1 horizontal, as the rest of this file reads `type == 1`.
  return tp_stackGroupGuessIsVertical(layer) ? 0 : 1;
}
void setTp_stackGroupType(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t type) {
  store(layer, "stackType", codeValue(type));
}

std::int32_t tp_stackGroupAlign(const std::shared_ptr<sketch::MSLayer>& layer) {
  return settings(layer).align;
}
void setTp_stackGroupAlign(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t align) {
  store(layer, "align", codeValue(align));
}

float tp_stackGroupSpacing(const std::shared_ptr<sketch::MSLayer>& layer) {
  return settings(layer).spacing;
}
void setTp_stackGroupSpacing(const std::shared_ptr<sketch::MSLayer>& layer, float spacing) {
  store(layer, "spacing", rt::Value(spacing));
}

bool tp_stackGroupIsCollapsing(const std::shared_ptr<sketch::MSLayer>& layer) {
  return settings(layer).isCollapsing;
}
void setTp_stackGroupIsCollapsing(const std::shared_ptr<sketch::MSLayer>& layer, bool collapsing) {
  store(layer, "isCollapsing", rt::Value(collapsing));
}

bool tp_stackGroupResizesContainer(const std::shared_ptr<sketch::MSLayer>& layer) {
  return settings(layer).resizesContainer;
}
void setTp_stackGroupResizesContainer(const std::shared_ptr<sketch::MSLayer>& layer, bool resizes) {
  store(layer, "resizesContainer", rt::Value(resizes));
}

std::vector<std::shared_ptr<TDModelConstraint>> tp_stashedVerticalStackSize(const std::shared_ptr<sketch::MSLayer>& layer) {
  return storedConstraints(layer, "stashedSizeV");
}
void setTp_stashedVerticalStackSize(const std::shared_ptr<sketch::MSLayer>& layer,
                                    const std::vector<std::shared_ptr<TDModelConstraint>>& sizes) {
  storeConstraints(layer, "stashedSizeV", sizes);
}
std::vector<std::shared_ptr<TDModelConstraint>> tp_stashedHorizontalStackSize(const std::shared_ptr<sketch::MSLayer>& layer) {
  return storedConstraints(layer, "stashedSizeH");
}
void setTp_stashedHorizontalStackSize(const std::shared_ptr<sketch::MSLayer>& layer,
                                      const std::vector<std::shared_ptr<TDModelConstraint>>& sizes) {
  storeConstraints(layer, "stashedSizeH", sizes);
}

bool tp_stackGroupIsFlippingDirection(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpLayerFlag(layer, &flippingDirectionKey);
}
void setTp_stackGroupIsFlippingDirection(const std::shared_ptr<sketch::MSLayer>& layer, bool on) {
  tpSetLayerFlag(layer, &flippingDirectionKey, on);
}
bool tp_stackGroupForceToFlowOnDirection(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpLayerFlag(layer, &forceToFlowKey);
}
void setTp_stackGroupForceToFlowOnDirection(const std::shared_ptr<sketch::MSLayer>& layer, bool on) {
  tpSetLayerFlag(layer, &forceToFlowKey, on);
}
bool tp_stackGroupWeightDirtyFlag(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpLayerFlag(layer, &weightDirtyKey);
}
void setTp_stackGroupWeightDirtyFlag(const std::shared_ptr<sketch::MSLayer>& layer, bool on) {
  tpSetLayerFlag(layer, &weightDirtyKey, on);
}
// Gives a zero rectangle when there is no layer. The stack pass treats a width of 0 as no earlier
// pass.
gfx::Rect tp_stackGroupLastCalculatedFrame(const std::shared_ptr<sketch::MSLayer>& layer) {
  return layer ? layer->associated<gfx::Rect>(&lastCalculatedFrameKey) : gfx::Rect();
}
void setTp_stackGroupLastCalculatedFrame(const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& frame) {
  if (layer) layer->setAssociatedObject(&lastCalculatedFrameKey, frame);
}
bool tp_stackGroupIsCalculatingSize(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpLayerFlag(layer, &calculatingSizeKey);
}
void setTp_stackGroupIsCalculatingSize(const std::shared_ptr<sketch::MSLayer>& layer, bool on) {
  tpSetLayerFlag(layer, &calculatingSizeKey, on);
}

// The direction is guessed first because the spacing and alignment guesses take it. Constraints
// are applied only after every setting is stored.
void tp_setAsStackGroup(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_setAsStackGroup]", [&] {
    if (!tp_isGroup(layer)) return;
    TPHostAccess::setValue(kStackViewType, kViewTypeKey, layer);
    setTp_stackGroupIsCollapsing(layer, true);
    setTp_stackGroupResizesContainer(layer, true);
    std::int32_t type = tp_stackGroupGuessIsVertical(layer) ? 0 : 1;
    setTp_stackGroupType(layer, type);
    setTp_stackGroupSpacing(layer, tp_stackGroupGuessSpacingForType(layer, type));
    setTp_stackGroupAlign(layer, tp_stackGroupGuessAlignForType(layer, type));
    tp_applyModelConstraints(layer);
  });
}

void tp_unsetAsStackGroup(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_unsetAsStackGroup]", [&] {
    if (!tp_isStackGroup(layer)) return;
    // The settings stay stored; making a stack again guesses them afresh.
    TPHostAccess::setValue(rt::Value(), kViewTypeKey, layer);
    // The parent is laid out again because this layer no longer places its children.
    if (auto parent = layer->parentGroup()) tp_applyModelConstraints(parent);
  });
}

// Fewer than two children count as vertical, and ties also go vertical. Example: children at x 0
// width 100, y 0 and y 50, height 40. The horizontal gap is 0 − 100 = −100 and the vertical gap is
// 10, so the result is vertical.
bool tp_stackGroupGuessIsVertical(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (tpChildren(layer).size() < 2) return true;
  // A column overlaps horizontally, which makes its horizontal gaps negative.
  float horizontal = gapSum(sortedAlong(layer, true), true);
  float vertical = gapSum(sortedAlong(layer, false), false);
  return vertical >= horizontal;
}

// Example: horizontal, width 200, three children of width 50 gives (200 − 150) / 2 = 25. A single
// child divides by 1, giving the stack length minus its length. nearbyint rounds halves to even.
float tp_stackGroupGuessSpacingForType(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t type) {
  LayerList layers = tpChildren(layer);
  if (layers.empty()) return 0;
  bool horizontal = type == 1;
  const gfx::Rect& frame = tpFrame(layer);
  float length = static_cast<float>(horizontal ? frame.width : frame.height);
  float sum = 0;
  for (const auto& child : layers) sum += static_cast<float>(horizontal ? tpFrame(child).width : tpFrame(child).height);
  float gaps = layers.size() > 1 ? static_cast<float>(layers.size() - 1) : 1.0f;
  // Overlapping children give no negative guess.
  return std::max(0.0f, std::nearbyint((length - sum) / gaps));
}

// Example: vertical (type 0), width 100, children at x 0 with widths 60 and 80. All start at 0,
// none ends at 100, so the result is 2. Both children at width 100, or no children at all, give 0.
std::int32_t tp_stackGroupGuessAlignForType(const std::shared_ptr<sketch::MSLayer>& layer, std::int32_t type) {
  if (!layer) return 0;
  bool horizontal = type == 1;
  float far = static_cast<float>(horizontal ? tpFrame(layer).height : tpFrame(layer).width);
  bool allAtStart = true, allAtEnd = true;
  for (const auto& child : tpChildren(layer)) {
    const gfx::Rect& f = tpFrame(child);
    double start = horizontal ? f.y : f.x;
    double end = horizontal ? f.y + f.height : f.x + f.width;
    allAtStart = allAtStart && std::round(static_cast<float>(start)) == 0;
    allAtEnd = allAtEnd && std::round(static_cast<float>(end)) == far;
  }
  // Children filling the whole cross axis are at both ends: centred.
  if (allAtStart && !allAtEnd) return horizontal ? 5 : 2;
  if (allAtEnd && !allAtStart) return horizontal ? 4 : 3;
  return 0;
}

// Counts the layer itself, so a layer without a parent group gives 1 and a null layer gives 0.
std::int32_t tp_nestingLevel(const std::shared_ptr<sketch::MSLayer>& layer) {
  std::int32_t level = 0;
  for (std::shared_ptr<sketch::MSLayer> at = layer; at; at = at->parentGroup()) ++level;
  return level;
}

// `ordered` must already run along the stack's axis. Fewer than two layers answer the stored
// spacing.
float tp_stackGroupCurrentSpacing(const std::shared_ptr<sketch::MSLayer>& layer, const LayerList& ordered) {
  if (ordered.size() < 2) return tp_stackGroupSpacing(layer);
  bool horizontal = tp_stackGroupType(layer) == 1;
  auto gap = [horizontal](const sketch::MSLayer& a, const sketch::MSLayer& b) {
    const gfx::Rect &fa = tpFrame(a), &fb = tpFrame(b);
    return static_cast<float>(horizontal ? fb.x - (fa.x + fa.width) : fb.y - (fa.y + fa.height));
  };
  float candidate = gap(*ordered[0], *ordered[1]);
  for (std::size_t i = 2; i < ordered.size(); ++i)
    if (gap(*ordered[i - 1], *ordered[i]) != candidate) return -1;
  return candidate;
}

// The sort uses the positions from before any move, so moving children does not reorder them. The
// first child stays where it is.
void tp_stackGroupApplySpacing(const std::shared_ptr<sketch::MSLayer>& layer, float spacing, std::int32_t type) {
  bool horizontal = type == 1;
  LayerList sorted = sortedAlong(layer, horizontal);
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const gfx::Rect& previous = tpFrame(sorted[i - 1]);
    gfx::Point origin = tpFrame(sorted[i]).origin();
    if (horizontal)
      origin.x = std::ceil(previous.x + previous.width + spacing);
    else
      origin.y = std::ceil(previous.y + previous.height + spacing);
    tpSetFrame(sorted[i], {origin, tpFrame(sorted[i]).size()});
  }
  // The group is fitted once, after every child has moved.
  tpFitGroupToLayers(layer);
}

}  // namespace zelto
