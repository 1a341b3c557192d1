#pragma once
// Padding groups: a group whose back-most layer is a background the engine
// keeps sized around the other layers, grown by four padding values. Also
// the tree walks other topics share and the removal of all layout data.
//
// The decoded padding is a mirror of the stored "padding"
// (stored_value_mirror.h): a change by undo or another writer is seen by
// the next read. Readers get the mirrored object: change it in place, then
// store it with setTp_padding.
#include <functional>
#include <memory>

namespace sketch {
class MSLayer;
class MSRectangleShape;
}  // namespace sketch

namespace zelto {

class TDModelViewPadding;

std::shared_ptr<TDModelViewPadding> tp_padding(const std::shared_ptr<sketch::MSLayer>& layer);
// Null removes the stored padding.
void setTp_padding(const std::shared_ptr<sketch::MSLayer>& layer, const std::shared_ptr<TDModelViewPadding>& padding);
void tp_applyPadding(const std::shared_ptr<sketch::MSLayer>& group);
// Derives a padding from where the background and content are now and
// stores it; never applies it.
void tp_autofillPadding(const std::shared_ptr<sketch::MSLayer>& group);
// A grey "Background" rectangle behind everything; null for a non-group.
std::shared_ptr<sketch::MSRectangleShape> tp_addBackgroundRect(const std::shared_ptr<sketch::MSLayer>& group);
void tp_prepareMasterForInstanceResize(const std::shared_ptr<sketch::MSLayer>& master);
// Every layer below, depth first, each before its own sublayers; not the
// receiver. The level form goes at most `depth` levels down.
void tp_enumerateSublayersRecursively(const std::shared_ptr<sketch::MSLayer>& layer,
                                      const std::function<void(const std::shared_ptr<sketch::MSLayer>&)>& block);
void tp_enumerateSublayersRecursiveLevel(const std::shared_ptr<sketch::MSLayer>& layer, int depth,
                                         const std::function<void(const std::shared_ptr<sketch::MSLayer>&)>& block);
// Constraints, padding and stack removed from the layer and its subtree.
void tp_removeAutoLayoutRecursive(const std::shared_ptr<sketch::MSLayer>& layer);
bool tp_symbolMasterResizes(const std::shared_ptr<sketch::MSLayer>& master);

}  // namespace zelto
