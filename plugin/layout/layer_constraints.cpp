#include "plugin/layout/layer_constraints.h"

#include "plugin/host/layer_properties.h"
#include "plugin/host/tp_sketch.h"
#include "plugin/model/decoder.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"

namespace zelto {
namespace {

template <class T>
std::shared_ptr<T> decodeStored(const rt::Value& dictionary) {
  return std::dynamic_pointer_cast<T>(TDModelDecoder::modelObjectFromDictionary(dictionary));
}

}  // namespace

std::shared_ptr<TDModelViewConstraints> tp_constraintsIfExist(const std::shared_ptr<sketch::MSLayer>& layer) {
  return decodeStored<TDModelViewConstraints>(tp_getProperty(layer, "constraints"));
}

std::shared_ptr<TDModelViewConstraints> tp_constraints(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto constraints = tp_constraintsIfExist(layer);
  return constraints ? constraints : TDModel::create<TDModelViewConstraints>();
}

std::shared_ptr<TDModelViewPadding> tp_padding(const std::shared_ptr<sketch::MSLayer>& layer) {
  return decodeStored<TDModelViewPadding>(TPSketch::getZeltoModelProperty("padding", layer));
}

}  // namespace zelto
