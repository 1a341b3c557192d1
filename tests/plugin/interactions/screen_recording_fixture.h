#pragma once
// The hub of the three-state canvas with an editor root view controller, so
// a screen recording can be prepared, counted down, captured and finished.
// Launches are recorded, file panels and alerts answered by script.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/file_panels.h"
#include "platform/appkit/view_controller.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/workspace.h"
#include "plugin/interactions/interactions_actions.h"
#include "tests/plugin/interactions/hub_fixture.h"
#include "tests/support/test_env.h"

namespace zelto {

// The editor controller as far as the recording sees it.
class ScreenRecordingDelegate : public TPInteractionsActionsDelegate {
 public:
  TDUIViewPtr toRun;
  int recordingsStarted = 0;
  TDUIViewPtr actionsViewForRunningComponent(TPInteractionsActions&) override { return toRun; }
  void actionsDidFinishRunningComponent(TPInteractionsActions&) override {}
  void actionsEventSpaceKeyUp(TPInteractionsActions&) override {}
  void actionsEventSpaceKeyDown(TPInteractionsActions&) override {}
  void actionsEventLeftMouseDown(TPInteractionsActions&, appkit::NSEvent&) override {}
  void actionsEventLeftMouseUp(TPInteractionsActions&) override {}
  void actionsDidStartScreenRecording(TPInteractionsActions&) override { ++recordingsStarted; }
};

class ScreenRecordingFixture : public HubFixture {
 protected:
  void SetUp() override {
    HubFixture::SetUp();
    appkit::ScriptedResponder::shared().reset();
    appkit::ScriptedFilePanels::shared().reset();
    ns::Workspace::shared().setLauncher([this](const std::vector<std::string>& argv) {
      launches.push_back(argv);
      return true;
    });
    mainVC = std::make_shared<appkit::NSViewController>();
    mainVC->setView(window->contentView());
    context->mainVC = mainVC;
    hub = std::make_shared<TPInteractionsActions>();
    context->setActions(hub);
    hub->setContext(context);
    delegate = std::make_shared<ScreenRecordingDelegate>();
    delegate->toRun = stateView(0)->rootView();
    hub->setDelegate(delegate);
    folder = test::makeTempDir("zelto-recording");
    // Movies of this test's own: other programs may be recording too.
    TPScreenRecorder::setMoviesFolderForTesting(folder + "/videos");
  }
  void TearDown() override {
    // Sheets still shown hold their windows, and those their sheets.
    for (const auto& presented : std::vector(mainVC->presentedViewControllers())) mainVC->dismissViewController(presented);
    ns::Workspace::shared().setLauncher(nullptr);
    appkit::ScriptedFilePanels::shared().reset();
    appkit::ScriptedResponder::shared().reset();
    TPScreenRecorder::setMoviesFolderForTesting("");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    HubFixture::TearDown();
  }

  void prepare() {
    hub->startRecording();
    ASSERT_TRUE(hub->recordView);
  }
  void pressStart() {
    hub->recordView->startButton()->performClick(nullptr);
    ns::RunLoop::main().runUntilIdle();
  }
  // Prepared, counted down and capturing into a movie file of our own.
  void capture() {
    prepare();
    pressStart();
    ns::RunLoop::main().advance(3);
    ASSERT_TRUE(hub->recorder);
    movie = folder + "/capture.mov";
    ASSERT_TRUE(ns::writeFileAtomically(movie, std::string("movie bytes")));
    hub->recorder->setFileURL(movie);
  }
  // The dialog shown over the editor after a recording, if it is.
  std::shared_ptr<TPAnimationVideoRecordedController> dialog() const {
    for (const auto& presented : mainVC->presentedViewControllers())
      if (auto d = std::dynamic_pointer_cast<TPAnimationVideoRecordedController>(presented)) return d;
    return nullptr;
  }
  void makeAnotherWindowKey() {
    other = appkit::NSWindow::make({0, 0, 300, 200});
    other->makeKeyAndOrderFront();
    ns::RunLoop::main().runUntilIdle();
  }
  std::vector<std::string> alerts() {
    ns::RunLoop::main().runUntilIdle();
    std::vector<std::string> out;
    for (const auto& a : appkit::ScriptedResponder::shared().alerts()) out.push_back(a.messageText);
    return out;
  }
  static std::string contents(const std::string& path) { return ns::readTextFile(path).value_or("<none>"); }

  std::shared_ptr<appkit::NSViewController> mainVC;
  std::shared_ptr<TPInteractionsActions> hub;
  std::shared_ptr<ScreenRecordingDelegate> delegate;
  std::shared_ptr<appkit::NSWindow> other;
  std::vector<std::vector<std::string>> launches;
  std::string folder, movie;
};

}  // namespace zelto
