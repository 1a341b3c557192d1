// The list of the user's exports against the scripted cloud.
#include "tests/plugin/sites/sites_fixture.h"

namespace zelto::test {
namespace {

// Builds `count` export records numbered from 1, so record n has id "e<n>", name "App <n>" and
// code generation id "cg<n>". All of them share one creation timestamp, so a row's date text
// depends only on the time zone. For example, a count of 5 gives e1 to e5.
rt::Value exportRecords(int count) {
  rt::Value::Array out;
  for (int n = 1; n <= count; ++n)
    out.push_back(rt::Value::dictOf({{"id", "e" + std::to_string(n)},
                                     {"name", "App " + std::to_string(n)},
                                     {"created_at", "2019-03-05T14:07:00"},
                                     {"code_generation_id", "cg" + std::to_string(n)}}));
  return out;
}

// Serves five export records for the apps list before each test. A test that needs another answer
// routes "GET /apps/" again, and the later route is the one that answers.
class MyExportsTest : public SitesTest {
 protected:
  void SetUp() override {
    SitesTest::SetUp();
    cloud.route("GET /apps/", [](const SeenRequest&) {
      return json(200, rt::Value::dictOf({{"count", 5}, {"results", exportRecords(5)}}));
    });
  }

  // Presents a fresh list through `present`, which loads its view and settles. The first fetch has
  // therefore finished when this returns.
  std::shared_ptr<TDMyExportsController> openList() { return present(std::make_shared<TDMyExportsController>()); }

  // Reads column 0 of every row in row order, giving the names as the table shows them at that
  // moment.
  static std::vector<std::string> names(appkit::NSTableView& table) {
    std::vector<std::string> out;
    for (long row = 0; row < table.numberOfRows(); ++row) out.push_back(cellText(table, 0, row));
    return out;
  }

  // Looks only among the direct subviews of the controller's view and matches by action selector.
  // It returns null when no button has that action.
  std::shared_ptr<appkit::NSButton> deleteAllButton(TDMyExportsController& list) {
    for (const auto& v : list.view()->subviews())
      if (auto b = std::dynamic_pointer_cast<appkit::NSButton>(v); b && b->action() == "deleteAllClicked:") return b;
    return nullptr;
  }
};

// UTC shows the stored timestamp unchanged. EET is two hours ahead, so the same record reads two
// hours later. Row index 2 is the third record, "App 3", and there are three columns.
TEST_F(MyExportsTest, RowsShowNameAndCreationDateInTheUsersTimeZone) {
  struct Case {
    const char* zone;
    const char* date;
  };
  for (const Case& c : {Case{"UTC", "03/05/2019 14:07"}, Case{"EET", "03/05/2019 16:07"}}) {
    // TZ is set before the list opens because the date text is made when the rows load.
    setTimeZone(c.zone);
    auto list = openList();
    auto table = list->tableView();
    ASSERT_EQ(table->numberOfRows(), 5) << c.zone;
    EXPECT_EQ(table->tableColumns().size(), 3u);
    EXPECT_EQ(cellText(*table, 0, 2), "App 3");
    EXPECT_EQ(cellText(*table, 1, 2), c.date) << c.zone;
    list->dismissController(nullptr);
  }
}

TEST_F(MyExportsTest, ViewOpensThePreviewAndAChangeOfAppsReloads) {
  auto list = openList();
  // Column 2 holds the row actions. Row 1 is the second record, so View opens the hosted-site
  // address built from its code generation id "cg2".
  actionButton(*list->tableView(), 2, 1, "viewClicked:")->performClick(nullptr);
  EXPECT_EQ(opened, std::vector<std::string>{sites("/cg2")});

  cloud.route("GET /apps/", [](const SeenRequest&) {
    return json(200, rt::Value::dictOf({{"count", 2}, {"results", exportRecords(2)}}));
  });
  // Posting the change notification makes the open list fetch again. `settle` lets that fetch
  // finish, so the table shows the two rows of the new answer.
  ns::NotificationCenter::defaultCenter().post(kTDDidChangeApps);
  settle();
  EXPECT_EQ(list->tableView()->numberOfRows(), 2);
}

// The row leaves the table before the server answers. On a refusal it is put back at the top
// rather than at its old place, and a second alert reports the failure.
TEST_F(MyExportsTest, DeletingARowTakesItOutAtOnceAndARefusalPutsItBackFirst) {
  struct Case {
    const char* name;
    int status;
    std::vector<std::string> after;
  };
  const std::vector<std::string> four = {"App 1", "App 2", "App 4", "App 5"};
  for (const Case& c : {Case{"accepted", 204, four}, Case{"refused", 500, {"App 3", "App 1", "App 2", "App 4", "App 5"}}}) {
    // Clears the alerts and scripted answers left by the previous case.
    appkit::ScriptedResponder::shared().reset();
    cloud.route("DELETE /apps/e3", [c](const SeenRequest&) { return json(c.status, rt::Value::Dictionary{}); });
    auto list = openList();
    auto table = list->tableView();
    // Scripts the reply to the confirmation alert that the delete button raises.
    appkit::ScriptedResponder::shared().pushAnswer("Delete");
    actionButton(*table, 2, 2, "deleteItemClicked:")->performClick(nullptr);
    ASSERT_EQ(alerts().size(), 1u) << c.name;
    EXPECT_EQ(alerts()[0].messageText, "Delete project 'App 3' and all its previews?");
    EXPECT_EQ(alerts()[0].informativeText, "Visitors to preview links will see 'Preview not found'");
    // This is checked before `settle`, while the DELETE is still unanswered, so it shows that
    // removal does not wait for the server.
    EXPECT_EQ(names(*table), four) << c.name;
    settle();
    EXPECT_EQ(names(*table), c.after) << c.name;
    EXPECT_EQ(alerts().size(), c.status == 500 ? 2u : 1u) << c.name;
    if (c.status == 500)
      EXPECT_EQ(alerts()[1].messageText, "Failed to delete project. We've been notified. Please try again later");
    list->dismissController(nullptr);
  }
  // Requests are never cleared in this test. Each case sends one DELETE, so the count across both
  // cases is 2.
  EXPECT_EQ(cloud.count("DELETE /apps/e3"), 2u);
}

TEST_F(MyExportsTest, DeleteAllAsksReportsAndLeavesTheRows) {
  struct Case {
    const char* answer;
    int status;
    std::size_t deletes;
    const char* report;
  };
  // "Cancel" sends nothing and shows only the question. Either "OK" sends one DELETE and adds a
  // second alert with the outcome. The table keeps all five rows in every case.
  for (const Case& c : {Case{"Cancel", 204, 0, nullptr}, Case{"OK", 204, 1, "Deleted all Previews"},
                        Case{"OK", 500, 1, "Failed to delete."}}) {
    appkit::ScriptedResponder::shared().reset();
    // Clears earlier requests so that the DELETE count covers this case alone.
    cloud.clearRequests();
    cloud.route("DELETE /releases/", [c](const SeenRequest&) { return json(c.status, rt::Value::Dictionary{}); });
    auto list = openList();
    appkit::ScriptedResponder::shared().pushAnswer(c.answer);
    deleteAllButton(*list)->performClick(nullptr);
    settle();
    EXPECT_EQ(cloud.count("DELETE /releases/"), c.deletes) << c.report;
    ASSERT_EQ(alerts().size(), c.report ? 2u : 1u);
    EXPECT_EQ(alerts()[0].messageText, "Delete all Previews?");
    if (c.report) EXPECT_EQ(alerts()[1].messageText, c.report);
    EXPECT_EQ(list->tableView()->numberOfRows(), 5);
    list->dismissController(nullptr);
  }
}

// Cancelling the row deletion sends no DELETE and keeps all rows. Close then leaves the presenter
// with nothing presented.
TEST_F(MyExportsTest, CancellingADeletionSendsNothingAndCloseDismisses) {
  auto list = openList();
  appkit::ScriptedResponder::shared().pushAnswer("Cancel");
  actionButton(*list->tableView(), 2, 0, "deleteItemClicked:")->performClick(nullptr);
  settle();
  EXPECT_EQ(cloud.count("DELETE /apps/e1"), 0u);
  EXPECT_EQ(list->tableView()->numberOfRows(), 5);
  list->closeClicked(nullptr);
  EXPECT_TRUE(presenter->presentedViewControllers().empty());
}

}  // namespace
}  // namespace zelto::test
