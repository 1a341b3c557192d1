/*
 * Observers live in one token-keyed list guarded by a mutex. A post copies the matching blocks out
 * under the lock and calls them after releasing it, so a block may add or remove observers, or
 * post again, without deadlocking and without changing the current post.
 */
#include "platform/foundation/notification_center.h"

namespace ns {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, rt::ObjectPtr object, Block block) {
  std::lock_guard lock(mutex_);
  Token t = next_++;
  // anyObject is fixed here because the weak_ptr alone cannot later tell "no object given" from
  // "object since destroyed"; the block sits in a shared_ptr so a post's copy keeps it callable
  // even if removeObserver runs mid-delivery.
  entries_.push_back({t, std::move(name), object, object == nullptr, std::make_shared<Block>(std::move(block))});
  return t;
}

void NotificationCenter::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const std::string& name, rt::ObjectPtr object, rt::Value userInfo) {
  std::vector<std::shared_ptr<Block>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_) {
      if (!e.name.empty() && e.name != name) continue;
      if (!e.anyObject && e.object.lock() != object) continue;
      matching.push_back(e.block);
    }
  }
  Notification n{name, std::move(object), std::move(userInfo)};
  for (const auto& block : matching) (*block)(n);
}

void NotificationCenter::reset() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace ns
