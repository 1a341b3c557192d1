#pragma once
// A view that shimmers its content: while shimmering, the content is drawn
// faint and a bright band sweeps across it from left to right, then rests
// for a pause before the next pass.
//
// Contract:
// - `setContentView` puts the view inside the shimmer view at the shimmer
//   view's bounds (its superview becomes a holder the shimmer view draws;
//   `contentView()` answers it). Replacing it removes the old one.
// - Where the band is follows the run loop's clock alone, from the moment
//   shimmering started: a pass moves the band's left edge from
//   −bandWidth to the content's width at `shimmeringSpeed` points per
//   second, then `shimmeringPauseDuration` seconds without a band. Nothing
//   is scheduled, so a test advances the clock and asks where the band is.
// - Away from the band the content is drawn at `shimmeringAnimationOpacity`;
//   not shimmering, it is drawn as it is.
#include <memory>
#include <optional>

#include "platform/appkit/view.h"

namespace appkit {

class ShimmerView : public NSView {
  RT_CLASS(ShimmerView)
 public:
  explicit ShimmerView(gfx::Rect frame = {});

  std::shared_ptr<NSView> contentView() const { return content_; }
  void setContentView(const std::shared_ptr<NSView>& view);

  bool isShimmering() const { return shimmering_; }
  // Starting begins a pass now; stopping draws the content plainly again.
  void setShimmering(bool on);
  double shimmeringSpeed() const { return speed_; }
  void setShimmeringSpeed(double pointsPerSecond) { speed_ = pointsPerSecond > 0 ? pointsPerSecond : speed_; }
  double shimmeringPauseDuration() const { return pause_; }
  void setShimmeringPauseDuration(double seconds) { pause_ = seconds < 0 ? 0 : seconds; }
  double shimmeringAnimationOpacity() const { return faint_; }
  void setShimmeringAnimationOpacity(double opacity) { faint_ = opacity < 0 ? 0 : opacity > 1 ? 1 : opacity; }
  // The band's width as a share of the content's width.
  double shimmeringHighlightLength() const { return bandShare_; }
  void setShimmeringHighlightLength(double share) { bandShare_ = share > 0 ? share : bandShare_; }

  // The band's left edge in the content's coordinates now; none while
  // resting between passes or not shimmering.
  std::optional<double> bandOrigin() const;
  double bandWidth() const;

  void setFrame(const gfx::Rect& frame) override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  std::shared_ptr<NSView> holder_;
  std::shared_ptr<NSView> content_;
  bool shimmering_ = false;
  double startedAt_ = 0;
  double speed_ = 230;
  double pause_ = 0.4;
  double faint_ = 0.5;
  double bandShare_ = 0.5;
};

}  // namespace appkit
