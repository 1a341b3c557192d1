// Projects and the release sync: paths, bodies, answers and errors.
#include "plugin/cloud/projects.h"

#include <gtest/gtest.h>

#include "tests/plugin/cloud_publish/fake_cloud.h"

namespace zelto {
namespace {

using test::Answer;

// Result collects a completion's call count, value and error. completion() captures this object,
// so the object must stay alive until the completion has run.
struct Result {
  int calls = 0;
  rt::Value value;
  std::optional<ns::Error> error;
  ObjectCompletion completion() {
    return [this](const rt::Value& v, const std::optional<ns::Error>& e) {
      ++calls;
      value = v;
      error = e;
    };
  }
};

class ProjectsTest : public test::PublishTest {
 protected:
  // wait() starts the call with a Result's completion and runs the loop until it has been called
  // once.
  Result wait(const std::function<void(ObjectCompletion)>& call) {
    Result result;
    call(result.completion());
    EXPECT_TRUE(runUntil([&] { return result.calls > 0; }));
    return result;
  }
};

TEST_F(ProjectsTest, ReadsObjectsByClassAndId) {
  cloud.on("GET", "/v2/projects/P1", Answer{200, R"({"id":"P1","name":"Home"})"});
  cloud.on("GET", "/v2/projects/P1/releases", Answer{200, R"({"results":[{"id":"R1"}]})"});
  auto project = wait([&](auto c) { getObject(*client, "P1", "projects", c); });
  EXPECT_FALSE(project.error);
  EXPECT_EQ(project.value["name"], rt::Value("Home"));
  auto releases = wait([&](auto c) { getObjectsOfClass(*client, "releases", "P1", c); });
  EXPECT_EQ(releases.value["results"].size(), 1u);
}

// A 404 gives an error whose code is the status. Its description and userInfo "message" come from
// the body's "error", and the value still carries the body.
TEST_F(ProjectsTest, ErrorAnswersCarryTheServersMessageAndTheirBody) {
  cloud.on("GET", "/v2/projects/gone", Answer{404, R"({"error":"No such project"})"});
  auto result = wait([&](auto c) { getObject(*client, "gone", "projects", c); });
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, 404);
  EXPECT_EQ(result.error->localizedDescription(), "No such project");
  EXPECT_EQ(result.error->userInfo["message"], rt::Value("No such project"));
  EXPECT_EQ(result.value["error"], rt::Value("No such project"));
}

// An empty 200 body is a client-side error: domain "TPAPIClient", code 1, "Missing payload".
TEST_F(ProjectsTest, AnEmptyAnswerIsMissingPayload) {
  cloud.on("GET", "/v2/projects/P1", Answer{200, ""});
  auto result = wait([&](auto c) { getObject(*client, "P1", "projects", c); });
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->domain, "TPAPIClient");
  EXPECT_EQ(result.error->code, 1);
  EXPECT_EQ(result.error->localizedDescription(), "Missing payload");
}

// Both kinds post to the same path. A team project adds a "team" relationship of type "teams" with
// the given id; a personal one sends only the name.
TEST_F(ProjectsTest, CreatesPersonalAndTeamProjects) {
  cloud.on("POST", "/v2/users/me/projects", Answer{201, R"({"id":"NEW","name":"Site"})"});
  auto personal = wait([&](auto c) { createProjectWithName(*client, "Site", std::nullopt, c); });
  EXPECT_EQ(personal.value["id"], rt::Value("NEW"));
  auto team = wait([&](auto c) { createProjectWithName(*client, "Site", std::string("T9"), c); });
  EXPECT_FALSE(team.error);

  auto posts = cloud.requestsTo("POST", "/v2/users/me/projects");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].headers["Content-Type"], "application/json");
  EXPECT_EQ(posts[0].json(), rt::Value::dictOf({{"name", "Site"}}));
  EXPECT_EQ(posts[1].json(),
            rt::Value::dictOf({{"name", "Site"}, {"team", rt::Value::dictOf({{"type", "teams"}, {"id", "T9"}})}}));
}

TEST_F(ProjectsTest, LegacyLookupByPageIdKeepsTheClientsError) {
  Result none;
  // With no page id the completion runs before the call returns and no request is sent.
  legacyProjectForPageId(*client, std::nullopt, none.completion());
  ASSERT_EQ(none.calls, 1);  // at once
  EXPECT_EQ(none.error->localizedDescription(), "Missing pageID");
  EXPECT_EQ(none.error->code, 1);
  EXPECT_TRUE(cloud.requests().empty());

  cloud.on("GET", "/rpc/get_project", Answer{200, R"({"id":"LEGACY"})"});
  auto found = wait([&](auto c) { legacyProjectForPageId(*client, std::string("PAGE 1"), c); });
  EXPECT_EQ(found.value["id"], rt::Value("LEGACY"));
  // The page id is sent as the sketch_page_id query value.
  EXPECT_EQ(cloud.requestsTo("GET", "/rpc/get_project").at(0).query, "sketch_page_id=PAGE 1");

  cloud.on("GET", "/rpc/get_project", Answer{404, R"({"error":"Unknown page"})"});
  auto missing = wait([&](auto c) { legacyProjectForPageId(*client, std::string("X"), c); });
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->code, 404);
  // On a 404 this lookup keeps the client's own error text rather than the server's "Unknown
  // page".
  EXPECT_NE(missing.error->localizedDescription(), "Unknown page");
}

// Sync takes two steps. It POSTs the release as a relationship under its project, then PUTs the
// project with live_project_release set to the id the first answer gave (77, kept as a number).
// The second answer is the result.
TEST_F(ProjectsTest, SyncAddsTheReleaseToItsProjectAndMakesItLive) {
  cloud.on("POST", "/v2/projects/P1/project_releases/", Answer{201, R"({"id":77})"});
  cloud.on("PUT", "/v2/projects/P1", Answer{200, R"({"id":"P1","project_url":"https://app/p/P1"})"});
  auto result = wait([&](auto c) {
    syncRelease(*client, rt::Value::dictOf({{"id", "R5"}, {"project", "P1"}}), c);
  });
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.value["project_url"], rt::Value("https://app/p/P1"));
  EXPECT_EQ(cloud.requestsTo("POST", "/v2/projects/P1/project_releases/").at(0).json(),
            rt::Value::dictOf({{"release", rt::Value::dictOf({{"type", "releases"}, {"id", "R5"}})}}));
  EXPECT_EQ(cloud.requestsTo("PUT", "/v2/projects/P1").at(0).json(),
            rt::Value::dictOf({{"live_project_release", rt::Value::dictOf({{"type", "project_releases"}, {"id", 77}})}}));
}

TEST_F(ProjectsTest, SyncFailures) {
  // A release lacking its project or id: at once, nothing sent.
  for (const rt::Value& release : {rt::Value::dictOf({{"id", "R5"}}), rt::Value::dictOf({{"project", "P1"}})}) {
    // A release missing "project" or "id" fails with ("TPAPIClient", 1) before any request is
    // sent.
    Result result;
    syncRelease(*client, release, result.completion());
    ASSERT_EQ(result.calls, 1);
    EXPECT_EQ(*result.error, ns::Error("TPAPIClient", 1));
  }
  EXPECT_TRUE(cloud.requests().empty());

  rt::Value release = rt::Value::dictOf({{"id", "R5"}, {"project", "P1"}});
  // A first-step answer without an id ends the sync with ("TPAPIClient", 1), a null value and no
  // PUT.
  cloud.on("POST", "/v2/projects/P1/project_releases/", Answer{200, R"({"ok":true})"});
  auto noId = wait([&](auto c) { syncRelease(*client, release, c); });
  EXPECT_EQ(*noId.error, ns::Error("TPAPIClient", 1));
  EXPECT_TRUE(noId.value.isNull());
  EXPECT_TRUE(cloud.requestsTo("PUT", "/v2/projects/P1").empty());

  // A refusal carries the server's status and its "error" text.
  cloud.on("POST", "/v2/projects/P1/project_releases/", Answer{403, R"({"error":"Not your project"})"});
  auto refused = wait([&](auto c) { syncRelease(*client, release, c); });
  EXPECT_EQ(refused.error->code, 403);
  EXPECT_EQ(refused.error->localizedDescription(), "Not your project");

  // An empty answer to the second step also ends with ("TPAPIClient", 1).
  cloud.on("POST", "/v2/projects/P1/project_releases/", Answer{201, R"({"id":8})"});
  cloud.on("PUT", "/v2/projects/P1", Answer{200, ""});
  auto empty = wait([&](auto c) { syncRelease(*client, release, c); });
  EXPECT_EQ(*empty.error, ns::Error("TPAPIClient", 1));
}

// A success whose body is not the object asked for is the server's
// failure: its callers would store what it holds (a page's project link).
TEST_F(ProjectsTest, ASuccessWhoseBodyIsNotTheObjectIsABadServerResponse) {
  // Each body is a success that is not an object: an empty array, an array of objects, a string or
  // a number. getObject, getObjectsOfClass and the legacy lookup all turn it into -1011.
  for (const char* body : {R"([])", R"([{"id":"P1"}])", R"("P1")", "7"}) {
    SCOPED_TRACE(body);
    cloud.on("GET", "/v2/projects/P1", Answer{200, body});
    auto object = wait([&](auto c) { getObject(*client, "P1", "projects", c); });
    ASSERT_TRUE(object.error);
    EXPECT_EQ(object.error->domain, ns::kURLErrorDomain);
    EXPECT_EQ(object.error->code, -1011);
    EXPECT_EQ(object.error->localizedDescription(), "Bad Server Response");

    cloud.on("GET", "/v2/projects/P1/releases", Answer{200, body});
    auto list = wait([&](auto c) { getObjectsOfClass(*client, "releases", "P1", c); });
    ASSERT_TRUE(list.error);
    EXPECT_EQ(list.error->code, -1011);

    cloud.on("GET", "/rpc/get_project", Answer{200, body});
    auto legacy = wait([&](auto c) { legacyProjectForPageId(*client, std::string("PAGE"), c); });
    ASSERT_TRUE(legacy.error);
    EXPECT_EQ(legacy.error->code, -1011);
  }
  // A new project is known by its id.
  for (const char* body : {R"([])", R"({"name":"Site"})", R"({"id":null,"name":"Site"})", R"({"id":""})"}) {
    // A created project needs a non-empty id; an array, a missing id, a null id or an empty id
    // each give -1011.
    SCOPED_TRACE(body);
    cloud.on("POST", "/v2/users/me/projects", Answer{201, body});
    auto created = wait([&](auto c) { createProjectWithName(*client, "Site", std::nullopt, c); });
    ASSERT_TRUE(created.error);
    EXPECT_EQ(created.error->code, -1011);
    EXPECT_EQ(created.error->localizedDescription(), "Bad Server Response");
  }
  // The project the sync answers with is where its caller finds the links.
  rt::Value release = rt::Value::dictOf({{"id", "R5"}, {"project", "P1"}});
  cloud.on("POST", "/v2/projects/P1/project_releases/", Answer{201, R"({"id":8})"});
  // A second-step answer that is an array, not a project, gives -1011 even though the first step
  // succeeded.
  cloud.on("PUT", "/v2/projects/P1", Answer{200, R"(["P1"])"});
  auto synced = wait([&](auto c) { syncRelease(*client, release, c); });
  ASSERT_TRUE(synced.error);
  EXPECT_EQ(synced.error->code, -1011);
}

}  // namespace
}  // namespace zelto
