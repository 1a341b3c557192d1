#pragma once
// The plug-in's bright / dark colour theme.
#include <memory>

#include "platform/runtime/object.h"

namespace zelto {

class TPUITheme : public rt::Object {
  RT_CLASS(TPUITheme)
 public:
  static std::shared_ptr<TPUITheme> sharedInstance();
};

}  // namespace zelto
