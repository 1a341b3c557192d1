// What the sheet's buttons do with a shown release: sync and share, open,
// publish or manage, and the published link.
#include "plugin/cloud/manage_site_controller.h"
#include "plugin/export/zelto_api.h"
#include "tests/plugin/upload/upload_fixture.h"

namespace zelto::test {
namespace {

// LinkActionsTest adds two steps to the upload fixture. One puts up a sheet that is already
// showing a release. The other presses sync-and-share and returns once that press has run its
// course.
class LinkActionsTest : public UploadTest {
 protected:
  // A sheet showing a release of the project.
  void showRelease(const rt::Value& extra = rt::Value::dictOf({})) {
    makeSheet();
    // The release carries the fixture's project id and a fixed release id. Entries from `extra`
    // are then set over it, so a case can add keys such as project_short_id or homepage_slug, or
    // replace one of these two.
    rt::Value release = rt::Value::dictOf({{"project", project["id"]}, {"id", "missing-release"}});
    for (const auto& [key, value] : extra.dict()) release.set(key, value);
    // The link is on the local cloud's base URL, which is also the web app's URL after the
    // fixture's SetUp. That makes the shared link count as the web app's own.
    sheet->releaseGenerated(release, local.url("/#/r/abc"), "code-1", std::nullopt);
  }
  void syncAndWait() {
    sheet->syncAndSharePressed(nullptr);
    // The button is disabled while a sync is under way. Waiting for it to be enabled again is how
    // the helper knows the sync ended, whether it failed or not. settle() then lets the rest of
    // the queued work run.
    waitFor([&] { return sheet->syncAndShareButton()->isEnabled(); });
    settle();
  }
};

// A 400 answer to the release sync still counts as synced. The project link is built from the
// release's short id and homepage slug: p7 and home give "/#/p/p7/home", and with no slug the path
// stops at "/#/p/p7/".
TEST_F(LinkActionsTest, RefusedSyncStillSharesTheProjectLinkFromTheRelease) {
  struct Case {
    rt::Value extra;
    std::string path;
  } cases[] = {
      {rt::Value::dictOf({{"project_short_id", "p7"}, {"homepage_slug", "home"}}), "/#/p/p7/home"},
      {rt::Value::dictOf({{"project_short_id", "p7"}}), "/#/p/p7/"},
  };
  for (const auto& c : cases) {
    // times is 1, so each round arms one 400 for its own sync only.
    answer("POST", "/v2/projects/" + projectId() + "/project_releases/", 400, "", 1);
    showRelease(c.extra);
    syncAndWait();
    EXPECT_EQ(sheet->syncAndShareButton()->title(), "Share");
    EXPECT_TRUE(sheet->didSync());
    EXPECT_EQ(sheet->codeGenURL(), local.baseURL() + c.path);
    ASSERT_FALSE(opened.empty());
    // The web app is the maker's own: the token goes along.
    EXPECT_TRUE(opened.back().starts_with(local.baseURL() + c.path + "?share=1&t=")) << opened.back();
    // The sheet is taken down so the next round's makeSheet presents a fresh one.
    presenter->dismissViewController(sheet);
  }
}

// A 503 is a failure other than the refused sync above. Since times keeps its -1 default, every
// release POST fails. The button gets its old title back, no sync is recorded and no link is
// opened.
TEST_F(LinkActionsTest, OtherSyncFailureRestoresTheButtonQuietly) {
  answer("POST", "/v2/projects/" + projectId() + "/project_releases/", 503);
  showRelease();
  syncAndWait();
  EXPECT_EQ(sheet->syncAndShareButton()->title(), "Sync & Share");
  EXPECT_FALSE(sheet->didSync());
  EXPECT_TRUE(opened.empty());
}

TEST_F(LinkActionsTest, LinkOnAnotherHostOpensWithoutTheToken) {
  // The project update answers with a prototype_url on a host that is neither the local cloud nor
  // the web app. That URL, rather than one built from the release, becomes the sheet's link.
  answer("PUT", "/v2/projects/" + projectId(), 200, R"({"prototype_url": "https://elsewhere.example/p/1"})");
  answer("POST", "/v2/projects/" + projectId() + "/project_releases/", 200, R"({"id": "pr-1"})");
  showRelease();
  syncAndWait();
  ASSERT_FALSE(opened.empty());
  // Share adds "?share=1" but no "&t=" token, because the host is not the web app's.
  EXPECT_EQ(opened.back(), "https://elsewhere.example/p/1?share=1");
  sheet->openPressed(nullptr);
  // Open uses the link as it stands, with no share parameter.
  EXPECT_EQ(opened.back(), "https://elsewhere.example/p/1");

  // The web app itself, reached over plain http on the network: no token.
  setenv("ZELTO_WEBAPP_URL", "http://app.example", 1);
  config::reload();
  sheet->releaseGenerated(rt::Value::dictOf({}), "http://app.example/#/p/1", "code-1", std::nullopt);
  sheet->openPressed(nullptr);
  EXPECT_EQ(opened.back(), "http://app.example/#/p/1");
}

TEST_F(LinkActionsTest, PublishedLinkFollowsTheSitesDomainOrSlug) {
  setenv("ZELTO_PORTFOLIO_DOMAIN", "folio.example", 1);
  config::reload();
  struct Case {
    std::optional<std::string> domain;
    std::optional<std::string> slug;
    bool portfolio;
    std::string link;
  } cases[] = {
      {"shop.example", "abcdefg", false, "http://shop.example"},
      {"https://shop.example", std::nullopt, false, "https://shop.example"},
      {local.baseURL() + "/shop", "shop", false, local.baseURL() + "/shop"},
      {std::nullopt, "", true, "https://.folio.example"},
      {std::nullopt, "", false, "unchanged"},
  };
  for (const auto& c : cases) {
    showRelease();
    // Seeding the field with "unchanged" makes it visible whether updatePublishedLink wrote
    // anything.
    sheet->textField()->setStringValue("unchanged");
    package->appModel->domain = c.domain;
    package->appModel->slug = c.slug;
    package->appModel->isPortfolio = c.portfolio;
    sheet->updatePublishedLink();
    EXPECT_EQ(label(sheet->textField()), c.link);
    presenter->dismissViewController(sheet);
  }
  // The portfolio domain is removed and the settings reloaded, so later tests see only the
  // fixture's variables.
  unsetenv("ZELTO_PORTFOLIO_DOMAIN");
  config::reload();
}

// The app has an appID and a seven-letter slug, and its PUT answers 500. While the click is in
// flight the manage button is disabled. Afterwards the button is enabled again, one
// site-management controller for the same app model is presented, nothing is marked as published,
// and one alert is raised.
TEST_F(LinkActionsTest, FailedPublishOfAnUnpublishedSevenCharacterSlugOpensSiteManagement) {
  package->appModel->appID = "app-1";
  package->appModel->slug = "abcdefg";
  answer("PUT", "/apps/app-1", 500);
  showRelease();
  // The manage button itself is passed as the sender.
  sheet->manageClicked(sheet->manageButton());
  EXPECT_FALSE(sheet->manageButton()->isEnabled());
  waitFor([&] { return !sheet->presentedViewControllers().empty(); });
  ASSERT_EQ(sheet->presentedViewControllers().size(), 1u);
  auto manage = std::dynamic_pointer_cast<TPManageSiteController>(sheet->presentedViewControllers()[0]);
  ASSERT_TRUE(manage);
  EXPECT_EQ(manage->app(), package->appModel);
  EXPECT_TRUE(sheet->manageButton()->isEnabled());
  EXPECT_FALSE(sheet->didPublish());
  // The scripted responder keeps the alerts instead of showing them. The fixture resets it in both
  // SetUp and TearDown, so only this test's alert is counted.
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Failed to publish");
  EXPECT_EQ(alerts[0].informativeText, "Please try again later");
}

TEST_F(LinkActionsTest, SideDoorsReachTheDelegateAndTheEmailPreview) {
  // Recorder counts the delegate's push and dismiss calls.
  struct Recorder : TDExportCodeControllerDelegate {
    int pushes = 0, dismissals = 0;
    void controllerDidPickPushToGitHub(TDExportCodeController&, const rt::ObjectPtr&) override { ++pushes; }
    // ++dismissals turns into a bool: the first call returns 1, which is true. With that answer
    // the sheet stays presented, as the check below shows.
    bool controllerDidDismiss(TDExportCodeController&, const rt::ObjectPtr&) override { return ++dismissals; }
  };
  showRelease();
  sheet->pushToGitHubPressed(nullptr);  // no delegate: nothing happens
  auto recorder = std::make_shared<Recorder>();
  // Pushes are counted only from here on, so the earlier press without a delegate is not among
  // them.
  sheet->setDelegate(recorder);
  sheet->pushToGitHubPressed(nullptr);
  sheet->dismissController(nullptr);
  EXPECT_EQ(recorder->pushes, 1);
  EXPECT_EQ(recorder->dismissals, 1);
  EXPECT_TRUE(presented());  // the delegate's business, not a close

  package->appModel->links->lastReleaseShortID = "r7";
  // The email preview is given the short id of the app model's last release, "r7" here.
  sheet->emailPreviewPressed(nullptr);
  ASSERT_EQ(sheet->presentedViewControllers().size(), 1u);
  auto preview = std::dynamic_pointer_cast<TDEmailPreviewController>(sheet->presentedViewControllers()[0]);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->releaseShortId, "r7");
  sheet->dismissViewController(preview);
  // Cancel takes the sheet down and tells the panel, as its last message, that its buttons are on
  // again.
  sheet->cancelPressed(nullptr);
  EXPECT_FALSE(presented());
  EXPECT_EQ(buttons.back(), true);
}

}  // namespace
}  // namespace zelto::test
