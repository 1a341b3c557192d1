#pragma once
// The website smart-layer values the side panel reads and writes on host
// layers: the fixed-position and home-page marks, a layer's link actions
// and a widget's rendered picture. They live in the layer's property
// dictionary, like every other stored value.
#include <memory>
#include <string>
#include <vector>

namespace sketch {
class MSLayer;
}

namespace zelto {

bool tp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer);
// YES stores "isFixedPosition" true; NO removes it.
void setTp_isFixedPosition(const std::shared_ptr<sketch::MSLayer>& layer, bool fixed);

bool tp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard);
// NO is stored as false, not removed.
void setTp_isAppRoot(const std::shared_ptr<sketch::MSLayer>& artboard, bool isRoot);

// Drops the open-screen, close-screen and submit actions and keeps every
// other stored action, in order. Entries that cannot be read are kept.
void tp_removeTransitionActions(const std::shared_ptr<sketch::MSLayer>& layer);

// Re-renders a widget layer's snippet; other layers are left alone. Until
// the web renderer lands this only notes the layer, so callers can be seen.
void tp_widgetRefreshImage(const std::shared_ptr<sketch::MSLayer>& layer);
// Names of the widget layers refreshed since the last test reset.
const std::vector<std::string>& refreshedWidgets();

}  // namespace zelto
