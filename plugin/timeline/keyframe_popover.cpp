#include "plugin/timeline/keyframe_popover.h"

namespace zelto {

RT_DEFINE_CLASS(TDAnimationScriptActionCell, appkit::NSView)
RT_DEFINE_CLASS(TDAnimationMenu, appkit::NSViewController)

TDAnimationScriptActionCell::TDAnimationScriptActionCell(gfx::Rect frame) : NSView(frame) {}
void TDAnimationScriptActionCell::setData(const std::shared_ptr<TDAnimationScriptActionCellData>& data) { data_ = data; }
void TDAnimationScriptActionCell::updateFromModel() {}
void TDAnimationScriptActionCell::setLastCell(bool) {}
void TDAnimationScriptActionCell::prepareForReuse() {}
void TDAnimationScriptActionCell::curvePopupItemSelected(const rt::ObjectPtr&) {}
void TDAnimationScriptActionCell::textUpdated(const rt::ObjectPtr&) {}

std::shared_ptr<TDAnimationMenu> TDAnimationMenu::createFromNib() { return std::make_shared<TDAnimationMenu>(); }
void TDAnimationMenu::setAnimation(const std::shared_ptr<TDModelAnimation>&, const std::shared_ptr<TDModelAnimationTimeline>&,
                                   const std::optional<std::string>&) {}

}  // namespace zelto
