#pragma once
// The artboards an artboard links to, as the export asks for them: through
// the plug-in's links and the host's own prototype links anywhere in its
// layer tree (symbol masters included), plus its same-page group. It sits
// above the layer-side walk (plugin/host/layer_links.h) because the
// same-page groups belong to the layout.
#include <memory>
#include <vector>

#include "plugin/host/layer_links.h"

namespace sketch {
class MSArtboardGroup;
}

namespace zelto {

// Artboards of the artboard's page named by its links, the host links'
// destinations (those may stand on other pages) and its same-page group,
// each once. The order is not defined: callers must not depend on it.
std::vector<std::shared_ptr<sketch::MSArtboardGroup>> tp_linkedArtboards(
    const std::shared_ptr<sketch::MSArtboardGroup>& artboard);

}  // namespace zelto
