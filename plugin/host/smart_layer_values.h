#pragma once
// The website smart-layer values the side panel reads and writes on host
// layers: the fixed-position mark and a widget's rendered picture (the
// home-page mark and link actions are in layer_links.h). They live in the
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

// Re-renders a widget layer's snippet; other layers are left alone. Until
// the web renderer lands this only notes the layer, so callers can be seen.
void tp_widgetRefreshImage(const std::shared_ptr<sketch::MSLayer>& layer);
// Names of the widget layers refreshed since the last test reset.
const std::vector<std::string>& refreshedWidgets();

}  // namespace zelto
