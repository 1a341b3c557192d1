// The site sheet's immediate actions: publishing, the form entries and the
// deletion.
#include "tests/plugin/sites/local_sites.h"

namespace zelto::test {
namespace {

// Runs with a temporary home folder, so the Desktop is the test's own.
class HomeScope {
 public:
  // Keeps the previous HOME, if one was set, before pointing HOME at a new temporary folder.
  HomeScope() : home_(makeTempDir("site-home")) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    setenv("HOME", home_.c_str(), 1);
  }
  // Restores the saved HOME, or unsets it when none existed before. As a fixture member it is
  // built before SetUp and destroyed after TearDown.
  ~HomeScope() {
    if (old_) setenv("HOME", old_->c_str(), 1);
    else unsetenv("HOME");
  }
  std::string desktop() const { return home_ + "/Desktop"; }

 private:
  std::string home_;
  // Empty when HOME was unset at construction.
  std::optional<std::string> old_;
};

class SiteActionsTest : public SitesTest {
 protected:
  // Returns a published site with live version 1, latest version 2 and latest short id "s2".
  // Entries in `extra` replace or add keys, for example {"is_published", false}.
  rt::Value site(rt::Value::Dictionary extra = {}) const {
    rt::Value record = rt::Value::dictOf({{"id", "x"},
                                          {"name", "Shop"},
                                          {"slug", "shop"},
                                          {"is_published", true},
                                          {"live_release_version", 1},
                                          {"latest_release_version", 2},
                                          {"latest_release_short_id", "s2"}});
    for (const auto& [k, v] : extra) record.set(k, v);
    return record;
  }

  HomeScope home;
};

// All cases share one sheet and one Desktop, so files pile up. The first zip becomes
// "entries.zip", and the second gets "entries 2.zip" instead of overwriting it. The server's
// "e.zip" name is not used. The CSV becomes "entries.csv". The 404 HTML page writes nothing and
// raises an alert.
TEST_F(SiteActionsTest, FormEntriesLandOnTheDesktopUnderAFreeNameOnlyFromASuccess) {
  auto sheet = openScriptedSheet(site());
  struct Case {
    const char* name;
    Answer answer;
    std::vector<std::string> files;  // on the Desktop afterwards
    bool alert;
  };
  const Case cases[] = {
      {"zip", {200, "ZIP1", "application/zip", {{"Content-Disposition", "attachment; filename=\"e.zip\""}}},
       {"entries.zip"}, false},
      {"zip again", {200, "ZIP2", "application/zip", {{"Content-Disposition", "attachment; filename=\"e.zip\""}}},
       {"entries 2.zip", "entries.zip"}, false},
      {"csv", {200, "a,b\r\n", "text/csv", {}}, {"entries 2.zip", "entries.csv", "entries.zip"}, false},
      {"error page", {404, "<html>Not here</html>", "text/html", {}}, {"entries 2.zip", "entries.csv", "entries.zip"},
       true},
  };
  for (const auto& c : cases) {
    appkit::ScriptedResponder::shared().reset();
    opened.clear();
    // Copied so that the route's closure owns its own Answer for this case.
    Answer answer = c.answer;
    cloud.route("GET /sites/forms/shop/csv", [answer](const SeenRequest&) { return answer; });
    auto button = appkit::NSButton::buttonWithTitle("Download");
    sheet->formsDownloadCSV(button);
    // The button is off while the download runs and back on after `settle`, including in the
    // failure case.
    EXPECT_FALSE(button->isEnabled()) << c.name;
    settle();
    EXPECT_TRUE(button->isEnabled()) << c.name;
    EXPECT_EQ(ns::contentsOfDirectory(home.desktop()), c.files) << c.name;
    EXPECT_EQ(alerts().size(), c.alert ? 1u : 0u) << c.name;
    if (c.alert) EXPECT_EQ(alerts()[0].messageText, "Failed. We've been notified. Please try again later");
    // A successful download opens the Desktop folder URL. A failed one opens nothing.
    EXPECT_EQ(opened, c.alert ? std::vector<std::string>{} : std::vector<std::string>{"file://" + home.desktop() + "/"})
        << c.name;
  }
  // The first zip still holds "ZIP1", so the second download did not overwrite it.
  EXPECT_EQ(ns::readTextFile(home.desktop() + "/entries.zip"), std::optional<std::string>("ZIP1"));
  auto asked = cloud.requests("GET /sites/forms/shop/csv");
  ASSERT_FALSE(asked.empty());
  // The request is authorized as "JWT " followed by the client's current access token.
  EXPECT_EQ(asked[0].header("Authorization"), "JWT " + *client()->accessToken());
}

// With no token the sheet sends no request, yet it still shows the same failure alert.
TEST_F(SiteActionsTest, WithoutATokenTheEntriesAreNotAskedFor) {
  auto sheet = openScriptedSheet(site());
  client()->setAccessToken(std::nullopt);
  sheet->formsDownloadCSV(nullptr);
  settle();
  EXPECT_EQ(cloud.count("GET /sites/forms/shop/csv"), 0u);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].messageText, "Failed. We've been notified. Please try again later");
}

// An empty latest short id sends nothing and leaves publish enabled. Publish sends the latest
// short id as live_release_short_id. Unpublish sends live_release_id "-1". A 500 disables both
// buttons. No case posts kTDDidChangeApps.
TEST_F(SiteActionsTest, PublishingButtonsSendTheirKeyAndStayOffAfterAFailure) {
  struct Case {
    const char* name;
    rt::Value::Dictionary extra;
    // A pointer to member, so that one loop can drive either action.
    void (TPManageSiteController::*action)(const rt::ObjectPtr&);
    int status;
    std::optional<std::pair<std::string, std::string>> sent;
    std::string alert;
  };
  const Case cases[] = {
      {"no latest", {{"latest_release_short_id", ""}}, &TPManageSiteController::publishLatestClicked, 200,
       std::nullopt, ""},
      {"publish latest", {}, &TPManageSiteController::publishLatestClicked, 200,
       std::pair<std::string, std::string>{"live_release_short_id", "s2"}, ""},
      {"unpublish", {}, &TPManageSiteController::unpublishClicked, 200,
       std::pair<std::string, std::string>{"live_release_id", "-1"}, ""},
      {"publish fails", {}, &TPManageSiteController::publishLatestClicked, 500,
       std::pair<std::string, std::string>{"live_release_short_id", "s2"},
       "Failed to publish. We've been notified. Please try again later"},
      {"unpublish fails", {}, &TPManageSiteController::unpublishClicked, 500,
       std::pair<std::string, std::string>{"live_release_id", "-1"},
       "Failed to unpublish. We've been notified. Please try again later"},
  };
  for (const auto& c : cases) {
    appkit::ScriptedResponder::shared().reset();
    cloud.clearRequests();
    posted.clear();
    rt::Value record = site(c.extra);
    // The answer differs from the record only in live version 2. The field reading "2" therefore
    // shows that the sheet took the server's answer and not the record's 1.
    rt::Value answer = record;
    answer.set("live_release_version", 2);
    const int status = c.status;
    cloud.route("PUT /apps/x", [answer, status](const SeenRequest&) { return json(status, answer); });
    auto sheet = openScriptedSheet(record);
    const auto& o = sheet->outlets();
    (sheet.get()->*c.action)(nullptr);
    settle();
    auto sent = cloud.requests("PUT /apps/x");
    ASSERT_EQ(sent.size(), c.sent ? 1u : 0u) << c.name;
    if (c.sent) EXPECT_EQ(sent[0].json[c.sent->first], rt::Value(c.sent->second)) << c.name;
    EXPECT_EQ(alerts().size(), c.alert.empty() ? 0u : 1u) << c.name;
    if (!c.alert.empty()) {
      EXPECT_EQ(alerts()[0].messageText, c.alert);
      EXPECT_FALSE(o.buttonPublishLatest->isEnabled()) << c.name;
      EXPECT_FALSE(o.buttonUnpublish->isEnabled()) << c.name;
    } else if (c.sent) {
      EXPECT_EQ(o.textFieldLiveVersion->stringValue(), "2") << c.name;
    } else {
      EXPECT_TRUE(o.buttonPublishLatest->isEnabled()) << c.name;
    }
    EXPECT_EQ(postedCount(kTDDidChangeApps), 0) << c.name;
    sheet->dismissController(nullptr);
  }
}

// "Cancel" sends nothing and the sheet stays open. A 500 sends one DELETE, adds a failure alert
// and keeps the sheet. A 204 closes the sheet and posts kTDDidChangeApps once.
TEST_F(SiteActionsTest, DeletingAsksFirstAndClosesOnlyOnSuccess) {
  struct Case {
    const char* answer;
    int status;
    std::size_t deletes;
    bool open;
    std::size_t alerts;
  };
  for (const Case& c : {Case{"Cancel", 204, 0, true, 1}, Case{"Delete", 500, 1, true, 2},
                        Case{"Delete", 204, 1, false, 1}}) {
    appkit::ScriptedResponder::shared().reset();
    cloud.clearRequests();
    posted.clear();
    const int status = c.status;
    // A plain empty body, since only the status matters here.
    cloud.route("DELETE /apps/x", [status](const SeenRequest&) { return Answer{status, "", "text/plain"}; });
    auto sheet = openScriptedSheet(site());
    appkit::ScriptedResponder::shared().pushAnswer(c.answer);
    sheet->deleteAppClicked(nullptr);
    settle();
    EXPECT_EQ(cloud.count("DELETE /apps/x"), c.deletes) << c.answer << c.status;
    ASSERT_EQ(alerts().size(), c.alerts);
    EXPECT_EQ(alerts()[0].messageText, "Delete site 'Shop'?");
    EXPECT_EQ(alerts()[0].informativeText, "This action is not reversable");
    if (c.alerts == 2) EXPECT_EQ(alerts()[1].messageText, "Failed to delete. We've been notified. Please try again later");
    const auto& shown = presenter->presentedViewControllers();
    EXPECT_EQ(std::find(shown.begin(), shown.end(), sheet) != shown.end(), c.open) << c.answer << c.status;
    EXPECT_EQ(postedCount(kTDDidChangeApps), c.open ? 0 : 1);
    // Only a sheet that is still shown is dismissed, because the successful case has already
    // closed itself.
    if (c.open) sheet->dismissController(nullptr);
  }
}

TEST_F(SiteActionsTest, ViewingTheLiveSiteOfAnUnpublishedSiteOpensItsVersions) {
  // A published site opens three addresses: the live site by slug, the latest preview by short id
  // "s2", and the forms page by slug.
  auto published = openScriptedSheet(site());
  published->viewLiveClicked(nullptr);
  published->viewLatestClicked(nullptr);
  published->formsOpenWebsite(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{sites("/shop"), sites("/preview/s2"), sites("/forms/shop/html/")}));
  published->dismissController(nullptr);

  // Gives the versions sheet an empty release list to fetch.
  cloud.route("GET /apps/x/releases/",
              [](const SeenRequest&) { return json(200, rt::Value::dictOf({{"results", rt::Value::Array{}}})); });
  auto unpublished = openScriptedSheet(site({{"is_published", false}}));
  // For an unpublished site, View Live opens no URL. It presents the versions sheet for the same
  // app model instead.
  unpublished->viewLiveClicked(nullptr);
  settle();
  ASSERT_EQ(unpublished->presentedViewControllers().size(), 1u);
  auto versions = std::dynamic_pointer_cast<TPSiteVersionsController>(unpublished->presentedViewControllers()[0]);
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->app(), unpublished->app());
}

// Runs against the local server, with a Desktop of its own through HomeScope.
class SiteFormsOnServerTest : public LocalSitesTest {
 protected:
  HomeScope home;
};

// Both entries are posted to the public forms endpoint without an Authorization header. The
// expected CSV quotes every field, doubles inner quotes, ends lines with CRLF and lists columns as
// email then note.
TEST_F(SiteFormsOnServerTest, TheOwnerDownloadsTheEntriesAndUnpublishingTakesTheSiteOffline) {
  rt::Value record = makeSite(rt::Value::dictOf({{"name", "Forms"}}), rt::Value::dictOf({{"is_published", true}}));
  const std::string slug = record["slug"].string();
  for (const char* email : {"a@example.org", "b@example.org"}) {
    ns::URLRequest post;
    post.method = "POST";
    post.url = local.url("/forms/" + slug);
    post.setHeader("Content-Type", "application/json");
    // The note holds a comma and escaped quotes to exercise CSV quoting.
    post.setBody(std::string(R"({"email":")") + email + R"(","note":"hi, \"there\""})");
    ASSERT_EQ(ns::URLSession::shared().sendSynchronous(post, 10).response->statusCode, 201);
  }
  auto sheet = openScriptedSheet(record);
  sheet->formsDownloadCSV(nullptr);
  settle();
  EXPECT_EQ(ns::readTextFile(home.desktop() + "/entries.csv"),
            std::optional<std::string>("\"email\",\"note\"\r\n\"a@example.org\",\"hi, \"\"there\"\"\"\r\n"
                                       "\"b@example.org\",\"hi, \"\"there\"\"\"\r\n"));

  // Another account's token is refused: no file.
  client()->setAccessToken(local.signUp("stranger@example.com", "pw"));
  sheet->formsDownloadCSV(nullptr);
  settle();
  // Only "entries.csv" remains. The refused download wrote nothing, not even under a free name.
  EXPECT_EQ(ns::contentsOfDirectory(home.desktop()), std::vector<std::string>{"entries.csv"});
  // Restores the fixture's own token so that unpublishing is sent as the owner.
  client()->setAccessToken(token);

  // Unpublishing changes the server record and the sheet's model, and the live version field then
  // reads "None".
  sheet->unpublishClicked(nullptr);
  settle();
  EXPECT_EQ(call("GET", "/apps/" + record["id"].string())["is_published"], rt::Value(false));
  EXPECT_FALSE(sheet->app()->isPublished);
  EXPECT_EQ(sheet->outlets().textFieldLiveVersion->stringValue(), "None");
}

}  // namespace
}  // namespace zelto::test
