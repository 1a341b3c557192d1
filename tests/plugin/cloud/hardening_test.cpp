// What the client gives away and what it takes: its headers (the password,
// the token, the machine's serial number) stay on the service's origin,
// tokens that could break a header are refused, answers are read up to a
// limit, and null entries of server records count as absent.
#include <gtest/gtest.h>

#include "platform/foundation/process_info.h"
#include "plugin/foundation/url_utils.h"
#include "tests/plugin/cloud/cloud_fixture.h"

namespace zelto::test {
namespace {

using rt::Value;

// Another site on this machine (another port: another origin). It records
// whatever reaches it.
class OtherSite {
 public:
  OtherSite() {
    // Every method and path lands in this handler. It logs the method, path, body and each header
    // as one line, and answers with a token, so a client that followed a redirect here would have
    // something to take.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on the server's threads, so the mutex guards seen_ against reads from the
      // test thread.
      std::lock_guard lock(mutex_);
      std::string line = req.method + " " + req.path + " " + req.body;
      for (const auto& [name, value] : req.headers) line += "\n" + name + ": " + value;
      seen_.push_back(line);
      res.set_content(R"({"access_token":"stolen"})", "application/json");
    };
    server.http.Get(".*", handler);
    server.http.Post(".*", handler);
    server.http.Put(".*", handler);
    server.start();
  }
  std::vector<std::string> seen() const {
    // Returns a copy taken under the lock, so callers inspect it without holding the mutex.
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> seen_;

 public:
  LocalServer server;  // last: stops before the members above go
};

// Only the status and the Location header matter; the body is empty.
Answer redirect(int status, const std::string& location) {
  return {status, "", "text/plain", {{"Location", location}}};
}

class HardeningTest : public CloudTest {
 protected:
  void TearDown() override {
    // The serial number is process-wide state, so it is cleared to keep it out of later tests.
    ns::ProcessInfo::setHardwareSerialNumber(std::nullopt);
    CloudTest::TearDown();
  }
  // A client made on a machine with a serial number, holding a token.
  std::string signedInClient() {
    // This is set before the shared client is rebuilt; the same-origin redirect test expects this
    // value in the X-Mac-Serial-Number header.
    ns::ProcessInfo::setHardwareSerialNumber("C02XK0ABCD");
    TPAPIClient::resetSharedClientForTesting();
    std::string token = cloud.issueToken("ann@example.com");
    client()->setAccessToken(token);
    // Drops notifications posted while signing in, so counts taken afterwards start from zero.
    posted.clear();
    return token;
  }
};

// ---- issue 15.1: redirects ----

TEST_F(HardeningTest, ALoginRedirectedToAnotherSiteSendsItNothing) {
  OtherSite other;
  std::string token = signedInClient();
  cloud.addAccount("ann@example.com", "secret");
  // Each redirect status is refused with kTPAPIClientRedirectRefused, and the other site receives
  // nothing.
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    cloud.route("POST /auth", [&](const SeenRequest&) { return redirect(status, other.server.url("/auth")); });
    Outcome login;
    client()->loginWithUser("ann@example.com", "secret", login.completion());
    settle([&] { return login.called; });
    ASSERT_TRUE(login.called);
    ASSERT_TRUE(login.error);
    EXPECT_EQ(login.error->domain, kTPAPIClientErrorDomain);
    EXPECT_EQ(login.error->code, kTPAPIClientRedirectRefused);
    // The error text names the refused origin, computed here by urlOrigin from the other site's
    // base URL.
    EXPECT_NE(login.error->localizedDescription().find(*urlOrigin(other.server.url(""))), std::string::npos)
        << login.error->localizedDescription();
    // The account is as it was: the same token, its Authorization back.
    EXPECT_EQ(client()->accessToken(), token);
    EXPECT_EQ(client()->valueForHTTPHeader("Authorization"), "JWT " + token);
  }
  // One POST per status: five in all, so a refused login is never retried.
  EXPECT_EQ(cloud.count("POST /auth"), 5u);
  EXPECT_TRUE(other.seen().empty()) << other.seen().front();
}

TEST_F(HardeningTest, NoHeaderOfTheClientFollowsARedirectToAnotherOrigin) {
  OtherSite other;
  std::string token = signedInClient();
  struct Case {
    const char* name;
    std::string location;
  } cases[] = {
      {"another port", other.server.url("/users/me")},
      {"another host name", "http://localhost:" + std::to_string(cloud.server.port) + "/users/me"},
      {"another scheme", "https://127.0.0.1:" + std::to_string(cloud.server.port) + "/users/me"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.route("GET /users/me", [&](const SeenRequest&) { return redirect(302, c.location); });
    Outcome fetched;
    client()->fetchUserInfoWithCompletion(fetched.completion());
    settle([&] { return fetched.called; });
    ASSERT_TRUE(fetched.error);
    EXPECT_EQ(fetched.error->code, kTPAPIClientRedirectRefused);
    // No part of the redirected answer reaches the caller.
    EXPECT_TRUE(fetched.result.isNull());
    // Not a 401: the token stays.
    EXPECT_EQ(client()->accessToken(), token);
  }
  // Three fetches, one per case.
  EXPECT_EQ(cloud.count("GET /users/me"), 3u);  // and never twice for one fetch
  EXPECT_TRUE(other.seen().empty());
}

TEST_F(HardeningTest, ARedirectOnTheSameOriginIsFollowedWithTheClientsHeaders) {
  std::string token = signedInClient();
  // A relative Location keeps the redirect on the cloud's own origin, so the client follows it.
  cloud.route("GET /v1/users/me", [](const SeenRequest&) { return redirect(301, "/users/me"); });
  Outcome answered;
  client()->GET(cloud.server.url("/v1/users/me"), Value(),
                [&](const Value& object, const std::optional<ns::HTTPResponse>&,
                    const std::optional<ns::Error>& error) { answered.completion()(object, error); });
  settle([&] { return answered.called; });
  ASSERT_FALSE(answered.error) << answered.error->localizedDescription();
  EXPECT_EQ(answered.result["email"], Value("ann@example.com"));
  auto landed = cloud.requests("GET /users/me");
  ASSERT_EQ(landed.size(), 1u);
  // The single request that landed carries both client headers, so they are sent again after a
  // same-origin hop.
  EXPECT_EQ(landed[0].header("Authorization"), "JWT " + token);
  EXPECT_EQ(landed[0].header("X-Mac-Serial-Number"), "C02XK0ABCD");
}

// ---- issue 15.2: tokens from the server ----

TEST_F(HardeningTest, ATokenThatCouldBreakAHeaderIsABadAnswerAndNothingIsStored) {
  std::string token = signedInClient();
  // Each entry contains a character that could end or split a header line, or one outside the
  // token alphabet: CR, LF, space, quote, semicolon, comma, tab, non-ASCII bytes or NUL.
  const std::string malformed[] = {
      "tok\r\nX-Injected: yes",
      "tok\nX-Injected: yes",
      "tok\rX",
      "two words",
      "quoted\"token",
      "semi;colon",
      "comma,token",
      "t\xC3\xBCr",
      "tab\there",
      std::string("nul\0byte", 8),
  };
  struct Call {
    const char* route;
    std::function<void(Outcome&)> call;
  } calls[] = {
      {"POST /auth", [this](Outcome& o) { client()->loginWithUser("ann@example.com", "secret", o.completion()); }},
      {"POST /signup", [this](Outcome& o) { client()->signupWithEmail("bob@example.com", "secret", o.completion()); }},
      {"PUT /rpc/update_anonymous",
       [this](Outcome& o) { client()->updateAnonymousWithEmail("bob@example.com", "secret", o.completion()); }},
  };
  for (const auto& call : calls) {
    for (const auto& bad : malformed) {
      SCOPED_TRACE(std::string(call.route) + " " + Value(bad).description());
      // The route is replaced on each pass; the lambda holds bad by reference, which stays valid
      // because settle waits for the call to finish.
      cloud.route(call.route, [&](const SeenRequest&) {
        return json(200, Value::dictOf({{"access_token", bad}, {"email", "bob@example.com"}}));
      });
      Outcome o;
      call.call(o);
      settle([&] { return o.called; });
      ASSERT_TRUE(o.called);
      ASSERT_TRUE(o.error);
      EXPECT_EQ(o.error->domain, ns::kURLErrorDomain);
      // A malformed token is treated as a bad server answer, whatever the call.
      EXPECT_EQ(o.error->code, kURLErrorBadServerResponse);
      EXPECT_EQ(o.error->localizedDescription(), "Bad Server Response");
      EXPECT_EQ(client()->accessToken(), token);
      // A bad signup or anonymous update stores no anonymous token either.
      EXPECT_FALSE(item(kAnonymousTokenService));
      EXPECT_EQ(client()->valueForHTTPHeader("Authorization"), "JWT " + token);
      // Neither a login nor a logout notification is posted for a refused token.
      EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 0);
      EXPECT_EQ(postedCount(kTDUserLoggedOutNotification), 0);
    }
    cloud.route(call.route, nullptr);
  }
  // Later requests carry nothing the server slipped in.
  cloud.clearRequests();
  Outcome fetched;
  client()->fetchUserInfoWithCompletion(fetched.completion());
  settle([&] { return fetched.called; });
  auto sent = cloud.requests("GET /users/me");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].header("X-Injected"));
  EXPECT_EQ(sent[0].header("Authorization"), "JWT " + token);
}

TEST_F(HardeningTest, TokensOfTheUsualAlphabetsAreTaken) {
  signedInClient();
  const std::string good[] = {
      "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig-_",  // a JWT
      "YWJj+ZGVm/Z2hp==",                            // base64
      "a.b_c~d-e",
  };
  for (const auto& token : good) {
    SCOPED_TRACE(token);
    EXPECT_TRUE(isWellFormedToken(token));
    cloud.route("POST /signup", [&](const SeenRequest&) {
      // A 201 counts as success for signup.
      return json(201, Value::dictOf({{"access_token", token}}));
    });
    Outcome o;
    client()->signupWithEmail("bob@example.com", "secret", o.completion());
    settle([&] { return o.called; });
    EXPECT_FALSE(o.error);
    EXPECT_EQ(client()->accessToken(), token);
    EXPECT_EQ(client()->valueForHTTPHeader("Authorization"), "JWT " + token);
  }
  // The empty string is refused.
  EXPECT_FALSE(isWellFormedToken(""));
}

TEST_F(HardeningTest, AMalformedTokenIsNeverStoredNorSentWhereverItComesFrom) {
  std::string token = signedInClient();
  // Handed to the setter.
  client()->setAccessToken(std::string("evil\r\nX-Injected: yes"));
  EXPECT_EQ(client()->accessToken(), token);
  EXPECT_EQ(client()->valueForHTTPHeader("Authorization"), "JWT " + token);
  EXPECT_EQ(postedCount(kTDUserLoggedOutNotification), 0);

  // Found in the password store (written there by anything else): it counts
  // as no token, so nothing carries it.
  storeItem(kAccessTokenService, "evil\nX-Injected: yes");
  EXPECT_FALSE(client()->accessToken());
  EXPECT_FALSE(client()->isLoggedInPossiblyAnonymous());

  // A one-time token for a link that would change the link's query.
  storeItem(kAccessTokenService, token);
  cloud.route("POST /u/i/generate_token", [](const SeenRequest&) {
    // The generated token contains & and =, which would add a query parameter, so the link is
    // handed back without it.
    return json(200, Value::dictOf({{"token", "x&admin=1"}}));
  });
  std::optional<std::string> link;
  client()->addTokenToLink("https://app.test/p/1", [&](const std::string& l) { link = l; });
  settle([&] { return link.has_value(); });
  EXPECT_EQ(link, "https://app.test/p/1");
}

// ---- issue 15.3: answer size ----

TEST_F(HardeningTest, AnAnswerOverTheLimitFailsTheCallWithAClearError) {
  signedInClient();
  // A JSON list whose text is just over the limit.
  std::string big = "[\"" + std::string(kTPAPIClientMaxAnswerBytes, 'x') + "\"]";
  cloud.route("GET /v2/projects/P1/releases", [&](const SeenRequest&) { return Answer{200, big, "application/json"}; });
  cloud.route("GET /users/me", [&](const SeenRequest&) { return Answer{200, big, "application/json"}; });
  struct Delivered {
    bool called = false;
    Value object;
    std::optional<ns::Error> error;
  } d;
  client()->GET(cloud.server.url("/v2/projects/P1/releases"), Value(),
                [&](const Value& o, const std::optional<ns::HTTPResponse>&, const std::optional<ns::Error>& e) {
                  d = {true, o, e};
                });
  settle([&] { return d.called; });
  ASSERT_TRUE(d.error);
  EXPECT_EQ(d.error->domain, ns::kURLErrorDomain);
  EXPECT_EQ(d.error->code, ns::kURLErrorDataLengthExceedsMaximum);
  EXPECT_NE(d.error->localizedDescription().find(std::to_string(kTPAPIClientMaxAnswerBytes)), std::string::npos)
      << d.error->localizedDescription();
  // A failed call delivers a null object, not a partial one.
  EXPECT_TRUE(d.object.isNull());  // nothing of it kept

  // The account calls are no different; the token stays.
  std::string token = *client()->accessToken();
  Outcome fetched;
  client()->fetchUserInfoWithCompletion(fetched.completion());
  settle([&] { return fetched.called; });
  ASSERT_TRUE(fetched.error);
  EXPECT_EQ(fetched.error->code, ns::kURLErrorDataLengthExceedsMaximum);
  EXPECT_EQ(client()->accessToken(), token);

  // A call may take more when it says so.
  d = {};
  client()->GET(cloud.server.url("/v2/projects/P1/releases"), Value(),
                [&](const Value& o, const std::optional<ns::HTTPResponse>&, const std::optional<ns::Error>& e) {
                  d = {true, o, e};
                },
                {.maxAnswerBytes = 2 * kTPAPIClientMaxAnswerBytes});
  settle([&] { return d.called; });
  EXPECT_FALSE(d.error);
  EXPECT_TRUE(d.object.isArray());
}

// ---- issue 14.A: a user record with nulls ----

TEST_F(HardeningTest, ANullInAUserRecordCountsAsAbsent) {
  auto user = std::make_shared<TDUser>();
  // An explicit null email and a missing email give the same email and anonymity; the record still
  // counts as loaded and not anonymous.
  user->fillWithDictionary(Value::dictOf({{"email", nullptr}, {"id", 7}}));
  auto without = std::make_shared<TDUser>();
  without->fillWithDictionary(Value::dictOf({{"id", 7}}));
  EXPECT_EQ(user->email(), without->email());
  EXPECT_EQ(user->isAnonymous(), without->isAnonymous());
  EXPECT_TRUE(user->isLoaded());
  EXPECT_FALSE(user->isAnonymous());
}

}  // namespace
}  // namespace zelto::test
