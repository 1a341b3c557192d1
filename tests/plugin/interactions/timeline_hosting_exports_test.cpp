// The exports the editor starts itself: a GIF to disk, a shared GIF link
// and the hand-off page, against the local cloud.
#include <chrono>
#include <functional>

#include "platform/appkit/alert.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/keychain.h"
#include "platform/foundation/url_session.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/share_controller.h"
#include "plugin/foundation/config.h"
#include "tests/plugin/interactions/timeline_hosting_fixture.h"
#include "tests/support/cloud_server.h"
#include "tests/support/main_loop_wait.h"

namespace zelto {
namespace {

class TimelineHostingExports : public TimelineHostingFixture {
 protected:
  void SetUp() override {
    ns::Keychain::setStoreFolder(test::makeTempDir("timeline-hosting-keychain") + "/keychain");
    TPAPIClient::resetSharedClientForTesting();
    cloud = std::make_unique<test::LocalCloud>();
    TimelineHostingFixture::SetUp();
    appkit::ScriptedResponder::shared().reset();
    TPAPIClient::sharedClient()->setAccessToken(cloud->signUp("ann@example.com"));
  }
  void TearDown() override {
    ns::URLSession::shared().waitUntilIdle(10);
    ns::RunLoop::main().runUntilIdle();
    // Sheets still shown hold their windows, and those their sheets.
    if (editor)
      for (const auto& presented : std::vector(editor->presentedViewControllers()))
        editor->dismissViewController(presented);
    TimelineHostingFixture::TearDown();
    cloud.reset();
    appkit::ScriptedResponder::shared().reset();
  }

  // Moves the virtual clock on until the editor's GIF recording has ended,
  // at most a minute of it.
  void finishGIF() {
    for (int step = 0; step < 120 && editor->isExportingGIF; ++step) ns::RunLoop::main().advance(0.5);
  }
  static bool waitFor(const std::function<bool()>& done) { return test::runMainLoopUntil(done); }
  static void settle() { test::settleMainLoop(); }
  // The signed-in account's apps, newest first.
  rt::Value apps() {
    rt::Value answer;
    bool done = false;
    TPAPIClient::sharedClient()->GET(
        TPAPIClient::apiURL("/apps/"), rt::Value::dictOf({{"page", 0}}),
        [&](const rt::Value& a, const std::optional<ns::HTTPResponse>&, const std::optional<ns::Error>&) {
          answer = a;
          done = true;
        },
        TPRequestOptions{TPBodyEncoding::JSON, true});
    waitFor([&] { return done; });
    return answer["results"];
  }
  std::vector<std::string> openedAddresses() const {
    std::vector<std::string> out;
    for (const auto& argv : launched)
      if (!argv.empty()) out.push_back(argv.back());
    return out;
  }
  std::shared_ptr<TDPresentLinkController> shownLinkSheet() const {
    for (const auto& presented : editor->presentedViewControllers())
      if (auto sheet = std::dynamic_pointer_cast<TDPresentLinkController>(presented)) return sheet;
    return nullptr;
  }

  std::unique_ptr<test::LocalCloud> cloud;
};

TEST_F(TimelineHostingExports, HandOffOpensThePageOfTheUploadedComponent) {
  editor->exportHandoff();
  EXPECT_TRUE(editor->isExportingCode);
  ASSERT_TRUE(waitFor([&] { return !editor->isExportingCode; }));
  settle();
  rt::Value list = apps();
  ASSERT_EQ(list.array().size(), 1u);
  const std::string id = list.at(0)["code_generation_id"].string();
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(openedAddresses(),
            std::vector<std::string>{config::value(config::kHandoffViewerURL) + "/share/" + id + "/"});
  EXPECT_TRUE(appkit::ScriptedResponder::shared().alerts().empty());
}

TEST_F(TimelineHostingExports, AFailedHandOffOpensNothingAndSaysSo) {
  // The service refuses the component. (Signing out is no failure: it ends
  // in the anonymous account, which may upload.)
  (*cloud)->failRoute({.method = "POST", .path = "/apps/", .status = 401});
  editor->exportHandoff();
  ASSERT_TRUE(waitFor([&] { return !editor->isExportingCode; }));
  settle();
  EXPECT_TRUE(openedAddresses().empty());
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Failed");
}

TEST_F(TimelineHostingExports, AHandOffUnderWayRefusesASecond) {
  editor->isExportingCode = true;
  editor->exportHandoff();
  settle();
  EXPECT_TRUE(apps().array().empty());
  EXPECT_TRUE(openedAddresses().empty());
  EXPECT_TRUE(editor->isExportingCode);
}

TEST_F(TimelineHostingExports, AGIFUnderWayRefusesASecond) {
  editor->isExportingGIF = true;
  editor->gifPressed(nullptr);
  // A recording started now would have cleared the flag when it ended.
  EXPECT_TRUE(editor->isExportingGIF);
  editor->isExportingGIF = false;
  editor->gifPressed(nullptr);
  EXPECT_TRUE(editor->isExportingGIF) << "the recording runs on the main loop";
  finishGIF();
  EXPECT_FALSE(editor->isExportingGIF) << "the recording's end clears it";
  settle();
}

TEST_F(TimelineHostingExports, ThePanelsCodeButtonSharesAGIFAndAFailedUploadShows) {
  activate(forward);
  ASSERT_TRUE(editor->animationVC);
  editor->isExportingGIF = true;
  editor->animationVC->codePressed(nullptr);
  auto sheet = shownLinkSheet();
  ASSERT_TRUE(sheet) << "presented before any link is known";
  // The service refuses the GIF's link, and the sheet says so.
  (*cloud)->failRoute({.method = "POST", .path = "/gifs/", .status = 500});
  finishGIF();
  settle();
  EXPECT_FALSE(editor->isExportingGIF);
  EXPECT_EQ(sheet->resultLabel()->stringValue(), "Upload Failed.");
  EXPECT_NE(sheet->statusLabel()->stringValue().find("Upload failed"), std::string::npos);
}

}  // namespace
}  // namespace zelto
