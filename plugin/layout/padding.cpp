/*
 * Keeps padding groups sized. The padding is read through a digest-keyed mirror of the stored
 * "padding" entry. tp_applyPadding moves the back-most sublayer to the content's bounds grown by
 * the four values, then refits the group, and also a master, an artboard or a master that wraps
 * the group alone. tp_autofillPadding runs the same geometry backwards to derive a padding from a
 * background already in place, and tp_addBackgroundRect creates such a background. The sublayer
 * walks and the recursive removal of layout data share this file.
 */
#include "plugin/layout/padding.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/value_digest.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_tree.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/frame_overlay.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/page_mark.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/stored_value_mirror.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/decoder.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"

namespace zelto {
namespace {

// Only its address matters: it is the key of the padding mirror among the layer's associated
// objects.
const char paddingAssociationKey = 0;

// The decoded padding: an unchanged stored value keeps handing out the same
// object, in-memory fields and in-place edits included. Every layer the
// engine meets has one, nearly always with nothing stored: a digest of the
// stored value is kept instead of a copy.
struct PaddingDigest {
  std::uint64_t value = 0;
  // The mirror compares these digests through the defaulted equality to tell whether the stored
  // value changed.
  explicit PaddingDigest(const rt::Value& stored) : value(tpValueDigest(stored)) {}
  bool operator==(const PaddingDigest&) const = default;
};
using PaddingMirror = StoredValueMirror<rt::Value, std::shared_ptr<TDModelViewPadding>, PaddingDigest>;
// Runs at static initialisation, before any tp_padding call looks the mirror up under the same
// key.
const bool paddingTopic = tpRegisterLayerMirrorTopic<PaddingMirror>(&paddingAssociationKey);

using LayerBlock = std::function<void(const std::shared_ptr<sketch::MSLayer>&)>;

// A text layer, or one with constraints of its own, is laid out by itself
// and never serves as a background.
bool canBeBackground(const std::shared_ptr<sketch::MSLayer>& background) {
  if (tp_isTextLayer(background)) return false;
  auto rules = tpConstraintRulesIfExist(background);
  // Null rules (no set in force) and an empty set both count as having no constraints of its own.
  return !rules || rules->isEmpty();
}

struct Bounds {
  double minX, minY, maxX, maxY;
};

// The content's extent on the page: every sublayer but the background.
// Needs at least two sublayers.
Bounds contentBounds(const LayerList& layers) {
  Bounds bounds{};
  // Index 0 is the background and is skipped. Example: content rects (10,10,20,20) and
  // (40,5,10,10) give minX 10, minY 5, maxX 50, maxY 30.
  for (std::size_t i = 1; i < layers.size(); ++i) {
    // A null entry counts as an empty rect at the origin.
    gfx::Rect rect = layers[i] ? tpAbsoluteRect(*layers[i]) : gfx::Rect();
    // The first content layer seeds the bounds, so no sentinel extremes are needed.
    if (i == 1) {
      bounds = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
      continue;
    }
    bounds.minX = std::min(bounds.minX, rect.x);
    bounds.minY = std::min(bounds.minY, rect.y);
    bounds.maxX = std::max(bounds.maxX, rect.x + rect.width);
    bounds.maxY = std::max(bounds.maxY, rect.y + rect.height);
  }
  return bounds;
}

std::shared_ptr<sketch::MSLayerGroup> asGroup(const std::shared_ptr<sketch::MSLayer>& layer) {
  return std::dynamic_pointer_cast<sketch::MSLayerGroup>(layer);
}

// A symbol master whose only sublayer is `layer`: the master then sizes
// with that layer.
std::shared_ptr<sketch::MSLayerGroup> wrappingMaster(const std::shared_ptr<sketch::MSLayer>& layer) {
  // Dereferences `layer`, so callers must pass a non-null layer.
  auto parent = layer->parentGroup();
  if (!parent || !tp_isSymbolMaster(parent)) return nullptr;
  auto layers = tp_layers(parent);
  return layers && layers->size() == 1 ? parent : nullptr;
}

void enumerate(const std::shared_ptr<sketch::MSLayer>& layer, int depth, const LayerBlock& block) {
  // `depth` counts the levels still allowed: 1 visits the direct sublayers only, and 0 or less
  // visits nothing.
  if (depth <= 0) return;
  auto sublayers = tp_layers(layer);
  if (!sublayers) return;
  for (const auto& sublayer : *sublayers) {
    // The block runs on a sublayer before the walk descends into it, which gives the pre-order the
    // header describes.
    block(sublayer);
    enumerate(sublayer, depth - 1, block);
  }
}

}  // namespace

std::shared_ptr<TDModelViewPadding> tp_padding(const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_padding]", [&]() -> std::shared_ptr<TDModelViewPadding> {
    if (!layer) return nullptr;
    // The first lambda reads the stored dictionary's "padding" entry and the second decodes it;
    // the mirror decides when a fresh decode is needed.
    return tpLayerMirror<PaddingMirror>(layer, &paddingAssociationKey)
        ->value(
            layer,
            [&] { return TPHostAccess::valueForKeyUnprotected(kModelPropertiesKey, layer)["padding"]; },
            [](const rt::Value& stored) {
              // A decoded model of another type comes back null here, so it reads as no padding.
              return std::dynamic_pointer_cast<TDModelViewPadding>(TDModelDecoder::modelObjectFromDictionary(stored));
            });
  });
}

void setTp_padding(const std::shared_ptr<sketch::MSLayer>& layer, const std::shared_ptr<TDModelViewPadding>& padding) {
  tpProtect("-[NSObject(MSLayerZelto) setTp_padding:]", [&] {
    if (!layer) return;
    // Null stores an empty value, which removes the entry.
    rt::Value stored = padding ? padding->toDictionary() : rt::Value();
    TPHostAccess::setZeltoModelProperty("padding", stored, layer);
    // The exact value just stored is handed to the mirror with the caller's object, so the next
    // read can return that same object instead of decoding a new one.
    tpLayerMirror<PaddingMirror>(layer, &paddingAssociationKey)->keep(std::move(stored), padding);
    tp_markPageIfLayoutData(layer);
  });
}

void tp_applyPadding(const std::shared_ptr<sketch::MSLayer>& group) {
  tpProtect("-[NSObject(MSLayerZelto) tp_applyPadding]", [&] {
    auto padding = tp_padding(group);
    if (!padding) return;
    // While the mouse holds layout nothing is moved, unless symbol constraints are being rendered.
    if (tpMouseHoldsLayout() && !tp_renderingSymbolConstraints) return;
    auto layers = tp_layers(group);
    if (!layers || layers->size() < 2) return;
    const auto& background = layers->front();
    // A text or constrained back-most layer leaves the group untouched.
    if (!canBeBackground(background)) return;
    LayoutFrames frames;

    // Before anything moves, the group sublayers of the master get a fixed width and height.
    if (tp_isSymbolMaster(group))
      tp_prepareMasterForInstanceResize(group);
    else if (auto master = wrappingMaster(group))
      tp_prepareMasterForInstanceResize(master);

    // A rendered master is drawn from where its layers are now, so nested
    // padded and stacked content is brought up to date first.
    if (tp_isRenderingSymbol > 0) {
      // Nested content is laid out before the outer content bounds are measured, so those bounds
      // see it in place.
      for (const auto& sublayer : *layers) {
        if (tp_padding(sublayer))
          tp_applyPadding(sublayer);
        else if (tp_isStackGroup(sublayer))
          tp_applyModelConstraintsForSublayers(sublayer);
      }
    }

    Bounds content = contentBounds(*layers);
    gfx::Rect target;
    target.x = content.minX - padding->left;
    target.y = content.minY - padding->top;
    // Example: bounds (10,5)-(50,30) with padding 8/4/8/4 give target x 2, y 1, width 56, height
    // 33. The floor of 1 keeps the size positive when negative padding would collapse it.
    target.width = std::max(content.maxX + padding->right - target.x, 1.0);
    target.height = std::max(content.maxY + padding->bottom - target.y, 1.0);
    // An unchanged background neither moves nor refits the group, so a
    // second pass over the same layers writes nothing.
    if (tpAbsoluteRect(*background) != target) {
      tpSetAbsoluteRect(background, target);
      tpFitGroupToLayers(group);
    }

    // A layer on no page has no top-level container to refit.
    if (!group->parentPage()) return;
    std::shared_ptr<sketch::MSLayerGroup> fitted;
    if (tp_isSymbolMaster(group) || tp_isArtboard(group))
      fitted = asGroup(group);
    else
      fitted = wrappingMaster(group);
    if (!fitted) return;
    // Plain groups fit themselves above; a top-level container fits only
    // this way, and must stay where it is on its page.
    auto parent = group->parentGroup();
    // The parent's origin is saved before the fit and restored afterwards with the parent's new
    // size, so only its size changes.
    gfx::Point origin = parent ? tpFrame(*parent).origin() : gfx::Point();
    tpFitGroupToLayers(fitted, true);
    if (parent) tpSetFrame(parent, {origin, tpFrame(*parent).size()});
  });
}

void tp_autofillPadding(const std::shared_ptr<sketch::MSLayer>& group) {
  tpProtect("-[NSObject(MSLayerZelto) tp_autofillPadding]", [&] {
    // Only a group with no padding yet gets one derived.
    if (!tp_isGroup(group) || tp_padding(group)) return;
    auto layers = tp_layers(group);
    if (!layers || layers->size() < 2) return;
    const auto& background = layers->front();
    // The background must already span the whole group; otherwise the derived values would not
    // describe this group.
    if (tpFrame(group).size() != tpFrame(background).size()) return;
    if (!canBeBackground(background)) return;

    Bounds content = contentBounds(*layers);
    gfx::Rect rect = tpAbsoluteRect(*background);
    auto padding = TDModel::create<TDModelViewPadding>();
    // Example: background (0,0,100,60) and content (10,5)-(90,55) give 10/5/10/5, so userInputs is
    // 2.
    padding->left = static_cast<float>(content.minX - rect.x);
    padding->top = static_cast<float>(content.minY - rect.y);
    padding->right = static_cast<float>(rect.x + rect.width - content.maxX);
    padding->bottom = static_cast<float>(rect.y + rect.height - content.maxY);
    // 2 when left equals right and top equals bottom, otherwise 4.
    padding->userInputs = padding->left == padding->right && padding->top == padding->bottom ? 2 : 4;
    setTp_padding(group, padding);
  });
}

std::shared_ptr<sketch::MSRectangleShape> tp_addBackgroundRect(const std::shared_ptr<sketch::MSLayer>& group) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_addBackgroundRect]", [&]() -> std::shared_ptr<sketch::MSRectangleShape> {
    auto container = tp_isGroup(group) ? asGroup(group) : nullptr;
    if (!container) return nullptr;
    auto rect = std::make_shared<sketch::MSRectangleShape>();
    // In the group's local coordinates, the rect covers the group from its origin.
    rect->setFrame({0, 0, tpFrame(*container).width, tpFrame(*container).height});
    if (auto style = tpStyle(rect))
      style->addStylePartOfType(0)->setColor(sketch::MSColor::colorWithRed(0.9, 0.9, 0.9, 1.0));
    rect->setName("Background");
    rect->setHasFixedTop(true);
    rect->setHasFixedRight(true);
    rect->setHasFixedLeft(true);
    rect->setHasFixedBottom(true);
    // Index 0 makes it the back-most layer, which is the one tp_applyPadding treats as the
    // background.
    container->insertLayer(rect, 0);
    return rect;
  });
}

void tp_prepareMasterForInstanceResize(const std::shared_ptr<sketch::MSLayer>& master) {
  tpProtect("-[NSObject(MSLayerZelto) tp_prepareMasterForInstanceResize]", [&] {
    if (!tp_isSymbolMaster(master)) return;
    // Only direct children that are groups are changed; other layers keep their resizing settings.
    for (const auto& sublayer : tpChildren(master)) {
      if (!tp_isGroup(sublayer)) continue;
      sublayer->setHasFixedWidth(true);
      sublayer->setHasFixedHeight(true);
    }
  });
}

void tp_enumerateSublayersRecursively(const std::shared_ptr<sketch::MSLayer>& layer, const LayerBlock& block) {
  // INT_MAX serves as unlimited depth.
  tpProtect("-[NSObject(MSLayerZelto) tp_enumerateSublayersRecursively:]", [&] { enumerate(layer, INT_MAX, block); });
}

void tp_enumerateSublayersRecursiveLevel(const std::shared_ptr<sketch::MSLayer>& layer, int depth,
                                         const LayerBlock& block) {
  tpProtect("-[NSObject(MSLayerZelto) tp_enumerateSublayersRecursiveLevel:block:]",
            [&] { enumerate(layer, depth, block); });
}

void tp_removeAutoLayoutRecursive(const std::shared_ptr<sketch::MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_removeAutoLayoutRecursive]", [&] {
    if (!layer) return;
    // The rules are checked without making the set. A null set removes only the set for the
    // effective breakpoint.
    if (tpConstraintRulesIfExist(layer)) setTp_constraints(layer, nullptr);
    if (tp_padding(layer)) setTp_padding(layer, nullptr);
    if (tp_isStackGroup(layer)) tp_unsetAsStackGroup(layer);
    for (const auto& sublayer : tpChildren(layer)) tp_removeAutoLayoutRecursive(sublayer);
  });
}

bool tp_symbolMasterResizes(const std::shared_ptr<sketch::MSLayer>& master) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_symbolMasterResizes]", [&] {
    if (!master) return false;
    // A padded master resizes. Otherwise its single sublayer decides: a padded layer, or a stack
    // group that resizes its container.
    if (tp_padding(master)) return true;
    auto layers = tp_layers(master);
    if (!layers || layers->size() != 1) return false;
    const auto& only = layers->front();
    return tp_padding(only) != nullptr || (tp_isStackGroup(only) && tp_stackGroupResizesContainer(only));
  });
}

}  // namespace zelto
