#pragma once
// A set that does not keep its members alive. A member that goes away
// drops out by itself; `allObjects` is a snapshot of the living members in
// the order they were added, so callers may change the table while they
// walk the snapshot.
#include <algorithm>
#include <memory>
#include <vector>

namespace rt {

template <class T>
class WeakTable {
 public:
  // No duplicates: a member already present is not added again.
  void add(const std::shared_ptr<T>& member) {
    if (!member || contains(member)) return;
    purge();
    members_.push_back(member);
  }
  void remove(const std::shared_ptr<T>& member) {
    std::erase_if(members_, [&](const std::weak_ptr<T>& w) {
      auto p = w.lock();
      return !p || p == member;
    });
  }
  bool contains(const std::shared_ptr<T>& member) const {
    return std::any_of(members_.begin(), members_.end(), [&](const std::weak_ptr<T>& w) { return w.lock() == member; });
  }
  std::vector<std::shared_ptr<T>> allObjects() const {
    std::vector<std::shared_ptr<T>> out;
    out.reserve(members_.size());
    for (const auto& w : members_)
      if (auto p = w.lock()) out.push_back(std::move(p));
    return out;
  }
  std::size_t count() const { return allObjects().size(); }
  void removeAll() { members_.clear(); }

 private:
  void purge() {
    std::erase_if(members_, [](const std::weak_ptr<T>& w) { return w.expired(); });
  }
  std::vector<std::weak_ptr<T>> members_;
};

}  // namespace rt
