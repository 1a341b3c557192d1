#pragma once
// Runs a block when the scope ends, however it ends: flags raised around a
// protected body come down even when the body returns early or throws.
#include <utility>

namespace zelto {

template <class F>
class ScopeGuard {
 public:
  explicit ScopeGuard(F block) : block_(std::move(block)) {}
  ~ScopeGuard() { block_(); }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  F block_;
};

}  // namespace zelto
