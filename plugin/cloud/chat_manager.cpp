#include "plugin/cloud/chat_manager.h"

#include "platform/foundation/notification_center.h"
#include "plugin/foundation/test_reset.h"

namespace zelto {

RT_DEFINE_CLASS(TPChatManager, rt::Object, "chatEnabled", "unreadFlag", "isChatOpen", "showChatForButton:",
                "dismissChat")

namespace {

std::shared_ptr<TPChatManager>& shared() {
  static std::shared_ptr<TPChatManager> manager;
  return manager;
}
void resetShared() { shared().reset(); }
[[maybe_unused]] const bool kReset = registerTestReset(&resetShared);

}  // namespace

std::shared_ptr<TPChatManager> TPChatManager::sharedInstance() {
  if (!shared()) shared() = std::make_shared<TPChatManager>();
  return shared();
}

void TPChatManager::post() {
  ns::NotificationCenter::defaultCenter().post(kTPChatManagerUpdatedNotification);
}

void TPChatManager::setChatEnabled(bool enabled) {
  if (chatEnabled_ == enabled) return;
  chatEnabled_ = enabled;
  post();
}

void TPChatManager::setUnreadFlag(bool unread) {
  if (unreadFlag_ == unread) return;
  unreadFlag_ = unread;
  post();
}

void TPChatManager::showChatForButton(const rt::ObjectPtr&) {
  calls_.push_back("showChatForButton:");
  chatOpen_ = true;
  unreadFlag_ = false;
  post();
}

void TPChatManager::dismissChat() {
  calls_.push_back("dismissChat");
  if (!chatOpen_) return;
  chatOpen_ = false;
  post();
}

}  // namespace zelto
