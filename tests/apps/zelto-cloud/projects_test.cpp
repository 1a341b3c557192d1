// Projects, releases, project releases and teams against the running server.
#include <gtest/gtest.h>

#include "tests/apps/zelto-cloud/cloud_api.h"

namespace zelto::test {
namespace {

// Collects the id of each entry under "results", in the order the server listed them.
std::vector<std::string> idsOf(const json& list) {
  std::vector<std::string> ids;
  for (const auto& item : list["results"]) ids.push_back(item["id"]);
  return ids;
}

TEST(CloudProjects, ProjectReleaseAndLiveReleaseSurviveARestart) {
  LocalCloud cloud;
  std::string token = cloud.signUp("ann@example.com");
  std::string project, release, projectRelease, modelURL;
  {
    CloudAPI api(cloud);
    Answer created = api.post("/v2/users/me/projects", {{"name", "Home"}}, token);
    ASSERT_EQ(created.status, 201) << created.raw;
    project = created.body["id"];
    EXPECT_EQ(created.body["name"], "Home");
    // A personal project's answer leaves out the team key rather than giving it a null value.
    EXPECT_FALSE(created.body.contains("team")) << "a personal project has no team key";
    EXPECT_EQ(idsOf(api.get("/v2/users/me/projects/?page_size=20", token).body), std::vector<std::string>{project});

    // The release below names this file, so it must be stored first.
    api.upload(token, "A1B2.model", "{\"name\":\"Home\"}");
    Answer r = api.post("/v2/projects/" + project + "/releases/",
                        {{"model_file_name", "A1B2.model"}, {"homepage_slug", "home"}, {"sketch_plugin_version", "3.1"}},
                        token);
    ASSERT_EQ(r.status, 201) << r.raw;
    release = r.body["id"];
    EXPECT_EQ(r.body["project"], project);
    EXPECT_FALSE(r.body.value("short_id", "").empty());
    // The web URL is the preview page for the release's short id.
    EXPECT_EQ(r.body["web_url"], cloud.url("/preview/" + r.body.value("short_id", "")));
    EXPECT_FALSE(r.body.value("code_generation_id", "").empty());
    // Each release also reports an app record of its own, named after the project, at version 1.
    EXPECT_EQ(r.body["original_app"]["latest_release_version"], 1);
    EXPECT_EQ(r.body["original_app"]["name"], "Home");
    EXPECT_FALSE(r.body["original_app"].value("slug", "").empty());
    // The model URL is kept so that the stored file can be read back after the restart.
    modelURL = r.body["model_url"];

    // A project release names its release as a typed reference.
    Answer pr = api.post("/v2/projects/" + project + "/project_releases/",
                         {{"release", {{"type", "releases"}, {"id", release}}}}, token);
    ASSERT_EQ(pr.status, 201) << pr.raw;
    projectRelease = pr.body["id"];
    // The live project release is set with the same kind of typed reference.
    Answer live = api.put("/v2/projects/" + project,
                          {{"live_project_release", {{"type", "project_releases"}, {"id", projectRelease}}}}, token);
    ASSERT_EQ(live.status, 200) << live.raw;
    EXPECT_EQ(live.body["live_project_release"], projectRelease);
    EXPECT_FALSE(live.body.value("project_url", "").empty());
    EXPECT_FALSE(live.body.value("short_id", "").empty());
  }

  // State written before the restart, including the session, must be read back from storage
  // afterwards.
  cloud.restart();
  CloudAPI api(cloud);
  EXPECT_EQ(api.get("/users/me", token).status, 200) << "the session outlives the restart";
  Answer readProject = api.get("/v2/projects/" + project, token);
  ASSERT_EQ(readProject.status, 200);
  EXPECT_EQ(readProject.body["live_project_release"], projectRelease);
  EXPECT_EQ(idsOf(api.get("/v2/users/me/projects/", token).body), std::vector<std::string>{project});
  EXPECT_EQ(idsOf(api.get("/v2/projects/" + project + "/releases", token).body), std::vector<std::string>{release});
  // The live release version shows that the live setting was kept for the release's app.
  EXPECT_EQ(api.get("/v2/releases/" + release, token).body["original_app"]["live_release_version"], 1);
  // Only the part from "/storage/" on is requested, so the check works whatever host the URL
  // names.
  EXPECT_EQ(api.get(modelURL.substr(modelURL.find("/storage/")), token).raw, "{\"name\":\"Home\"}");
}

TEST(CloudProjects, ReleaseNeedsItsFilesUploadedFirst) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::string project = api.post("/v2/users/me/projects", {{"name", "Home"}}, token).body["id"];
  std::string path = "/v2/projects/" + project + "/releases/";
  Answer noModel = api.post(path, {{"model_file_name", "MISSING.model"}}, token);
  EXPECT_EQ(noModel.status, 400);
  EXPECT_EQ(noModel.error(), "The model file was not uploaded");
  api.upload(token, "M.model", "{}");
  // The model is now uploaded, so this time the missing assets package is what is refused.
  Answer noAssets = api.post(path, {{"model_file_name", "M.model"}, {"assets_file_name", "MISSING.tmp"}}, token);
  EXPECT_EQ(noAssets.status, 400);
  EXPECT_EQ(noAssets.error(), "The assets package was not uploaded");
  // Neither refused request left a release behind.
  EXPECT_EQ(api.get(path, token).body["results"].size(), 0u);
}

TEST(CloudProjects, OtherAccountsSeeNothing) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  std::string project = api.post("/v2/users/me/projects", {{"name", "Home"}}, ann).body["id"];
  // The second account uploads its own model, so the release case fails on the project and not on
  // a missing file.
  api.upload(bob, "B.model", "{}");
  struct Case {
    std::string method, path;
    json body;
  } cases[] = {
      {"GET", "/v2/projects/" + project, nullptr},
      {"PUT", "/v2/projects/" + project, {{"name", "Mine"}}},
      {"GET", "/v2/projects/" + project + "/releases", nullptr},
      {"POST", "/v2/projects/" + project + "/releases/", {{"model_file_name", "B.model"}}},
      {"POST", "/v2/projects/" + project + "/project_releases/", {{"release", {{"type", "releases"}, {"id", "x"}}}}},
  };
  // Each case gets 404 with "Project not found", as if the project did not exist.
  for (const auto& c : cases) {
    Answer a = api.send(c.method, c.path, c.body.is_null() ? "" : c.body.dump(), "application/json", bob);
    EXPECT_EQ(a.status, 404) << c.method << " " << c.path;
    EXPECT_EQ(a.error(), "Project not found") << c.method << " " << c.path;
  }
  EXPECT_TRUE(api.get("/v2/users/me/projects/", bob).body["results"].empty());
  // The first account still sees the project's original name, so the refused PUT changed nothing.
  EXPECT_EQ(api.get("/v2/projects/" + project, ann).body["name"], "Home") << "unchanged";
}

TEST(CloudProjects, ProjectReleasesOnlyOfTheProjectsOwnReleases) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::string a = api.post("/v2/users/me/projects", {{"name", "A"}}, token).body["id"];
  std::string b = api.post("/v2/users/me/projects", {{"name", "B"}}, token).body["id"];
  api.upload(token, "M.model", "{}");
  std::string releaseOfA =
      api.post("/v2/projects/" + a + "/releases/", {{"model_file_name", "M.model"}}, token).body["id"];
  // A release of project A cannot become a project release of project B.
  Answer wrong = api.post("/v2/projects/" + b + "/project_releases/",
                          {{"release", {{"type", "releases"}, {"id", releaseOfA}}}}, token);
  EXPECT_EQ(wrong.status, 400);
  // A reference whose type is not "releases" is refused even when the id is right.
  Answer wrongType = api.post("/v2/projects/" + a + "/project_releases/",
                              {{"release", {{"type", "teams"}, {"id", releaseOfA}}}}, token);
  EXPECT_EQ(wrongType.status, 400);
  Answer missing = api.post("/v2/projects/" + a + "/project_releases/", json::object(), token);
  EXPECT_EQ(missing.status, 400);
  // Setting a live project release that does not exist is refused with 400, not 404.
  Answer liveOfOther = api.put("/v2/projects/" + b, {{"live_project_release", {{"type", "project_releases"},
                                                                                {"id", "nope"}}}},
                               token);
  EXPECT_EQ(liveOfOther.status, 400);
}

TEST(CloudProjects, PersonalListIsPagedNewestFirst) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::vector<std::string> ids;
  for (const char* name : {"One", "Two", "Three"})
    ids.push_back(api.post("/v2/users/me/projects", {{"name", name}}, token).body["id"]);
  Answer first = api.get("/v2/users/me/projects/?page_size=2", token);
  EXPECT_EQ(first.body["count"], 3);
  // Newest first with a page size of 2: the first page holds the third and second projects, and
  // the count is 3.
  EXPECT_EQ(idsOf(first.body), (std::vector<std::string>{ids[2], ids[1]}));
  // Pages are counted from 0, so page 1 holds the one remaining project, the first created.
  EXPECT_EQ(idsOf(api.get("/v2/users/me/projects/?page_size=2&page=1", token).body),
            std::vector<std::string>{ids[0]});
  EXPECT_EQ(api.post("/v2/users/me/projects", json::object(), token).status, 400) << "a name is required";
}

TEST(CloudTeams, MembershipsAndTeamProjects) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string ann = cloud.signUp("ann@example.com");
  std::string bob = cloud.signUp("bob@example.com");
  std::string eve = cloud.signUp("eve@example.com");
  // The team and its two members are made through the test server, not over HTTP.
  std::string team = cloud->addTeam("Design", {"ann@example.com", "bob@example.com"});

  Answer memberships = api.get("/v2/users/me/team_memberships", bob);
  ASSERT_EQ(memberships.status, 200);
  ASSERT_EQ(memberships.body["results"].size(), 1u);
  EXPECT_EQ(memberships.body["results"][0]["team"], team);
  EXPECT_EQ(memberships.body["results"][0]["team_name"], "Design");
  // Each membership has an id of its own, apart from the team's.
  EXPECT_FALSE(memberships.body["results"][0].value("id", "").empty());
  EXPECT_TRUE(api.get("/v2/users/me/team_memberships", eve).body["results"].empty());

  json teamRef = {{"type", "teams"}, {"id", team}};
  Answer created = api.post("/v2/users/me/projects", {{"name", "Shared"}, {"team", teamRef}}, ann);
  ASSERT_EQ(created.status, 201) << created.raw;
  std::string project = created.body["id"];
  // In the answer, team holds the team's id rather than the reference sent.
  EXPECT_EQ(created.body["team"], team);
  // A team project does not appear in its creator's personal list.
  EXPECT_TRUE(api.get("/v2/users/me/projects/", ann).body["results"].empty()) << "not a personal project";
  EXPECT_EQ(idsOf(api.get("/v2/teams/" + team + "/projects/", bob).body), std::vector<std::string>{project});

  // A member releases into the team's project with a file of his own.
  api.upload(bob, "BOB.model", "{}");
  // Any member may release into the team's project, using a model that member uploaded.
  EXPECT_EQ(api.post("/v2/projects/" + project + "/releases/", {{"model_file_name", "BOB.model"}}, bob).status, 201);

  // To a non-member the team and its project answer 404.
  EXPECT_EQ(api.get("/v2/teams/" + team + "/projects/", eve).status, 404);
  EXPECT_EQ(api.get("/v2/projects/" + project, eve).status, 404);
  // Creating a project in a team one does not belong to answers 403, not 404.
  EXPECT_EQ(api.post("/v2/users/me/projects", {{"name", "Sneaky"}, {"team", teamRef}}, eve).status, 403);

  // Whoever creates a team becomes its member, so it shows up in that account's memberships.
  Answer newTeam = api.post("/v2/teams/", {{"name", "Eve's"}}, eve);
  ASSERT_EQ(newTeam.status, 201);
  EXPECT_EQ(api.get("/v2/users/me/team_memberships", eve).body["results"][0]["team"], newTeam.body["id"]);
}

TEST(CloudProjects, LegacyPageLookupMakesOneProjectForThePagesApp) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  // The sketch_page_id parameter is required.
  EXPECT_EQ(api.get("/rpc/get_project", token).status, 400);
  // No app with this page id exists yet, so the lookup gets 404.
  EXPECT_EQ(api.get("/rpc/get_project?sketch_page_id=PAGE-1", token).status, 404);
  api.upload(token, "M.model", "{}");
  ASSERT_EQ(api.post("/apps/", {{"name", "Old site"}, {"model_file_name", "M.model"}, {"sketch_page_id", "PAGE-1"}},
                     token)
                .status,
            201);
  Answer first = api.get("/rpc/get_project?sketch_page_id=PAGE-1", token);
  ASSERT_EQ(first.status, 200) << first.raw;
  EXPECT_EQ(first.body["name"], "Old site");
  // A second lookup returns the same project id, so the project is made once.
  EXPECT_EQ(api.get("/rpc/get_project?sketch_page_id=PAGE-1", token).body["id"], first.body["id"]);
  // Another account gets 404 for the same page id.
  EXPECT_EQ(api.get("/rpc/get_project?sketch_page_id=PAGE-1", cloud.signUp("bob@example.com")).status, 404);
}

}  // namespace
}  // namespace zelto::test
