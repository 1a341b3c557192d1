// The code package download: generation, the save panel, the background
// download with its creeping progress, and the closing alert.
#include "platform/foundation/workspace.h"
#include "plugin/cloud/login_controller.h"
#include "tests/plugin/upload/upload_fixture.h"

namespace zelto::test {
namespace {

// Builds on the upload tests and reads back the scripted save panels and scripted alerts. It also
// finds any in-app alert presented over the presenter.
class CodeDownloadTest : public UploadTest {
 protected:
  std::string savePath(const std::string& name) { return makeTempDir("saved") + "/" + name; }
  std::vector<appkit::FilePanelRecord> panels() const { return appkit::ScriptedFilePanels::shared().panels(); }
  std::vector<appkit::AlertRecord> alerts() const { return appkit::ScriptedResponder::shared().alerts(); }
  // Runs until the save has been answered (the completion alert or an error).
  void finish() {
    // Waits until either a scripted alert was shown or an in-app alert was presented. Draining the
    // run loop afterwards lets the work that follows finish before the assertions run.
    waitFor([&] { return !alerts().empty() || !alertTitleShown().empty(); });
    ns::RunLoop::main().runUntilIdle();
  }
  // Returns "title: message" of the first presented alert, with missing parts left empty, or an
  // empty string when none is up.
  std::string alertTitleShown() const {
    for (const auto& shown : presenter->presentedViewControllers())
      if (auto alert = std::dynamic_pointer_cast<TPAlert>(shown)) return alert->alertTitle().value_or("") + ": " + alert->message().value_or("");
    return "";
  }
};

TEST_F(CodeDownloadTest, ProgressCreepsAndStopsAtFull) {
  auto indicator = std::make_shared<appkit::NSProgressIndicator>();
  auto bar = std::make_shared<TPExportProgressBar>();
  bar->setProgressIndicator(indicator);
  struct Case {
    double from;
    std::optional<double> step;
    double to;
  } cases[] = {{5, std::nullopt, 5.95}, {99.9, 3, 100}, {10, 3, 13}, {100, std::nullopt, 100}};
  for (const auto& c : cases) {
    indicator->setDoubleValue(c.from);
    rt::Value info = rt::Value::dictOf({{"progressBar", bar}});
    if (c.step) info.set("step", *c.step);
    TDExportCodeController::promoteProgressBar(info);
    EXPECT_NEAR(indicator->doubleValue(), c.to, 1e-4) << c.from;
  }
}

TEST_F(CodeDownloadTest, DownloadModeSavesTheServersPackageWithoutShowingTheSheet) {
  const std::string target = savePath("shop.zip");
  // The save panel and the completion alert are scripted in advance: the panel answers with target
  // and the alert with Show in Finder.
  appkit::ScriptedFilePanels::shared().pushPath(target);
  appkit::ScriptedResponder::shared().pushAnswer("Show in Finder");
  makeSheet(false, true);
  upload();
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(label(bar()->label()), "Preparing Code Package");
  finish();
  EXPECT_EQ(seen("POST", "/public/generate_code/web"), 1u);
  EXPECT_EQ(alertTitleShown(), "");
  EXPECT_FALSE(presented());
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_EQ(panels()[0].prompt, "Save Code Package");
  EXPECT_EQ(panels()[0].allowedFileTypes, (std::vector<std::string>{"zip", "ZIP"}));
  EXPECT_FALSE(panels()[0].extensionHidden);
  ASSERT_TRUE(ns::fileExists(target));
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].messageText, "Code download completed");
  EXPECT_EQ(alerts()[0].buttons, (std::vector<std::string>{"Show in Finder", "Dismiss"}));
  // Show in Finder opens the folder holding the saved file, not the file itself.
  EXPECT_EQ(opened.back(), target.substr(0, target.rfind('/')));
}

TEST_F(CodeDownloadTest, EmailCodeAsksForHtmlProposesTheNameWithoutQueryAndACancelBringsTheSheetBack) {
  // The email generation answers with a link carrying a query, and the proposed file name is taken
  // from its path only.
  answer("POST", "/public/generate_code/email", 200,
         *ns::toJSON(rt::Value::dictOf({{"download_url", local.url("/files/site.zip?sig=1")}})));
  // Cancelling the save panel must bring the sheet back and reset the bar label.
  appkit::ScriptedFilePanels::shared().pushCancel();
  makeSheet();
  sheet->setEmailCode(true);
  sheet->releaseGenerated(rt::Value::dictOf({}), "https://x.example/p/1", "code-1", std::nullopt);
  sheet->downloadCode("code-1", rt::Value());
  EXPECT_FALSE(presented());
  waitFor([&] { return !panels().empty(); });
  EXPECT_EQ(seen("POST", "/public/generate_code/email"), 1u);
  EXPECT_EQ(seen("POST", "/public/generate_code/web"), 0u);
  ASSERT_EQ(panels().size(), 1u);
  EXPECT_EQ(panels()[0].nameFieldStringValue, "site.zip");
  EXPECT_EQ(panels()[0].prompt, "Save Email HTML");
  EXPECT_EQ(panels()[0].allowedFileTypes, (std::vector<std::string>{"html", "HTML"}));
  // Cancelled: the sheet that was up comes back, the bar goes.
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(presented());
  EXPECT_TRUE(bar()->label()->stringValue() == "Preparing...");
}

TEST_F(CodeDownloadTest, UnusableDownloadsFailWithTheCodeMessageAndWriteNothing) {
  answer("GET", "/files/empty.zip", 200, "", -1, "application/zip");
  // An empty body, a missing file, an FTP link, an unresolvable host and a file link all end with
  // the same message and leave no file behind.
  const std::string links[] = {local.url("/files/empty.zip"), local.url("/files/missing.zip"),
                               "ftp://127.0.0.1/site.zip", "http://example.invalid/site.zip",
                               "file:///etc/passwd"};
  for (const auto& link : links) {
    const std::string target = savePath("site.zip");
    // The outer optional records whether the callback ran; the inner one holds the error, if any.
    std::optional<std::optional<ns::Error>> answer;
    TDExportCodeController::saveLink(link, target, [&](const std::optional<ns::Error>& e) { answer = e; });
    waitFor([&] { return answer.has_value(); });
    ASSERT_TRUE(answer && *answer) << link;
    EXPECT_EQ((*answer)->localizedDescription(), "Could not download code.") << link;
    EXPECT_FALSE(ns::fileExists(target)) << link;
  }
}

TEST_F(CodeDownloadTest, FailedDownloadAlertsAndBringsTheSheetBack) {
  answer("POST", "/public/generate_code/web", 200,
         *ns::toJSON(rt::Value::dictOf({{"download_url", local.url("/files/gone.zip")}})));
  appkit::ScriptedFilePanels::shared().pushPath(savePath("gone.zip"));
  makeSheet();
  sheet->releaseGenerated(rt::Value::dictOf({}), "https://x.example/p/1", "code-1", std::nullopt);
  ASSERT_TRUE(presented());
  sheet->downloadCode("code-1", rt::Value());
  // The sheet is taken down while downloading and presented again once the failure is known, with
  // an in-app alert rather than a scripted one.
  EXPECT_FALSE(presented());
  waitFor([&] { return presented(); });
  EXPECT_EQ(alertTitleShown(), "Download Failed: Could not download code.");
  EXPECT_TRUE(alerts().empty());
}

TEST_F(CodeDownloadTest, AnonymousUserLogsInFirstThenTheDownloadStarts) {
  signInLocally("anon-1@example.com", std::nullopt);
  ASSERT_FALSE(client()->isLoggedInNotAnonymous());
  makeSheet();
  sheet->releaseGenerated(rt::Value::dictOf({}), "https://x.example/p/1", "code-1", std::nullopt);
  // An anonymous user is first shown the login controller, and no code generation is requested
  // until the log-in succeeds.
  sheet->exportCodePressed(nullptr);
  std::shared_ptr<TPLoginController> login;
  for (const auto& shown : sheet->presentedViewControllers())
    if (auto l = std::dynamic_pointer_cast<TPLoginController>(shown)) login = l;
  ASSERT_TRUE(login);
  EXPECT_EQ(seen("POST", "/public/generate_code/web"), 0u);
  signInLocally("bob@example.com");
  // As a successful log-in does: the login sheet closes, then its block runs.
  sheet->dismissViewController(login);
  // Running the success block resumes the pending export, so the bar appears and the web
  // generation is posted once.
  login->postSuccessfullLoginBlock()();
  EXPECT_EQ(label(bar()->label()), "Preparing Code Package");
  waitFor([&] { return seen("POST", "/public/generate_code/web") == 1; });
  EXPECT_EQ(seen("POST", "/public/generate_code/web"), 1u);
}

}  // namespace
}  // namespace zelto::test
