#pragma once
// The sheet that edits the recording settings. Its scale, width and height
// fields are linked through the component's size; only the percentage
// reaches the record. It edits the record it was given in place, and only
// when confirmed.
#include <functional>
#include <memory>

#include "platform/appkit/text_field.h"
#include "platform/graphics/geometry.h"
#include "plugin/model/animation_export_settings.h"
#include "plugin/ui/dialog_controller.h"

namespace appkit {
class NSButton;
class NSSegmentedControl;
class NSView;
}  // namespace appkit

namespace zelto {

class TPAnimationExportSettingsController : public TDDialogController, public appkit::NSTextFieldDelegate {
  RT_CLASS(TPAnimationExportSettingsController)
 public:
  static constexpr const char* kIdentifier = "TPAnimationExportSettingsController";
  // The largest scale a confirmed sheet stores: four times the component's
  // size is beyond any screen's backing scale, and the GIF recorder keeps
  // every frame in memory.
  static constexpr long kMaximumScale = 400;
  using Completion = std::function<void(const std::shared_ptr<TPAnimationExportSettings>&)>;

  TPAnimationExportSettingsController();

  // The size the scale, width and height fields refer to; zero when unknown.
  void setOriginalSize(gfx::Size size) { originalSize_ = size; }
  gfx::Size originalSize() const { return originalSize_; }
  void setSettings(std::shared_ptr<TPAnimationExportSettings> settings) { settings_ = std::move(settings); }
  const std::shared_ptr<TPAnimationExportSettings>& settings() const { return settings_; }
  void setCompletionBlock(Completion block) { completion_ = std::move(block); }
  const Completion& completionBlock() const { return completion_; }

  // Outlets (the sheet's view holds them).
  std::shared_ptr<appkit::NSTextField> textFieldForFPS() const { return textFieldForFPS_.lock(); }
  std::shared_ptr<appkit::NSTextField> textFieldForScale() const { return textFieldForScale_.lock(); }
  std::shared_ptr<appkit::NSTextField> textFieldForWidth() const { return textFieldForWidth_.lock(); }
  std::shared_ptr<appkit::NSTextField> textFieldForHeight() const { return textFieldForHeight_.lock(); }
  std::shared_ptr<appkit::NSButton> checkboxForTransparent() const { return checkboxForTransparent_.lock(); }
  std::shared_ptr<appkit::NSSegmentedControl> segmentedControlForLoop() const { return segmentedControlForLoop_.lock(); }
  std::shared_ptr<appkit::NSView> topBgView() const { return topBgView_.lock(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear() override;
  void controlTextDidChange(const ns::Notification& notification) override;
  void performClicked(const rt::ObjectPtr& sender);
  void cancelClicked(const rt::ObjectPtr& sender);

 private:
  gfx::Size originalSize_;
  std::shared_ptr<TPAnimationExportSettings> settings_;
  Completion completion_;
  std::weak_ptr<appkit::NSTextField> textFieldForFPS_, textFieldForScale_, textFieldForWidth_, textFieldForHeight_;
  std::weak_ptr<appkit::NSButton> checkboxForTransparent_;
  std::weak_ptr<appkit::NSSegmentedControl> segmentedControlForLoop_;
  std::weak_ptr<appkit::NSView> topBgView_;
};

// Registers the sheet's builder in the "Interactions" storyboard (again is
// harmless).
void registerAnimationExportSettingsScene();

}  // namespace zelto
