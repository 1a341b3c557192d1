#pragma once
// The page's in-use mark ("com.zeltoapp.uses.zelto"): a page holding layout
// data (constraints that are not empty, padding, a stack) carries it, so a
// plain export knows to lay it out. The writers of layout data call this
// after they store; storage itself knows nothing of what it stores.
#include <memory>

namespace sketch {
class MSLayer;
}

namespace zelto {

// Marks the layer's page when the layer now holds layout data. Only ever
// marks: removing layout data leaves the mark.
void tp_markPageIfLayoutData(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
