#pragma once
// The keyframe popover: start time, duration and easing curve of one
// keyframe, written into it at once.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/view.h"
#include "platform/appkit/view_controller.h"
#include "plugin/model/timeline.h"

namespace appkit {
class NSPopUpButton;
class NSTextField;
}  // namespace appkit

namespace zelto {

// Registers the nib "TDAnimationScriptActionCell" and the scene
// "TDAnimationMenu" of the storyboard "TPScriptAnimationVC"; again after the
// registry was cleared.
void registerKeyframePopoverScene();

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
  void awakeFromNib() override;

  // The curve names the pop-up offers, in its order.
  static const std::vector<std::string>& curveNames();
  // A typed time on the 0.1 s grid, never below 0: text that does not
  // start with a number, or that reads as no finite number, gives 0.
  static float secondsFromText(const std::string& text);

  // The nib's outlets.
  void setOutlets(const std::shared_ptr<appkit::NSTextField>& titleLabel,
                  const std::shared_ptr<appkit::NSTextField>& startTextField,
                  const std::shared_ptr<appkit::NSTextField>& durationTextField,
                  const std::shared_ptr<appkit::NSPopUpButton>& curvePopup,
                  const std::shared_ptr<appkit::NSView>& bottomBorder);
  std::shared_ptr<appkit::NSTextField> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<appkit::NSTextField> startTextField() const { return startTextField_.lock(); }
  std::shared_ptr<appkit::NSTextField> durationTextField() const { return durationTextField_.lock(); }
  std::shared_ptr<appkit::NSPopUpButton> curvePopup() const { return curvePopup_.lock(); }
  std::shared_ptr<appkit::NSView> bottomBorder() const { return bottomBorder_.lock(); }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::shared_ptr<TDAnimationScriptActionCellData> data_;
  std::weak_ptr<appkit::NSTextField> titleLabel_;
  std::weak_ptr<appkit::NSTextField> startTextField_;
  std::weak_ptr<appkit::NSTextField> durationTextField_;
  std::weak_ptr<appkit::NSPopUpButton> curvePopup_;
  std::weak_ptr<appkit::NSView> bottomBorder_;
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

  // The scene's view, of the popover's size.
  void loadView() override;
  void viewDidLoad() override;

 private:
  void loadCellIfNeeded();
};

}  // namespace zelto
