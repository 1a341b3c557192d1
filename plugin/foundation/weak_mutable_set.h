#pragma once
// A set of objects that does not keep its members alive. The view model
// keeps one per model view for the live views showing it; playback and the
// timeline walk it.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/runtime/object.h"

namespace zelto {

// One entry: the member, held weakly, and its hash as it was when the entry
// was made. The hash never changes, even after the member is gone.
class TDWeakMutableSetItem : public rt::Object {
  RT_CLASS(TDWeakMutableSetItem)
 public:
  // The runtime objects have no hash of their own; the member's address
  // stands in, as the root object's default hash does.
  static std::shared_ptr<TDWeakMutableSetItem> itemWithNonretainedObject(const rt::ObjectPtr& object);

  // Null once the member is freed.
  rt::ObjectPtr nonretainedObjectValue() const { return object_.lock(); }
  std::uint64_t objHash() const { return objHash_; }
  std::uint64_t hash() const { return objHash_; }

  // YES when `other` is an entry whose member, read now, is equal to this
  // one's by isEqual. An entry whose member is gone equals only itself.
  bool isEqual(const rt::Object& other) const override;

  TDWeakMutableSetItem(const rt::ObjectPtr& object, std::uint64_t objHash) : object_(object), objHash_(objHash) {}

 private:
  std::weak_ptr<rt::Object> object_;
  std::uint64_t objHash_;
};

using TDWeakMutableSetItemPtr = std::shared_ptr<TDWeakMutableSetItem>;

// Members are distinct by isEqual. Entries of freed members stay until the
// next `cleanup` (which `allValidObjects` and `enumerateValidObjects` run).
// Main thread only.
class TDWeakMutableSet {
 public:
  // Null is ignored; a member equal to one already present is not added again.
  void addObject(const rt::ObjectPtr& object);
  // Removes the entry whose member is equal to `object`; null is ignored.
  void removeObject(const rt::ObjectPtr& object);
  // Drops the entries whose member is gone.
  void cleanup();
  // The entries (not the members) after a clean-up; a snapshot, so callers
  // may change the set while they walk it.
  std::vector<TDWeakMutableSetItemPtr> allValidObjects();
  // Calls `block` with each member still alive when its turn comes, held
  // strongly for the call. The order is unspecified; the block may change
  // the set.
  void enumerateValidObjects(const std::function<void(const rt::ObjectPtr&)>& block);

  const std::vector<TDWeakMutableSetItemPtr>& set() const { return set_; }

 private:
  std::vector<TDWeakMutableSetItemPtr> set_;
};

}  // namespace zelto
