#pragma once
// The least of the link services the export needs: the page's home
// artboard and the artboards a layer tree links to.
#include <memory>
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

}  // namespace zelto
