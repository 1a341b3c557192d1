#pragma once
// The support-chat manager: whether the chat server enabled the chat for
// this user, whether an unread message waits, and the chat popover at a
// button. Every change of that state is posted as
// kTPChatManagerUpdatedNotification (object nil).
//
// This is the least form the side panel needs: the popover is not drawn,
// and each call the panel makes is recorded in `calls` so it can be seen.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/object.h"

namespace zelto {

inline constexpr const char* kTPChatManagerUpdatedNotification = "com.zeltoapp.kTPChatManagerUpdated";

class TPChatManager : public rt::Object {
  RT_CLASS(TPChatManager)
 public:
  static std::shared_ptr<TPChatManager> sharedInstance();

  bool chatEnabled() const { return chatEnabled_; }
  bool unreadFlag() const { return unreadFlag_; }
  bool isChatOpen() const { return chatOpen_; }
  // The server's answers; each change is posted.
  void setChatEnabled(bool enabled);
  void setUnreadFlag(bool unread);

  // Opens the popover at the button and acknowledges unread messages.
  void showChatForButton(const rt::ObjectPtr& button);
  void dismissChat();

  // "showChatForButton:" and "dismissChat", in order.
  const std::vector<std::string>& calls() const { return calls_; }

 private:
  void post();

  bool chatEnabled_ = false;
  bool unreadFlag_ = false;
  bool chatOpen_ = false;
  std::vector<std::string> calls_;
};

}  // namespace zelto
