#pragma once
// The least of the link and timeline services the export needs: the
// page's home artboard, the artboards a layer tree links to, the timeline
// type's setter and the repair of component variable ids.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sketch {
class MSArtboardGroup;
class MSLayer;
class MSPage;
}  // namespace sketch

namespace zelto {

// The first artboard of the page whose "isAppRoot" property is YES.
std::shared_ptr<sketch::MSArtboardGroup> tp_pageHome(const std::shared_ptr<sketch::MSPage>& page);
// Artboards of the layer's page reached through link actions ("screenId"
// of stored actions), the host's prototype links (not back links) and the
// masters of nested instances, in the order met, without repeats.
std::vector<std::shared_ptr<sketch::MSArtboardGroup>> tp_linkedArtboards(const std::shared_ptr<sketch::MSLayer>& layer);
void setTp_timelineType(const std::shared_ptr<sketch::MSLayer>& layer, const std::optional<std::string>& type);
// A sublayer whose "variableID" is met for the first time points its
// "variableIDSketchID" at itself, recursively.
void tp_enableComponentVarNamesAfterCopy(const std::shared_ptr<sketch::MSLayer>& layer);
// Variable ids stored for another layer (or repeated in the tree) are
// removed, to be issued afresh by the next export.
void tp_fixInvalidVarIds(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
