#pragma once
// The support-chat manager.
#include <memory>

#include "platform/runtime/object.h"

namespace zelto {

class TPChatManager : public rt::Object {
  RT_CLASS(TPChatManager)
 public:
  static std::shared_ptr<TPChatManager> sharedInstance();
};

}  // namespace zelto
