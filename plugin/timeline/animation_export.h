#pragma once
// Records the editing context's component to an animated GIF or an MP4
// file, off screen, then (when asked) offers a save panel for it.
//
// Contract: each class method starts a new export at once. The export
// copies the component's model, builds a state view of the copy in its
// default state (never shown), plays all transitions on it slowed down by
// a play factor that grows with the component's size, and records it for
// the slowed-down length of the transitions plus two seconds. The
// completion runs once, on the main thread, as soon as the file exists and
// before any save panel; when the recording failed `fileURL` is empty,
// `error` says why and no panel is offered. A saved copy is written beside
// the chosen file and renamed over it; when that fails the user is told
// why and the old file stays. The export keeps itself alive until it ends.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plugin/preview/interactions_services.h"
#include "plugin/preview/state_view.h"
#include "plugin/timeline/animation_export_settings.h"

namespace zelto {

class TPViewRecorder;

class TPAnimationExport : public rt::Object, public TPStateViewDelegate {
  RT_CLASS(TPAnimationExport)
 public:
  using Completion = std::function<void(const std::shared_ptr<TPAnimationExport>& exporter)>;
  // Seconds recorded after the slowed-down transitions.
  static constexpr double kTrailingSeconds = 2;

  // With the settings stored in the user defaults.
  static void exportGifWithContext(const std::shared_ptr<TDWindowContext>& context, bool showSaveModal,
                                   Completion completion);
  static void exportGifWithContext(const std::shared_ptr<TDWindowContext>& context,
                                   const std::shared_ptr<TPAnimationExportSettings>& settings, bool showSaveModal,
                                   Completion completion);
  static void exportMP4WithContext(const std::shared_ptr<TDWindowContext>& context, bool showSaveModal,
                                   Completion completion);

  // floor(larger side / 200), at least 2.
  static float playFactorForSize(gfx::Size size);

  // The written file (after a save, the saved copy); empty when recording failed.
  const std::string& fileURL() const { return fileURL_; }
  void setFileURL(std::string path) { fileURL_ = std::move(path); }
  const std::optional<std::string>& error() const { return error_; }

  bool showSaveModal = false;
  bool didBeginAnimation = false;
  int type = 0;  // 0 GIF, 1 MP4
  std::shared_ptr<TPAnimationExportSettings> settings;
  std::shared_ptr<TDWindowContext> context;
  Completion completion;
  // The export itself while it runs: its callers let it go at once.
  std::shared_ptr<TPAnimationExport> retainCycle;

  // The off-screen state view and the recorder while they are in use.
  const std::shared_ptr<TPStateView>& stateView() const { return stateView_; }
  const std::shared_ptr<TPViewRecorder>& recorder() const { return recorder_; }
  float playFactor() const { return playFactor_; }
  double recordingDuration() const { return duration_; }

  void start();
  void showSave(const std::string& extension);
  void done();

  // ---- delegate of the off-screen views ----
  std::optional<std::string> pathToAssetsLibraryForView(TDUIView& view) override;
  std::optional<std::string> pathToAssetWithName(const std::string& name, TDAssetType type) override;
  std::vector<TDAssetPtr> availableAssetsForView(TDUIView& view, TDAssetType type) override;
  void viewDidChangeSuperview(TDUIView&) override {}
  void viewDidChangeHierarchy(TDUIView&) override {}
  std::shared_ptr<TDModelApp> ownerAppForView(TDUIView&) override { return nullptr; }
  bool shouldUseAnimatorForView(TDUIView&) override { return didBeginAnimation; }
  bool hierarchyChangeAllowedForView(TDUIView&) override { return false; }
  void viewDidSelectAction(TDUIView&, const TDModelActionPtr&) override {}
  void viewSelected(TDUIView&) override {}
  TDUIViewPtr viewForModel(const TDModelViewPtr& model) override;
  void visibleRectUpdatedForView(TDUIView&) override {}
  void viewWantsToAddModel(TDUIView&, const TDModelViewPtr&, TDUIView&) override {}
  bool viewRequiresImageSize(TDUIView&, gfx::Size, const std::string&) override { return false; }
  void stateViewDidUpdateState(TPStateView&) override {}
  void nonStateModelDidUpdate(const rt::ObjectPtr&) override {}

 private:
  static void begin(const std::shared_ptr<TPAnimationExport>& exporter);
  void beginRecording();
  void recordingDone(const std::shared_ptr<TPViewRecorder>& recorder);
  std::shared_ptr<TDUIViewDelegate> canvasDelegate() const;

  std::string fileURL_;
  std::optional<std::string> error_;
  std::shared_ptr<TPStateView> stateView_;
  std::shared_ptr<TPViewRecorder> recorder_;
  float playFactor_ = 2;
  double duration_ = 0;
};

}  // namespace zelto
