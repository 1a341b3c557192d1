#pragma once
// What the export's walk asks of a layer's place among components and of
// the host's own prototype links.
#include <memory>
#include <optional>
#include <string>

namespace sketch {
class MSArtboardGroup;
class MSLayer;
}  // namespace sketch

namespace zelto {

// The layer or a group above it, up to the page, has a timeline type.
bool tpIsInsideComponent(const std::shared_ptr<sketch::MSLayer>& layer);
std::optional<std::string> zeltoTimelineType(const std::shared_ptr<sketch::MSLayer>& layer);
// The artboard the host's own link leads to; null for none and for a back link.
std::shared_ptr<sketch::MSArtboardGroup> tp_sketchLinkedArtboard(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_sketchLinkedBack(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
