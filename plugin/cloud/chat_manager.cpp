#include "plugin/cloud/chat_manager.h"

namespace zelto {

RT_DEFINE_CLASS(TPChatManager, rt::Object)

std::shared_ptr<TPChatManager> TPChatManager::sharedInstance() {
  static auto manager = std::make_shared<TPChatManager>();
  return manager;
}

}  // namespace zelto
