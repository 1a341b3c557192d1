#include "plugin/layout/padding.h"

#include "platform/sketch/layer.h"
#include "plugin/host/tp_sketch.h"
#include "plugin/model/decoder.h"
#include "plugin/model/view_padding.h"

namespace zelto {

std::shared_ptr<TDModelViewPadding> tp_padding(const std::shared_ptr<sketch::MSLayer>& layer) {
  return std::dynamic_pointer_cast<TDModelViewPadding>(
      TDModelDecoder::modelObjectFromDictionary(TPSketch::getZeltoModelProperty("padding", layer)));
}
void setTp_padding(const std::shared_ptr<sketch::MSLayer>& layer, const std::shared_ptr<TDModelViewPadding>& padding) {}
void tp_applyPadding(const std::shared_ptr<sketch::MSLayer>& group) {}
void tp_autofillPadding(const std::shared_ptr<sketch::MSLayer>& group) {}
std::shared_ptr<sketch::MSRectangleShape> tp_addBackgroundRect(const std::shared_ptr<sketch::MSLayer>& group) { return {}; }
void tp_prepareMasterForInstanceResize(const std::shared_ptr<sketch::MSLayer>& master) {}
void tp_enumerateSublayersRecursively(const std::shared_ptr<sketch::MSLayer>& layer, const std::function<void(const std::shared_ptr<sketch::MSLayer>&)>& block) {}
void tp_enumerateSublayersRecursiveLevel(const std::shared_ptr<sketch::MSLayer>& layer, int depth, const std::function<void(const std::shared_ptr<sketch::MSLayer>&)>& block) {}
void tp_removeAutoLayoutRecursive(const std::shared_ptr<sketch::MSLayer>& layer) {}
bool tp_symbolMasterResizes(const std::shared_ptr<sketch::MSLayer>& master) { return {}; }

}  // namespace zelto
