/*
 * Exports the editing context's component off screen. start builds a state view from the model's
 * copyAs result, with the exporter as its delegate. On the next main-loop turn, beginRecording
 * starts a view recorder and plays all animations slowed by the play factor. The recorder's
 * callback reaches recordingDone, which runs the completion once and then either offers the save
 * panel or ends. A saved copy is written to a temporary file beside the target and renamed over
 * it. From begin until done the exporter holds itself in retainCycle, and it answers the
 * off-screen views' delegate calls by forwarding lookups to the canvas delegate.
 */
#include "plugin/timeline/animation_export.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/appkit/alert.h"
#include "platform/appkit/file_panels.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/uuid.h"
#include "platform/foundation/workspace.h"
#include "plugin/foundation/logging.h"
#include "plugin/preview/window_context.h"
#include "plugin/timeline/view_recorder.h"

namespace zelto {

RT_DEFINE_CLASS(TPAnimationExport, rt::Object)

namespace {

// Maps each byte on its own; the unsigned char cast keeps bytes above 127 valid input for toupper
// and tolower.
std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Settings are left unset here; each entry point either sets them or leaves them to start.
std::shared_ptr<TPAnimationExport> newExport(const std::shared_ptr<TDWindowContext>& context, bool showSaveModal,
                                             TPAnimationExport::Completion completion, int type) {
  auto exporter = std::make_shared<TPAnimationExport>();
  exporter->context = context;
  exporter->completion = std::move(completion);
  exporter->showSaveModal = showSaveModal;
  exporter->type = type;
  return exporter;
}

// The user's copy of a recording at `target`: written under a new name
// beside it, then renamed over it, so that a failed copy leaves whatever
// was at `target` untouched and never a partial file. The reason when it
// fails.
std::optional<std::string> saveCopy(const std::string& from, const std::string& target) {
  namespace fs = std::filesystem;
  const fs::path to(target);
  // The temporary file gets a hidden name with a fresh UUID and sits in the target's own folder,
  // so the rename stays within one directory.
  const fs::path part = to.parent_path() / ("." + to.filename().string() + "." + ns::uuidString() + ".part");
  {
    // The streams live in this block, so both files are closed before the rename.
    std::ifstream in(from, std::ios::binary);
    if (!in) return "The recording " + from + " cannot be read.";
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return "The file cannot be written in " + to.parent_path().string() + ".";
    out << in.rdbuf();
    out.flush();
    // A failed write or read removes the partial file and returns the reason.
    if (!out || in.bad()) {
      out.close();
      ns::removeItem(part.string());
      return "The file could not be written completely.";
    }
  }
  std::error_code ec;
  // rename replaces an existing file at the target; on failure the temporary file is removed and
  // the target is left as it was.
  fs::rename(part, to, ec);
  if (ec) {
    ns::removeItem(part.string());
    return "The file could not replace " + target + ": " + ec.message();
  }
  return std::nullopt;
}

}  // namespace

void TPAnimationExport::exportGifWithContext(const std::shared_ptr<TDWindowContext>& context, bool showSaveModal,
                                             Completion completion) {
  tpProtect("+[TPAnimationExport exportGifWithContext:showSaveModal:completion:]", [&] {
    auto exporter = newExport(context, showSaveModal, std::move(completion), 0);
    exporter->settings = TPAnimationExportSettings::load();
    begin(exporter);
  });
}

void TPAnimationExport::exportGifWithContext(const std::shared_ptr<TDWindowContext>& context,
                                             const std::shared_ptr<TPAnimationExportSettings>& settings,
                                             bool showSaveModal, Completion completion) {
  tpProtect("+[TPAnimationExport exportGifWithContext:settings:showSaveModal:completion:]", [&] {
    auto exporter = newExport(context, showSaveModal, std::move(completion), 0);
    // Null settings fall back to the stored ones.
    exporter->settings = settings ? settings : TPAnimationExportSettings::load();
    begin(exporter);
  });
}

void TPAnimationExport::exportMP4WithContext(const std::shared_ptr<TDWindowContext>& context, bool showSaveModal,
                                             Completion completion) {
  tpProtect("+[TPAnimationExport exportMP4WithContext:showSaveModal:completion:]", [&] {
    // No settings are given, so start creates defaults at 30 fps.
    begin(newExport(context, showSaveModal, std::move(completion), 1));
  });
}

void TPAnimationExport::begin(const std::shared_ptr<TPAnimationExport>& exporter) {
  // Set before start, so the deferred recording steps find the exporter still alive after the
  // caller lets go.
  exporter->retainCycle = exporter;
  exporter->start();
}

// For 500x300 this gives floor(2.5) = 2, and for 1000x400 it gives 5. For 100x100 it gives
// floor(0.5) = 0, which is raised to 2.
float TPAnimationExport::playFactorForSize(gfx::Size size) {
  float m = float(std::max(size.width, size.height));
  return std::max(2.0f, std::floor(m / 200.0f));
}

void TPAnimationExport::start() {
  tpProtect("-[TPAnimationExport start]", [&] {
    if (settings) {
      // Written back, so a caller's record keeps the frame rate used.
      settings->fps = std::clamp(settings->fps, 1L, 30L);
    } else {
      settings = TPAnimationExportSettings::create<TPAnimationExportSettings>();
      settings->fps = 30;
    }
    auto model = context ? context->model() : nullptr;
    auto copy = model ? model->copyAs<TDModelView>() : nullptr;
    if (copy) {
      auto self = std::static_pointer_cast<TPAnimationExport>(shared_from_this());
      stateView_ = TPStateView::stateViewForModel(copy, copy->defaultState(), self);
      if (stateView_) stateView_->setAnimationPreviewStyle();
    }
    // The live views settle on the next turn before the first snapshot.
    auto self = std::static_pointer_cast<TPAnimationExport>(shared_from_this());
    ns::RunLoop::main().async([self] { self->beginRecording(); });
  });
}

void TPAnimationExport::beginRecording() {
  tpProtect("-[TPAnimationExport beginRecording]", [&] {
    TDUIViewPtr root = stateView_ ? stateView_->rootView() : nullptr;
    // With no root view the export fails at once, through recordingDone with no recorder.
    if (!root) {
      error_ = "The component cannot be shown";
      recordingDone(nullptr);
      return;
    }
    playFactor_ = playFactorForSize(root->frame().size());
    // For 1.5 s of transitions and a play factor of 2, this gives 1.5 × 2 + 2 = 5 s.
    duration_ = root->totalAnimationsDuration() * double(playFactor_) + kTrailingSeconds;
    auto self = std::static_pointer_cast<TPAnimationExport>(shared_from_this());
    // The recorder's callback holds the exporter as well, until the recording ends.
    auto recorder = TPViewRecorder::recordView(root, duration_, type, playFactor_, settings,
                                               [self](const std::shared_ptr<TPViewRecorder>& r) { self->recordingDone(r); });
    recorder_ = recorder;
    recorder->start();  // the first snapshot: the component before any step
    // Set only after the recorder has started, so shouldUseAnimatorForView answers false until
    // then.
    didBeginAnimation = true;
    root->playFactor = playFactor_;
    root->playAllAnimations(nullptr);
  });
}

void TPAnimationExport::recordingDone(const std::shared_ptr<TPViewRecorder>& recorder) {
  tpProtect("-[TPAnimationExport recordingDone]", [&] {
    // The first error wins: a recorder error only fills an empty one.
    if (recorder && recorder->error() && !error_) error_ = recorder->error();
    // fileURL_ stays empty when anything failed or there is no recorder.
    fileURL_ = error_ || !recorder ? std::string() : recorder->fileURL();
    if (stateView_) stateView_->removeFromSuperview();
    stateView_.reset();
    recorder_.reset();
    auto self = std::static_pointer_cast<TPAnimationExport>(shared_from_this());
    // Moved out and cleared, so the completion runs at most once even if recordingDone is reached
    // again.
    auto block = std::move(completion);
    completion = nullptr;
    if (block) block(self);
    // A failed recording has nothing to save.
    if (showSaveModal && !error_)
      showSave(type == 1 ? "mp4" : "gif");
    else
      done();
  });
}

void TPAnimationExport::showSave(const std::string& extension) {
  tpProtect("-[TPAnimationExport showSave:]", [&] {
    auto panel = appkit::NSSavePanel::savePanel();
    // The default name is animation.<ext>, the prompt reads like "Save GIF", and both cases of the
    // extension are allowed.
    panel->setNameFieldStringValue("animation." + extension);
    panel->setPrompt("Save " + upper(extension));
    panel->setAllowedFileTypes({lower(extension), upper(extension)});
    panel->setExtensionHidden(false);
    auto window = context ? context->relatedWindow.lock() : nullptr;
    auto self = std::static_pointer_cast<TPAnimationExport>(shared_from_this());
    // With no context or window, the sheet is given a null window.
    panel->beginSheetModalForWindow(window, [self, panel, window](long response) {
      tpProtect("-[TPAnimationExport showSave:]_block_invoke", [&] {
        // Cancel, or a missing URL, just ends the export.
        if (response != appkit::NSModalResponseOK || !panel->URL()) return self->done();
        const std::string chosen = *panel->URL();
        auto alert = std::make_shared<appkit::NSAlert>();
        alert->setIcon("osx_icon_forApp");
        if (auto why = saveCopy(self->fileURL_, chosen)) {
          // The recording stays where it was; the user hears why nothing was saved.
          tpLogErrorLine("-[TPAnimationExport showSave:]_block_invoke", *why);
          alert->setAlertStyle(appkit::NSAlertStyle::Critical);
          alert->setMessageText(self->type == 1 ? "The video could not be saved" : "The GIF could not be saved");
          alert->setInformativeText(*why);
          alert->addButtonWithTitle("Dismiss");
          alert->beginSheetModalForWindow(window, nullptr);
          return self->done();
        }
        // After a successful save, fileURL() is the chosen path and no longer the recording.
        self->fileURL_ = chosen;
        // Decided from the last three characters of the chosen path, compared as written.
        const bool gif = chosen.size() >= 3 && chosen.compare(chosen.size() - 3, 3, "gif") == 0;
        alert->setMessageText(gif ? "GIF Saved 😎" : "Video Saved 😎");
        alert->addButtonWithTitle("Show in Finder");
        alert->addButtonWithTitle("Dismiss");
        // Everything up to and including the last slash; with no slash it is empty.
        std::string folder = chosen.substr(0, chosen.find_last_of('/') + 1);
        alert->beginSheetModalForWindow(window, [chosen, folder](long answer) {
          // The first button is Show in Finder, which selects the file in its folder.
          if (answer == appkit::NSAlertFirstButtonReturn) ns::Workspace::shared().selectFile(chosen, folder);
        });
        self->done();
      });
    });
  });
}

// Releasing the self-reference may end the exporter if nothing else holds it.
void TPAnimationExport::done() { retainCycle.reset(); }

std::shared_ptr<TDUIViewDelegate> TPAnimationExport::canvasDelegate() const {
  // Asset and view lookups are forwarded to the context's canvas delegate; with either one gone,
  // they return none.
  return context ? context->uiViewDelegate.lock() : nullptr;
}

std::optional<std::string> TPAnimationExport::pathToAssetsLibraryForView(TDUIView& view) {
  auto d = canvasDelegate();
  return d ? d->pathToAssetsLibraryForView(view) : std::nullopt;
}

std::optional<std::string> TPAnimationExport::pathToAssetWithName(const std::string& name, TDAssetType type) {
  auto d = canvasDelegate();
  return d ? d->pathToAssetWithName(name, type) : std::nullopt;
}

// No assets are offered to the off-screen views.
std::vector<TDAssetPtr> TPAnimationExport::availableAssetsForView(TDUIView&, TDAssetType) { return {}; }

TDUIViewPtr TPAnimationExport::viewForModel(const TDModelViewPtr& model) {
  auto d = canvasDelegate();
  return d ? d->viewForModel(model) : nullptr;
}

}  // namespace zelto
