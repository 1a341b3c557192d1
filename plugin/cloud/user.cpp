#include "plugin/cloud/user.h"

#include "platform/foundation/run_loop.h"

namespace zelto {

RT_DEFINE_CLASS(TDUser, rt::Object, "fetchUserInfoWithCompletion:")

std::shared_ptr<TDUser> TDUser::sharedInstance() {
  static auto user = std::make_shared<TDUser>();
  return user;
}

void TDUser::fetchUserInfoWithCompletion(std::function<void()> completion) {
  if (completion) ns::RunLoop::main().async(std::move(completion));
}

}  // namespace zelto
