#pragma once
// What the export's walk asks of the host's own prototype links.
#include <memory>
#include <optional>
#include <string>

namespace sketch {
class MSArtboardGroup;
class MSLayer;
}  // namespace sketch

namespace zelto {

// The artboard the host's own link leads to; null for none and for a back link.
std::shared_ptr<sketch::MSArtboardGroup> tp_sketchLinkedArtboard(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_sketchLinkedBack(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
