#pragma once
// Scope guards for the marks and host settings a layout step changes while
// it runs. Each restores in its destructor, so the state comes back however
// the scope ends: a layer left marked after a step threw would ignore every
// later layout request, and the proportion lock is stored in the document.
#include <memory>

#include "platform/sketch/layer.h"

namespace zelto {

// A per-layer flag (busy, calculating a size) on for the life of the scope.
class LayerFlagScope {
 public:
  using Setter = void (*)(const std::shared_ptr<sketch::MSLayer>&, bool);
  LayerFlagScope(std::shared_ptr<sketch::MSLayer> layer, Setter set) : layer_(std::move(layer)), set_(set) {
    set_(layer_, true);
  }
  ~LayerFlagScope() { set_(layer_, false); }
  LayerFlagScope(const LayerFlagScope&) = delete;
  LayerFlagScope& operator=(const LayerFlagScope&) = delete;

 private:
  std::shared_ptr<sketch::MSLayer> layer_;
  Setter set_;
};

// The host's proportion lock off while frames are written, so a new size is
// taken as given; back on afterwards if it was on.
class ProportionLockOff {
 public:
  explicit ProportionLockOff(std::shared_ptr<sketch::MSLayer> layer)
      : layer_(std::move(layer)), wasOn_(layer_->shouldConstrainProportions()) {
    if (wasOn_) layer_->setConstrainProportions(false);
  }
  ~ProportionLockOff() {
    if (wasOn_) layer_->setConstrainProportions(true);
  }
  ProportionLockOff(const ProportionLockOff&) = delete;
  ProportionLockOff& operator=(const ProportionLockOff&) = delete;
  bool wasOn() const { return wasOn_; }

 private:
  std::shared_ptr<sketch::MSLayer> layer_;
  bool wasOn_;
};

}  // namespace zelto
