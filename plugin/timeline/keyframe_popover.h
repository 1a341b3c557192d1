#pragma once
// The keyframe popover: start time, duration and easing curve of one
// keyframe, written into it at once.
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/view.h"
#include "platform/appkit/view_controller.h"
#include "plugin/model/timeline.h"

namespace appkit {
class NSPopUpButton;
class NSTextField;
}  // namespace appkit

namespace zelto {

struct TDAnimationScriptActionCellData {
  std::shared_ptr<TDModelAnimation> animation;
  std::shared_ptr<TDModelAnimationTimeline> timeline;
  std::optional<std::string> viewName;
};

class TDAnimationScriptActionCell : public appkit::NSView {
  RT_CLASS(TDAnimationScriptActionCell)
 public:
  static constexpr const char* kNibName = "TDAnimationScriptActionCell";
  explicit TDAnimationScriptActionCell(gfx::Rect frame = {});

  void setData(const std::shared_ptr<TDAnimationScriptActionCellData>& data);
  const std::shared_ptr<TDAnimationScriptActionCellData>& data() const { return data_; }
  void updateFromModel();
  void setLastCell(bool last);
  void prepareForReuse();
  void curvePopupItemSelected(const rt::ObjectPtr& sender);
  void textUpdated(const rt::ObjectPtr& sender);

 private:
  std::shared_ptr<TDAnimationScriptActionCellData> data_;
};

class TDAnimationMenu : public appkit::NSViewController {
  RT_CLASS(TDAnimationMenu)
 public:
  static constexpr const char* kIdentifier = "TDAnimationMenu";
  // From the storyboard "TPScriptAnimationVC".
  static std::shared_ptr<TDAnimationMenu> createFromNib();
  void setAnimation(const std::shared_ptr<TDModelAnimation>& animation,
                    const std::shared_ptr<TDModelAnimationTimeline>& timeline,
                    const std::optional<std::string>& viewName);
  std::shared_ptr<TDAnimationScriptActionCell> cell;
};

}  // namespace zelto
