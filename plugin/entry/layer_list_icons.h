#pragma once
// The plug-in's icons in the host's layer list: video, text input, submit,
// widget, stack and padded layers get an icon of their own, by layer kind,
// selection, the row's expanded state and the host version.
#include <memory>

#include "platform/runtime/object.h"

namespace appkit {
class NSImage;
}
namespace sketch {
class MSLayer;
class MSLayerListCellView;
}  // namespace sketch

namespace zelto {

// The icon for `layer` shown in `row` (a host layer-list row; may be null),
// or null to keep the host's own icon. Images are loaded from the bundle
// once, on the first call, for the host version current then; an exception
// is logged and answers null.
std::shared_ptr<appkit::NSImage> customIconForLayer(const std::shared_ptr<sketch::MSLayer>& layer,
                                                    const rt::ObjectPtr& row);

// What the layer-list hooks do for one cell: brings the cell's timeline
// button up to date and sets the icon on the cell's preview view when there
// is one and it is not the image shown already. A cell that does not answer
// "previewView" is left alone.
void updateLayerListCell(const rt::ObjectPtr& cell, const rt::ObjectPtr& row,
                         const std::shared_ptr<sketch::MSLayer>& layer);

// The layer-list hooks. The row's: runs the host's "viewAtColumn:" once
// and, unless the row shows an override, updates the cell it answers; the
// host's cell is returned unchanged. The cell's (after "isNodeLocked"):
// updates the cell for its row and node.
void layerListRowViewAtColumn(rt::HookInfo& info);
void layerListCellIsNodeLocked(rt::HookInfo& info);

// Tests: forget the loaded images, as a fresh process would.
void resetLayerListIconsForTesting();


}  // namespace zelto
