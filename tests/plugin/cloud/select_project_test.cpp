// The project cache against the local cloud, and the selection sheet
// against the scripted one.
#include "plugin/cloud/new_project_controller.h"
#include "platform/appkit/system_colors.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/select_project_controller.h"
#include "tests/plugin/cloud/sheet_fixture.h"
#include "tests/support/cloud_server.h"

namespace zelto::test {
namespace {

// Lists the ids of a project array in order. A value that is not an array gives an empty list, and
// an id that objectIdText cannot render becomes "?".
std::vector<std::string> projectIds(const rt::Value& list) {
  std::vector<std::string> ids;
  if (list.isArray())
    for (const auto& p : list.array()) ids.push_back(objectIdText(p["id"]).value_or("?"));
  return ids;
}

// ---- the cache against the local cloud ----

class ProjectCacheTest : public SheetTest {
 protected:
  // The API base URL is read from the environment, so config::reload must come after setenv for
  // the client to talk to the local cloud.
  void SetUp() override {
    SheetTest::SetUp();
    setenv("ZELTO_API_URL", local.baseURL().c_str(), 1);
    config::reload();
  }

  // Signs the account up on the local cloud (once) and makes it the client's.
  void signInLocally(const std::string& email) {
    // The token map makes each email sign up only once; later calls reuse its token.
    if (!tokens.count(email)) tokens[email] = local.signUp(email, "pw");
    client()->setAccessToken(tokens[email]);
    Outcome fetched;
    // Fetching the user fills lastFetchedUser, whose email the project cache is checked against.
    client()->fetchUserInfoWithCompletion(fetched.completion());
    settle([&] { return fetched.called; });
    ASSERT_EQ(client()->lastFetchedUser()["email"], rt::Value(email));
  }

  // Posts straight to the local cloud synchronously with the account's JWT, bypassing the client,
  // and returns the new project's id. A team, when given, is sent as a plain id. tokens.at
  // requires that the account has signed in locally first.
  std::string addProject(const std::string& email, const std::string& name,
                         const std::optional<std::string>& team = std::nullopt) {
    ns::URLRequest request;
    request.method = "POST";
    request.url = local.url("/v2/users/me/projects");
    request.setHeader("Authorization", "JWT " + tokens.at(email));
    request.setHeader("Content-Type", "application/json");
    rt::Value body = rt::Value::dictOf({{"name", name}});
    if (team) body.set("team", *team);
    request.setBody(*ns::toJSON(body));
    auto result = ns::URLSession::shared().sendSynchronous(request, 10);
    auto answer = ns::parseJSON(*result.data);
    return (*answer)["id"].string();
  }

  // Keeps only the GETs for project lists and team memberships, in the order the local cloud
  // recorded them.
  std::vector<cloud::RecordedRequest> listRequests() {
    std::vector<cloud::RecordedRequest> out;
    for (const auto& r : local->requests())
      if (r.method == "GET" && (r.path.find("/projects") != std::string::npos || r.path.ends_with("team_memberships")))
        out.push_back(r);
    return out;
  }

  // The first settle waits for the completion, and the second drains whatever was queued after it,
  // so later cache reads see the finished state. The completion's error is passed through as the
  // Outcome's error.
  Outcome refresh() {
    Outcome done;
    TPSelectProjectController::refreshCachedProjects(
        [&done](const std::optional<ns::Error>& e) { done.completion()(rt::Value(), e); });
    settle([&] { return done.called; });
    settle();
    return done;
  }

  LocalCloud local;
  std::map<std::string, std::string> tokens;
};

TEST_F(ProjectCacheTest, ARefreshAsksOnePersonalPageAndEachTeamAndKeepsArrivalOrder) {
  signInLocally("ann@example.com");
  const std::string t1 = local->addTeam("One", {"ann@example.com"});
  const std::string t2 = local->addTeam("Two", {"ann@example.com"});
  std::vector<std::string> personal;
  for (int i = 0; i < 25; ++i) personal.push_back(addProject("ann@example.com", "P" + std::to_string(i)));
  const std::string a = addProject("ann@example.com", "A", t1);
  const std::string b = addProject("ann@example.com", "B", t2);
  // A membership without "team" asks for nothing.
  cloud::FailureRule memberships;
  // A FailureRule with status 200 scripts a normal answer: the memberships route returns the two
  // real teams plus m3, which has no team.
  memberships.method = "GET";
  memberships.path = "/v2/users/me/team_memberships";
  memberships.status = 200;
  memberships.body = R"({"results":[{"id":"m1","team":")" + t1 + R"(","team_name":"One"},)"
                     R"({"id":"m2","team":")" + t2 + R"(","team_name":"Two"},{"id":"m3"}]})";
  local->failRoute(memberships);
  // Clearing the record leaves only the refresh's own requests to count.
  local->clearRequests();

  Outcome done = refresh();
  EXPECT_FALSE(done.error);
  std::map<std::string, std::multimap<std::string, std::string>> asked;
  for (const auto& r : listRequests()) asked.emplace(r.path, r.query);
  // There are four GETs: one personal page with page_size 20, the memberships, and one per team,
  // with none for m3. The map keeps one query per path, so the size check also rules out repeated
  // requests.
  EXPECT_EQ(listRequests().size(), 4u);
  EXPECT_EQ(asked, (std::map<std::string, std::multimap<std::string, std::string>>{
                       {"/v2/users/me/projects/", {{"page_size", "20"}}},
                       {"/v2/users/me/team_memberships", {}},
                       {"/v2/teams/" + t1 + "/projects/", {}},
                       {"/v2/teams/" + t2 + "/projects/", {}}}));

  auto ids = projectIds(TPSelectProjectController::cachedProjects());
  // 22 is the 20 personal projects of the single page (the 25 are not paged further) plus A and B.
  ASSERT_EQ(ids.size(), 22u);
  // The personal page (newest first, as the server lists them) stays whole.
  auto first = std::find(ids.begin(), ids.end(), personal[24]);
  ASSERT_NE(first, ids.end());
  // Reversed, the first 20 run from personal[24] down to personal[5]. They must follow the newest
  // without a gap.
  std::vector<std::string> newest(personal.rbegin(), personal.rbegin() + 20);
  EXPECT_TRUE(std::equal(newest.begin(), newest.end(), first));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), a), 1);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), b), 1);
  // All three memberships are cached, m3 included, and the signed-in account is recorded as the
  // cache's owner.
  EXPECT_EQ(TPSelectProjectController::cachedTeams().array().size(), 3u);
  EXPECT_EQ(TPSelectProjectController::cachedUser(), "ann@example.com");
  EXPECT_FALSE(TPSelectProjectController::cachedProjectsEmpty());
}

TEST_F(ProjectCacheTest, AFailingTeamRequestFailsARefreshWithACompletionButNotOneWithout) {
  signInLocally("ann@example.com");
  const std::string t1 = local->addTeam("One", {"ann@example.com"});
  const std::string mine = addProject("ann@example.com", "Mine");
  // This entry, cached before the refresh, shows whether a failed refresh leaves the cache as it
  // was.
  TPSelectProjectController::cacheProject(rt::Value::dictOf({{"id", "old"}}));
  cloud::FailureRule failing;
  failing.method = "GET";
  failing.path = "/v2/teams/" + t1 + "/projects/";
  failing.status = 503;
  local->failRoute(failing);

  // With a completion, the team's 503 fails the whole refresh. Its code is passed through and the
  // cache keeps "old".
  Outcome failed = refresh();
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, 503);
  EXPECT_EQ(projectIds(TPSelectProjectController::cachedProjects()), std::vector<std::string>{"old"});

  // Without a completion, the same failure goes unreported. The cache is replaced by what did
  // answer: the one personal project.
  TPSelectProjectController::refreshCachedProjects(nullptr);
  settle();
  EXPECT_EQ(projectIds(TPSelectProjectController::cachedProjects()), std::vector<std::string>{mine});
}

TEST_F(ProjectCacheTest, AProjectCachedWhileARefreshIsOnItsWayOutlivesItsOlderAnswer) {
  signInLocally("ann@example.com");
  const std::string old = addProject("ann@example.com", "Old");
  Outcome done;
  TPSelectProjectController::refreshCachedProjects(
      [&done](const std::optional<ns::Error>& e) { done.completion()(rt::Value(), e); });
  // The answer is on its way when a project made meanwhile is cached.
  ns::URLSession::shared().waitUntilIdle(10);
  // waitUntilIdle lets the HTTP answers arrive without running the main loop that handles them, so
  // cacheProject runs first.
  TPSelectProjectController::cacheProject(rt::Value::dictOf({{"id", "made"}, {"name", "Shop"}}));
  settle([&] { return done.called; });
  ASSERT_FALSE(done.error);
  // The project made meanwhile stays in front of the older answer's list, and its name is still
  // readable.
  EXPECT_EQ(projectIds(TPSelectProjectController::cachedProjects()), (std::vector<std::string>{"made", old}));
  EXPECT_EQ(TPSelectProjectController::nameOfProjectWithId("made"), std::optional<std::string>("Shop"));
}

TEST_F(ProjectCacheTest, ARefreshForOneAccountAnsweringAfterALoginAsAnotherChangesNothing) {
  signInLocally("ann@example.com");
  // Each account gets a project of its own. The first account signs in last, so the next refresh
  // is made for it.
  addProject("ann@example.com", "Ann's");
  signInLocally("bob@example.com");
  const std::string bobs = addProject("bob@example.com", "Bob's");
  signInLocally("ann@example.com");

  Outcome forAnn;
  TPSelectProjectController::refreshCachedProjects(
      [&forAnn](const std::optional<ns::Error>& e) { forAnn.completion()(rt::Value(), e); });
  // Ann's requests are out; Bob logs in before their answers are handled.
  ns::URLSession::shared().waitUntilIdle(10);
  // Switching the token and fetched user by hand, then clearing the cache, acts as a login to the
  // other account. The second refresh runs to the end before the first account's answers are
  // handled.
  client()->setAccessToken(tokens["bob@example.com"]);
  client()->setLastFetchedUser(rt::Value::dictOf({{"email", "bob@example.com"}}));
  TPSelectProjectController::clearCache();
  Outcome forBob = refresh();
  settle([&] { return forAnn.called; });

  EXPECT_FALSE(forBob.error);
  // The stale refresh completes with kSelectProjectAccountChanged and leaves the second account's
  // list and owner in place.
  ASSERT_TRUE(forAnn.error);
  EXPECT_EQ(forAnn.error->code, kSelectProjectAccountChanged);
  EXPECT_EQ(projectIds(TPSelectProjectController::cachedProjects()), std::vector<std::string>{bobs});
  EXPECT_EQ(TPSelectProjectController::cachedUser(), "bob@example.com");
}

// ---- the cache's own rules ----

class ProjectCacheRulesTest : public SheetTest {};

TEST_F(ProjectCacheRulesTest, OwnershipLookUpsAndInsertion) {
  signIn("ann@example.com");
  // A fresh sign-in starts with an empty cache.
  EXPECT_TRUE(TPSelectProjectController::cachedProjectsEmpty());

  TPSelectProjectController::cacheProject(rt::Value::dictOf({{"id", "P1"}, {"name", "One"}}));
  TPSelectProjectController::cacheProject(rt::Value::dictOf({{"id", "P2"}, {"name", "Two"}}));
  // Caching puts each new project in front, so P2 comes before P1. A second P1 is neither added
  // again nor renamed.
  TPSelectProjectController::cacheProject(rt::Value::dictOf({{"id", "P1"}, {"name", "Renamed"}}));
  EXPECT_EQ(projectIds(TPSelectProjectController::cachedProjects()), (std::vector<std::string>{"P2", "P1"}));
  EXPECT_EQ(TPSelectProjectController::nameOfProjectWithId("P1"), "One");
  EXPECT_TRUE(TPSelectProjectController::isValidProjectId("P2"));
  // Both nullopt and an id that is not cached are invalid.
  EXPECT_FALSE(TPSelectProjectController::isValidProjectId(std::nullopt));
  EXPECT_FALSE(TPSelectProjectController::isValidProjectId("P3"));
  TPSelectProjectController::cacheTeam(rt::Value::dictOf({{"id", "m1"}, {"team", "T1"}}));
  // teamWithId looks up by the membership's own id, m1, not by the team id T1.
  rt::Value team = TPSelectProjectController::teamWithId("m1");
  EXPECT_EQ(team["team"], rt::Value("T1"));

  // Not the current user's: both lists go, the owner stays.
  client()->setLastFetchedUser(rt::Value::dictOf({{"email", "bob@example.com"}}));
  // Once the fetched user is another account, both lists read as null and the teams as empty.
  // cachedUser still reports the earlier owner until clearCache runs.
  EXPECT_TRUE(TPSelectProjectController::cachedTeamsEmpty());
  EXPECT_TRUE(TPSelectProjectController::cachedProjects().isNull());
  EXPECT_TRUE(TPSelectProjectController::cachedTeams().isNull());

  TPSelectProjectController::clearCache();
  EXPECT_EQ(TPSelectProjectController::cachedUser(), std::nullopt);
}

// ---- the sheet against the scripted cloud ----

class SelectProjectSheetTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    signIn("ann@example.com");
    // Every sheet test sees P1 as personal, P2 in T1, and T1 titled Design. T1's own project list
    // answers empty.
    setLists({project("P1", "One"), project("P2", "Two", "T1")}, {membershipOf("T1", "Design")});
  }

  static rt::Value project(const std::string& id, const std::string& name,
                           std::optional<rt::Value> team = std::nullopt) {
    rt::Value p = rt::Value::dictOf({{"id", id}, {"name", name}});
    if (team) p.set("team", *team);
    return p;
  }
  static rt::Value membershipOf(const std::string& team, const std::string& name) {
    return rt::Value::dictOf({{"id", "m-" + team}, {"team", team}, {"team_name", name}});
  }

  void setLists(std::vector<rt::Value> personal, std::vector<rt::Value> teams) {
    rt::Value personalBody = rt::Value::dictOf({{"results", rt::Value(personal)}});
    rt::Value teamsBody = rt::Value::dictOf({{"results", rt::Value(teams)}});
    cloud.route("GET /v2/users/me/projects/", [personalBody](const SeenRequest&) { return json(200, personalBody); });
    cloud.route("GET /v2/users/me/team_memberships",
                [teamsBody](const SeenRequest&) { return json(200, teamsBody); });
    cloud.route("GET /v2/teams/T1/projects/", [](const SeenRequest&) {
      return json(200, rt::Value::dictOf({{"results", rt::Value::Array{}}}));
    });
  }

  // Each press of the action button records the export option and the project id in performed.
  std::shared_ptr<TPSelectProjectController> show() {
    auto sheet = TPSelectProjectController::showWithActionName(
        "Preview", "Select Project for Prototype", presenter,
        [this](std::int32_t option, const std::string& id) { performed.emplace_back(option, id); });
    return sheet;
  }

  // Items with an attributed title are read by its text, and the others by their plain title.
  std::vector<std::string> shownTitles(const TPSelectProjectController& sheet) {
    std::vector<std::string> titles;
    for (const auto& item : sheet.projectsDropdown()->itemArray())
      titles.push_back(item->attributedTitle() ? item->attributedTitle()->string() : item->title());
    return titles;
  }

  std::vector<std::pair<std::int32_t, std::string>> performed;
};

TEST_F(SelectProjectSheetTest, TheCacheShowsAtOnceAndThePageProjectIsSelected) {
  // Filling the cache first lets the sheet show the list at once, before its own requests answer.
  TPSelectProjectController::refreshCachedProjects(nullptr);
  settle();
  setTp_pageProjectId(page, "P2");
  auto sheet = show();
  // Before any answer: the cached list, the page's project chosen.
  EXPECT_EQ(shownTitles(*sheet), (std::vector<std::string>{"Personal  /  One", "Design  /  Two"}));
  // The page's project, P2, is the second item.
  EXPECT_EQ(sheet->projectsDropdown()->indexOfSelectedItem(), 1);
  EXPECT_TRUE(sheet->actionButton()->isEnabled());
  EXPECT_EQ(sheet->actionButton()->title(), "Preview");
  EXPECT_EQ(sheet->titleLabel()->stringValue(), "Select Project for Prototype");
  // This sheet has no refresh button outlet.
  EXPECT_FALSE(sheet->refreshButton());
  settle();
  // The sheet's own refresh answers with the same lists, and the selection is kept.
  EXPECT_EQ(sheet->projectsDropdown()->indexOfSelectedItem(), 1);

  sheet->actionButton()->performClick(nullptr);
  ASSERT_EQ(performed.size(), 1u);
  // The default selected-artboards choice gives option 0, and the sheet stays presented after the
  // action.
  EXPECT_EQ(performed[0], (std::pair<std::int32_t, std::string>{0, "P2"}));
  EXPECT_EQ(sheet->presentingViewController(), presenter);

  sheet->radioButtonArtboardsAll()->performClick(nullptr);
  sheet->projectsDropdown()->selectItemAtIndex(0);
  sheet->actionButton()->performClick(nullptr);
  // Choosing all artboards gives option 1, and the selected P1 is written to the page as its
  // project.
  EXPECT_EQ(performed.back(), (std::pair<std::int32_t, std::string>{1, "P1"}));
  EXPECT_EQ(tp_pageProjectId(page), "P1");
  sheet->radioButtonArtboardsSelected()->performClick(nullptr);
  EXPECT_EQ(sheet->exportArtboardsSelectedOption(), 0);
}

TEST_F(SelectProjectSheetTest, TitlesNameTheOwnerInLightGrey) {
  struct Case {
    rt::Value project;
    std::string title;
  };
  // Owner titles: no team key gives Personal, and a team listed twice takes the later membership's
  // name. A null team, an unlisted team and a team with an empty name all give Unnamed Team. A
  // missing project name leaves the part after the separator empty.
  const Case cases[] = {
      {project("1", "Mine"), "Personal  /  Mine"},
      {project("2", "Ours", rt::Value("T1")), "Later  /  Ours"},
      {project("3", "Null", rt::Value()), "Unnamed Team  /  Null"},
      {project("4", "Gone", rt::Value("T9")), "Unnamed Team  /  Gone"},
      {project("5", "Blank", rt::Value("T2")), "Unnamed Team  /  Blank"},
      {rt::Value::dictOf({{"id", "6"}}), "Personal  /  "},
  };
  rt::Value teams(rt::Value::Array{membershipOf("T1", "Earlier"), membershipOf("T1", "Later"),
                                   membershipOf("T2", "")});
  auto sheet = show();
  rt::Value::Array list;
  for (const auto& c : cases) list.push_back(c.project);
  sheet->updateWithProjects(rt::Value(list), teams);
  auto items = sheet->projectsDropdown()->itemArray();
  ASSERT_EQ(items.size(), std::size(cases));
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto title = items[i]->attributedTitle();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), cases[i].title);
    // The separator is two spaces, a slash and two spaces, so the name starts 5 characters after
    // it. For "Personal  /  " that is the end of the string, so only the owner's colour is
    // checked.
    std::size_t nameStart = title->string().find("  /  ") + 5;
    // The owner part is light grey, while the name part has no foreground colour set.
    EXPECT_EQ(title->attributesAtIndex(0).foregroundColor, appkit::lightGrayColor()->CGColor());
    if (nameStart < title->length()) {
      EXPECT_FALSE(title->attributesAtIndex(nameStart).foregroundColor);
    }
  }
  // With an empty second part, the title is the first part alone, without the separator.
  EXPECT_EQ(TPSelectProjectController::dropDownItemTitle("Alone", "")->string(), "Alone");
}

TEST_F(SelectProjectSheetTest, AStoredProjectNotCachedIsFetchedStoredAndSelected) {
  setTp_pageProjectId(page, "P9");
  cloud.route("GET /v2/projects/P9",
              [](const SeenRequest&) { return json(200, rt::Value::dictOf({{"id", "P9"}, {"name", "Nine"}})); });
  auto sheet = show();
  // The action stays disabled until the stored project has been fetched.
  EXPECT_FALSE(sheet->actionButton()->isEnabled());
  settle();
  EXPECT_EQ(cloud.count("GET /v2/projects/P9"), 1u);
  // The fetched project is cached first and selected, and the page keeps its id.
  EXPECT_EQ(projectIds(TPSelectProjectController::cachedProjects()).at(0), "P9");
  EXPECT_EQ(sheet->projectsDropdown()->titleOfSelectedItem(), "Nine");
  EXPECT_EQ(tp_pageProjectId(page), "P9");
  EXPECT_TRUE(sheet->actionButton()->isEnabled());
}

TEST_F(SelectProjectSheetTest, ALegacyPageGetsItsProjectLink) {
  // A page with only the legacy page id is resolved through the rpc call, with that id in the
  // query. The answer becomes the page's project link and is selected.
  TPHostAccess::setValue(rt::Value("page-77"), kLegacyPageIdKey, page);
  cloud.route("GET /rpc/get_project",
              [](const SeenRequest&) { return json(200, rt::Value::dictOf({{"id", "L1"}, {"name", "Legacy"}})); });
  auto sheet = show();
  settle();
  EXPECT_EQ(cloud.requests("GET /rpc/get_project").at(0).query, "sketch_page_id=page-77");
  EXPECT_EQ(tp_pageProjectId(page), "L1");
  EXPECT_EQ(sheet->projectsDropdown()->titleOfSelectedItem(), "Legacy");
}

TEST_F(SelectProjectSheetTest, WithoutProjectsTheNewProjectSheetComesOnceAfterTwoSecondsAndItsProjectIsSelected) {
  setLists({}, {});
  auto sheet = show();
  settle();
  EXPECT_FALSE(sheet->actionButton()->isEnabled());
  // Empty lists disable the action. The new project sheet is presented over this one at 2 seconds,
  // and not before.
  ns::RunLoop::main().advance(1.9);
  EXPECT_TRUE(sheet->presentedViewControllers().empty());
  ns::RunLoop::main().advance(0.1);
  ASSERT_EQ(sheet->presentedViewControllers().size(), 1u);
  auto newProject = std::dynamic_pointer_cast<TPNewProjectController>(sheet->presentedViewControllers()[0]);
  ASSERT_TRUE(newProject);
  settle();

  // A later empty fill offers nothing again.
  sheet->updateWithProjects(rt::Value(rt::Value::Array{}), rt::Value(rt::Value::Array{}));
  // Five seconds after the later empty fill, there is still only the one sheet.
  ns::RunLoop::main().advance(5);
  EXPECT_EQ(sheet->presentedViewControllers().size(), 1u);

  cloud.route("POST /v2/users/me/projects",
              [](const SeenRequest&) { return json(201, rt::Value::dictOf({{"id", "N1"}, {"name", "New"}})); });
  newProject->nameTextField()->setStringValue("New");
  newProject->createButton()->performClick(nullptr);
  settle();
  // The created project closes the new project sheet, is selected, enables the action and becomes
  // the whole cache.
  EXPECT_TRUE(sheet->presentedViewControllers().empty());
  EXPECT_EQ(sheet->projectsDropdown()->titleOfSelectedItem(), "New");
  EXPECT_TRUE(sheet->actionButton()->isEnabled());
  EXPECT_EQ(projectIds(TPSelectProjectController::cachedProjects()), std::vector<std::string>{"N1"});
}

// Every fill stopped before any list was kept: the new project still
// becomes the list.
TEST_F(SelectProjectSheetTest, AProjectCreatedBeforeAnyListWasShownBecomesTheSelectedEntry) {
  setLists({}, {});
  auto sheet = show();
  settle();
  // Empty answers leave the sheet with no project list at all.
  ASSERT_TRUE(sheet->projects().isNull());
  sheet->newProjectButton()->performClick(nullptr);
  auto newProject = std::dynamic_pointer_cast<TPNewProjectController>(sheet->presentedViewControllers().at(0));
  settle();
  cloud.route("POST /v2/users/me/projects",
              [](const SeenRequest&) { return json(201, rt::Value::dictOf({{"id", "N2"}, {"name", "First"}})); });
  newProject->nameTextField()->setStringValue("First");
  newProject->createButton()->performClick(nullptr);
  settle();
  // The created project becomes the sheet's list on its own.
  EXPECT_EQ(projectIds(sheet->projects()), std::vector<std::string>{"N2"});
  EXPECT_EQ(sheet->projectsDropdown()->titleOfSelectedItem(), "First");
}

// The sheet's own refresh answers after a project was made on it: the
// project stays in the cache, so the upload that follows can name it.
TEST_F(SelectProjectSheetTest, AProjectMadeWhileTheListsLoadOutlivesTheirOlderAnswer) {
  rt::Value older = rt::Value::dictOf({{"results", rt::Value::arrayOf({project("P1", "One")})}});
  // The personal list is held, so its older answer arrives after the project has been created.
  HeldRoute held(cloud, "GET /v2/users/me/projects/", [older](const SeenRequest&) { return json(200, older); });
  auto sheet = show();
  ns::RunLoop::main().runUntilIdle();  // the lists' answer stays held
  sheet->newProjectButton()->performClick(nullptr);
  auto newProject = std::dynamic_pointer_cast<TPNewProjectController>(sheet->presentedViewControllers().at(0));
  cloud.route("POST /v2/users/me/projects",
              [](const SeenRequest&) { return json(201, rt::Value::dictOf({{"id", "N3"}, {"name", "Shop"}})); });
  newProject->nameTextField()->setStringValue("Shop");
  newProject->createButton()->performClick(nullptr);
  // The wait ends when the new project sheet is dismissed, by which time N3 is already cached.
  settle([&] { return sheet->presentedViewControllers().empty(); });
  ASSERT_EQ(TPSelectProjectController::nameOfProjectWithId("N3"), std::optional<std::string>("Shop"));

  held.release();
  // The wait ends once P1 from the released answer is last. N3 must still be first and keep its
  // name.
  settle([&] { return projectIds(TPSelectProjectController::cachedProjects()).back() == "P1"; });
  EXPECT_EQ(projectIds(TPSelectProjectController::cachedProjects()), (std::vector<std::string>{"N3", "P1"}));
  EXPECT_EQ(TPSelectProjectController::nameOfProjectWithId("N3"), std::optional<std::string>("Shop"));
}

}  // namespace
}  // namespace zelto::test
