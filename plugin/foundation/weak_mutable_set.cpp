#include "plugin/foundation/weak_mutable_set.h"

#include <algorithm>

namespace zelto {

RT_DEFINE_CLASS(TDWeakMutableSetItem, rt::Object)

TDWeakMutableSetItemPtr TDWeakMutableSetItem::itemWithNonretainedObject(const rt::ObjectPtr& object) {
  return std::make_shared<TDWeakMutableSetItem>(object, reinterpret_cast<std::uintptr_t>(object.get()));
}

bool TDWeakMutableSetItem::isEqual(const rt::Object& other) const {
  if (this == &other) return true;
  const auto* item = dynamic_cast<const TDWeakMutableSetItem*>(&other);
  if (!item) return false;
  rt::ObjectPtr mine = nonretainedObjectValue();
  rt::ObjectPtr theirs = item->nonretainedObjectValue();
  return mine && theirs && mine->isEqual(*theirs);
}

// Entries are matched by their members' equality alone, not by the hash
// kept in the entry: a member whose hash changed while in the set must
// still be removable, or a view taken out of it would go on being played.
void TDWeakMutableSet::addObject(const rt::ObjectPtr& object) {
  if (!object) return;
  auto item = TDWeakMutableSetItem::itemWithNonretainedObject(object);
  if (std::any_of(set_.begin(), set_.end(), [&](const TDWeakMutableSetItemPtr& e) { return e->isEqual(*item); })) return;
  set_.push_back(std::move(item));
}

void TDWeakMutableSet::removeObject(const rt::ObjectPtr& object) {
  if (!object) return;
  auto probe = TDWeakMutableSetItem::itemWithNonretainedObject(object);
  auto it = std::find_if(set_.begin(), set_.end(), [&](const TDWeakMutableSetItemPtr& e) { return e->isEqual(*probe); });
  if (it != set_.end()) set_.erase(it);
}

void TDWeakMutableSet::cleanup() {
  std::erase_if(set_, [](const TDWeakMutableSetItemPtr& e) { return !e->nonretainedObjectValue(); });
}

std::vector<TDWeakMutableSetItemPtr> TDWeakMutableSet::allValidObjects() {
  cleanup();
  return set_;
}

void TDWeakMutableSet::enumerateValidObjects(const std::function<void(const rt::ObjectPtr&)>& block) {
  for (const auto& item : allValidObjects())
    if (rt::ObjectPtr member = item->nonretainedObjectValue()) block(member);
}

}  // namespace zelto
