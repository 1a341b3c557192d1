/*
 * Replaces symbol instances with plain groups through the host's detach while carrying the
 * plug-in's data onto each new group. tp_detachAllSymbolsManually is the core step. Before each
 * host detach, it prepares the master: a background or stashed child constraints, recorded texts,
 * stored auto widths, and size constraints turned into fixed flags. It also saves the instance's
 * flow, viewport pinning, visibility and opacity. Afterwards it copies the entry layer's model
 * properties, constraints and view type, plus the master's padding, timeline data and id, onto the
 * group, and then recurses into the children. The public entry points differ only in the flags
 * they pass, and the export preparation also opens a per-call cache of which masters carry plug-in
 * layout.
 */
#include "plugin/export/export_detach.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

#include "platform/sketch/export_host.h"
#include "plugin/export/export_keys.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/symbol_detach.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

using sketch::MSLayer;
using sketch::MSLayerGroup;
using sketch::MSSymbolInstance;

// The tpProtect label shared by the whole detach and by its two inner guarded steps.
constexpr const char* kDetachMethod =
    "-[NSObject(MSLayerZelto) tp_detachAllSymbolsManually:recursive:overrides:symbolsMasters:forceSymbolBg:"
    "isPrepareForExport:recursionLevel:]";

// Master object id -> carries plug-in layout; only during one preparation.
std::optional<std::map<std::string, bool>>& layoutMastersCache() {
  // Unset outside tp_detachForThirdPartiesAndForceSymbolBg; while unset, masterLaysOut recomputes
  // the answer on every call.
  static std::optional<std::map<std::string, bool>> cache;
  return cache;
}

std::shared_ptr<sketch::MSSymbolMaster> masterOf(const std::shared_ptr<MSLayer>& layer) {
  auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(layer);
  return instance ? instance->symbolMaster() : nullptr;
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127; only single-byte case
// is folded.
std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// Text layers of the master keep their recorded auto width only while the
// export lasts.
void recordTexts(const std::shared_ptr<MSLayer>& master) {
  // Only groups are walked, and only while a collection runs; each text descendant is recorded so
  // the collection's restore can undo later width changes.
  auto group = std::dynamic_pointer_cast<MSLayerGroup>(master);
  if (!group || !tp_isCollectingSymbols()) return;
  for (const auto& layer : group->allDescendants())
    if (tp_isTextLayer(layer)) tp_recordLayerBeforeChange(layer);
}

// Declared ahead because laysOut and masterLaysOut call each other.
bool laysOut(const std::shared_ptr<MSLayer>& layer);

bool masterLaysOut(const std::shared_ptr<sketch::MSSymbolMaster>& master) {
  if (!master) return false;
  auto& cache = layoutMastersCache();
  // With no cache, the master is walked every time it is met.
  if (!cache) return laysOut(master);
  auto found = cache->find(master->objectID());
  if (found != cache->end()) return found->second;
  // A master met again while its own answer is computed reads NO.
  (*cache)[master->objectID()] = false;
  bool answer = laysOut(master);
  (*cache)[master->objectID()] = answer;
  return answer;
}

// Checked in order: an instance answers for its master; padding or a stack group lays out;
// constraint rules count unless only a ratio is set; otherwise any descendant that lays out makes
// the layer lay out.
bool laysOut(const std::shared_ptr<MSLayer>& layer) {
  if (tp_isSymbolInstance(layer)) return masterLaysOut(masterOf(layer));
  if (tp_padding(layer) || tp_isStackGroup(layer)) return true;
  if (auto rules = tpConstraintRulesIfExist(layer); rules && !rules->isEmptyIgnoringRatio()) return true;
  if (auto children = tp_layers(layer))
    for (const auto& child : *children)
      if (laysOut(child)) return true;
  return false;
}

}  // namespace

// Export entry: recursive, with a background forced only where the instance's own constraints or
// the master's state call for one.
std::shared_ptr<MSLayer> zeltoDetachSymbolForExport(const std::shared_ptr<MSLayer>& layer) {
  return tp_detachSymbolKeepingOverridesRecursive(layer, true, false);
}

// API entry: always forces the master background, recursive only when asked.
std::shared_ptr<MSLayer> zeltoApiDetachSymbolRecursive(const std::shared_ptr<MSLayer>& layer, bool recursive) {
  return tp_detachSymbolKeepingOverridesRecursive(layer, recursive, true);
}

std::shared_ptr<MSLayer> tp_detachSymbolKeepingOverridesRecursive(const std::shared_ptr<MSLayer>& layer, bool recursive,
                                                                 bool forceSymbolBg) {
  return tp_detachAllSymbolsManually(layer, recursive, forceSymbolBg, false, 0);
}

// The cache lives exactly for this call; Drop's destructor resets it on return and on unwinding
// alike.
std::shared_ptr<MSLayer> tp_detachForThirdPartiesAndForceSymbolBg(const std::shared_ptr<MSLayer>& layer, bool force) {
  layoutMastersCache().emplace();
  struct Drop {
    ~Drop() { layoutMastersCache().reset(); }
  } drop;
  return tp_detachAllSymbolsManually(layer, true, force, true, 0);
}

std::shared_ptr<MSLayer> tp_detachAllSymbolsManually(const std::shared_ptr<MSLayer>& layer, bool recursive,
                                                    bool forceSymbolBg, bool isPrepareForExport, int recursionLevel) {
  // Levels count from 0 at the entry layer, so anything past 30 comes back untouched, as does
  // null.
  if (!layer || recursionLevel > kMaxDetachLevel) return layer;
  std::shared_ptr<MSLayer> current = layer;
  tpProtect(kDetachMethod, [&] {
    // Read once from the entry layer before the loop, so every group the loop produces receives
    // the entry layer's properties, constraints and view type.
    rt::Value carried = TPHostAccess::valueForKey(kModelPropertiesKey, layer);
    auto carriedConstraints = tp_constraintsIfExist(layer);
    auto carriedViewType = tp_viewType(layer);

    // Outside export preparation every instance is detached; the loop runs again while the layer
    // in place is still an instance, and ends when the master is missing or the host detach fails.
    while (tp_isSymbolInstance(current) && (!isPrepareForExport || tp_hasZeltoLayout(current))) {
      auto instance = std::static_pointer_cast<MSSymbolInstance>(current);
      auto master = instance->symbolMaster();
      if (!master) break;
      auto ownConstraints = tp_constraintsIfExist(current);
      bool hasConstraints = ownConstraints != nullptr;
      std::shared_ptr<TDModelViewConstraints> removedConstraints;
      // A masked master with constraints on the instance: the constraints are lifted so they do
      // not force a background, and are put back only if the instance survives.
      if (tp_groupHasMask(master) && hasConstraints) {
        removedConstraints = ownConstraints;
        setTp_constraints(current, nullptr);
        hasConstraints = false;
      }
      // The background is wanted when the instance has constraints or one is forced, but never for
      // a master with padding.
      tp_symbolMasterAddBackgroundForce(master, (hasConstraints || forceSymbolBg) && !tp_padding(master));
      // Texts are recorded, auto widths stored and size constraints translated before the host
      // detach copies the master's content.
      recordTexts(master);
      tp_storeTextAutoWidthRecursive(master);
      tp_prepareConstraintsForDetach(master);

      // Flow, viewport pinning, visibility and opacity are read before the instance is replaced,
      // each only where the instance answers for it.
      std::optional<sketch::Flow> flow = current->respondsToSelector("flow") ? sketch::flow(*current) : std::nullopt;
      bool fixed = current->respondsToSelector("isFixedToViewport") && sketch::isFixedToViewport(*current);
      bool visible = current->isVisible();
      std::optional<double> opacity;
      if (current->respondsToSelector("style")) opacity = sketch::opacity(*current);

      auto group = tp_detachSymbol(current);
      if (group && group->isVisible() != visible) group->setIsVisible(visible);
      // Compared at float precision: 0.3 is stored as float(0.3), so an opacity that already
      // matches after rounding is left alone.
      if (group && opacity && sketch::opacity(*group) != double(float(*opacity)))
        sketch::setOpacity(*group, double(float(*opacity)));
      if (!group || group == current) {
        // The instance stays: it keeps the constraints it came with.
        if (removedConstraints) setTp_constraints(current, removedConstraints);
        break;
      }

      // The group receives the entry layer's constraints and view type before the model
      // constraints are applied, then receives the model properties.
      tp_restoreTextAutoWidthRecursive(group);
      setTp_constraints(group, carriedConstraints);
      setTp_viewType(group, carriedViewType);
      tp_applyModelConstraints(group);
      TPHostAccess::setValue(carried, kModelPropertiesKey, group);

      auto masterLayers = tp_layers(master);
      // A master holding a single group: the view type comes from that inner group when it has
      // one; a non-null carried dictionary is merged with the inner group's properties; and
      // constraints are applied to the group and its sublayers again.
      if (masterLayers && masterLayers->size() == 1 && tp_isGroup(masterLayers->front())) {
        const auto& inner = masterLayers->front();
        auto innerType = tp_viewType(inner);
        setTp_viewType(group, innerType ? innerType : tp_viewType(group));
        carried = carried.isNull() ? rt::Value()
                                   : dictionaryByExtendingWithDictionary(
                                         carried, TPHostAccess::valueForKey(kModelPropertiesKey, inner));
        TPHostAccess::setValue(carried, kModelPropertiesKey, group);
        tp_applyModelConstraints(group);
        tp_applyModelConstraintsForSublayers(group);
      }
      // Padding is copied only when the master has two or more layers and the group is a group
      // without padding of its own.
      if (auto padding = tp_padding(master);
          padding && masterLayers && masterLayers->size() >= 2 && tp_isGroup(group) && !tp_padding(group))
        setTp_padding(group, padding);
      tp_restoreComponentFromMaster(group, master);
      tpProtect(kDetachMethod, [&] {
        // The flow is restored only if the group has none yet.
        if (flow && !sketch::flow(*group)) sketch::setFlow(*group, flow);
        if (fixed && group->respondsToSelector("isFixedToViewport")) sketch::setIsFixedToViewport(*group, true);
      });
      tpProtect(kDetachMethod, [&] {
        // The master's id is kept on the group; an empty id is stored as the string "null".
        TPHostAccess::setValue(master->objectID().empty() ? rt::Value("null") : rt::Value(master->objectID()),
                               "zeltoDetachedSymbolID", group);
      });
      current = group;
    }

    if (recursive)
      if (auto children = tp_layers(current)) {
        // The children are iterated over a copy, because each detach replaces a child in its
        // parent; the recursive results are not needed since the new layers already sit in the
        // tree.
        auto copy = *children;
        for (const auto& child : copy)
          tp_detachAllSymbolsManually(child, recursive, forceSymbolBg, isPrepareForExport, recursionLevel + 1);
      }
  });
  return current;
}

std::shared_ptr<MSLayer> tp_detachSymbol(const std::shared_ptr<MSLayer>& layer) {
  auto instance = std::dynamic_pointer_cast<MSSymbolInstance>(layer);
  if (!instance) return layer;
  rt::Value result;
  // The three host calls are tried in this order; the last also takes the host document's data, or
  // null when there is no document.
  if (instance->respondsToSelector("detachByReplacingWithGroup"))
    result = instance->detachByReplacingWithGroup();
  else if (instance->respondsToSelector("detachByReplacingWithGroupRecursively:"))
    result = sketch::detachByReplacingWithGroupRecursively(*instance, false);
  else if (instance->respondsToSelector("detachByReplacingWithGroupRecursively:withDocument:visitedSymbols:")) {
    auto document = TPHostAccess::documentForSymbolDetach();
    result = sketch::detachByReplacingWithGroupRecursively(*instance, false,
                                                           document ? document->documentData() : nullptr);
  } else
    return layer;
  return result.as<MSLayer>();
}

void tp_symbolMasterAddBackgroundForce(const std::shared_ptr<MSLayer>& layer, bool force) {
  tpProtect("-[NSObject(MSLayerZelto) tp_symbolMasterAddBackgroundForce:]", [&] {
    auto master = std::dynamic_pointer_cast<sketch::MSSymbolMaster>(layer);
    // Anything that is not a symbol master is left alone.
    if (!master || !tp_isSymbolMaster(master)) return;
    auto colour = sketch::backgroundColor(*master);
    bool shown = colour && sketch::includeBackgroundColorInInstance(*master);
    bool clip = tp_hasLayersWithNegConstraints(master) || tp_isExporting;
    // The function returns unless one of these holds: a forced background, a background colour
    // shown in instances, a timeline type, clipping (negative constraints or an export in
    // progress), or constraints on a direct child.
    if (!force && !shown && !tp_timelineType(master) && !clip && !tp_sublayerHasConstraints(master)) return;
    const auto& children = master->layers();
    // A child named "background" in any letter case means a background already exists.
    for (const auto& child : children)
      if (lowered(child->name()) == "background") return;
    // The layer at index 0, where a background would be inserted, counts as one if it covers the
    // master's full frame from the origin and is not an instance.
    if (!children.empty()) {
      const auto& bottom = children.front();
      if (bottom->frame().size() == master->frame().size() && bottom->frame().x == 0 && bottom->frame().y == 0 &&
          !tp_isSymbolInstance(bottom))
        return;
    }
    // A masked master gets no rectangle: it clips to bounds when needed, each child's constraints
    // move to "stashed_constraints", and the master is collected only if something was stashed.
    if (tp_groupHasMask(master)) {
      if (clip) {
        tp_recordLayerBeforeChange(master);
        tp_setProperty(master, "maskToBounds", true);
      }
      bool stashed = false;
      for (const auto& child : children) {
        rt::Value constraints = tp_getProperty(child, "constraints");
        if (constraints.isNull()) continue;
        tp_setProperty(child, "stashed_constraints", constraints);
        setTp_constraints(child, nullptr);
        stashed = true;
      }
      if (stashed) tp_collectStashedMaster(master);
      return;
    }
    // For a 320 by 44 master, the rectangle is 0,0,320,44; when MSShapeGroup exists, the shape
    // group takes that frame and the rectangle sits at its origin inside it.
    auto rectangle = std::make_shared<sketch::MSRectangleShape>();
    rectangle->setFrame({0, 0, master->frame().width, master->frame().height});
    std::shared_ptr<MSLayer> background = rectangle;
    const rt::Class* shapeGroup = rt::NSClassFromString("MSShapeGroup");
    if (shapeGroup) {
      auto shape = std::make_shared<sketch::MSShapeGroup>();
      shape->setFrame(rectangle->frame());
      rectangle->setFrame({0, 0, rectangle->frame().width, rectangle->frame().height});
      shape->addLayer(rectangle);
      background = shape;
    }
    // The master's colour fills the background only when it is shown in instances.
    if (shown)
      background->style()->addStylePartOfType(0)->setColor(
          sketch::MSColor::colorWithRed(colour->red, colour->green, colour->blue, colour->alpha));
    if (clip) background->setHasClippingMask(true);
    background->setName("Background");
    // Pinned on all four edges so the background follows the group's size.
    background->setHasFixedTop(true);
    background->setHasFixedRight(true);
    background->setHasFixedLeft(true);
    background->setHasFixedBottom(true);
    // Inserted at the bottom, marked and collected so a collection can remove it again.
    master->insertLayer(background, 0);
    TPHostAccess::setValue(true, "zeltoSymbolBackground", background);
    tp_collectGeneratedBackground(background);
  });
}

bool tp_hasZeltoLayout(const std::shared_ptr<MSLayer>& layer) {
  // Null answers false.
  return tpProtect("-[NSObject(MSLayerZelto) tp_hasZeltoLayout]", [&] { return layer && laysOut(layer); });
}

// Only direct children count, and any rules at all, even empty ones, make this true.
bool tp_sublayerHasConstraints(const std::shared_ptr<MSLayer>& layer) {
  if (auto children = tp_layers(layer))
    for (const auto& child : *children)
      if (tpConstraintRulesIfExist(child)) return true;
  return false;
}

// Only direct children are checked for negative constraint values.
bool tp_hasLayersWithNegConstraints(const std::shared_ptr<MSLayer>& layer) {
  if (auto children = tp_layers(layer))
    for (const auto& child : *children)
      if (auto rules = tpConstraintRulesIfExist(child); rules && rules->hasNegativeValues()) return true;
  return false;
}

void tp_prepareConstraintsForDetach(const std::shared_ptr<MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_prepareConstraintsForDetach]", [&] {
    if (auto children = tp_layers(layer))
      for (const auto& child : *children) {
        tp_translateConstraintsToSketchResizingAsPossible(child);
        tp_prepareConstraintsForDetach(child);
      }
  });
}

void tp_translateConstraintsToSketchResizingAsPossible(const std::shared_ptr<MSLayer>& layer) {
  tpProtect("-[NSObject(MSLayerZelto) tp_translateConstraintsToSketchResizingAsPossible]", [&] {
    auto constraints = tp_constraintsIfExist(layer);
    if (!constraints || constraints->isEmpty()) return;
    // A flag is only ever turned on: an enabled width constraint on a layer without a fixed width
    // sets the flag, while a set flag stays set; nothing is recorded or written when neither flag
    // changes.
    bool height = tpIsEnabled(constraints->height) || layer->hasFixedHeight();
    bool width = tpIsEnabled(constraints->width) || layer->hasFixedWidth();
    if (height == layer->hasFixedHeight() && width == layer->hasFixedWidth()) return;
    tp_recordLayerBeforeChange(layer);
    layer->setHasFixedHeight(height);
    layer->setHasFixedWidth(width);
  });
}

void tp_restoreComponentFromMaster(const std::shared_ptr<MSLayer>& group, const std::shared_ptr<MSLayer>& master) {
  // A master without a timeline type passes nothing to the group.
  auto type = tp_timelineType(master);
  if (!type) return;
  setTp_timelineType(group, type);
  for (const char* key : {"exportSettings", "states", "defaultStateName"})
    tp_setProperty(group, key, tp_getProperty(master, key));
  rt::Value masterActions = tp_getProperty(master, "actions");
  rt::Value groupActions = tp_getProperty(group, "actions");
  // Actions: an empty group list takes the master's list, or null if that is empty too; otherwise
  // the master's actions are appended, so [a] and [b,c] give [a,b,c].
  if (groupActions.size() == 0) {
    tp_setProperty(group, "actions", masterActions.size() ? masterActions : rt::Value());
  } else if (masterActions.size()) {
    rt::Value joined = groupActions;
    for (const auto& action : masterActions.array()) joined.mutableArray().push_back(action);
    tp_setProperty(group, "actions", joined);
  }
  tp_enableComponentVarNamesAfterCopy(group);
}

void registerExportSymbolDetach() {
  // Start collecting, detach with the result dropped, restore: the three steps the manual detach
  // needs, in that order.
  setManualSymbolDetach({tp_startCollectingSymbolToRestore,
                         [](const std::shared_ptr<MSLayer>& layer, bool recursive, bool forceSymbolBg) {
                           tp_detachSymbolKeepingOverridesRecursive(layer, recursive, forceSymbolBg);
                         },
                         tp_restoreCollectedSymbols});
}

}  // namespace zelto
