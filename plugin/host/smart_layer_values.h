#pragma once
// The website smart-layer values the side panel reads and writes on host
// layers: the fixed-position mark (the home-page mark and link actions are
// in layer_links.h; a widget's rendered picture in plugin/website). They live in the
// layer's property dictionary, like every other stored value.
#include <memory>
#include <string>
#include <vector>

#include "plugin/host/layer_links.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

bool tp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer);
// YES stores "isFixedPosition" true; NO removes it.
void setTp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer, bool fixed);

}  // namespace zelto
