/*
 * Shows a cubic easing curve running from the view's origin corner to the opposite corner and lets
 * the user reshape it by dragging two handles, one for each control point. The points p1_ and p2_
 * are fractions of the view's size. updatePointViewsPosition turns them into handle centres, and
 * drawRect turns them into curve coordinates. Drags come back from the handles:
 * uiViewDraggingMoved writes the new fraction into the matching point and tells the delegate, and
 * uiViewDidEndDragging re-places both handles. The handles exist only after setUp has run, through
 * create or awakeFromNib.
 */
#include "plugin/timeline/bezier_curve_view.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/color.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/graphics/context.h"
#include "plugin/foundation/colour_utils.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// Answers the handles' move and end callbacks but not the click: a plain
// click on a handle ends its gesture too.
RT_DEFINE_CLASS(TPBezierCurveView, appkit::NSView, "setCubicBezierPoint1:point2:", "p1", "p2", "enabled",
                "setEnabled:", "updatePointViewsPosition", "delegate", "setDelegate:", "point1View", "point2View",
                "uiViewDraggingMoved:", "uiViewDidEndDragging:")

namespace {

constexpr const char* kCrossColor = "#ECECEC";
constexpr const char* kControlLineColor = "#A9CAE8";
constexpr double kDotDiameter = 6;

// Ties go to the even neighbour, as the view's centre lines do.
double roundHalfEven(double v) {
  double down = std::floor(v), rest = v - down;
  if (rest > 0.5) return down + 1;
  if (rest < 0.5) return down;
  // An exact half goes to the even neighbour: 25.5 gives 26 and 24.5 gives 24.
  return std::fmod(down, 2) == 0 ? down : down + 1;
}

gfx::Point centreOf(const appkit::NSView& view) {
  gfx::Rect f = view.frame();
  return {f.x + f.width / 2, f.y + f.height / 2};
}

void setCentre(appkit::NSView& view, gfx::Point centre) {
  gfx::Rect f = view.frame();
  view.setFrame({centre.x - f.width / 2, centre.y - f.height / 2, f.width, f.height});
}

// A coordinate kept at least the inset inside [0, size].
double inset(double c, double size) {
  // With size 100, c = -10 gives 2 and c = 99 gives 98. When the size is under twice the inset,
  // the upper bound wins: size 3 and c = 0 give 1.
  c = std::max(c, TPBezierCurveView::kHandleInset);
  if (size - c < TPBezierCurveView::kHandleInset) c = size - TPBezierCurveView::kHandleInset;
  return c;
}

}  // namespace

TPBezierCurveView::TPBezierCurveView(gfx::Rect frame) : appkit::NSView(frame) {}

std::shared_ptr<TPBezierCurveView> TPBezierCurveView::create(gfx::Rect frame) {
  auto view = std::make_shared<TPBezierCurveView>(frame);
  view->setUp();
  return view;
}

void TPBezierCurveView::awakeFromNib() {
  appkit::NSView::awakeFromNib();
  setUp();
}

std::shared_ptr<TDDraggableView> TPBezierCurveView::makeHandle(gfx::Rect frame) {
  auto handle = std::make_shared<TDDraggableView>(frame);
  // shared_from_this needs the view to be owned by a shared_ptr already, so setUp must only run
  // after that; create calls it after make_shared.
  handle->setDelegate(std::static_pointer_cast<TPBezierCurveView>(shared_from_this()));
  handle->resizable = false;
  auto image = tdImageNamed(kHandleImageName);
  // The image is drawn by the bundle; without it the handle is still there
  // to be dragged, only unseen.
  auto tinted = image ? imageTintedWithColor(*image, appkit::NSColor::withColor(colorFromHexString(kCurveColor, 1)))
                      : nullptr;
  auto imageView = std::make_shared<appkit::NSImageView>(handle->bounds());
  imageView->setImageScaling(appkit::NSImageScaling::None);
  imageView->setImage(tinted);
  handle->addSubview(imageView);
  return handle;
}

void TPBezierCurveView::setUp() {
  tpProtect("-[TPBezierCurveView setup]", [&] {
    if (point1View_) return;  // once, whichever way the view was made
    setTnBorderWidth(*this, 1);
    // Read once: the box keeps this colour through later theme changes.
    setTdBackgroundColor(*this, TPUITheme::sharedInstance()->panelSelectedTab());
    // The handles start centred on the two corners, (0, 0) and (W, H), from the frame. They are
    // not inset until updatePointViewsPosition runs.
    const double W = frame().width, H = frame().height, half = kHandleSize / 2;
    point1View_ = makeHandle({-half, -half, kHandleSize, kHandleSize});
    point2View_ = makeHandle({W - half, H - half, kHandleSize, kHandleSize});
    addSubview(point1View_);
    addSubview(point2View_);
  });
}

bool TPBezierCurveView::delegateAnswersUpdate() const {
  auto d = delegate();
  if (!d) return false;
  // A delegate that is not a runtime object cannot be asked, so it is treated as answering.
  if (auto* object = dynamic_cast<rt::Object*>(d.get()))
    return object->respondsToSelector("bezierCurveView:didUpdatePoint1:point2:");
  return true;
}

void TPBezierCurveView::updatePointViewsPosition() {
  tpProtect("-[TPBezierCurveView updatePointViewsPosition]", [&] {
    const gfx::Size size = bounds().size();
    auto place = [&](const std::shared_ptr<TDDraggableView>& handle, gfx::Point p) {
      // Width 200 and p.x = 1.2 give 240, which the inset pulls back to 198; the point itself
      // keeps 1.2.
      if (handle) setCentre(*handle, {inset(p.x * size.width, size.width), inset(p.y * size.height, size.height)});
    };
    place(point1View_, p1_);
    place(point2View_, p2_);
  });
}

void TPBezierCurveView::setCubicBezierPoint1(gfx::Point point1, gfx::Point point2) {
  tpProtect("-[TPBezierCurveView setCubicBezierPoint1:point2:]", [&] {
    p1_ = point1;
    p2_ = point2;
    updatePointViewsPosition();
    setNeedsDisplay();
  });
}

void TPBezierCurveView::setEnabled(bool enabled) {
  tpProtect("-[TPBezierCurveView setEnabled:]", [&] {
    enabled_ = enabled;
    for (const auto& handle : {point1View_, point2View_})
      if (handle) handle->setDraggable(enabled);
    setAlphaValue(enabled ? 1.0 : kDisabledAlpha);
    // This goes through setCubicBezierPoint1, so the reset reaches no delegate. Enabling again
    // keeps the ease-in-out points.
    if (!enabled) setCubicBezierPoint1(kDisabledPoint1, kDisabledPoint2);
  });
}

void TPBezierCurveView::uiViewDraggingMoved(TDDraggableView& handle) {
  tpProtect("-[TPBezierCurveView uiViewDraggingMoved:]", [&] {
    // The handle also reports when a plain click rounds its frame on
    // release; that is no movement and must leave the points alone.
    if (!handle.didDrag()) return;
    const double W = frame().width, H = frame().height;
    gfx::Point c = centreOf(handle);
    // Only x is held inside the box; y keeps its overshoot and is rounded to hundredths, so 37.456
    // becomes 37.46.
    double x = std::min(std::max(c.x, 0.0), W);
    float y = std::round(static_cast<float>(c.y) * 100.0f) / 100.0f;
    setCentre(handle, {x, y});
    // The stored y uses the centre before rounding. A zero width or height gives 0 instead of
    // dividing by zero. Example: W = 200 and x = 50 give 0.25.
    gfx::Point value{W > 0 ? x / W : 0, H > 0 ? c.y / H : 0};
    // Any other handle has already been recentred here, but it changes no point and reaches no
    // delegate.
    if (&handle == point1View_.get())
      p1_ = value;
    else if (&handle == point2View_.get())
      p2_ = value;
    else
      return;
    if (delegateAnswersUpdate())
      if (auto d = delegate()) d->bezierCurveViewDidUpdatePoint1(*this, p1_, p2_);
    setNeedsDisplay();
  });
}

void TPBezierCurveView::uiViewDidEndDragging(TDDraggableView&) {
  tpProtect("-[TPBezierCurveView uiViewDidEndDragging:]", [&] {
    // This pulls the handles back inside the box while p1_ and p2_ keep their values.
    updatePointViewsPosition();
    setNeedsDisplay();
    // Unlike the move callback, this is not checked with respondsToSelector, because every
    // delegate must implement it.
    if (auto d = delegate()) d->bezierCurveViewDidEndDragging(*this);
  });
}

void TPBezierCurveView::drawRect(gfx::Context& context, const gfx::Rect&) {
  tpProtect("-[TPBezierCurveView drawRect:]", [&] {
    const double W = frame().width, H = frame().height;
    const gfx::Size b = bounds().size();
    // The points are scaled by the frame, and the cross lines by the bounds.
    const gfx::Point c1{p1_.x * W, p1_.y * H}, c2{p2_.x * W, p2_.y * H};

    context.setLineWidth(1);
    context.setStrokeColor(colorFromHexString(kCrossColor, 1));
    // With a width of 201 the centre line falls at 100.5, which rounds to 100.
    const double midX = roundHalfEven(b.width / 2), midY = roundHalfEven(b.height / 2);
    context.strokeLine({midX, 0}, {midX, b.height});
    context.strokeLine({0, midY}, {b.width, midY});

    context.setStrokeColor(colorFromHexString(kControlLineColor, 1));
    // Each control line joins a point to the corner of the curve end it shapes.
    context.strokeLine({0, 0}, c1);
    context.strokeLine({W, H}, c2);

    // On the points themselves, not on the handles kept inside the box.
    context.setFillColor(gfx::Color::white());
    const double r = kDotDiameter / 2;
    for (gfx::Point p : {c1, c2}) context.fillEllipse({p.x - r, p.y - r, kDotDiameter, kDotDiameter});

    context.setLineWidth(2);
    context.setStrokeColor(colorFromHexString(kCurveColor, 1));
    context.moveTo({0, 0});
    // The curve always starts at (0, 0) and ends at (W, H), whatever the points are.
    context.curveTo(c1, c2, {W, H});
    context.strokePath();
  });
}

}  // namespace zelto
