// The new-project sheet against the scripted cloud, and the page's project
// link and last draft.
#include "plugin/cloud/new_project_controller.h"
#include "plugin/cloud/page_project.h"
#include "plugin/foundation/string_utils.h"
#include "tests/plugin/cloud/sheet_fixture.h"

namespace zelto::test {
namespace {

// Wraps membership records in a "results" list, the shape the scripted memberships route answers
// with.
rt::Value memberships(std::vector<rt::Value> items) { return rt::Value::dictOf({{"results", rt::Value(items)}}); }
// Builds one membership whose id is "m-" plus the team id. team_name is set only when a name is
// given, so a call with just the team gives a record the sheet must title by its id.
rt::Value membership(const std::string& team, std::optional<std::string> name = std::nullopt) {
  rt::Value m = rt::Value::dictOf({{"id", "m-" + team}, {"team", team}});
  if (name) m.set("team_name", *name);
  return m;
}

// Each test starts signed in with two teams scripted as the memberships answer: Design (T1) and
// Ops (T2). A later setTeams call replaces that route, so the next refresh sees the new list.
class NewProjectSheetTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    signIn("ann@example.com");
    setTeams({membership("T1", "Design"), membership("T2", "Ops")});
  }

  // The body is built once and captured by value, so every request gets the same answer until the
  // route is replaced.
  void setTeams(std::vector<rt::Value> items) {
    cloud.route("GET /v2/users/me/team_memberships",
                [body = memberships(std::move(items))](const SeenRequest&) { return json(200, body); });
  }

  // Shown over the presenter, its first team refresh answered.
  std::shared_ptr<TPNewProjectController> show() {
    // The cancel callback counts into cancelled, and the create callback appends each created
    // project to created. settle lets the first memberships request answer before the sheet is
    // returned.
    auto sheet = TPNewProjectController::showInVC(
        presenter, [this] { ++cancelled; },
        [this](const rt::Value& project) { created.push_back(project); });
    settle();
    return sheet;
  }

  // Selecting by title and sending the action follows the same path as a user's choice, including
  // for the Create New Team item.
  void choose(TPNewProjectController& sheet, const std::string& title) {
    auto dropdown = sheet.ownerDropdown();
    dropdown->selectItemAtIndexAndSendAction(dropdown->indexOfItemWithTitle(title));
  }

  // settle lets the POST and its answer finish before the test reads the sheet.
  void create(TPNewProjectController& sheet, const std::string& name) {
    sheet.nameTextField()->setStringValue(name);
    sheet.createButton()->performClick(nullptr);
    settle();
  }

  int cancelled = 0;
  std::vector<rt::Value> created;
};

TEST_F(NewProjectSheetTest, LoadingFillsPersonalFirstAndEnablesRefreshOnceTheTeamsAnswered) {
  // HeldRoute keeps the memberships answer back until release. This lets the test see the sheet
  // before any team is known: only Personal, the separator and Create New Team, with refresh
  // disabled and the status area hidden.
  HeldRoute held(cloud, "GET /v2/users/me/team_memberships",
                 [](const SeenRequest&) { return json(200, memberships({membership("T1", "Design")})); });
  auto sheet = TPNewProjectController::showInVC(presenter, nullptr, nullptr);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->presentingViewController(), presenter);
  EXPECT_EQ(titlesOf(*sheet->ownerDropdown()), (std::vector<std::string>{"Personal", "-", "Create New Team"}));
  EXPECT_FALSE(sheet->refreshButton()->isEnabled());
  EXPECT_TRUE(sheet->progressIndicator()->isHidden());
  EXPECT_TRUE(sheet->statusLabel()->isHidden());
  EXPECT_TRUE(sheet->resultImageView()->isHidden());
  // Once the answer is released and settled, the one team goes after Personal and before the
  // separator, and refresh becomes usable.
  held.release();
  settle();
  EXPECT_TRUE(sheet->refreshButton()->isEnabled());
  EXPECT_EQ(titlesOf(*sheet->ownerDropdown()),
            (std::vector<std::string>{"Personal", "Design", "-", "Create New Team"}));
}

TEST_F(NewProjectSheetTest, TeamsWithoutANameAreTitledByTheirIdsFirstSixCharacters) {
  struct Case {
    rt::Value membership;
    std::string title;
  };
  // Without a name, the title is "Team " plus at most the first six characters of the id. A
  // 10-character id is cut to a1b2c3, a 4-character one is kept whole, and a given name is used as
  // it is.
  const Case cases[] = {
      {membership("a1b2c3d4e5"), "Team a1b2c3"},
      {membership("ab12"), "Team ab12"},
      {membership("x9", "Studio"), "Studio"},
  };
  for (const auto& c : cases) {
    setTeams({c.membership});
    auto sheet = show();
    // Index 1 is the first team, just after Personal.
    EXPECT_EQ(sheet->ownerDropdown()->itemAtIndex(1)->title(), c.title);
  }
}

TEST_F(NewProjectSheetTest, ARefreshKeepsTheChosenTeamWhileListedAndFallsBackToPersonalOtherwise) {
  auto sheet = show();
  choose(*sheet, "Ops");
  ASSERT_EQ(sheet->selectedTeamID(), "T2");

  // A refresh answered with the same list keeps Ops selected, with its id T2.
  sheet->refreshButton()->performClick(nullptr);
  settle();
  EXPECT_EQ(sheet->ownerDropdown()->titleOfSelectedItem(), "Ops");
  EXPECT_EQ(sheet->selectedTeamID(), "T2");

  // Opening the drop-down refreshes too; this time the team is gone.
  setTeams({membership("T1", "Design")});
  // Counting before and after shows that opening the drop-down sends exactly one more memberships
  // request.
  std::size_t before = cloud.count("GET /v2/users/me/team_memberships");
  sheet->ownerDropdown()->performClick(nullptr);
  settle();
  EXPECT_EQ(cloud.count("GET /v2/users/me/team_memberships"), before + 1);
  // T2 is no longer listed, so the selection falls back to Personal and no team id is held.
  EXPECT_EQ(sheet->ownerDropdown()->titleOfSelectedItem(), "Personal");
  EXPECT_EQ(sheet->selectedTeamID(), std::nullopt);

  cloud.route("POST /v2/users/me/projects",
              [](const SeenRequest&) { return json(201, rt::Value::dictOf({{"id", "P1"}, {"name", "Mine"}})); });
  create(*sheet, "Mine");
  auto posted = cloud.requests("POST /v2/users/me/projects");
  ASSERT_EQ(posted.size(), 1u);
  // A personal project's body carries only the name, with no team key.
  EXPECT_EQ(posted[0].json, rt::Value::dictOf({{"name", "Mine"}}));
}

TEST_F(NewProjectSheetTest, ATeamChosenGoesWithTheNewProject) {
  auto sheet = show();
  choose(*sheet, "Design");
  cloud.route("POST /v2/users/me/projects",
              [](const SeenRequest&) { return json(201, rt::Value::dictOf({{"id", "P1"}, {"team", "T1"}})); });
  create(*sheet, "Shared");
  auto posted = cloud.requests("POST /v2/users/me/projects");
  ASSERT_EQ(posted.size(), 1u);
  // The chosen team is sent as a relationship object of type "teams" with the team's id, not as a
  // bare id.
  EXPECT_EQ(posted[0].json["team"], rt::Value::dictOf({{"type", "teams"}, {"id", "T1"}}));
}

TEST_F(NewProjectSheetTest, CreateNewTeamOpensTheWebAppWithAOneTimeTokenAndChoosesPersonal) {
  auto sheet = show();
  choose(*sheet, "Design");
  choose(*sheet, "Create New Team");
  // The web app is opened only after a one-time token is fetched, so the test waits until
  // something has been opened.
  settle([&] { return !opened.empty(); });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("http://127.0.0.1:9/app/#/teams/new?t=once-")) << opened[0];
  // The opened link carries the one-time token and never the account's access token. Afterwards
  // the selection goes back to Personal, and one Create-Pressed event is logged.
  EXPECT_EQ(opened[0].find(client()->accessToken().value()), std::string::npos);
  EXPECT_EQ(sheet->ownerDropdown()->titleOfSelectedItem(), "Personal");
  EXPECT_EQ(sheet->selectedTeamID(), std::nullopt);
  EXPECT_EQ(eventCount("Prototype.Team.Create-Pressed"), 1);
}

TEST_F(NewProjectSheetTest, AnEmptyNameSendsNothing) {
  auto sheet = show();
  create(*sheet, "");
  // An empty name is refused locally. The status and failure image show, and neither a POST nor a
  // Create-Pressed event happens.
  EXPECT_EQ(sheet->statusLabel()->stringValue(), "Please enter a name");
  EXPECT_FALSE(sheet->statusLabel()->isHidden());
  EXPECT_TRUE(showsImage(sheet->resultImageView(), "failure"));
  EXPECT_EQ(cloud.count("POST /v2/users/me/projects"), 0u);
  EXPECT_EQ(eventCount("Prototype.Project.Create-Pressed"), 0);
}

TEST_F(NewProjectSheetTest, AFailedCreationShowsTheServersMessageOrFailedAndLeavesTheSheetOpen) {
  struct Case {
    Answer answer;
    std::string status;
  };
  // The server's "message" field is shown when present, as in the 400 case. A body without one,
  // like the 500 with only "detail", gives the plain "Failed".
  const Case cases[] = {
      {json(400, rt::Value::dictOf({{"error", "Bad name"}, {"message", "Name taken"}})), "Name taken"},
      {json(500, rt::Value::dictOf({{"detail", "boom"}})), "Failed"},
  };
  for (const auto& c : cases) {
    auto sheet = show();
    // The answer is copied into the route, so each loop pass scripts its own case for a freshly
    // shown sheet.
    cloud.route("POST /v2/users/me/projects", [answer = c.answer](const SeenRequest&) { return answer; });
    create(*sheet, "Mine");
    EXPECT_EQ(sheet->statusLabel()->stringValue(), c.status);
    EXPECT_TRUE(showsImage(sheet->resultImageView(), "failure"));
    EXPECT_TRUE(sheet->progressIndicator()->isHidden());
    EXPECT_EQ(sheet->presentingViewController(), presenter);
  }
  // No project reaches the create callback, yet each press still logs an event: two cases give two
  // events.
  EXPECT_TRUE(created.empty());
  EXPECT_EQ(eventCount("Prototype.Project.Create-Pressed"), 2);
}

TEST_F(NewProjectSheetTest, ASuccessHandsTheProjectOnOnceAndClosesWithoutCancelling) {
  auto sheet = show();
  cloud.route("POST /v2/users/me/projects",
              [](const SeenRequest&) { return json(201, rt::Value::dictOf({{"id", "P7"}, {"name", "Mine"}})); });
  create(*sheet, "Mine");
  // The created project is handed on exactly once, the cancel count stays at zero, and the sheet
  // is dismissed from the presenter.
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["id"], rt::Value("P7"));
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(sheet->presentingViewController(), nullptr);
  EXPECT_TRUE(presenter->presentedViewControllers().empty());
}

TEST_F(NewProjectSheetTest, ACreationAnsweringAfterCancelIsDropped) {
  auto sheet = show();
  HeldRoute held(cloud, "POST /v2/users/me/projects",
                 [](const SeenRequest&) { return json(201, rt::Value::dictOf({{"id", "P8"}})); });
  sheet->nameTextField()->setStringValue("Late");
  sheet->createButton()->performClick(nullptr);
  // Running the loop until idle sends the held POST before the cancel. Its answer therefore
  // arrives only after the sheet is gone, and it must not reach the create callback.
  ns::RunLoop::main().runUntilIdle();
  sheet->cancelButton()->performClick(nullptr);
  EXPECT_EQ(cancelled, 1);
  EXPECT_TRUE(presenter->presentedViewControllers().empty());
  held.release();
  settle();
  EXPECT_TRUE(created.empty());
}

TEST_F(NewProjectSheetTest, AFailedTeamRefreshSaysSoAndKeepsTheItems) {
  auto sheet = show();
  cloud.route("GET /v2/users/me/team_memberships", [](const SeenRequest&) { return json(503, rt::Value()); });
  sheet->refreshButton()->performClick(nullptr);
  // The refresh button is disabled as soon as the request leaves. It is enabled again only after
  // the answer, here a 503.
  EXPECT_FALSE(sheet->refreshButton()->isEnabled());
  settle();
  EXPECT_EQ(sheet->statusLabel()->stringValue(), "Refresh teams failed");
  EXPECT_TRUE(showsImage(sheet->resultImageView(), "failure"));
  // A failed refresh leaves the two teams already listed in place.
  EXPECT_EQ(titlesOf(*sheet->ownerDropdown()),
            (std::vector<std::string>{"Personal", "Design", "Ops", "-", "Create New Team"}));
  EXPECT_TRUE(sheet->refreshButton()->isEnabled());
}

// ---- the page's values ----

class PageProjectTest : public SheetTest {};

// Each signed-in account gets its own fixed key with the "draft:" prefix, and the draft is written
// under that key in the page's host values.
TEST_F(PageProjectTest, TheLastDraftIsKeptPerUserUnderTheDigestOfTheirEmail) {
  struct Case {
    std::string email;
    std::string key;
    std::string draft;
  };
  const Case cases[] = {
      {"ann@example.com", "draft:257c57037d384ae37ea27a07e8a01665", "https://h/ann"},
      {"bob@example.com", "draft:4b9bb80620f03eb3719e0a061c14283d", "https://h/bob"},
  };
  for (const auto& c : cases) {
    signIn(c.email);
    EXPECT_EQ(pageProjectLastDraftKey(), c.key);
    setTp_pageProjectLastDraft(page, c.draft);
    EXPECT_EQ(TPHostAccess::valueForKey(c.key, page), rt::Value(c.draft));
  }
  // Each account reads back its own.
  for (const auto& c : cases) {
    signIn(c.email);
    // Signing back in switches the key, so each read finds the value stored for that account
    // rather than the last one written.
    EXPECT_EQ(tp_pageProjectLastDraft(page), c.draft);
  }
}

TEST_F(PageProjectTest, WithoutAFetchedUsersEmailNoDraftIsReadOrStored) {
  // Three users have no usable email: none at all, a record without "email", and an empty email.
  // None of them gives a key, so the setter writes nothing and the getter reads nothing.
  for (const rt::Value& user : {rt::Value(), rt::Value::dictOf({{"id", 3}}), rt::Value::dictOf({{"email", ""}})}) {
    client()->setLastFetchedUser(user);
    EXPECT_EQ(pageProjectLastDraftKey(), std::nullopt);
    setTp_pageProjectLastDraft(page, "https://h/anyone");
    EXPECT_EQ(tp_pageProjectLastDraft(page), std::nullopt);
  }
  // Nothing was stored under a key built from an empty email, nor under the bare prefix.
  EXPECT_EQ(TPHostAccess::valueForKey("draft:" + md5(""), page), rt::Value());
  EXPECT_EQ(TPHostAccess::valueForKey("draft:", page), rt::Value());
}

TEST_F(PageProjectTest, TheProjectLinkSurvivesASaveAndReopen) {
  signIn("ann@example.com");
  setTp_pageProjectId(page, "P42");
  setTp_pageProjectLastDraft(page, "https://h/draft");
  EXPECT_EQ(tp_pageProjectId(page), "P42");
  // The document is saved to a fresh temporary directory and reopened through the shared document
  // controller. Both values must therefore live in the saved file, not only in memory.
  const std::string path = makeTempDir("page-project") + "/doc.sketch";
  ASSERT_TRUE(document->saveToPath(path));

  auto reopened = sketch::DocumentController::shared().openDocument(path);
  ASSERT_TRUE(reopened);
  auto again = reopened->currentPage();
  EXPECT_EQ(tp_pageProjectId(again), "P42");
  EXPECT_EQ(tp_pageProjectLastDraft(again), "https://h/draft");

  // Setting nullopt removes the project link.
  setTp_pageProjectId(again, std::nullopt);
  EXPECT_EQ(tp_pageProjectId(again), std::nullopt);
}

}  // namespace
}  // namespace zelto::test
