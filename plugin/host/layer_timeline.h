#pragma once
// A layer's timeline data: the kind the interactions editor made of a
// group ("component" or "animation"), whether a layer lies inside one, and
// the variable IDs the editor stores on a component's layers ("variableID",
// with "variableIDSketchID": the host object the ID was issued for), kept
// valid when the host copies or duplicates layers.
//
// The kind is kept on the layer object and answered while the layer's
// stored data is unchanged (stamped_layer_value.h): a write by any path,
// the host's undo included, is seen by the next read.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

// "component" or "animation" from the stored "timelineType". The first
// read after a change of the stored data settles older forms: the numbers
// 2 and 1 are written back as "component" and "animation", any other
// stored value is removed, and a layer storing none but holding a
// transition among its actions is recorded as an "animation". A layer
// without actions reads none and nothing is written.
std::optional<std::string> tp_timelineType(const std::shared_ptr<sketch::MSLayer>& layer);
// The same, under the name the export script asks for.
std::optional<std::string> zeltoTimelineType(const std::shared_ptr<sketch::MSLayer>& layer);
// Stores the kind; nullopt removes it.
void setTp_timelineType(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<std::string>& type);

// The layer or a group above it, below the page, has a timeline kind. NO
// when the host fails on the way.
bool tpIsInsideComponent(const std::shared_ptr<sketch::MSLayer>& layer);

// Makes a component or animation a plain group again: its transitions,
// "states" and "exportSettings" go, other actions stay; its own variable
// IDs and "defaultStateName" stay; the IDs below it go, except inside
// nested components.
void tp_removeTimelineData(const std::shared_ptr<sketch::MSLayer>& layer);
// Drops the variable IDs of the layer and of everything below it; a nested
// component (a layer with a kind of its own) is left whole.
void tp_removeComponentVarIDs(const std::shared_ptr<sketch::MSLayer>& layer);

// After a copy: each sublayer whose "variableID" no earlier sibling
// claimed points "variableIDSketchID" at itself and does the same for its
// own sublayers; a sublayer without an ID, or with a claimed one, is
// skipped with everything below it.
void tp_enableComponentVarNamesAfterCopy(const std::shared_ptr<sketch::MSLayer>& layer);

// The layer holds a "variableIDSketchID" that is neither its objectID nor
// its tpOriginalID: a copy of a layer whose ID it took over.
bool tp_mismatchStoredVarId(const std::shared_ptr<sketch::MSLayer>& layer);
// Repairs the variable IDs of the layer and of everything below it: IDs
// taken over by a copy inside an unchanged component, and repeats among
// siblings, are removed (the editor issues them afresh); inside a copied
// component every layer claims its ID for itself.
void tp_fixInvalidVarIds(const std::shared_ptr<sketch::MSLayer>& layer);
// The repair on a component that looks copied or was never stamped; a
// layer without a timeline kind, and an intact component, are left alone.
void tp_fixVarIdsIfComponentDuplicated(const std::shared_ptr<sketch::MSLayer>& layer);
// One step of the repair: `used` holds the IDs kept among the layer's
// earlier siblings (null: none are tracked), `componentIDChanged` tells
// whether the enclosing component counts as copied.
void tp_removeMismatchStoredVarIdsWithUsed(const std::shared_ptr<sketch::MSLayer>& layer, std::vector<rt::Value>* used,
                                           bool componentIDChanged);

// Stored on an export duplicate: the objectID of the layer it was made from.
inline constexpr const char* kSketchLayerID = "sketchLayerID";
// The layer an export duplicate was made from, else the layer's own
// objectID.
std::string tpOriginalID(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
