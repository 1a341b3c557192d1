#pragma once
// A layer's timeline kind: what the interactions editor made of it.
#include <memory>
#include <optional>
#include <string>

namespace sketch {
class MSLayer;
}

namespace zelto {

// "component" or "animation" from the stored "timelineType" (the older
// numbers 2 and 1 read as those); a layer storing none but holding
// transitions is an "animation"; nullopt otherwise.
std::optional<std::string> tp_timelineType(const std::shared_ptr<sketch::MSLayer>& layer);

// Forgets the layer's stored timeline kind. The timeline's own data
// (states, transitions, export settings) is the timeline editor's to remove.
void tp_removeTimelineData(const std::shared_ptr<sketch::MSLayer>& layer);

// Repairs the variable ids below a component that looks copied or was
// never stamped; a layer without a timeline type is left alone.
void tp_fixVarIdsIfComponentDuplicated(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
