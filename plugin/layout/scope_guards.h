#pragma once
// Scope guards for the marks and host settings a layout step changes while
// it runs. Each restores in its destructor, so the state comes back however
// the scope ends: a layer left marked after a step threw would ignore every
// later layout request, and the proportion lock is stored in the document.
#include <memory>

#include "platform/sketch/layer.h"
#include "plugin/layout/frame_overlay.h"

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

// The host's proportion lock off while the layer's frame is written, so a
// new size is taken as given. The lock is stored in the document: it is
// switched off only just before a write that changes the frame, and back on
// when the scope ends, so a scope that changes no frame leaves the lock, and
// the document, untouched. Fitting a group to its layers ignores the lock,
// so only the writes made through `setFrame` switch it.
class ProportionLockOff {
 public:
  explicit ProportionLockOff(std::shared_ptr<sketch::MSLayer> layer)
      : layer_(std::move(layer)), wasOn_(layer_->shouldConstrainProportions()) {}
  ~ProportionLockOff() {
    if (switched_) layer_->setConstrainProportions(true);
  }
  ProportionLockOff(const ProportionLockOff&) = delete;
  ProportionLockOff& operator=(const ProportionLockOff&) = delete;
  bool wasOn() const { return wasOn_; }

  void setFrame(const gfx::Rect& frame) {
    if (frame == tpFrame(layer_)) return;
    if (wasOn_ && !switched_) {
      layer_->setConstrainProportions(false);
      switched_ = true;
    }
    tpSetFrame(layer_, frame);
  }

 private:
  std::shared_ptr<sketch::MSLayer> layer_;
  bool wasOn_;
  bool switched_ = false;
};

}  // namespace zelto
