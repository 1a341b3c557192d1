// Routes made to fail or wait, and the log of what arrived.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/apps/zelto-cloud/cloud_api.h"

namespace zelto::test {
namespace {

// Fields of a FailureRule as used here: method (empty for any), path (a glob), a file-name
// pattern, status, body, content type (empty lets the server choose), a wait, and a use count
// where -1 means no limit.
TEST(CloudFailures, RulesAnswerTheirStatusAndBody) {
  struct Case {
    const char* what;
    cloud::FailureRule rule;
    std::string method, path;
    int status;
    std::string body;
    std::string contentType;
  } cases[] = {
      {"JSON body", {"POST", "/signup", "", 500, R"({"error":"boom"})", "", 0, -1},
       "POST", "/signup", 500, R"({"error":"boom"})", "application/json"},
      {"any method, glob path", {"", "/v2/users/*", "", 404, R"({"error":"gone","message":"Gone"})", "", 0, -1},
       "GET", "/v2/users/me/projects/", 404, R"({"error":"gone","message":"Gone"})", "application/json"},
      {"empty body", {"GET", "/users/me", "", 204, "", "", 0, -1}, "GET", "/users/me", 204, "", ""},
      {"broken JSON labelled JSON", {"GET", "/users/me", "", 200, "{not json", "application/json", 0, -1},
       "GET", "/users/me", 200, "{not json", "application/json"},
      {"plain text", {"GET", "/users/me", "", 502, "Bad gateway", "", 0, -1}, "GET", "/users/me", 502, "Bad gateway",
       "text/plain"},
      {"a route this server lacks", {"GET", "/chat/state", "", 200, R"({"unread":2})", "", 0, -1},
       "GET", "/chat/state", 200, R"({"unread":2})", "application/json"},
  };
  // Each case gets its own server, so rules from earlier cases cannot match.
  for (const auto& c : cases) {
    LocalCloud cloud;
    CloudAPI api(cloud);
    cloud->failRoute(c.rule);
    // Every case sends the same "{}" body; the rule answers before any handler could reject it.
    Answer a = api.send(c.method, c.path, "{}", "application/json");
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_EQ(a.raw, c.body) << c.what;
    if (!c.contentType.empty()) {
      // Only a prefix is compared, so a charset or other parameter after the type still passes.
      // With no rule type, a body that parses as JSON comes back as JSON and other text as plain
      // text.
      EXPECT_EQ(a.contentType.substr(0, c.contentType.size()), c.contentType) << c.what;
    }
  }
}

TEST(CloudFailures, RulesCountTheirUsesAndMatchTheirMethod) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  // The GET rule is limited to two uses.
  cloud->failRoute({"GET", "/users/me", "", 503, "", "", 0, 2});
  // The rule names GET, so a POST to the same path reaches routing, which knows no POST there.
  EXPECT_EQ(api.post("/users/me", json::object(), token).status, 404) << "another method: untouched (and unknown)";
  EXPECT_EQ(api.get("/users/me", token).status, 503);
  EXPECT_EQ(api.get("/users/me", token).status, 503);
  // The third GET finds the rule used up and reaches the real handler.
  EXPECT_EQ(api.get("/users/me", token).status, 200) << "used up";

  // With -1 the rule never runs out and answers until cleared.
  cloud->failRoute({"GET", "/users/me", "", 500, "", "", 0, -1});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(api.get("/users/me", token).status, 500);
  cloud->clearFailures();
  EXPECT_EQ(api.get("/users/me", token).status, 200);
}

TEST(CloudFailures, ControlRouteSetsRulesLikeTheCall) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  // The method is given in lower case and still matches POST, and the body is given as a JSON
  // object rather than text.
  Answer set = api.control("POST", "/_control/fail", {{"method", "post"},
                                           {"path", "/auth"},
                                           {"status", 401},
                                           {"body", {{"error", "Nope"}}},
                                           {"times", 1}});
  EXPECT_EQ(set.status, 204) << set.raw;
  Answer failed = api.post("/auth", {{"username", "a@b.c"}, {"password", "x"}});
  EXPECT_EQ(failed.status, 401);
  EXPECT_EQ(failed.body, json({{"error", "Nope"}}));
  // The rule had one use, so this request reaches the real handler, which rejects the missing
  // password with 400.
  EXPECT_EQ(api.post("/auth", {{"username", "a@b.c"}}).status, 400) << "used once";

  // A rule with no method matches any method, and with no times it stays until cleared.
  api.control("POST", "/_control/fail", {{"path", "/users/me"}, {"status", 500}});
  EXPECT_EQ(api.get("/users/me").status, 500);
  EXPECT_EQ(api.control("DELETE", "/_control/fail").status, 204);
  // Once cleared, the real handler answers 401 for a request with no token.
  EXPECT_EQ(api.get("/users/me").status, 401);
}

TEST(CloudFailures, StorageRulesCanNameTheUploadedFile) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  // The third field matches the uploaded file's name, so only .tmp uploads to storage are refused.
  cloud->failRoute({"PUT", "/storage/*", "*.tmp", 403, "", "", 0, -1});
  EXPECT_NO_THROW(api.upload(token, "X.model", "model"));
  // upload throws because the signed PUT answered 403 instead of 200.
  EXPECT_THROW(api.upload(token, "X.tmp", "package"), std::runtime_error);
  EXPECT_EQ(cloud->uploadedFile("X.model"), "model");
  // The refused upload left no stored file.
  EXPECT_FALSE(cloud->uploadedFile("X.tmp"));
}

TEST(CloudFailures, DelayedRouteAnswersLaterWithItsStatus) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  // After a wait of 0.05 the rule still answers its own status.
  cloud->failRoute({"GET", "/users/me", "", 504, "", "", 0.05, -1});
  EXPECT_EQ(api.get("/users/me").status, 504);
}

TEST(CloudFailures, AWaitingRouteHoldsUpNoOtherAndEndsWithTheServer) {
  auto cloud = std::make_unique<LocalCloud>();
  std::string token = cloud->signUp("ann@example.com");
  // Long enough that only the stop below can end it.
  (*cloud)->failRoute({"GET", "/users/me", "", 0, "", "", 600, -1});
  std::atomic<bool> answered{false};
  int delayedStatus = 0;
  // The slow request runs on its own thread with its own client. Its 900-second read timeout
  // outlasts the wait, so only the server can end the request.
  std::thread slow([&, port = cloud->port()] {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(900, 0);
    auto r = client.Get("/users/me", {{"Authorization", "JWT " + token}});
    // A missing answer is recorded as -1.
    delayedStatus = r ? r->status : -1;
    answered = true;
  });
  // Wait until the slow request has arrived, then use other routes.
  while ((*cloud)->requests().empty()) std::this_thread::yield();
  CloudAPI api(*cloud);
  // Forty requests to other routes must finish while the first waits.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(api.post("/u/i/generate_token", json::object(), token).status, 200);
    EXPECT_EQ(api.post("/v2/users/me/projects", {{"name", "P" + std::to_string(i)}}, token).status, 201);
  }
  EXPECT_FALSE(answered) << "the delayed request is still waiting";
  cloud.reset();  // stops the server, which ends the wait
  slow.join();
  // The wait was cut short, so the status must not be the 200 a completed /users/me would give.
  EXPECT_NE(delayedStatus, 200) << "a stopped wait does not answer as if it had run";
}

TEST(CloudFailures, RequestsAreRecordedAsTheyArrived) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  // The POST fails by rule, but it must still be logged.
  cloud->failRoute({"POST", "/v2/users/me/projects", "", 500, "", "", 0, -1});
  api.post("/v2/users/me/projects", {{"name", "Home"}}, token);
  api.get("/v2/users/me/projects/?page_size=20", token);

  auto log = cloud->requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "POST");
  EXPECT_EQ(log[0].path, "/v2/users/me/projects");
  EXPECT_EQ(json::parse(log[0].body), json({{"name", "Home"}})) << "failed requests are recorded too";
  // The Authorization header is logged with its value redacted.
  EXPECT_EQ(log[0].headers.find("authorization")->second, "[redacted]");
  // The query string is split into named fields rather than kept in the path.
  EXPECT_EQ(log[1].query.find("page_size")->second, "20");

  Answer viaHTTP = api.control("GET", "/_control/requests");
  // The log still holds two entries after the control call, so control calls are not recorded.
  ASSERT_EQ(viaHTTP.body["results"].size(), 2u) << "control calls are not recorded";
  // The path keeps its trailing slash, and the query is kept apart from it.
  EXPECT_EQ(viaHTTP.body["results"][1]["path"], "/v2/users/me/projects/");
  EXPECT_EQ(viaHTTP.body["results"][1]["query"]["page_size"], "20");
  // Clearing the log over HTTP empties the same log the in-process call reads.
  EXPECT_EQ(api.control("DELETE", "/_control/requests").status, 204);
  EXPECT_TRUE(cloud->requests().empty());
}

TEST(CloudFailures, UnknownRoutesAndBadBodiesAnswerJSONErrors) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  Answer unknown = api.get("/no/such/route");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.error(), "Not found");
  // A body that fails to parse gets 400 with a JSON error.
  Answer broken = api.send("POST", "/signup", "{broken", "application/json");
  EXPECT_EQ(broken.status, 400);
  EXPECT_EQ(broken.error(), "The body is not valid JSON");
  // Valid JSON that is not an object is also refused.
  Answer notObject = api.send("POST", "/signup", "[1,2]", "application/json");
  EXPECT_EQ(notObject.status, 400);
}

}  // namespace
}  // namespace zelto::test
