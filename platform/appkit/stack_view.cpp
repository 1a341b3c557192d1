/*
 * Lays out the arranged subviews one after another along a row or column and places each across
 * the other axis. Every setter stores its value and calls `layout` at once. `visibleArranged`
 * picks the views that take room, and both `fittingSize` and `layout` work from that list.
 * `layout` first finds each view's length along the axis from its fitting size and the
 * distribution. It then walks the views from the leading inset, placing each across the axis by
 * the alignment.
 */
#include "platform/appkit/stack_view.h"

#include <algorithm>

namespace appkit {

RT_DEFINE_CLASS(NSStackView, NSView, "orientation", "setOrientation:", "alignment", "setAlignment:", "distribution",
                "setDistribution:", "spacing", "setSpacing:", "edgeInsets", "setEdgeInsets:", "detachesHiddenViews",
                "setDetachesHiddenViews:", "arrangedSubviews", "addArrangedSubview:", "insertArrangedSubview:atIndex:",
                "removeArrangedSubview:", "setViews:inGravity:", "fittingSize")

std::shared_ptr<NSStackView> NSStackView::stackViewWithViews(const std::vector<std::shared_ptr<NSView>>& views) {
  auto stack = std::make_shared<NSStackView>();
  stack->setViews(views);
  return stack;
}

void NSStackView::setOrientation(NSUserInterfaceLayoutOrientation orientation) {
  orientation_ = orientation;
  layout();
}

NSLayoutAttribute NSStackView::alignment() const {
  // With no explicit alignment, a column centres its views horizontally (CenterX) and a row
  // centres them vertically (CenterY).
  if (alignment_) return *alignment_;
  return orientation_ == NSUserInterfaceLayoutOrientation::Vertical ? NSLayoutAttribute::CenterX
                                                                     : NSLayoutAttribute::CenterY;
}

void NSStackView::setAlignment(NSLayoutAttribute alignment) {
  alignment_ = alignment;
  layout();
}

void NSStackView::setDistribution(NSStackViewDistribution distribution) {
  distribution_ = distribution;
  layout();
}

void NSStackView::setSpacing(double spacing) {
  spacing_ = spacing;
  layout();
}

void NSStackView::setEdgeInsets(const NSEdgeInsets& insets) {
  insets_ = insets;
  layout();
}

void NSStackView::setDetachesHiddenViews(bool on) {
  detaches_ = on;
  layout();
}

void NSStackView::addArrangedSubview(const std::shared_ptr<NSView>& view) {
  insertArrangedSubview(view, static_cast<long>(arranged_.size()));
}

// A null view is ignored. The view is erased first, so inserting one that is already arranged
// moves it instead of listing it twice.
void NSStackView::insertArrangedSubview(const std::shared_ptr<NSView>& view, long index) {
  if (!view) return;
  std::erase(arranged_, view);
  // It becomes a subview only if it is not one already.
  if (view->superview().get() != this) addSubview(view);
  // The index is clamped against the list after the erase. With two views, index -3 gives 0 and
  // index 99 gives 2, which appends.
  index = std::clamp(index, 0L, static_cast<long>(arranged_.size()));
  arranged_.insert(arranged_.begin() + index, view);
  layout();
}

void NSStackView::removeArrangedSubview(const std::shared_ptr<NSView>& view) {
  std::erase(arranged_, view);
  layout();
}

// Views dropped from the arranged list are also removed from their superview, unlike
// `removeArrangedSubview`. Views that stay are arranged again in the new order, and each add runs
// `layout`.
void NSStackView::setViews(const std::vector<std::shared_ptr<NSView>>& views) {
  for (const auto& v : std::vector(arranged_))
    if (std::find(views.begin(), views.end(), v) == views.end()) v->removeFromSuperview();
  arranged_.clear();
  for (const auto& v : views) addArrangedSubview(v);
}

std::vector<std::shared_ptr<NSView>> NSStackView::visibleArranged() const {
  std::vector<std::shared_ptr<NSView>> out;
  // A view that is arranged but no longer a subview of this stack takes no room, and neither does
  // a hidden one while hidden views are detached.
  for (const auto& v : arranged_)
    if (v->superview().get() == this && !(detaches_ && v->isHidden())) out.push_back(v);
  return out;
}

gfx::Size NSStackView::fittingSize() const {
  bool vertical = orientation_ == NSUserInterfaceLayoutOrientation::Vertical;
  auto views = visibleArranged();
  double along = 0, across = 0;
  for (const auto& v : views) {
    gfx::Size s = v->fittingSize();
    along += vertical ? s.height : s.width;
    across = std::max(across, vertical ? s.width : s.height);
  }
  // Spacing counts only between views. Heights 20 and 30 with spacing 8 and top and bottom insets
  // of 5 give 50 + 8 + 10 = 68.
  if (views.size() > 1) along += spacing_ * double(views.size() - 1);
  if (vertical) return {across + insets_.left + insets_.right, along + insets_.top + insets_.bottom};
  return {along + insets_.left + insets_.right, across + insets_.top + insets_.bottom};
}

void NSStackView::layout() {
  bool vertical = orientation_ == NSUserInterfaceLayoutOrientation::Vertical;
  auto views = visibleArranged();
  // With nothing visible, no frame is touched, and FillEqually never divides by zero.
  if (views.empty()) return;
  gfx::Rect b = bounds();
  double start = vertical ? b.y + insets_.top : b.x + insets_.left;
  double room = vertical ? b.height - insets_.top - insets_.bottom : b.width - insets_.left - insets_.right;
  double crossStart = vertical ? b.x + insets_.left : b.y + insets_.top;
  double crossRoom = vertical ? b.width - insets_.left - insets_.right : b.height - insets_.top - insets_.bottom;
  double n = double(views.size());
  std::vector<double> lengths;
  double total = 0;
  for (const auto& v : views) {
    gfx::Size s = v->fittingSize();
    lengths.push_back(vertical ? s.height : s.width);
    total += lengths.back();
  }
  double gap = spacing_;
  if (distribution_ == NSStackViewDistribution::FillEqually) {
    // For example, room 100, spacing 8 and three views give (100 - 16) / 3 = 28 each. The result
    // is floored at 0.
    double each = std::max(0.0, (room - spacing_ * (n - 1)) / n);
    std::fill(lengths.begin(), lengths.end(), each);
  } else if (distribution_ == NSStackViewDistribution::EqualSpacing && views.size() > 1) {
    // The gap never shrinks below the spacing. Room 200 with lengths totalling 140 over three
    // views gives max(8, 60 / 2) = 30.
    gap = std::max(spacing_, (room - total) / (n - 1));
  }
  NSLayoutAttribute align = alignment();
  double pos = start;
  for (std::size_t i = 0; i < views.size(); ++i) {
    auto& v = views[i];
    gfx::Size s = v->fittingSize();
    double cross = vertical ? s.width : s.height;
    double crossPos = crossStart;
    // Width stretches only in a column and Height only in a row. Leading, Top and Left, like the
    // other alignments, fall through to the cross-axis start.
    bool fill = align == (vertical ? NSLayoutAttribute::Width : NSLayoutAttribute::Height);
    if (fill) {
      cross = crossRoom;
    } else if (align == NSLayoutAttribute::CenterX || align == NSLayoutAttribute::CenterY) {
      // Centred example: cross room 100 and a view 40 across put it 30 past the start.
      crossPos = crossStart + (crossRoom - cross) / 2;
    } else if (align == NSLayoutAttribute::Trailing || align == NSLayoutAttribute::Right ||
               align == NSLayoutAttribute::Bottom) {
      crossPos = crossStart + crossRoom - cross;
    }
    if (vertical)
      v->setFrame({crossPos, pos, cross, lengths[i]});
    else
      v->setFrame({pos, crossPos, lengths[i], cross});
    // Each frame uses the possibly shared length, but the cross size comes from the view's own
    // fitting size.
    pos += lengths[i] + gap;
  }
}

void NSStackView::didChangeSubviewHidden(NSView&) { layout(); }

void NSStackView::frameDidChange(gfx::Size oldSize) {
  // The base class handles the frame change first, then the views are laid out in the new bounds.
  NSView::frameDidChange(oldSize);
  layout();
}

}  // namespace appkit
