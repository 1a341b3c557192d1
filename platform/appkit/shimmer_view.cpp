/*
 * Draws a shimmer over a content view that sits inside a private holder view. The holder is drawn
 * faint first, then drawn again in narrow clipped slices whose opacity peaks at the band's middle.
 * The band's position is computed on demand from the run loop's clock and the time shimmering
 * started, so drawRect must run again to move the band. setFrame keeps the holder and the content
 * sized to the bounds.
 */
#include "platform/appkit/shimmer_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"

namespace appkit {

RT_DEFINE_CLASS(ShimmerView, NSView, "contentView", "setContentView:", "isShimmering", "setShimmering:",
                "setShimmeringSpeed:", "setShimmeringPauseDuration:", "setShimmeringAnimationOpacity:")

namespace {
// Steps of the band's soft edges: its brightness rises and falls linearly.
constexpr int kBandSlices = 12;
}  // namespace

ShimmerView::ShimmerView(gfx::Rect frame)
    : NSView(frame), holder_(std::make_shared<NSView>(gfx::Rect{0, 0, frame.width, frame.height})) {}

void ShimmerView::setContentView(const std::shared_ptr<NSView>& view) {
  // The old view is removed only if it still sits in the holder, so a view moved elsewhere in the
  // meantime is left alone.
  if (content_ == view) return;
  if (content_ && content_->superview() == holder_) content_->removeFromSuperview();
  content_ = view;
  if (!view) return;
  view->setFrame(bounds());
  holder_->addSubview(view);
  setNeedsDisplay();
}

void ShimmerView::setShimmering(bool on) {
  if (on == shimmering_) return;
  shimmering_ = on;
  // The start time is reset on both starting and stopping, so each start begins a pass at once.
  startedAt_ = ns::Clock::now();
  setNeedsDisplay();
}

void ShimmerView::setFrame(const gfx::Rect& frame) {
  NSView::setFrame(frame);
  holder_->setFrame({0, 0, frame.width, frame.height});
  if (content_) content_->setFrame(bounds());
}

double ShimmerView::bandWidth() const { return bounds().width * bandShare_; }

std::optional<double> ShimmerView::bandOrigin() const {
  if (!shimmering_) return std::nullopt;
  const double band = bandWidth();
  // Example: width 200 and share 0.5 give a band of 100. The pass takes (200 + 100) / 230 ≈ 1.30
  // s, and with a pause of 0.4 the cycle is ≈ 1.70 s. At t = 0.5 the origin is -100 + 115 = 15.
  const double pass = (bounds().width + band) / speed_;
  const double cycle = pass + pause_;
  // Also rejects NaN. A zero width with zero pause gives a cycle of 0, and fmod by zero would
  // fail.
  if (!(cycle > 0)) return std::nullopt;
  // The max with 0 guards against a clock reading earlier than startedAt_.
  const double t = std::fmod(std::max(0.0, ns::Clock::now() - startedAt_), cycle);
  if (t >= pass) return std::nullopt;
  return -band + t * speed_;
}

void ShimmerView::drawRect(gfx::Context& context, const gfx::Rect&) {
  if (!shimmering_) return holder_->displayIn(context);
  {
    gfx::Context::State faint(context);
    context.setAlpha(context.alpha() * faint_);
    holder_->displayIn(context);
  }
  const auto origin = bandOrigin();
  if (!origin) return;
  const double slice = bandWidth() / kBandSlices;
  const gfx::Rect b = bounds();
  for (int i = 0; i < kBandSlices; ++i) {
    // Example with 12 slices: slice 0 gets 1/12 ≈ 0.083, and the middle slices 5 and 6 get 11/12.
    const double brightness = 1 - std::abs(2 * (i + 0.5) / kBandSlices - 1);
    // Each slice saves and restores the context, so clips and alpha do not accumulate across
    // slices.
    gfx::Context::State bright(context);
    context.clipToRect({b.x + *origin + i * slice, b.y, slice, b.height});
    context.setAlpha(context.alpha() * brightness);
    holder_->displayIn(context);
  }
}

}  // namespace appkit
