/*
 * Shows one timeline as a row of keyframe bars and turns bar drags back into keyframe timing. A
 * bar's frame comes from its keyframe's delay and duration through the row's pixels-per-second
 * ratio and start offset. The row observes the timeline's update notification, to add or drop
 * bars, and each keyframe's, to reframe its bar. When a drag ends, the frames of the pressed bar
 * and of its partners are converted back to seconds on a 0.1 s grid and written to the keyframes.
 * Every keyframe is written before any notification is posted, and the delegate hears last.
 * Loading also registers the builders for the row and title item nibs.
 */
#include "plugin/timeline/timeline_row.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/color.h"
#include "platform/appkit/nib.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/model.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// The bars' reports are listed: a bar asks its delegate which ones it answers.
RT_DEFINE_CLASS(TDAnimationViewTimelineCell, appkit::NSView, "setPixelsPerSecondRatio:", "setTimeStartOffset:",
                "setTimeline:", "timeline", "setAction:", "action", "setSelected:", "selected",
                "setSelectedAnimation:", "selectedAnimation", "selectedDraggableAnimations",
                "frameForDraggableOfAnimation:", "updateAnimations", "updateAnimation:", "prepareForReuse",
                "uiViewDidBeginDragging:", "uiViewDidDragToChangeFrame:changes:", "uiViewDidEndDragging:",
                "uiViewDidClick:", "uiViewDidRightClick:")

namespace {

// A bar reaches this far before its keyframe's start and past its end.
constexpr float kBarOverhang = 5;
// With the 5-point overhang on each side a zero-length keyframe would be 10 wide; the minimum
// keeps it at 11.
constexpr float kBarMinWidth = 11;
constexpr float kBarHeight = 20;
// The width of a freshly built row; the autoresizing mask lets it follow the list's width.
constexpr double kRowWidth = 600;

// Seconds on the 0.1 s grid: the tenths in double precision, then rounded
// to single precision before the floor, as the stored values are floats.
float secondsOnGrid(double seconds) {
  // Rounds half up to the nearest tenth: 1.26 s gives 13.1, floor 13, so 1.3; 0.04 s gives 0.9,
  // floor 0, so 0.
  auto tenths = static_cast<float>(seconds * 10 + 0.5);
  return std::floor(tenths) / 10.0f;
}

bool sameKeyframe(const std::shared_ptr<TDModelAnimation>& a, const std::shared_ptr<TDModelAnimation>& b) {
  // Null equals only null; two keyframes also match when they are distinct objects that `isEqual`
  // accepts.
  if (!a || !b) return a == b;
  return a == b || a->isEqual(*b);
}

// The item nib: a collection item whose view is the row, with its line
// along the bottom.
std::vector<rt::ObjectPtr> buildTimelineCellNib(const rt::ObjectPtr&) {
  auto item = std::make_shared<TDCollectionViewItem>();
  auto row = std::make_shared<TDAnimationViewTimelineCell>(gfx::Rect{0, 0, kRowWidth, kBarHeight});
  row->setAutoresizingMask(appkit::NSViewWidthSizable);
  auto border = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, kRowWidth, 1});
  border->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMaxYMargin);
  row->addSubview(border);
  // The border is kept as an outlet so `awakeFromNib` can give it the theme's border color.
  row->setBottomBorder(border);
  item->setView(row);
  return {item};
}

// The item nib of the name column: the title on the left, a line along the
// bottom.
std::vector<rt::ObjectPtr> buildTitleCellNib(const rt::ObjectPtr&) {
  constexpr double width = 200;
  auto item = std::make_shared<TDCollectionViewItem>();
  auto cell = std::make_shared<TDAnimationViewTitleCell>(gfx::Rect{0, 0, width, kBarHeight});
  cell->setAutoresizingMask(appkit::NSViewWidthSizable);
  auto label = appkit::NSTextField::labelWithString("");
  label->setFrame({10, 2, width - 20, 16});
  label->setAutoresizingMask(appkit::NSViewWidthSizable);
  label->setFont(appkit::NSFont::systemFontOfSize(11));
  label->setLineBreakMode(appkit::NSLineBreakMode::TruncatingTail);
  auto border = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, width, 1});
  border->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMaxYMargin);
  cell->addSubview(label);
  cell->addSubview(border);
  cell->setOutlets(label, border);
  item->setView(cell);
  return {item};
}

}  // namespace

// Each builder is registered under its cell class's nib name; the static below runs this at load.
void registerTimelineRowNibs() {
  appkit::NSNib::registerNib(TDAnimationViewTimelineCell::kNibName, buildTimelineCellNib);
  appkit::NSNib::registerNib(TDAnimationViewTitleCell::kNibName, buildTitleCellNib);
}

namespace {
// Present from load on, so a list that registers the names finds these.
[[maybe_unused]] const bool kRowNibsRegistered = (registerTimelineRowNibs(), true);
}  // namespace

TDAnimationViewTimelineCell::TDAnimationViewTimelineCell(gfx::Rect frame) : NSView(frame) {}

// Removes the timeline observer and every keyframe observer, so no notification reaches the row
// after it is gone.
TDAnimationViewTimelineCell::~TDAnimationViewTimelineCell() {
  stopObservingTimeline();
  auto& center = ns::NotificationCenter::defaultCenter();
  for (const auto& [id, token] : animationObservers_) center.removeObserver(token);
}

void TDAnimationViewTimelineCell::awakeFromNib() {
  NSView::awakeFromNib();
  if (auto border = bottomBorder()) setTdBackgroundColor(*border, TPUITheme::sharedInstance()->barsBorderColor());
  setTdBackgroundColor(*this, appkit::NSColor::whiteColor());
}

// ---- geometry ----

gfx::Rect TDAnimationViewTimelineCell::frameForDraggableOfAnimation(const TDModelAnimation& animation) const {
  // With ratio 150 and offset 17, a keyframe with delay 0.4 and duration 1 gives x 17 + 60 − 5 =
  // 72 and width 150 + 10 = 160.
  float p = pixelsPerSecondRatio_, o = timeStartOffset_;
  float x = o + animation.delay * p - kBarOverhang;
  float width = std::max(kBarMinWidth, animation.duration * p + 2 * kBarOverhang);
  return {x, 0, width, kBarHeight};
}

std::shared_ptr<TDTimelineCellDraggableAnimation> TDAnimationViewTimelineCell::newDraggableForAnimation(
    const std::shared_ptr<TDModelAnimation>& animation) {
  auto bar = std::make_shared<TDTimelineCellDraggableAnimation>(frameForDraggableOfAnimation(*animation));
  bar->animation = animation;
  // With offset 17 this is 12, the x of a bar whose delay is 0.
  bar->minX = timeStartOffset_ - kBarOverhang;  // no start before time 0
  bar->setDraggable(false);
  bar->draggableX = true;
  bar->resizable = false;
  bar->resizableWidth = true;
  // The row is each bar's delegate, so drag and click reports from the bars reach the `uiView…`
  // methods below.
  bar->setDelegate(std::static_pointer_cast<TDAnimationViewTimelineCell>(shared_from_this()));
  bar->setWantsLayer(true);
  return bar;
}

// ---- observing the model ----

void TDAnimationViewTimelineCell::stopObservingTimeline() {
  if (timelineObserver_) ns::NotificationCenter::defaultCenter().removeObserver(timelineObserver_);
  // A token of 0 marks that no timeline is observed.
  timelineObserver_ = 0;
}

void TDAnimationViewTimelineCell::observeAnimation(const std::shared_ptr<TDModelAnimation>& animation) {
  const std::string id = animation->modelID.str();
  // Keyed by the keyframe's model ID, so a keyframe is observed once however often this runs.
  if (animationObservers_.contains(id)) return;
  std::weak_ptr<TDAnimationViewTimelineCell> weak =
      std::static_pointer_cast<TDAnimationViewTimelineCell>(shared_from_this());
  std::weak_ptr<TDModelAnimation> weakAnimation = animation;
  // Both captures are weak, so the observer keeps neither the row nor the keyframe alive; an
  // update reframes only that keyframe's bar.
  animationObservers_[id] = ns::NotificationCenter::defaultCenter().addObserver(
      kModelUpdatedNotification, animation, [weak, weakAnimation](const ns::Notification&) {
        auto self = weak.lock();
        auto keyframe = weakAnimation.lock();
        if (self && keyframe) self->updateAnimation(*keyframe);
      });
}

void TDAnimationViewTimelineCell::stopObservingAnimation(const std::string& modelID) {
  auto it = animationObservers_.find(modelID);
  // An ID that is not observed is a no-op.
  if (it == animationObservers_.end()) return;
  ns::NotificationCenter::defaultCenter().removeObserver(it->second);
  animationObservers_.erase(it);
}

// ---- configuration ----

void TDAnimationViewTimelineCell::setTimeline(const std::shared_ptr<TDModelAnimationTimeline>& timeline) {
  tpProtect("-[TDAnimationViewTimelineCell setTimeline:]", [&] {
    // The old timeline's observer and all bars and keyframe observers are dropped before the
    // rebuild; a null timeline leaves an empty row that observes nothing.
    stopObservingTimeline();
    timeline_ = timeline;
    cleanup();
    if (!timeline) return;
    addAnimations(timeline->animations);
    std::weak_ptr<TDAnimationViewTimelineCell> weak =
        std::static_pointer_cast<TDAnimationViewTimelineCell>(shared_from_this());
    timelineObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        kModelUpdatedNotification, timeline, [weak](const ns::Notification&) {
          // A timeline update reconciles the bars with its current keyframe list.
          if (auto self = weak.lock()) self->updateAnimations();
        });
  });
}

void TDAnimationViewTimelineCell::setAction(const std::shared_ptr<TDModelActionScriptAnimation>& action) {
  action_ = action;
  updateAnimations();
}

// Drops bars and keyframe observers but keeps the timeline and its observer.
void TDAnimationViewTimelineCell::prepareForReuse() { cleanup(); }

// ---- bars ----

void TDAnimationViewTimelineCell::updateAnimations() {
  tpProtect("-[TDAnimationViewTimelineCell updateAnimations]", [&] {
    if (!timeline_) return;
    // Starts from a copy of every bar: each keyframe still listed takes its bar out of the copy
    // and reframes it, keyframes without a bar are collected, and whatever stays in the copy
    // belongs to keyframes that left the timeline.
    auto leftovers = animationViews_;
    std::vector<std::shared_ptr<TDModelAnimation>> added;
    for (const auto& animation : timeline_->animations) {
      if (!animation) continue;
      // A no-op for keyframes already observed, so only new keyframes gain an observer.
      observeAnimation(animation);
      auto it = animationViews_.find(animation->modelID.view());
      if (it != animationViews_.end()) {
        leftovers.erase(it->first);
        it->second->setFrame(frameForDraggableOfAnimation(*animation));
      } else {
        added.push_back(animation);
      }
    }
    addAnimations(added);
    // Bars of keyframes that left are taken out of the map and the view, and their observers
    // removed.
    for (const auto& [id, bar] : leftovers) {
      animationViews_.erase(id);
      bar->removeFromSuperview();
      stopObservingAnimation(id);
    }
  });
}

void TDAnimationViewTimelineCell::addAnimations(const std::vector<std::shared_ptr<TDModelAnimation>>& animations) {
  for (const auto& animation : animations) {
    if (!animation) continue;
    auto bar = newDraggableForAnimation(animation);
    const std::string id = animation->modelID.str();
    // A bar already stored under the same ID is removed from the view and replaced, so a repeated
    // keyframe ends up with one bar.
    if (auto it = animationViews_.find(id); it != animationViews_.end()) it->second->removeFromSuperview();
    animationViews_[id] = bar;
    // A new bar takes the highlight from the stored selected keyframe.
    bar->setSelected(sameKeyframe(animation, selectedAnimation_));
    addSubview(bar);
    observeAnimation(animation);
  }
}

void TDAnimationViewTimelineCell::cleanup() {
  for (const auto& [id, bar] : animationViews_) bar->removeFromSuperview();
  animationViews_.clear();
  // A row observes exactly the keyframes it shows.
  auto& center = ns::NotificationCenter::defaultCenter();
  for (const auto& [id, token] : animationObservers_) center.removeObserver(token);
  animationObservers_.clear();
}

void TDAnimationViewTimelineCell::updateAnimation(const TDModelAnimation& animation) {
  tpProtect("-[TDAnimationViewTimelineCell updateAnimation:]", [&] {
    auto it = animationViews_.find(animation.modelID.view());
    // An update for a keyframe that has no bar in this row is ignored.
    if (it == animationViews_.end()) return;
    it->second->setFrame(frameForDraggableOfAnimation(animation));
  });
}

std::shared_ptr<TDTimelineCellDraggableAnimation> TDAnimationViewTimelineCell::draggableForAnimation(
    const TDModelAnimation& animation) const {
  auto it = animationViews_.find(animation.modelID.view());
  return it == animationViews_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>>
TDAnimationViewTimelineCell::selectedDraggableAnimations() const {
  std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>> bars;
  for (const auto& [id, bar] : animationViews_)
    if (bar->selected()) bars.push_back(bar);
  return bars;
}

// Runs whenever the row gains or loses a superview; the bars are rebuilt from the timeline so
// their frames and highlight match the model.
void TDAnimationViewTimelineCell::viewDidMoveToSuperview() {
  NSView::viewDidMoveToSuperview();
  tpProtect("-[TDAnimationViewTimelineCell viewDidMoveToSuperview]", [&] {
    cleanup();
    if (timeline_) addAnimations(timeline_->animations);  // highlighted from `selectedAnimation`
  });
}

// ---- highlight ----

void TDAnimationViewTimelineCell::setSelected(bool selected) {
  tpProtect("-[TDAnimationViewTimelineCell setSelected:]", [&] {
    selected_ = selected;
    auto theme = TPUITheme::sharedInstance();
    // Selecting a row highlights its first keyframe, or nothing when the timeline is empty;
    // deselecting clears every bar and the stored keyframe.
    if (selected) {
      setTdBackgroundColor(*this, theme->selectedTimelineCellBgColor());
      setSelectedAnimation(timeline_ && !timeline_->animations.empty() ? timeline_->animations.front() : nullptr);
    } else {
      setTdBackgroundColor(*this, appkit::NSColor::whiteColor());
      for (const auto& [id, bar] : animationViews_) bar->setSelected(false);
      selectedAnimation_ = nullptr;
    }
  });
}

void TDAnimationViewTimelineCell::setSelectedAnimation(const std::shared_ptr<TDModelAnimation>& animation) {
  selectedAnimation_ = animation;
  // Applied whether or not the keyframe changed: bars made since the last
  // highlight must show it too. A bar's own setter skips equal values.
  for (const auto& [id, bar] : animationViews_) bar->setSelected(sameKeyframe(bar->animation, animation));
}

// ---- the bars' reports ----

std::shared_ptr<TDTimelineCellDraggableAnimation> TDAnimationViewTimelineCell::barFor(TDDraggableView& view) const {
  for (const auto& [id, bar] : animationViews_)
    if (bar.get() == &view) return bar;
  return nullptr;
}

void TDAnimationViewTimelineCell::draggablesSort(const std::shared_ptr<TDTimelineCellDraggableAnimation>& pressed) {
  // The pressed bar compares after every view and all others as equal, so
  // the order keeps the others where they are and the pressed bar last:
  // adding it again puts it there without touching the rest.
  const auto& views = subviews();
  // Nothing to do when there are no subviews or the pressed bar is already on top.
  if (views.empty() || views.back() == pressed) return;
  addSubview(pressed);
}

void TDAnimationViewTimelineCell::uiViewDidBeginDragging(TDDraggableView& view) {
  tpProtect("-[TDAnimationViewTimelineCell uiViewDidBeginDragging:]", [&] {
    // The pressed bar is brought to the front as the drag starts.
    if (auto bar = barFor(view)) draggablesSort(bar);
  });
}

void TDAnimationViewTimelineCell::uiViewDidDragToChangeFrame(TDDraggableView& view, const gfx::Rect& changes) {
  tpProtect("-[TDAnimationViewTimelineCell uiViewDidDragToChangeFrame:changes:]", [&] {
    tpLogAction("-[TDAnimationViewTimelineCell uiViewDidDragToChangeFrame:changes:]");
    auto bar = barFor(view);
    auto d = delegate.lock();
    if (!bar || !d) return;
    // The delegate names the bars, possibly in other rows, that move with this one; each gets the
    // same frame change, while the pressed bar moves itself. With no list, only the pressed bar
    // moves.
    if (auto partners = d->timelineCellAnimationsToApplyDraggingOf(*this, bar))
      for (const auto& partner : *partners)
        if (partner && partner != bar) partner->applyFrameChanges(changes);
  });
}

void TDAnimationViewTimelineCell::uiViewDidEndDragging(TDDraggableView& view) {
  tpProtect("-[TDAnimationViewTimelineCell uiViewDidEndDragging:]", [&] {
    // Keeps the row alive while delegate calls below may reload the lists and release it.
    auto keep = shared_from_this();
    auto bar = barFor(view);
    if (!bar) return;
    auto d = delegate.lock();
    std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>> dropped;
    if (d)
      if (auto partners = d->timelineCellAnimationsToApplyDraggingOf(*this, bar))
        for (const auto& partner : *partners)
          if (partner && partner != bar) dropped.push_back(partner);
    // Partners come first and the pressed bar last, so it is written after them.
    dropped.push_back(bar);
    double p = pixelsPerSecondRatio_, o = timeStartOffset_;
    for (const auto& each : dropped) {
      if (!each->animation) continue;
      gfx::Rect f = each->frame();
      // Inverts `frameForDraggableOfAnimation`: with ratio 150 and offset 17, x 72 gives (72 + 5 −
      // 17) / 150 = 0.4 s and width 160 gives 1.0 s; a bar at the 11-point minimum gives 1/150 s,
      // which snaps to 0.
      each->animation->delay = secondsOnGrid((f.x + kBarOverhang - o) / p);
      each->animation->duration = secondsOnGrid((f.width - 2 * kBarOverhang) / p);
      // Reframing from the snapped values moves the bar onto the grid.
      each->setFrame(frameForDraggableOfAnimation(*each->animation));
    }
    // Notifications follow only after every keyframe is written, so no observer sees a
    // half-applied drag.
    for (const auto& each : dropped)
      if (each->animation) each->animation->postUpdateNotification();
    if (d) {
      d->timelineCellDidUpdateTimeline(*this);
      // The timeline update is reported first; a drag of a bar that is not highlighted also counts
      // as selecting it.
      if (!bar->selected()) d->timelineCellDidSelectAnimation(*this, bar->animation, bar);
    }
    tpLogAction("Animation VC timeline cell: Animation dragged");
  });
}

void TDAnimationViewTimelineCell::uiViewDidClick(TDDraggableView& view) {
  tpProtect("-[TDAnimationViewTimelineCell uiViewDidClick:]", [&] {
    auto keep = shared_from_this();
    auto bar = barFor(view);
    if (!bar) return;
    tpLogAction("Animation VC timeline cell: Animation selected");
    // The delegate decides how the click changes the selection.
    if (auto d = delegate.lock()) d->timelineCellDidSelectAnimation(*this, bar->animation, bar);
  });
}

void TDAnimationViewTimelineCell::uiViewDidRightClick(TDDraggableView& view) {
  tpProtect("-[TDAnimationViewTimelineCell uiViewDidRightClick:]", [&] {
    auto keep = shared_from_this();
    auto bar = barFor(view);
    if (!bar) return;
    tpLogAction("Animation VC timeline cell: Animation right-clicked for menu");
    // The delegate opens the bar's menu.
    if (auto d = delegate.lock()) d->timelineCellDidSelectMenuForDraggable(*this, bar);
  });
}

}  // namespace zelto
