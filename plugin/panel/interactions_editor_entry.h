#pragma once
// The panel's way into the interactions editor, a library above it: the
// editor registers its opener when the plug-in loads, the timeline
// commands call it.
#include <functional>
#include <memory>

namespace sketch {
class MSLayer;
}

namespace zelto {

// Opens the editor over the current window for `layer`: mode 0 keyframe
// animation, 1 component.
using InteractionsEditorOpener = std::function<void(const std::shared_ptr<sketch::MSLayer>& layer, long mode)>;

void setInteractionsEditorOpener(InteractionsEditorOpener opener);
// Nothing while no editor is registered.
void openInteractionsEditor(const std::shared_ptr<sketch::MSLayer>& layer, long mode);

}  // namespace zelto
