#pragma once
// Turns dictionaries holding "model_class" into model objects.
#include <memory>

#include "platform/runtime/object.h"

namespace zelto {

class TDModelDecoder : public rt::Object {
  RT_CLASS(TDModelDecoder)
 public:
  static std::shared_ptr<TDModelDecoder> sharedInstance();
};

}  // namespace zelto
