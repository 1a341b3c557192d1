// What becomes of a finished recording: saved as a movie file through the
// save panel, or uploaded for a component link that shows the video.
#include <algorithm>

#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "plugin/cloud/share_controller.h"
#include "tests/plugin/cloud_publish/fake_cloud.h"
#include "tests/plugin/interactions/screen_recording_fixture.h"

namespace zelto {
namespace {

class ScreenRecordingMovieTest : public ScreenRecordingFixture {
 protected:
  // Captured, finished, and the dialog's button for `save` (else share) pressed.
  void finishAndChoose(bool save) {
    capture();
    hub->recordView->finishButton()->performClick(nullptr);
    ns::RunLoop::main().runUntilIdle();
    auto shown = dialog();
    ASSERT_TRUE(shown);
    if (save)
      shown->leftPerformButtonClicked(nullptr);
    else
      shown->performButtonClicked(nullptr);
    ns::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(dialog());
  }
  std::string target() const { return folder + "/saved/animation.mov"; }
};

TEST_F(ScreenRecordingMovieTest, SavingAsksForAMovieFileOnTheEditorWindow) {
  appkit::ScriptedFilePanels::shared().pushCancel();
  finishAndChoose(true);
  auto panels = appkit::ScriptedFilePanels::shared().panels();
  ASSERT_EQ(panels.size(), 1u);
  EXPECT_FALSE(panels[0].open);
  EXPECT_TRUE(panels[0].sheet);
  EXPECT_EQ(panels[0].prompt, "Save MOV");
  EXPECT_EQ(panels[0].allowedFileTypes, (std::vector<std::string>{"mov", "MOV"}));
  EXPECT_EQ(panels[0].nameFieldStringValue, "animation.mov");
  EXPECT_FALSE(panels[0].extensionHidden);
  // Cancelled: the recording stays where the recorder wrote it.
  EXPECT_EQ(contents(movie), "movie bytes");
  EXPECT_TRUE(launches.empty());
}

TEST_F(ScreenRecordingMovieTest, SavingReplacesAnExistingFileDeletesTheRecordingAndRevealsTheFile) {
  ASSERT_TRUE(ns::writeFileAtomically(target(), std::string("an older movie")));
  appkit::ScriptedFilePanels::shared().pushPath(target());
  finishAndChoose(true);
  EXPECT_EQ(contents(target()), "movie bytes");
  EXPECT_FALSE(ns::fileExists(movie));
  EXPECT_EQ(launches, (std::vector<std::vector<std::string>>{{"xdg-open", folder + "/saved"}}));
  EXPECT_TRUE(alerts().empty());
}

TEST_F(ScreenRecordingMovieTest, AFailingCopyLeavesTheSavedFileIntactAndSaysSo) {
  ASSERT_TRUE(ns::writeFileAtomically(target(), std::string("an older movie")));
  appkit::ScriptedFilePanels::shared().pushPath(target());
  capture();
  // The recording cannot be read: it is a folder now.
  ASSERT_TRUE(ns::removeItem(movie));
  ASSERT_TRUE(ns::createDirectory(movie, false));
  hub->recordView->finishButton()->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(dialog());
  dialog()->leftPerformButtonClicked(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(contents(target()), "an older movie");
  EXPECT_TRUE(ns::fileExists(movie));  // not deleted
  EXPECT_TRUE(launches.empty());       // nothing revealed
  EXPECT_EQ(alerts(), (std::vector<std::string>{"The video could not be saved."}));
}

TEST_F(ScreenRecordingMovieTest, AFailedUploadIsShownKeepsTheVideoAddressAndMakesNoLink) {
  component->videoURL = "http://127.0.0.1:9/earlier.mov";
  finishAndChoose(false);
  std::shared_ptr<TDPresentLinkController> link;
  for (const auto& presented : mainVC->presentedViewControllers())
    if (auto l = std::dynamic_pointer_cast<TDPresentLinkController>(presented)) link = l;
  ASSERT_TRUE(link);
  // The cloud here refuses connections.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] {
    auto status = link->statusLabel();
    std::string text = status ? status->stringValue() : "";
    return text == "Upload Failed." || text.rfind("Upload failed:", 0) == 0;
  }));
  EXPECT_EQ(component->videoURL, "http://127.0.0.1:9/earlier.mov");
  EXPECT_TRUE(link->textField()->stringValue().empty());

  hub->isExporting = true;
  link->cancelButtonClicked(nullptr);
  EXPECT_FALSE(hub->isExporting);
}

// The same against a cloud on this machine that takes the upload.
class ScreenRecordingUploadTest : public ScreenRecordingMovieTest {
 protected:
  void SetUp() override {
    ScreenRecordingMovieTest::SetUp();
    TPAPIClient::resetSharedClientForTesting();
  }
  void TearDown() override {
    ns::URLSession::shared().waitUntilIdle(10);
    ns::RunLoop::main().runUntilIdle();
    TPAPIClient::resetSharedClientForTesting();
    ScreenRecordingMovieTest::TearDown();
  }
  test::FakeCloud cloud;
};

TEST_F(ScreenRecordingUploadTest, TheUploadedMovieIsPublicAndTheComponentCarriesItsAddress) {
  component->videoURL = "http://127.0.0.1:9/earlier.mov";
  finishAndChoose(false);
  const std::string address = cloud.server.url("/public/capture.mov");
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return component->videoURL == address; }));
  // The link that shows the video is asked for next: its requests end here,
  // not in a later test.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return !hub->isExporting; }));
  // The link's own upload (the component's model) follows the movie's.
  auto asked = cloud.requestsTo("POST", "/generate_upload_url");
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0].json()["filename"], rt::Value("capture.mov"));
  EXPECT_EQ(asked[0].json()["is_public"], rt::Value(true));
  EXPECT_EQ(std::count_if(asked.begin(), asked.end(),
                          [](const auto& a) { return a.json()["filename"] == rt::Value("capture.mov"); }),
            1);
  EXPECT_EQ(cloud.stored["capture.mov"], "movie bytes");
}

}  // namespace
}  // namespace zelto
