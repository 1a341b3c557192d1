#pragma once
// What kind of host layer (or stored view kind) an object is, the
// plug-in's view of a layer's sublayers, nested components and the lookup
// of a layer by a path of variable IDs.
//
// Host classes are found by name on every call, so a class the host lacks
// makes its kind-of test answer false. The stored view kind is the model
// class name kept under kViewTypeKey.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/object.h"

namespace sketch {
class MSLayer;
class MSStyle;
}  // namespace sketch

namespace zelto {

using LayerList = std::vector<std::shared_ptr<sketch::MSLayer>>;

// ---- host kinds ----
bool tp_isArtboard(const rt::ObjectPtr& object);
bool tp_isPage(const rt::ObjectPtr& object);
// A layer group that is not a shape group.
bool tp_isGroup(const rt::ObjectPtr& object);
// Logs a failure and answers false.
bool tp_isOverrideLayerRepresentation(const rt::ObjectPtr& object);
bool tp_isSymbolMaster(const rt::ObjectPtr& object);
bool tp_isSymbolInstance(const rt::ObjectPtr& object);
// A symbol instance set to show no symbol (an empty symbol ID).
bool tp_isHiddenSymbolInstance(const rt::ObjectPtr& object);
bool tp_isShape(const rt::ObjectPtr& object);
bool tp_isRect(const rt::ObjectPtr& object);

// ---- stored view kinds ----
bool tp_isStackGroup(const rt::ObjectPtr& object);
// A group that is not a stack group; false for none.
bool tp_isPlainGroup(const rt::ObjectPtr& object);
// Its parent group is a table.
bool tp_isInsideTable(const rt::ObjectPtr& object);
bool tp_isTableCell(const rt::ObjectPtr& object);
bool tp_isWidget(const rt::ObjectPtr& object);

// ---- links ----
// Its first present-screen action opens an overlay, or else its first
// dismiss-screen action closes one.
bool tp_isOverlayTrigger(const rt::ObjectPtr& object);
// Its first present-screen action is a plain link.
bool tp_hasLinkAction(const rt::ObjectPtr& object);

// A group whose first layer masks the others.
bool tp_groupHasMask(const rt::ObjectPtr& object);

// The sublayers as the host gives them; nullopt for anything without
// layers and for shape groups (exactly that class), so tree walks do not
// enter shapes.
std::optional<LayerList> tp_layers(const rt::ObjectPtr& object);
// The same list, not copied: the group's own (null where tp_layers answers
// nullopt). Good until the group's layers change; a walk that may add or
// remove layers of this group takes tp_layers instead.
const LayerList* tpLayersRef(const sketch::MSLayer* layer);
// The same list, or an empty one where tpLayersRef answers null.
const LayerList& tpLayersOrEmpty(const sketch::MSLayer* layer);
// The host style, or null; a failure is logged.
std::shared_ptr<sketch::MSStyle> tpStyle(const rt::ObjectPtr& object);

// The layers below `object` that have a timeline kind, depth first in layer
// order, entering symbol masters through their instances; each once.
LayerList tpNestedComponents(const rt::ObjectPtr& object);

// Steps of variable IDs joined with ";", "this" standing for the current
// layer; each step looks one level down. Null when a step finds nothing.
std::shared_ptr<sketch::MSLayer> tp_findLayerByPath(const std::shared_ptr<sketch::MSLayer>& layer,
                                                    const std::string& path);
std::shared_ptr<sketch::MSLayer> tp_findLayerByPathComponents(const std::shared_ptr<sketch::MSLayer>& layer,
                                                              const std::vector<std::string>& components);

}  // namespace zelto
