// The control routes and the request log behind them: off unless asked for,
// behind the secret printed at start, and never holding a credential.
#include <gtest/gtest.h>

#include "apps/zelto-cloud/failure_rules.h"
#include "tests/apps/zelto-cloud/cloud_api.h"

namespace zelto::test {
namespace {

TEST(CloudControl, RoutesAreOffUnlessAskedFor) {
  auto options = LocalCloud::testOptions();
  // Only the routes are turned off; the rest of the test options stay as the helper gives them.
  options.controlRoutes = false;
  LocalCloud cloud(options);
  CloudAPI api(cloud);
  // With the routes off, no secret is made.
  EXPECT_EQ(cloud->controlSecret(), "");
  std::string token = cloud.signUp("ann@example.com");
  EXPECT_EQ(api.get("/users/me", token).status, 200);
  // Even a header equal to the empty secret gets 404, so the routes are absent rather than
  // guarded.
  for (const char* path : {"/_control/requests", "/_control/fail"})
    EXPECT_EQ(api.send("GET", path, "", "", "", {{"X-Control-Secret", ""}}).status, 404) << path;
  EXPECT_EQ(api.post("/_control/accounts", {{"email", "eve@example.com"}, {"password", "x"}}).status, 404);
  // The calls above went to ordinary routes, yet the log stays empty.
  EXPECT_TRUE(cloud->requests().empty()) << "no log is kept without the routes that read it";
}

TEST(CloudControl, EveryRouteWantsTheSecret) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string secret = cloud->controlSecret();
  // The secret must have at least 32 characters.
  ASSERT_GE(secret.size(), 32u);
  struct Case {
    const char* method;
    const char* path;
    json body;
  } routes[] = {{"GET", "/_control/requests", nullptr},
                {"DELETE", "/_control/requests", nullptr},
                {"POST", "/_control/fail", {{"path", "/users/me"}, {"status", 500}}},
                {"DELETE", "/_control/fail", nullptr},
                {"POST", "/_control/accounts", {{"email", "eve@example.com"}, {"password", "pw"}}},
                {"POST", "/_control/teams", {{"name", "T"}}}};
  for (const auto& r : routes) {
    std::string body = r.body.is_null() ? "" : r.body.dump();
    // Three wrong secrets are tried on each route: none, a wrong word, and the true secret less
    // its first character, so a prefix or near match must fail too.
    for (const std::string& presented : {std::string(), std::string("wrong"), secret.substr(1)}) {
      httplib::Headers headers;
      // The empty choice sends no header at all rather than an empty one.
      if (!presented.empty()) headers.emplace("X-Control-Secret", presented);
      EXPECT_EQ(api.send(r.method, r.path, body, "application/json", "", headers).status, 401)
          << r.method << " " << r.path << " with \"" << presented << "\"";
    }
  }
  // One of the rejected calls would have made /users/me answer 500. Getting 401 for lacking a
  // token shows no rule was stored.
  EXPECT_EQ(api.get("/users/me").status, 401) << "no rule was set without the secret";
  // With the right secret every route succeeds; routes with a null body are sent with an empty
  // body.
  for (const auto& r : routes) EXPECT_LT(api.control(r.method, r.path, r.body).status, 300) << r.path;
}

TEST(CloudControl, TheLogKeepsNoCredentials) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  const std::string password = "pw-4f1c9e";
  // Each call below carries a credential in a different place: a JSON password, a JSON and a form
  // login, an anonymous account's token, a one-time token, a signed upload URL, a token in the
  // query, and a cookie.
  json signup = api.post("/signup", {{"email", "ann@example.com"}, {"password", password}}).body;
  std::string token = signup["access_token"];
  std::string login = api.post("/auth", {{"username", "ann@example.com"}, {"password", password}}).body["access_token"];
  // Sent as a form, so the password must also be found and redacted inside a URL-encoded body.
  api.send("POST", "/auth", "username=ann%40example.com&password=" + password, "application/x-www-form-urlencoded");
  // A sign-up with no password gives an anonymous account's token.
  std::string anonymous = api.post("/signup", {{"email", "anon-1@example.com"}}).body["access_token"];
  api.put("/rpc/update_anonymous", {{"email", "new@example.com"}, {"password", password + "2"}}, anonymous);
  std::string once = api.post("/u/i/generate_token", json::object(), token).body["token"];
  // The one-time token is redeemed with no Authorization header, so it travels only in the JSON
  // body.
  api.post("/u/i/redeem_token", {{"token", once}});
  std::string address = api.post("/generate_upload_url", {{"filename", "a.model"}}, token).body["signed_url"];
  api.send("PUT", address, "model bytes", "text/plain");
  // The login token travels both in the query string and in the Authorization header.
  api.get("/users/me?t=" + login, login);
  api.send("GET", "/users/me", "", "", "", {{"Cookie", "session=" + token}});

  // The signature is everything after "signature=", whose 10 characters are skipped.
  std::string signature = address.substr(address.find("signature=") + 10);
  std::vector<std::string> secrets = {password, token, login, anonymous, once, signature};
  auto log = cloud->requests();
  // Eleven requests were made above, so at least 10 must be logged.
  ASSERT_GE(log.size(), 10u);
  json viaHTTP = api.control("GET", "/_control/requests").body;
  // The control GET returns as many entries as the log held before it, so the control call itself
  // is not added.
  ASSERT_EQ(viaHTTP["results"].size(), log.size());
  std::string everything = viaHTTP.dump();
  // The search covers both the HTTP dump and the raw body of each entry, so a secret cannot hide
  // in either form.
  for (const auto& r : log) everything += r.body;
  for (const auto& s : secrets) EXPECT_EQ(everything.find(s), std::string::npos) << s;
  // Entries keep arrival order: index 0 is the sign-up, 1 the JSON login, 2 the form login. Only
  // the password value is replaced.
  EXPECT_EQ(log[2].body, "username=ann%40example.com&password=[redacted]");
  EXPECT_EQ(json::parse(log[1].body), json({{"username", "ann@example.com"}, {"password", "[redacted]"}}));
  // Header names are stored in lower case; the last entry is the request that sent the cookie.
  EXPECT_EQ(log.back().headers.find("cookie")->second, "[redacted]");
}

TEST(CloudControl, TheLogIsBounded) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  const std::size_t limit = cloud::RequestLog::kLimit;
  // Each body is three times the per-body limit, so every stored body must have been cut.
  std::string large(cloud::RequestLog::kBodyLimit * 3, 'x');
  // Five more requests than the log holds, so the oldest five must be dropped.
  for (std::size_t i = 0; i < limit + 5; ++i) api.post("/recover_account", {{"email", "a@b.c"}, {"note", large}});
  auto log = cloud->requests();
  EXPECT_EQ(log.size(), limit);
  for (const auto& r : log) ASSERT_LE(r.body.size(), cloud::RequestLog::kBodyLimit);
  httplib::Headers headers;
  // Two hundred extra headers, well past the field limit, to check that headers are capped too.
  for (int i = 0; i < 200; ++i) headers.emplace("X-Filler-" + std::to_string(i), std::string(40, 'h'));
  api.send("GET", "/users/me", "", "", "", headers);
  EXPECT_LE(cloud->requests().back().headers.size(), cloud::RequestLog::kFieldLimit);
}

}  // namespace
}  // namespace zelto::test
