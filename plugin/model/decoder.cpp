#include "plugin/model/decoder.h"

namespace zelto {

RT_DEFINE_CLASS(TDModelDecoder, rt::Object, "classForModelClassName:")

std::shared_ptr<TDModelDecoder> TDModelDecoder::sharedInstance() {
  static auto decoder = std::make_shared<TDModelDecoder>();
  return decoder;
}

}  // namespace zelto
