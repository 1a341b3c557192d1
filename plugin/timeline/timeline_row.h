#pragma once
// One row of the timeline editor: the keyframes of one timeline as bars on
// a time axis. Moving a bar changes its keyframe's delay, stretching it the
// duration; on release both are rounded to 0.1 s and written to the model.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/view.h"
#include "plugin/model/timeline.h"
#include "plugin/preview/draggable_view.h"
#include "plugin/timeline/timeline_row_parts.h"

namespace zelto {

class TDAnimationViewTimelineCell;

// Registers the item nibs "TDAnimationViewTimelineCell" and
// "TDAnimationViewTitleCell" (each a TDCollectionViewItem whose view is the
// row / the title cell, outlets connected), replacing any other builder of
// those names. Done at load; call it again before a list registers the
// names, so a cleared registry does not lose them.
void registerTimelineRowNibs();

class TDAnimationViewTimelineCellDelegate {
 public:
  virtual ~TDAnimationViewTimelineCellDelegate() = default;
  virtual void timelineCellDidSelectAnimation(TDAnimationViewTimelineCell& cell,
                                              const std::shared_ptr<TDModelAnimation>& animation,
                                              const std::shared_ptr<TDTimelineCellDraggableAnimation>& draggable) = 0;
  // The bars that move with `draggable`, or none: it moves alone.
  virtual std::optional<std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>>> timelineCellAnimationsToApplyDraggingOf(
      TDAnimationViewTimelineCell& cell, const std::shared_ptr<TDTimelineCellDraggableAnimation>& draggable) = 0;
  virtual void timelineCellDidUpdateTimeline(TDAnimationViewTimelineCell& cell) = 0;
  virtual void timelineCellDidSelectMenuForDraggable(
      TDAnimationViewTimelineCell& cell, const std::shared_ptr<TDTimelineCellDraggableAnimation>& draggable) = 0;
};

class TDAnimationViewTimelineCell : public appkit::NSView, public TDDraggableViewDelegate {
  RT_CLASS(TDAnimationViewTimelineCell)
 public:
  static constexpr const char* kNibName = "TDAnimationViewTimelineCell";
  explicit TDAnimationViewTimelineCell(gfx::Rect frame = {});
  ~TDAnimationViewTimelineCell() override;

  std::weak_ptr<TDAnimationViewTimelineCellDelegate> delegate;
  void setPixelsPerSecondRatio(float ratio) { pixelsPerSecondRatio_ = ratio; }
  float pixelsPerSecondRatio() const { return pixelsPerSecondRatio_; }
  void setTimeStartOffset(float offset) { timeStartOffset_ = offset; }
  float timeStartOffset() const { return timeStartOffset_; }
  void setTimeline(const std::shared_ptr<TDModelAnimationTimeline>& timeline);
  const std::shared_ptr<TDModelAnimationTimeline>& timeline() const { return timeline_; }
  void setAction(const std::shared_ptr<TDModelActionScriptAnimation>& action);
  const std::shared_ptr<TDModelActionScriptAnimation>& action() const { return action_; }
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  void setSelectedAnimation(const std::shared_ptr<TDModelAnimation>& animation);
  const std::shared_ptr<TDModelAnimation>& selectedAnimation() const { return selectedAnimation_; }
  std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>> selectedDraggableAnimations() const;
  // The bar of a keyframe by its modelID, or none.
  std::shared_ptr<TDTimelineCellDraggableAnimation> draggableForAnimation(const TDModelAnimation& animation) const;
  gfx::Rect frameForDraggableOfAnimation(const TDModelAnimation& animation) const;
  std::shared_ptr<appkit::NSView> bottomBorder() const { return bottomBorder_.lock(); }

  void awakeFromNib() override;
  void prepareForReuse();
  // The nib's outlet.
  void setBottomBorder(const std::shared_ptr<appkit::NSView>& border) { bottomBorder_ = border; }

  // Brings the bars in line with the timeline's keyframes: moves the bars
  // that stay, adds bars for new keyframes, drops those of removed ones.
  void updateAnimations();
  // Re-places the bar of the keyframe that changed, if this row has one.
  void updateAnimation(const TDModelAnimation& animation);

  // ---- the bars' reports ----
  void uiViewDidBeginDragging(TDDraggableView& view) override;
  void uiViewDidDragToChangeFrame(TDDraggableView& view, const gfx::Rect& changes) override;
  void uiViewDidEndDragging(TDDraggableView& view) override;
  void uiViewDidClick(TDDraggableView& view) override;
  void uiViewDidRightClick(TDDraggableView& view) override;

  void viewDidMoveToSuperview() override;

 private:
  std::shared_ptr<TDTimelineCellDraggableAnimation> newDraggableForAnimation(
      const std::shared_ptr<TDModelAnimation>& animation);
  void addAnimations(const std::vector<std::shared_ptr<TDModelAnimation>>& animations);
  // Every bar leaves the row.
  void cleanup();
  // Draws `pressed` above every other view of the row.
  void draggablesSort(const std::shared_ptr<TDTimelineCellDraggableAnimation>& pressed);
  // The bar as the row holds it, for a report that names it by reference.
  std::shared_ptr<TDTimelineCellDraggableAnimation> barFor(TDDraggableView& view) const;
  void observeAnimation(const std::shared_ptr<TDModelAnimation>& animation);
  void stopObservingAnimation(const std::string& modelID);
  void stopObservingTimeline();

  std::uint64_t timelineObserver_ = 0;
  std::map<std::string, std::uint64_t> animationObservers_;
  float pixelsPerSecondRatio_ = 150;
  float timeStartOffset_ = 17;
  bool selected_ = false;
  std::shared_ptr<TDModelAnimationTimeline> timeline_;
  std::shared_ptr<TDModelActionScriptAnimation> action_;
  std::shared_ptr<TDModelAnimation> selectedAnimation_;
  std::map<std::string, std::shared_ptr<TDTimelineCellDraggableAnimation>, std::less<>> animationViews_;
  std::weak_ptr<appkit::NSView> bottomBorder_;
};

}  // namespace zelto
