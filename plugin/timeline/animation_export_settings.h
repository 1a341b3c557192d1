#pragma once
// The sheet that edits the recording settings.
#include <functional>
#include <memory>

#include "platform/graphics/geometry.h"
#include "plugin/model/animation_export_settings.h"
#include "plugin/ui/dialog_controller.h"

namespace zelto {

class TPAnimationExportSettingsController : public TDDialogController {
  RT_CLASS(TPAnimationExportSettingsController)
 public:
  static constexpr const char* kIdentifier = "TPAnimationExportSettingsController";
  using Completion = std::function<void(const std::shared_ptr<TPAnimationExportSettings>&)>;

  // The size the scale, width and height fields refer to; zero when unknown.
  void setOriginalSize(gfx::Size size) { originalSize_ = size; }
  gfx::Size originalSize() const { return originalSize_; }
  void setSettings(std::shared_ptr<TPAnimationExportSettings> settings) { settings_ = std::move(settings); }
  const std::shared_ptr<TPAnimationExportSettings>& settings() const { return settings_; }
  void setCompletionBlock(Completion block) { completion_ = std::move(block); }
  const Completion& completionBlock() const { return completion_; }

 private:
  gfx::Size originalSize_;
  std::shared_ptr<TPAnimationExportSettings> settings_;
  Completion completion_;
};

}  // namespace zelto
