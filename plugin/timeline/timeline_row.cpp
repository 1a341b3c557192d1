#include "plugin/timeline/timeline_row.h"

namespace zelto {

RT_DEFINE_CLASS(TDAnimationViewTimelineCell, appkit::NSView)

TDAnimationViewTimelineCell::TDAnimationViewTimelineCell(gfx::Rect frame) : NSView(frame) {}
TDAnimationViewTimelineCell::~TDAnimationViewTimelineCell() = default;
void TDAnimationViewTimelineCell::setTimeline(const std::shared_ptr<TDModelAnimationTimeline>& timeline) {
  timeline_ = timeline;
}
void TDAnimationViewTimelineCell::setAction(const std::shared_ptr<TDModelActionScriptAnimation>& action) {
  action_ = action;
}
void TDAnimationViewTimelineCell::setSelected(bool selected) { selected_ = selected; }
void TDAnimationViewTimelineCell::setSelectedAnimation(const std::shared_ptr<TDModelAnimation>& animation) {
  selectedAnimation_ = animation;
}
std::vector<std::shared_ptr<TDTimelineCellDraggableAnimation>> TDAnimationViewTimelineCell::selectedDraggableAnimations()
    const {
  return {};
}
std::shared_ptr<TDTimelineCellDraggableAnimation> TDAnimationViewTimelineCell::draggableForAnimation(
    const TDModelAnimation&) const {
  return nullptr;
}
gfx::Rect TDAnimationViewTimelineCell::frameForDraggableOfAnimation(const TDModelAnimation&) const { return {}; }
void TDAnimationViewTimelineCell::awakeFromNib() {}
void TDAnimationViewTimelineCell::prepareForReuse() {}

}  // namespace zelto
