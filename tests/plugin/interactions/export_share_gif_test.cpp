// GIF and video files recorded by the hub, and shared GIF links.
#include "platform/appkit/nib.h"
#include "plugin/interactions/interactions_controller.h"
#include "plugin/timeline/animation_export_settings.h"
#include "plugin/ui/full_screen_loader.h"
#include "tests/plugin/interactions/export_share_fixture.h"

namespace zelto {
namespace {

class ExportShareGif : public ExportShareFixture {
 protected:
  // The editor's scenes come with its class-load step, as at the plug-in's load.
  void SetUp() override {
    ExportShareFixture::SetUp();
    TPInteractionsController::load();
  }
  std::shared_ptr<TPAnimationExportSettingsController> shownSettingsSheet() const {
    for (const auto& presented : presenter->presentedViewControllers())
      if (auto sheet = std::dynamic_pointer_cast<TPAnimationExportSettingsController>(presented)) return sheet;
    return nullptr;
  }
  static std::shared_ptr<TPAnimationExportSettings> settings(long fps) {
    auto s = TDModel::create<TPAnimationExportSettings>();
    s->fps = fps;
    s->scale = 100;
    return s;
  }
  // Moves the virtual clock on until the hub's recording has taken its
  // frames, at most a minute of it, then waits for the encoder to call back.
  void finishRecording() {
    for (int step = 0; step < 120 && hub->isExporting; ++step) ns::RunLoop::main().advance(0.5);
    waitFor([&] { return !hub->isExporting; });
  }
  // A GIF file of our own, as a finished recording leaves one.
  std::shared_ptr<TPAnimationExport> recordedGIF() {
    const std::string path = test::makeTempDir("export-share-gif") + "/clip.gif";
    std::ofstream(path, std::ios::binary) << "GIF89a\x01\x00\x01\x00";
    auto exporter = std::make_shared<TPAnimationExport>();
    exporter->setFileURL("file://" + path);
    return exporter;
  }
};

// The two file exports share one flow: a loader over the key window while
// recording, the flag set until the exporter calls back.
struct ExportShareFileCase {
  const char* name;
  std::function<void(TPInteractionsActions&, TPAnimationExport::Completion)> start;
};

const ExportShareFileCase kExportShareFileCases[] = {
    {"gif", [](TPInteractionsActions& hub, TPAnimationExport::Completion done) {
       hub.exportGifWithSettings(nullptr, std::move(done));
     }},
    {"video", [](TPInteractionsActions& hub, TPAnimationExport::Completion done) {
       hub.exportVideoAndSave(std::move(done));
     }},
};

TEST_F(ExportShareGif, AFileExportCallsBackOnceAndFreesTheHub) {
  for (const auto& c : kExportShareFileCases) {
    std::shared_ptr<TPAnimationExport> finished;
    int calls = 0;
    c.start(*hub, [&](const std::shared_ptr<TPAnimationExport>& exporter) {
      finished = exporter;
      ++calls;
      EXPECT_FALSE(hub->isExporting) << c.name << ": cleared before the caller hears";
    });
    EXPECT_TRUE(hub->isExporting) << c.name << ": the recording runs on the main loop";
    finishRecording();
    EXPECT_EQ(calls, 1) << c.name;
    EXPECT_TRUE(finished) << c.name;
    EXPECT_FALSE(hub->isExporting) << c.name;
    ns::RunLoop::main().advance(1);
    EXPECT_FALSE(TPFullScreenLoader::loaderForWindow(window)) << c.name << ": the loader went";
  }
}

TEST_F(ExportShareGif, ASecondExportWhileOneRunsDoesNothing) {
  for (const auto& c : kExportShareFileCases) {
    hub->isExporting = true;
    int calls = 0;
    c.start(*hub, [&](const std::shared_ptr<TPAnimationExport>&) { ++calls; });
    EXPECT_EQ(calls, 0) << c.name;
    EXPECT_FALSE(TPFullScreenLoader::loaderForWindow(window)) << c.name << ": no loader";
    EXPECT_TRUE(hub->isExporting) << c.name;
  }
}

TEST_F(ExportShareGif, SharingAGIFStartsFromTheModelsSettingsAndStoresTheChosenOnes) {
  component->exportSettings = settings(10);
  int completions = 0;
  hub->shareGIF([&] { ++completions; });
  auto sheet = shownSettingsSheet();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->originalSize(), (gfx::Size{component->width, component->height}));
  EXPECT_EQ(sheet->settings(), component->exportSettings);
  auto chosen = settings(25);
  sheet->completionBlock()(chosen);
  EXPECT_EQ(component->exportSettings, chosen);
  // The service refuses the GIF's link: the sheet says the upload failed
  // instead of waiting for a link.
  (*cloud)->failRoute({.method = "POST", .path = "/gifs/", .status = 500});
  finishRecording();
  auto link = shownLinkSheet();
  ASSERT_TRUE(link);
  waitFor([&] { return completions > 0; });
  settle();
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(hub->isExporting);
  EXPECT_NE(link->statusLabel()->stringValue().find("Upload failed"), std::string::npos);
  EXPECT_EQ(link->resultLabel()->stringValue(), "Upload Failed.");
}

TEST_F(ExportShareGif, CancellingTheSettingsExportsNothing) {
  auto before = settings(12);
  component->exportSettings = before;
  int completions = 0;
  hub->shareGIF([&] { ++completions; });
  auto sheet = shownSettingsSheet();
  ASSERT_TRUE(sheet);
  sheet->cancelButtonClicked(nullptr);
  settle();
  EXPECT_EQ(component->exportSettings, before);
  EXPECT_FALSE(shownLinkSheet());
  EXPECT_EQ(completions, 0);
}

TEST_F(ExportShareGif, ARecordedGIFIsUploadedAndItsLinkShown) {
  int completions = 0;
  hub->shareRecordedGIF(recordedGIF(), [&] { ++completions; });
  auto link = shownLinkSheet();
  ASSERT_TRUE(link);
  ASSERT_TRUE(waitFor([&] { return completions > 0; }));
  settle();
  EXPECT_EQ(link->textField()->stringValue().rfind(cloud->url("/gifs/"), 0), 0u) << link->textField()->stringValue();
  EXPECT_EQ(link->requireLoginCheckbox()->state(), appkit::NSControlStateValueOn);
}

}  // namespace
}  // namespace zelto
