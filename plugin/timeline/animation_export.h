#pragma once
// Records the editing context's component to an animated GIF or an MP4
// file, then (when asked) offers a save panel for it.
#include <functional>
#include <memory>
#include <string>

#include "plugin/preview/interactions_services.h"
#include "plugin/timeline/animation_export_settings.h"

namespace zelto {

class TPAnimationExport : public rt::Object {
  RT_CLASS(TPAnimationExport)
 public:
  using Completion = std::function<void(const std::shared_ptr<TPAnimationExport>& exporter)>;

  // With the settings stored in the user defaults.
  static void exportGifWithContext(const std::shared_ptr<TDWindowContext>& context, bool showSaveModal,
                                   Completion completion);
  static void exportGifWithContext(const std::shared_ptr<TDWindowContext>& context,
                                   const std::shared_ptr<TPAnimationExportSettings>& settings, bool showSaveModal,
                                   Completion completion);
  static void exportMP4WithContext(const std::shared_ptr<TDWindowContext>& context, bool showSaveModal,
                                   Completion completion);

  // The written file; empty when recording failed.
  const std::string& fileURL() const { return fileURL_; }
  void setFileURL(std::string path) { fileURL_ = std::move(path); }

 private:
  std::string fileURL_;
};

}  // namespace zelto
