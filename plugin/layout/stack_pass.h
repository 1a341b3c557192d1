#pragma once
// The stack layout pass: a stack's children ordered along its main axis,
// sized, placed one after the other with its spacing, aligned on the cross
// axis and written to the host; then the stack and its ancestors fitted and
// a symbol master the stack drives resized.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/geometry.h"
#include "plugin/layout/stack_sizes.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

// Does nothing while exporting or while symbols are detached or created.
void tp_stackGroupApplyModelConstraintsForSublayers(const std::shared_ptr<sketch::MSLayer>& stack);
// How many passes have run in this process, for measuring.
std::uint64_t tp_stackPassCount();
// Tests: told of each stack as its pass starts (empty: nobody).
void setTpStackPassWatcher(std::function<void(const sketch::MSLayer&)> watcher);
// Offset on the cross axis: 0 for alignments 1, 2 and 5, the far edge for
// 3 and 4, centred otherwise; not rounded.
float tp_layerPositionWithSize(float size, float containerSize, int alignment);
// The largest width and height, each on its own, over `sizes` when given,
// else over the children's absolute rectangles; (0, 0) for none.
gfx::Size tp_stackGroupMaxSublayerSize(const std::shared_ptr<sketch::MSLayer>& stack, const StackSizes* sizes);
// On a page, as the one layer of a symbol master.
bool tp_stackGroupMayResizeArtboard(const std::shared_ptr<sketch::MSLayer>& stack);
bool tp_isSelectedOrParentSelected(const std::shared_ptr<sketch::MSLayer>& layer);
// Fits the ancestors to their layers, up to the first that does not change
// or a symbol master, laying each changed one out from its constraints.
void tp_stackGroupUpdateContainersAndPins(const std::shared_ptr<sketch::MSLayer>& stack);
// Refreshes a subtree: stacks laid out, groups fitted, text refitted. Starts
// from the outermost of directly nested stacks; `visited` collects the
// layers done.
void zeltoUpdateFrameRecursive(const std::shared_ptr<sketch::MSLayer>& layer);
void zeltoUpdateFrameRecursive(const std::shared_ptr<sketch::MSLayer>& layer, LayerList& visited);

}  // namespace zelto
