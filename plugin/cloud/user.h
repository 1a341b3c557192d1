#pragma once
// The signed-in (or anonymous) user.
#include <functional>
#include <memory>

#include "platform/runtime/object.h"

namespace zelto {

inline constexpr const char* kTDUserLoggedInNotification = "kTDUserLoggedInNotification";

class TDUser : public rt::Object {
  RT_CLASS(TDUser)
 public:
  static std::shared_ptr<TDUser> sharedInstance();
  // Refreshes the account from the server, then calls `completion` on the
  // main run loop.
  void fetchUserInfoWithCompletion(std::function<void()> completion);
};

}  // namespace zelto
