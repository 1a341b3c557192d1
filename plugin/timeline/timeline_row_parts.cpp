#include "plugin/timeline/timeline_row_parts.h"

#include "platform/appkit/menu.h"

namespace zelto {

RT_DEFINE_CLASS(TDAnimationViewTitleCell, appkit::NSView)
RT_DEFINE_CLASS(TDTimelineCellDraggableAnimation, TDDraggableView)
RT_DEFINE_CLASS(TDInteractiveView, appkit::NSView)
RT_DEFINE_CLASS(TDTimeBarNote, appkit::NSView)
RT_DEFINE_CLASS(TDCollectionViewItem, appkit::NSCollectionViewItem)

TDAnimationViewTitleCell::TDAnimationViewTitleCell(gfx::Rect frame) : NSView(frame) {}
TDAnimationViewTitleCell::~TDAnimationViewTitleCell() = default;
void TDAnimationViewTitleCell::setPresentedModel(const std::shared_ptr<TDModelView>& model) { presentedModel_ = model; }
void TDAnimationViewTitleCell::awakeFromNib() {}
void TDAnimationViewTitleCell::updateFromModel() {}
std::shared_ptr<appkit::NSMenu> TDAnimationViewTitleCell::defaultMenu() { return nullptr; }
void TDAnimationViewTitleCell::moveUp(const rt::ObjectPtr&) {}
void TDAnimationViewTitleCell::moveDown(const rt::ObjectPtr&) {}
void TDAnimationViewTitleCell::showRightClickMenuWithEvent(appkit::NSEvent&) {}
void TDAnimationViewTitleCell::rightMouseUp(appkit::NSEvent& event) { NSView::rightMouseUp(event); }

TDTimelineCellDraggableAnimation::TDTimelineCellDraggableAnimation(gfx::Rect frame) : TDDraggableView(frame) {}
void TDTimelineCellDraggableAnimation::drawRect(gfx::Context&, const gfx::Rect&) {}

void TDInteractiveView::mouseDown(appkit::NSEvent& event) { NSView::mouseDown(event); }
void TDInteractiveView::mouseDragged(appkit::NSEvent& event) { NSView::mouseDragged(event); }
void TDInteractiveView::mouseUp(appkit::NSEvent& event) { NSView::mouseUp(event); }

std::shared_ptr<TDTimeBarNote> TDTimeBarNote::viewWithNoteText(const std::string&) {
  return std::make_shared<TDTimeBarNote>(gfx::Rect{0, 0, 30, 25});
}

void TDCollectionViewItem::setSelected(bool selected) { NSCollectionViewItem::setSelected(selected); }

}  // namespace zelto
