#include "platform/appkit/key_value_observing.h"

#include <algorithm>
#include <vector>

namespace appkit {
namespace {

struct Observation {
  KVOToken token;
  std::weak_ptr<rt::Object> object;
  std::string key;
  std::weak_ptr<const void> observer;
  std::shared_ptr<KVOBlock> block;
};

std::vector<Observation>& observations() {
  static std::vector<Observation> list;
  return list;
}
KVOToken nextToken = 1;

bool stale(const Observation& o) { return o.object.expired() || o.observer.expired(); }

}  // namespace

KVOToken addObserverForKeyPath(const rt::ObjectPtr& object, std::string key, std::weak_ptr<const void> observer,
                               KVOBlock block) {
  if (!object || !block) return 0;
  KVOToken token = nextToken++;
  observations().push_back(
      {token, object, std::move(key), std::move(observer), std::make_shared<KVOBlock>(std::move(block))});
  return token;
}

void removeObserverForKeyPath(KVOToken token) {
  std::erase_if(observations(), [token](const Observation& o) { return o.token == token; });
}

void didChangeValueForKey(const rt::Object& object, const std::string& key) {
  if (observations().empty()) return;  // every frame change comes here
  std::erase_if(observations(), stale);
  std::vector<std::shared_ptr<KVOBlock>> due;
  for (const auto& o : observations())
    if (o.key == key && o.object.lock().get() == &object) due.push_back(o.block);
  if (due.empty()) return;
  auto self = const_cast<rt::Object&>(object).shared_from_this();
  for (const auto& block : due) (*block)(self, key);
}

std::size_t observationCount(const rt::Object& object, const std::string& key) {
  return std::count_if(observations().begin(), observations().end(), [&](const Observation& o) {
    return !stale(o) && o.key == key && o.object.lock().get() == &object;
  });
}

void resetKeyValueObserving() { observations().clear(); }

}  // namespace appkit
