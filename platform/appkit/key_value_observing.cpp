/*
 * Keeps every observation in one process-wide table keyed by the observed object's address, and
 * calls the matching blocks when a change is announced. Tokens come from a counter starting at 1,
 * so 0 never names an observation and signals a rejected add. Entries whose object or observer has
 * died are pruned lazily, on the next add or announcement for that address, not when they die.
 */
#include "platform/appkit/key_value_observing.h"

#include <algorithm>
#include <unordered_map>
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

// By observed object, each list in the order added: every frame change of
// every view asks here, so an unobserved object costs one look-up.
using Observations = std::unordered_map<const rt::Object*, std::vector<Observation>>;
Observations& observations() {
  static Observations map;
  return map;
}
KVOToken nextToken = 1;

bool stale(const Observation& o) { return o.object.expired() || o.observer.expired(); }

}  // namespace

KVOToken addObserverForKeyPath(const rt::ObjectPtr& object, std::string key, std::weak_ptr<const void> observer,
                               KVOBlock block) {
  if (!object || !block) return 0;
  KVOToken token = nextToken++;
  auto& list = observations()[object.get()];
  std::erase_if(list, stale);  // an earlier object may have had this address
  list.push_back({token, object, std::move(key), std::move(observer), std::make_shared<KVOBlock>(std::move(block))});
  return token;
}

void removeObserverForKeyPath(KVOToken token) {
  auto& map = observations();
  // A token does not record its object, so removal scans every list and stops at the first one
  // that held it; a list left empty drops its map entry.
  for (auto it = map.begin(); it != map.end(); ++it)
    if (std::erase_if(it->second, [token](const Observation& o) { return o.token == token; })) {
      if (it->second.empty()) map.erase(it);
      return;
    }
}

void didChangeValueForKey(const rt::Object& object, const std::string& key) {
  auto& map = observations();
  auto found = map.find(&object);
  if (found == map.end()) return;
  std::erase_if(found->second, stale);
  // The due blocks are copied out before any is called, so a block that adds or removes
  // observations cannot disturb this iteration. The shared pointers keep each block alive even if
  // its observation is removed meanwhile.
  std::vector<std::shared_ptr<KVOBlock>> due;
  for (const auto& o : found->second)
    if (o.key == key) due.push_back(o.block);
  if (found->second.empty()) map.erase(found);
  if (due.empty()) return;
  // The observed object must already be owned by a shared pointer, since shared_from_this needs
  // one.
  auto self = const_cast<rt::Object&>(object).shared_from_this();
  for (const auto& block : due) (*block)(self, key);
}

std::size_t observationCount(const rt::Object& object, const std::string& key) {
  auto found = observations().find(&object);
  if (found == observations().end()) return 0;
  return std::count_if(found->second.begin(), found->second.end(),
                       [&](const Observation& o) { return !stale(o) && o.key == key; });
}

void resetKeyValueObserving() { observations().clear(); }

}  // namespace appkit
