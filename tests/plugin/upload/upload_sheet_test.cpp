// The upload-and-link sheet: the release, its waits, the result and
// failure displays, the writes after a release, and cancel.
#include "tests/plugin/upload/upload_fixture.h"

namespace zelto::test {
namespace {

using UploadSheetTest = UploadTest;

// With no failure rules, upload posts one release. The page value and the package file are written
// as soon as the answer comes. The sheet itself is presented only after a two-second wait.
TEST_F(UploadSheetTest, DraftReleaseIsShownTwoSecondsLaterWithItsWrites) {
  makeSheet();
  upload();
  // buttons holds each setEnableUploadButtons call in order: false when the upload starts and true
  // when the release answers. upload() returns once there are two entries.
  EXPECT_EQ(buttons, (std::vector<bool>{false, true}));
  // seen matches the path as a substring, so it also counts a path with a trailing slash.
  ASSERT_EQ(seen("POST", "/v2/projects/" + projectId() + "/releases"), 1u);
  EXPECT_FALSE(presented());
  const auto link = package->appModel->links->lastCodeStarlaneReleaseLink;
  ASSERT_TRUE(link);
  // The page value and the package are written at the release, before the wait.
  EXPECT_EQ(tp_pageProjectLastDraft(page), link);
  EXPECT_TRUE(ns::fileExists(*package->fileURL() + "/" + TDAppDocument::kModelFileName));

  // At 1.9 s the sheet is still hidden. Another 0.2 s passes the two-second mark and presents it.
  ns::RunLoop::main().advance(1.9);
  EXPECT_FALSE(presented());
  ns::RunLoop::main().advance(0.2);
  ASSERT_TRUE(presented());
  // The revision number comes from the local cloud's reply. With the project named "Shop" and
  // revision 1, the title reads "'Shop' - Draft v1 Ready".
  EXPECT_EQ(label(sheet->titleLabel()), "'Shop' - Draft v" + std::to_string(sheet->releaseObj()["revision_number"].intValue()) + " Ready");
  EXPECT_TRUE(sheet->releaseObj()["revision_number"].isNumber());
  EXPECT_EQ(label(sheet->textField()), *link);
  EXPECT_FALSE(sheet->textField()->isHidden());
  EXPECT_TRUE(sheet->progressIndicator()->isHidden());
  EXPECT_TRUE(sheet->performButton()->isEnabled());
  EXPECT_FALSE(sheet->emailPreviewButton()->isEnabled());
  // The last preview URL setting gets the same link as the field and codeGenURL.
  EXPECT_EQ(ns::UserDefaults::standard().stringForKey(kLastPreviewURLDefault), link);
  EXPECT_EQ(sheet->codeGenURL(), link);
  EXPECT_FALSE(sheet->resultImageView()->isHidden());
  // The result image shows when the sheet appears and is hidden three seconds later.
  ns::RunLoop::main().advance(3);
  EXPECT_TRUE(sheet->resultImageView()->isHidden());
}

// Title rules. Handoff gives "Specs" and ignores the revision. A name gives "'<name>' - ", and
// with no name the title falls back to "Prototype Draft" or "Your Specs are Ready". " v<n>"
// appears only when the release has a revision_number.
TEST_F(UploadSheetTest, TitlesNameTheProjectAndRevision) {
  struct Case {
    bool handoff;
    std::optional<std::string> name;
    rt::Value release;
    const char* title;
  } cases[] = {
      {false, std::nullopt, rt::Value::dictOf({}), "Prototype Draft Ready"},
      {false, std::nullopt, rt::Value::dictOf({{"revision_number", 2}}), "Prototype Draft v2 Ready"},
      {false, "Shop", rt::Value::dictOf({{"revision_number", 3}}), "'Shop' - Draft v3 Ready"},
      {true, "Shop", rt::Value::dictOf({{"revision_number", 3}}), "'Shop' - Specs Ready"},
      {true, std::nullopt, rt::Value::dictOf({}), "Your Specs are Ready"},
  };
  for (const auto& c : cases) {
    makeSheet(c.handoff);
    // setProjectName here overrides the "Shop" that makeSheet set, including with nullopt.
    sheet->setProjectName(c.name);
    sheet->releaseGenerated(c.release, "https://x.example/p/1", "code-1", std::nullopt);
    EXPECT_EQ(label(sheet->titleLabel()), c.title);
    presenter->dismissViewController(sheet);
  }
}

TEST_F(UploadSheetTest, LinkWithoutSchemeIsShownAsWebAddressButStoredRaw) {
  for (const char* link : {"zelto.example/p/1", "HTTP://zelto.example/p/1"}) {
    makeSheet();
    sheet->releaseGenerated(rt::Value::dictOf({}), link, "code-1", std::nullopt);
    const std::string raw = link;
    EXPECT_EQ(label(sheet->textField()), raw.starts_with("HTTP") ? raw : "http://" + raw);
    EXPECT_EQ(ns::UserDefaults::standard().stringForKey(kLastPreviewURLDefault), raw);
    EXPECT_EQ(sheet->codeGenURL(), raw);
    presenter->dismissViewController(sheet);
  }
}

// The title depends on the mode. The error text is "Upload failed:\n" followed by the error's
// description when it has one, and "Upload Failed." when it does not. The dismiss button appears
// only after a second.
TEST_F(UploadSheetTest, FailureDisplayNamesTheModeAndTheServersMessage) {
  struct Case {
    bool handoff;
    std::optional<std::string> description;
    const char* title;
    const char* text;
  } cases[] = {
      {false, std::nullopt, "Failed to Create Draft", "Upload Failed."},
      {true, "Project is locked", "Failed to Sync Specs", "Upload failed:\nProject is locked"},
  };
  for (const auto& c : cases) {
    makeSheet(c.handoff);
    ns::Error error = c.description ? ns::Error::withDescription("com.zeltoapp", 403, *c.description)
                                    : ns::Error("com.zeltoapp", 403);
    sheet->releaseGenerated(rt::Value(), std::nullopt, std::nullopt, error);
    // runUntilIdle drains queued work without moving the clock, so the failure shows with no wait.
    ns::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(presented());
    EXPECT_EQ(label(sheet->titleLabel()), c.title);
    EXPECT_EQ(label(sheet->errorLabel()), c.text);
    EXPECT_EQ(label(sheet->resultLabel()), "Upload Failed.");
    EXPECT_TRUE(sheet->dismissButton()->isHidden());
    ns::RunLoop::main().advance(1);
    EXPECT_FALSE(sheet->dismissButton()->isHidden());
    presenter->dismissViewController(sheet);
  }
}

// In download mode a 500 on the release is shown with no wait. Neither the page's last draft nor
// the preview URL setting is written.
TEST_F(UploadSheetTest, DownloadModeFailureIsShownAtOnceAndWritesNothing) {
  answer("POST", "/v2/projects/" + projectId() + "/releases/", 500);
  makeSheet(false, true);
  upload();
  ns::RunLoop::main().runUntilIdle();  // the 0 s wait, no time passing
  EXPECT_TRUE(presented());
  EXPECT_EQ(label(sheet->resultLabel()), "Upload Failed.");
  EXPECT_EQ(tp_pageProjectLastDraft(page), std::nullopt);
  EXPECT_EQ(ns::UserDefaults::standard().stringForKey(kLastPreviewURLDefault), std::nullopt);
}

// In handoff mode, cancelling during the two-second wait turns the panel's buttons back on. Even
// after the clock passes the wait and all network work drains, the sheet never appears and no
// project_releases sync is posted. The draft written at the release stays.
TEST_F(UploadSheetTest, CancelDuringTheWaitShowsNothingAndSendsNoHandoffSync) {
  makeSheet(true);
  upload();
  sheet->cancel();
  EXPECT_EQ(buttons.back(), true);
  ns::RunLoop::main().advance(3);
  settle();
  ns::URLSession::shared().waitUntilIdle(10);
  EXPECT_FALSE(presented());
  EXPECT_EQ(buttons.back(), true);
  EXPECT_TRUE(tp_pageProjectLastDraft(page));
  EXPECT_EQ(seen("POST", "/project_releases"), 0u);
}

// The handoff sync's PUT answers "{}", with no links in it. The link falls back to the base URL
// plus "/#/p/", and sharing adds "?share=1".
TEST_F(UploadSheetTest, HandoffSyncReplyWithoutLinksGivesTheBareProjectLink) {
  answer("PUT", "/v2/projects/" + projectId(), 200, "{}");
  makeSheet(true);
  upload();
  ns::RunLoop::main().advance(2);
  waitFor([&] { return presented(); });
  ASSERT_TRUE(presented());
  EXPECT_TRUE(sheet->didSync());
  EXPECT_EQ(sheet->codeGenURL(), local.baseURL() + "/#/p/");
  EXPECT_EQ(sheet->shareURL(), local.baseURL() + "/#/p/?share=1");
  EXPECT_EQ(label(sheet->titleLabel()), "'Shop' - Specs Ready");
}

TEST_F(UploadSheetTest, CompletionAfterAFailedOneChangesNothing) {
  makeSheet();
  // view() loads the sheet's view before the completions run.
  sheet->view();
  package->appModel->links->lastCodeStarlaneReleaseLink = "https://x.example/p/1";
  // The two completions share this flag. The first, failing one sets it, and the later success is
  // then ignored.
  auto failed = std::make_shared<bool>(false);
  sheet->releaseCompleted(rt::Value(), ns::Error("com.zeltoapp", 500), failed, package);
  sheet->releaseCompleted(rt::Value::dictOf({{"id", "r1"}}), std::nullopt, failed, package);
  ns::RunLoop::main().advance(2);
  // Two seconds on, the failure display is still there and the page's last draft was never
  // written, even though the package already held a link.
  EXPECT_EQ(label(sheet->resultLabel()), "Upload Failed.");
  EXPECT_EQ(tp_pageProjectLastDraft(page), std::nullopt);
}

}  // namespace
}  // namespace zelto::test
