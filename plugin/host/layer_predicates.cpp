/*
 * Tells what kind of host layer an object is, either by host class name (isKindOf) or by the model
 * class name stored under kViewTypeKey (hasViewKind), and gives the plug-in's view of a layer's
 * sublayers. The sublayer accessors build on one another: tpLayersRef decides which objects have
 * layers, tp_layers copies that list, and tpLayersOrEmpty puts a shared empty list in its place.
 * The link tests read only a layer's first stored present-screen and dismiss-screen actions.
 * tpNestedComponents and the path lookup both walk sublayers through tp_layers, and the first of
 * them also enters symbol masters through their instances.
 */
#include "plugin/host/layer_predicates.h"

#include <algorithm>
#include <set>

#include "platform/sketch/symbol.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/host/symbol_render_scope.h"

namespace zelto {
namespace {

// A null object answers false, so every kind test built on this is false for a missing object.
bool isKindOf(const rt::ObjectPtr& object, const char* hostClass) {
  return object && object->isKindOfClass(hostClass);
}

std::shared_ptr<sketch::MSLayer> asLayer(const rt::ObjectPtr& object) {
  return std::dynamic_pointer_cast<sketch::MSLayer>(object);
}

// Compares the stored value with the class name as a string value; a null layer answers false.
bool hasViewKind(const std::shared_ptr<sketch::MSLayer>& layer, const char* modelClass) {
  return layer && TPHostAccess::valueForKey(kViewTypeKey, layer) == rt::Value(modelClass);
}

// The layer's first stored action of the named class, or null.
ModelPtr firstAction(const rt::ObjectPtr& object, const char* actionClass) {
  // Null when the runtime knows no model class of that name or the object is not a layer; no
  // stored list and an empty list both give null too.
  const ModelClass* cls = modelClassNamed(actionClass);
  auto layer = asLayer(object);
  if (!cls || !layer) return nullptr;
  auto actions = tp_actionsOfClass(layer, *cls);
  return actions && !actions->empty() ? actions->front() : nullptr;
}

// Callers pass only non-null actions, as firstAction returns them.
bool isOverlay(const ModelPtr& action) { return action->valueForKey("isOverlay").boolValue(); }

// Depth first in layer order. An instance is replaced by its master, so the master, not the
// instance, is what gets recorded. A layer with a kind is still entered, so components nested
// inside components are found as well.
void collectNestedComponents(std::shared_ptr<sketch::MSLayer> layer, LayerList& found,
                             std::set<const sketch::MSLayer*>& enteredMasters) {
  if (auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(layer); instance && tp_isSymbolInstance(layer)) {
    auto master = instance->symbolMaster();
    // A master met again adds only repeats; skipping it also ends a master
    // that holds an instance of itself.
    if (!master || !enteredMasters.insert(master.get()).second) return;
    layer = master;
  }
  if (tp_timelineType(layer)) found.push_back(layer);
  if (auto layers = tp_layers(layer))
    for (const auto& sublayer : *layers) collectNestedComponents(sublayer, found, enteredMasters);
}

// Splits on every ';' and keeps empty steps: "this;a;;b" gives this, a, an empty step and b, while
// "" gives one empty step. On the last piece end is npos, so the substring runs to the end of the
// path.
std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> components;
  for (std::size_t start = 0;;) {
    std::size_t end = path.find(';', start);
    components.push_back(path.substr(start, end - start));
    if (end == std::string::npos) return components;
    start = end + 1;
  }
}

}  // namespace

bool tp_isArtboard(const rt::ObjectPtr& object) { return isKindOf(object, "MSArtboardGroup"); }
bool tp_isPage(const rt::ObjectPtr& object) { return isKindOf(object, "MSPage"); }
// Both sides use kind-of, so a subclass of a shape group is not counted as a group either.
bool tp_isGroup(const rt::ObjectPtr& object) {
  return isKindOf(object, "MSLayerGroup") && !isKindOf(object, "MSShapeGroup");
}
bool tp_isSymbolMaster(const rt::ObjectPtr& object) { return isKindOf(object, "MSSymbolMaster"); }
bool tp_isSymbolInstance(const rt::ObjectPtr& object) { return isKindOf(object, "MSSymbolInstance"); }
bool tp_isHiddenSymbolInstance(const rt::ObjectPtr& object) {
  auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(object);
  // The cast and the host class test must both pass.
  if (!instance || !tp_isSymbolInstance(object)) return false;
  // With no symbol ID at all the instance is hidden, whatever its overrides say.
  if (instance->symbolID().empty()) return true;
  // While a master renders, the enclosing instance's override set decides
  // through this instance's ID; otherwise its own overrides do.
  const rt::Value overrides =
      tp_isRenderingSymbol > 0 ? tp_outermostSymbolOverrides()[instance->objectID()] : instance->overrides();
  // Hidden only when the override set holds "symbolID" as an empty string; an absent key or a
  // non-empty ID leaves the instance shown.
  const rt::Value* symbol = overrides.find("symbolID");
  return symbol && symbol->isString() && symbol->string().empty();
}
bool tp_isShape(const rt::ObjectPtr& object) { return isKindOf(object, "MSShapeGroup"); }
bool tp_isRect(const rt::ObjectPtr& object) { return isKindOf(object, "MSRectangleShape"); }

bool tp_isOverrideLayerRepresentation(const rt::ObjectPtr& object) {
  return tpProtect("-[NSObject(MSLayerZelto) tp_isOverrideLayerRepresentation]",
                   [&] { return isKindOf(object, "MSOverrideRepresentation"); });
}

bool tp_isStackGroup(const rt::ObjectPtr& object) { return hasViewKind(asLayer(object), "TDModelStackView"); }
bool tp_isPlainGroup(const rt::ObjectPtr& object) {
  return object && tp_isGroup(object) && !tp_isStackGroup(object);
}
bool tp_isWidget(const rt::ObjectPtr& object) { return hasViewKind(asLayer(object), "TDModelWidget"); }

bool tp_isInsideTable(const rt::ObjectPtr& object) {
  auto layer = asLayer(object);
  // Only the parent's stored view kind decides; hasViewKind answers false for a layer without a
  // parent.
  return layer && hasViewKind(layer->parentGroup(), "TDModelTableView");
}

bool tp_isTableCell(const rt::ObjectPtr& object) { return tp_isInsideTable(object); }

bool tp_isOverlayTrigger(const rt::ObjectPtr& object) {
  // A present-screen action that is not an overlay does not end the test: the first dismiss-screen
  // action is still checked.
  auto present = firstAction(object, "TDModelActionPresentScreen");
  if (present && isOverlay(present)) return true;
  auto dismiss = firstAction(object, "TDModelActionDismissScreen");
  return dismiss && isOverlay(dismiss);
}

bool tp_hasLinkAction(const rt::ObjectPtr& object) {
  // Dismiss actions do not count, and a present-screen action that opens an overlay makes the
  // answer false.
  auto present = firstAction(object, "TDModelActionPresentScreen");
  return present && !isOverlay(present);
}

bool tp_groupHasMask(const rt::ObjectPtr& object) {
  // A shape group passes this class test but gets no layers from tp_layers, so it answers false;
  // only the first sublayer's clipping mask counts.
  if (!isKindOf(object, "MSLayerGroup")) return false;
  auto layers = tp_layers(object);
  return layers && !layers->empty() && layers->front()->hasClippingMask();
}

const LayerList* tpLayersRef(const sketch::MSLayer* layer) {
  // Needs a layer group that answers "layers" and is not exactly MSShapeGroup, since a subclass
  // still qualifies; the pointer returned is the group's own list.
  auto group = dynamic_cast<const sketch::MSLayerGroup*>(layer);
  if (!group || !group->respondsToSelector("layers") || group->isMemberOfClass(rt::NSClassFromString("MSShapeGroup")))
    return nullptr;
  return &group->layers();
}

const LayerList& tpLayersOrEmpty(const sketch::MSLayer* layer) {
  // Static, so the returned reference outlives the call.
  static const LayerList none;
  const LayerList* layers = tpLayersRef(layer);
  return layers ? *layers : none;
}

std::optional<LayerList> tp_layers(const rt::ObjectPtr& object) {
  // Copies the group's list, so the caller's copy holds even when the group's layers change.
  if (const LayerList* layers = tpLayersRef(dynamic_cast<const sketch::MSLayer*>(object.get()))) return *layers;
  return std::nullopt;
}

std::shared_ptr<sketch::MSStyle> tpStyle(const rt::ObjectPtr& object) {
  return tpProtect("-[NSObject(MSLayerZelto) tpStyle]", [&]() -> std::shared_ptr<sketch::MSStyle> {
    auto layer = asLayer(object);
    return layer && layer->respondsToSelector("style") ? layer->style() : nullptr;
  });
}

LayerList tpNestedComponents(const rt::ObjectPtr& object) {
  LayerList found;
  std::set<const sketch::MSLayer*> enteredMasters;
  // The walk starts at the sublayers, so the object itself is never in the answer.
  if (auto layers = tp_layers(object))
    for (const auto& layer : *layers) collectNestedComponents(layer, found, enteredMasters);
  // Removes repeats and keeps each layer at its first position; the search is linear, so the cost
  // is quadratic in the number found.
  LayerList once;
  for (auto& layer : found)
    if (std::find(once.begin(), once.end(), layer) == once.end()) once.push_back(std::move(layer));
  return once;
}

std::shared_ptr<sketch::MSLayer> tp_findLayerByPath(const std::shared_ptr<sketch::MSLayer>& layer,
                                                    const std::string& path) {
  return tp_findLayerByPathComponents(layer, splitPath(path));
}

std::shared_ptr<sketch::MSLayer> tp_findLayerByPathComponents(const std::shared_ptr<sketch::MSLayer>& layer,
                                                              const std::vector<std::string>& components) {
  std::shared_ptr<sketch::MSLayer> current = layer;
  // Each step looks only among the current layer's direct sublayers and takes the first whose
  // "variableID" equals it. Example: "this;a;b" stays at the layer, moves to its sublayer "a",
  // then to that one's sublayer "b".
  for (const auto& step : components) {
    // A step that found nothing leaves current null, so every later step returns null; an empty
    // component list returns the layer itself.
    if (!current) return nullptr;
    if (step == "this") continue;
    std::shared_ptr<sketch::MSLayer> next;
    if (auto layers = tp_layers(current))
      for (const auto& sublayer : *layers)
        if (TPHostAccess::getZeltoModelProperty("variableID", sublayer) == rt::Value(step)) {
          next = sublayer;
          break;
        }
    current = std::move(next);
  }
  return current;
}

}  // namespace zelto
