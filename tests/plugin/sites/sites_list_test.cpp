// The sites list and a site's versions list against the scripted cloud.
#include "tests/plugin/sites/sites_fixture.h"

namespace zelto::test {
namespace {

// The first record is a published white-label site with a domain and every field set. The second
// has only an id and a slug, so its row shows the defaults.
rt::Value siteRecords() {
  return rt::Value::Array{
      rt::Value::dictOf({{"id", "a1"},
                         {"name", "Shop"},
                         {"is_published", true},
                         {"is_white_label", true},
                         {"updated_at", "2019-03-05T23:30:00"},
                         {"domain", "shop.example.org"},
                         {"slug", "shop"},
                         {"code_generation_id", "cg1"}}),
      rt::Value::dictOf({{"id", "a2"}, {"slug", "blog"}}),
  };
}

// Three releases r1 to r3, with revision numbers 1 to 3 and short ids s1 to s3, all sharing one
// timestamp.
rt::Value releaseRecords() {
  rt::Value::Array out;
  for (int n = 1; n <= 3; ++n)
    out.push_back(rt::Value::dictOf({{"id", "r" + std::to_string(n)},
                                     {"revision_number", n},
                                     {"updated_at", "2019-03-05T23:30:00"},
                                     {"short_id", "s" + std::to_string(n)}}));
  return out;
}

// Serves the two sites, plus three releases for site a1.
class SitesListTest : public SitesTest {
 protected:
  void SetUp() override {
    SitesTest::SetUp();
    cloud.route("GET /apps/", [](const SeenRequest&) {
      return json(200, rt::Value::dictOf({{"count", 2}, {"results", siteRecords()}}));
    });
    cloud.route("GET /apps/a1/releases/", [](const SeenRequest&) {
      return json(200, rt::Value::dictOf({{"count", 3}, {"results", releaseRecords()}}));
    });
  }

  // Opens the versions list of the first site. `live` decides which revision reads Published; for
  // example, 3 marks the third row.
  std::shared_ptr<TPSiteVersionsController> openVersions(std::int64_t live) {
    auto app = appFrom(siteRecords().array()[0]);
    app->liveReleaseVersion = live;
    auto versions = std::make_shared<TPSiteVersionsController>();
    versions->setApp(app);
    return present(versions);
  }
};

TEST_F(SitesListTest, RowsShowEachRecordInTheLocalTimeZone) {
  struct Case {
    const char* zone;
    const char* date;
  };
  for (const Case& c : {Case{"UTC", "03/05/2019 23:30"}, Case{"Asia/Tokyo", "03/06/2019 08:30"}}) {
    setTimeZone(c.zone);
    auto list = present(std::make_shared<TPMySitesController>());
    auto table = list->tableView();
    ASSERT_EQ(table->numberOfRows(), 2) << c.zone;
    const std::vector<std::string> first = {"Shop", "Published", "Yes", c.date, "http://shop.example.org"};
    const std::vector<std::string> second = {"", "Unpublished", "No", "<none>", sites("/blog")};
    for (long col = 0; col < 5; ++col) {
      EXPECT_EQ(cellText(*table, col, 0), first[col]) << c.zone << " column " << col;
      EXPECT_EQ(cellText(*table, col, 1), second[col]) << c.zone << " column " << col;
    }
    list->dismissController(nullptr);
  }
  auto asked = cloud.requests("GET /apps/");
  ASSERT_FALSE(asked.empty());
  // The list asks for the first page with a JWT Authorization header.
  EXPECT_EQ(asked.back().query, "page=0");
  EXPECT_TRUE(asked.back().header("Authorization").value_or("").starts_with("JWT "));
}

// Column 5 holds the row actions. Visit opens the white-label domain or the hosted-site address by
// slug. Preview opens the code generation address. Manage presents the management sheet for that
// row's site.
TEST_F(SitesListTest, RowActionsOpenTheSiteItsCodeAndItsSheet) {
  auto list = present(std::make_shared<TPMySitesController>());
  auto table = list->tableView();
  actionButton(*table, 5, 0, "visitClicked:")->performClick(nullptr);
  actionButton(*table, 5, 1, "visitClicked:")->performClick(nullptr);
  actionButton(*table, 5, 0, "previewClicked:")->performClick(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://shop.example.org", sites("/blog"), sites("/cg1")}));

  actionButton(*table, 5, 1, "manageClicked:")->performClick(nullptr);
  ASSERT_EQ(list->presentedViewControllers().size(), 1u);
  auto sheet = std::dynamic_pointer_cast<TPManageSiteController>(list->presentedViewControllers()[0]);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->app()->appID, std::optional<std::string>("a2"));
  EXPECT_EQ(sheet->app()->slug, std::optional<std::string>("blog"));
}

// The failed refetch is the second GET. It raises one alert and keeps the two rows from the first
// fetch.
TEST_F(SitesListTest, AFailedFetchAlertsAndKeepsTheRowsAndAChangeFetchesAgain) {
  auto list = present(std::make_shared<TPMySitesController>());
  cloud.route("GET /apps/", [](const SeenRequest&) { return json(500, rt::Value::dictOf({{"error", "boom"}})); });
  ns::NotificationCenter::defaultCenter().post(kTDDidChangeApps);
  settle();
  EXPECT_EQ(cloud.count("GET /apps/"), 2u);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].messageText, "Failed to load.");
  EXPECT_EQ(alerts()[0].informativeText, "Please try again later.");
  EXPECT_EQ(list->items().size(), 2u);
}

// With live version 3, the first two rows read Draft and the third reads Published. Only the live
// row's publish button is disabled, and each row previews by its short id.
TEST_F(SitesListTest, TheLiveVersionReadsPublishedWithItsButtonDisabled) {
  auto versions = openVersions(3);
  auto table = versions->tableView();
  ASSERT_EQ(table->numberOfRows(), 3);
  EXPECT_EQ(cloud.requests("GET /apps/a1/releases/").back().query, "page=0");
  const char* status[] = {"Draft", "Draft", "Published"};
  for (long row = 0; row < 3; ++row) {
    EXPECT_EQ(cellText(*table, 0, row), std::to_string(row + 1));
    EXPECT_EQ(cellText(*table, 1, row), status[row]);
    EXPECT_EQ(cellText(*table, 2, row), "03/05/2019 23:30");
    EXPECT_EQ(cellText(*table, 3, row), sites("/preview/s" + std::to_string(row + 1)));
    auto cell = std::dynamic_pointer_cast<TPActionsCell>(table->viewAtColumn(4, row));
    ASSERT_TRUE(cell && cell->publishButton());
    EXPECT_EQ(cell->publishButton()->isEnabled(), row != 2) << row;
  }
  actionButton(*table, 4, 0, "viewClicked:")->performClick(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{sites("/preview/s1")});
}

// Publishing row 1 sends r2's id form-encoded. The answer's live version 2 moves Published from
// row 2 to row 1 and posts kObjectUpdated once with the list's app.
TEST_F(SitesListTest, PublishingAVersionMakesItLiveOnce) {
  cloud.route("PUT /apps/a1", [](const SeenRequest& r) {
    return json(200, rt::Value::dictOf({{"id", "a1"}, {"live_release_version", 2}, {"echo", r.json}}));
  });
  auto versions = openVersions(3);
  auto table = versions->tableView();
  actionButton(*table, 4, 1, "publishClicked:")->performClick(nullptr);
  settle();
  auto puts = cloud.requests("PUT /apps/a1");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].json["live_release_id"], rt::Value("r2"));
  EXPECT_TRUE(puts[0].header("Content-Type").value_or("").starts_with("application/x-www-form-urlencoded"));
  EXPECT_EQ(cellText(*table, 1, 1), "Published");
  EXPECT_EQ(cellText(*table, 1, 2), "Draft");
  EXPECT_EQ(postedCount(kObjectUpdated), 1);
  EXPECT_EQ(postedObjects.back(), versions->app());
}

// A 400 with a "message" shows that text, and one without falls back to kNotifiedTryLater. The
// live row stays Published, and kObjectUpdated is never posted.
TEST_F(SitesListTest, AFailedPublishShowsTheServersMessageElseTheFixedText) {
  struct Case {
    rt::Value answer;
    const char* text;
  };
  const Case cases[] = {
      {rt::Value::dictOf({{"error", "x"}, {"message", "Release is broken"}}), "Release is broken"},
      {rt::Value::dictOf({{"error", "x"}}), kNotifiedTryLater},
  };
  auto versions = openVersions(3);
  for (const auto& c : cases) {
    appkit::ScriptedResponder::shared().reset();
    rt::Value answer = c.answer;
    cloud.route("PUT /apps/a1", [answer](const SeenRequest&) { return json(400, answer); });
    actionButton(*versions->tableView(), 4, 0, "publishClicked:")->performClick(nullptr);
    settle();
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].messageText, "Failed to publish");
    EXPECT_EQ(alerts()[0].informativeText, c.text);
    EXPECT_EQ(cellText(*versions->tableView(), 1, 2), "Published");
  }
  EXPECT_EQ(postedCount(kObjectUpdated), 0);
}

// A 404 for the versions leaves the table empty and raises no alert.
TEST_F(SitesListTest, AFailedVersionsFetchLeavesTheListEmptyWithoutAMessage) {
  cloud.route("GET /apps/a1/releases/", [](const SeenRequest&) { return json(404, rt::Value::Dictionary{}); });
  auto versions = openVersions(1);
  EXPECT_EQ(versions->tableView()->numberOfRows(), 0);
  EXPECT_TRUE(alerts().empty());
}

}  // namespace
}  // namespace zelto::test
