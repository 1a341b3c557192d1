// The client's requests as they arrive on a real socket: answers mapped to
// results and errors, default headers, body encodings, Authorization and
// Cookie, time-out and cancellation, and tokens in browser links.
#include <gtest/gtest.h>

#include <thread>

#include "platform/foundation/workspace.h"
#include "platform/runtime/exception.h"
#include "plugin/foundation/plugin_info.h"
#include "plugin/foundation/url_utils.h"
#include "tests/plugin/cloud/cloud_fixture.h"

namespace zelto::test {
namespace {

using rt::Value;

// Records the one call a completion makes, with its arguments and whether it ran on the main
// thread.
struct Delivered {
  bool called = false;
  bool onMainThread = false;
  Value object;
  std::optional<ns::HTTPResponse> response;
  std::optional<ns::Error> error;

  // The closure captures this, so the Delivered must stay alive until the completion runs or the
  // request ends.
  TPAPIClient::Completion completion() {
    return [this](const Value& o, const std::optional<ns::HTTPResponse>& r, const std::optional<ns::Error>& e) {
      called = true;
      onMainThread = ns::isMainThread();
      object = o;
      response = r;
      error = e;
    };
  }
};

// Reads the bytes held by a data Value as a string.
std::string text(const Value& bytes) { return std::string(bytes.data().begin(), bytes.data().end()); }

class APIClientTest : public CloudTest {};

// ---- answers ----

TEST_F(APIClientTest, AnswersBecomeResponseObjectsAndErrors) {
  // Each row maps one server answer to the object and error the client should deliver. A 404 or
  // 401 gives a URL-domain error whose code is the status, while a 500 gives -1011 with "Bad
  // Server Response". JSON that fails to parse comes back as raw bytes plus a parser error, and a
  // charset parameter does not prevent parsing.
  struct Case {
    const char* name;
    Answer answer;
    // Expected response object: parsed JSON, or raw bytes holding `raw`.
    std::optional<Value> parsed;
    std::optional<std::string> raw;
    std::optional<std::pair<std::string, long>> error;  // domain, code
    std::string description;                             // of the error, when one is expected
  } cases[] = {
      {"204 empty", {204, "", "application/json"}, std::nullopt, "", std::nullopt, ""},
      {"500 JSON", {500, R"({"error":"boom"})", "application/json"}, Value::dictOf({{"error", "boom"}}), std::nullopt,
       std::pair<std::string, long>{ns::kURLErrorDomain, -1011}, "Bad Server Response"},
      {"404 JSON", {404, R"({"error":"Not here","message":"No such project"})", "application/json"},
       Value::dictOf({{"error", "Not here"}, {"message", "No such project"}}), std::nullopt,
       std::pair<std::string, long>{ns::kURLErrorDomain, 404}, ""},
      {"200 broken JSON", {200, "{broken", "application/json"}, std::nullopt, "{broken",
       std::pair<std::string, long>{kJSONParserErrorDomain, kJSONParserErrorCode}, ""},
      {"200 JSON fragment with charset", {200, R"("fragment")", "application/json; charset=utf-8"}, Value("fragment"),
       std::nullopt, std::nullopt, ""},
      {"200 text", {200, "hello", "text/plain"}, std::nullopt, "hello", std::nullopt, ""},
      {"401 text", {401, "no", "text/plain"}, std::nullopt, "no", std::pair<std::string, long>{ns::kURLErrorDomain, 401},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same path is routed again each time, so each row gets its own answer.
    cloud.route("GET /case", [&](const SeenRequest&) { return c.answer; });
    Delivered d;
    client()->GET(cloud.server.url("/case"), Value(), d.completion());
    settle([&] { return d.called; });
    ASSERT_TRUE(d.called);
    EXPECT_TRUE(d.onMainThread);
    ASSERT_TRUE(d.response);
    EXPECT_EQ(d.response->statusCode, c.answer.status);
    // Rows that expect no particular object, such as the 204, skip this check.
    if (c.parsed) {
      EXPECT_EQ(d.object, *c.parsed);
    }
    if (c.raw) {
      ASSERT_TRUE(d.object.isData()) << d.object;
      EXPECT_EQ(text(d.object), *c.raw);
    }
    if (!c.error) {
      EXPECT_FALSE(d.error) << d.error->localizedDescription();
      continue;
    }
    ASSERT_TRUE(d.error);
    EXPECT_EQ(d.error->domain, c.error->first);
    EXPECT_EQ(d.error->code, c.error->second);
    if (!c.description.empty()) {
      EXPECT_EQ(d.error->localizedDescription(), c.description);
    }
    // Only URL-domain errors are checked for the URL of the failing request in their userInfo.
    if (d.error->domain == ns::kURLErrorDomain) {
      EXPECT_EQ(d.error->userInfo["NSErrorFailingURLStringKey"], Value(cloud.server.url("/case")));
    }
  }
}

TEST_F(APIClientTest, ServerMessageIsCopiedIntoTheError) {
  cloud.route("GET /case", [](const SeenRequest&) {
    return json(404, Value::dictOf({{"error", "Not here"}, {"message", "No such project"}}));
  });
  Delivered d;
  client()->GET(cloud.server.url("/case"), Value(), d.completion());
  settle([&] { return d.called; });
  ASSERT_TRUE(d.error);
  // The server's "error" becomes the description and its "message" is copied into userInfo. The
  // code stays 404.
  ns::Error withMessage = errorWithResponse(*d.error, d.object);
  EXPECT_EQ(withMessage.code, 404);
  EXPECT_EQ(withMessage.localizedDescription(), "Not here");
  EXPECT_EQ(withMessage.userInfo["message"], Value("No such project"));
}

TEST_F(APIClientTest, TransportFailureIsPassedOn) {
  Delivered d;
  // Nothing listens here, so there is no response at all, only a transport error.
  client()->GET("http://127.0.0.1:" + std::to_string(closedPort()) + "/users/me", Value(), d.completion());
  settle([&] { return d.called; });
  ASSERT_TRUE(d.called);
  EXPECT_FALSE(d.response);
  ASSERT_TRUE(d.error);
  EXPECT_EQ(d.error->domain, ns::kURLErrorDomain);
  EXPECT_EQ(d.error->code, ns::kURLErrorCannotConnectToHost);
}

TEST_F(APIClientTest, TimeOutIsReportedAsTheURLLoadingError) {
  HeldRoute held(cloud, "GET /slow");
  Delivered d;
  // The held route never answers before the 0.3 second time-out fires.
  client()->GET(cloud.server.url("/slow"), Value(), d.completion(), {.timeoutSeconds = 0.3});
  settle([&] { return d.called; });
  // Released only after the error arrives, so the server's handler can return.
  held.release();
  ASSERT_TRUE(d.error);
  EXPECT_EQ(d.error->domain, ns::kURLErrorDomain);
  EXPECT_EQ(d.error->code, ns::kURLErrorTimedOut);
  EXPECT_EQ(d.error->localizedDescription(), "The operation timed out");
}

TEST_F(APIClientTest, DefaultTimeOutIsTwentySeconds) {
  Delivered d;
  auto request = client()->GET(cloud.server.url("/users/me"), Value(), d.completion());
  EXPECT_EQ(request->request().timeoutSeconds, 20);
  // Lets the request finish so nothing is still in flight when the test ends.
  settle([&] { return d.called; });
}

TEST_F(APIClientTest, CancelledRequestCallsNoCompletion) {
  HeldRoute held(cloud, "GET /slow");
  Delivered d;
  auto request = client()->GET(cloud.server.url("/slow"), Value(), d.completion());
  // Waits until the server holds the request, so the cancel happens mid-flight.
  ASSERT_TRUE(waitFor([&] { return cloud.count("GET /slow") == 1; }));
  request->cancel();
  held.release();
  // Drains the session and then the main run loop, so any late completion would already have run
  // before the check.
  ASSERT_TRUE(ns::URLSession::shared().waitUntilIdle(10));
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(request->isCancelled());
  EXPECT_FALSE(d.called);
}

// ---- headers ----

class DefaultHeadersTest : public APIClientTest {
 protected:
  void SetUp() override {
    APIClientTest::SetUp();
    savedMain_ = ns::Bundle::mainBundle();
    // A fake host bundle with version "101.2" and OS version "22.04", to be read back in the
    // headers.
    ns::Bundle::setMainBundle("/Applications/Host.app", Value::dictOf({{"CFBundleShortVersionString", "101.2"}}));
    ns::Bundle::setPluginBundlePath(ZELTO_BUNDLE_PATH);
    ns::ProcessInfo::setOperatingSystemVersion("22.04");
  }
  void TearDown() override {
    // Puts back the main bundle saved in SetUp and clears every override the tests may set.
    ns::Bundle::setMainBundle(savedMain_->bundlePath(), savedMain_->infoDictionary());
    ns::ProcessInfo::resetOperatingSystemVersion();
    ns::ProcessInfo::setHardwareSerialNumber(std::nullopt);
    TPAPIClient::setComputerNameForTesting(std::nullopt);
    APIClientTest::TearDown();
  }

  // A fresh client once its background header has landed, and the headers
  // of one request it sends.
  SeenRequest sentHeaders() {
    TPAPIClient::resetSharedClientForTesting();
    auto fresh = client();
    EXPECT_TRUE(waitFor([&] { return fresh->valueForHTTPHeader("X-Mac-Name").has_value(); }));
    cloud.clearRequests();
    Delivered d;
    fresh->GET(cloud.server.url("/headers"), Value(), d.completion());
    settle([&] { return d.called; });
    auto seen = cloud.requests("GET /headers");
    EXPECT_EQ(seen.size(), 1u);
    return seen.empty() ? SeenRequest{} : seen.front();
  }

 private:
  std::optional<ns::Bundle> savedMain_;
};

TEST_F(DefaultHeadersTest, EveryRequestCarriesTheClientsHeaders) {
  TPAPIClient::setComputerNameForTesting("Ann\xE2\x80\x99s Mac mini");
  ns::ProcessInfo::setHardwareSerialNumber(std::nullopt);
  SeenRequest r = sentHeaders();
  // The "22.04" set in SetUp goes out as "22.4.0".
  EXPECT_EQ(r.header("X-OS-Version"), "22.4.0");
  EXPECT_EQ(r.header("X-Sketch-Version"), "101.2");
  ASSERT_TRUE(pluginManifestVersion());
  EXPECT_EQ(r.header("X-Client-Version"), pluginManifestVersion());
  EXPECT_EQ(r.header("X-Client-Id"), "com.zeltoapp.vexil-suite");
  // The listener decodes escapes; what went out is checked on the raw wire below.
  EXPECT_EQ(r.header("X-Mac-Name"), "Ann's Mac mini");
  // With no serial number the header is absent, not empty.
  EXPECT_FALSE(r.header("X-Mac-Serial-Number")) << "no serial number on this machine";
  EXPECT_FALSE(r.header("Authorization"));
  // A fresh client sends neither credentials nor a cookie.
  EXPECT_FALSE(r.header("Cookie"));
}

TEST_F(DefaultHeadersTest, MacNameGoesOutQueryEscapedWithAPlainApostrophe) {
  TPAPIClient::setComputerNameForTesting("Ann\xE2\x80\x99s Mac mini #2");
  TPAPIClient::resetSharedClientForTesting();
  auto fresh = client();
  // The name header must already be set before the raw request is sent.
  ASSERT_TRUE(waitFor([&] { return fresh->valueForHTTPHeader("X-Mac-Name").has_value(); }));
  RawServer raw;
  Delivered d;
  fresh->GET(raw.url("/headers"), Value(), d.completion());
  settle([&] { return d.called; });
  ASSERT_EQ(raw.requests().size(), 1u);
  // The raw wire shows what went out before decoding: spaces as %20 and # as %23, while the
  // apostrophe is not escaped.
  EXPECT_NE(raw.requests()[0].find("\r\nX-Mac-Name: Ann's%20Mac%20mini%20%232\r\n"), std::string::npos) << raw.requests()[0];
}

TEST_F(DefaultHeadersTest, HeadersThatCannotBeFormedAreAbsent) {
  TPAPIClient::setComputerNameForTesting("build-box");
  ns::ProcessInfo::setHardwareSerialNumber("C02XK0ABCD");
  // Without an OS version or a plug-in bundle path, X-OS-Version and X-Client-Version cannot be
  // built and are left out. The client id does not depend on either.
  ns::ProcessInfo::setOperatingSystemVersion(std::nullopt);
  ns::Bundle::setPluginBundlePath("");
  SeenRequest r = sentHeaders();
  EXPECT_EQ(r.header("X-Mac-Serial-Number"), "C02XK0ABCD");
  EXPECT_EQ(r.header("X-Mac-Name"), "build-box");
  EXPECT_FALSE(r.header("X-OS-Version"));
  EXPECT_FALSE(r.header("X-Client-Version"));
  EXPECT_EQ(r.header("X-Client-Id"), "com.zeltoapp.vexil-suite");
}

TEST_F(APIClientTest, HeaderTableSetsReplacesAndRemoves) {
  auto c = client();
  c->setValueForHTTPHeader("one", "X-Test");
  // Header names are matched without regard to case, so this replaces "one".
  c->setValueForHTTPHeader("two", "x-test");
  EXPECT_EQ(c->valueForHTTPHeader("X-TEST"), "two");
  // An empty value is kept and reads back as "", which is not the same as a missing header.
  c->setValueForHTTPHeader("", "Cookie");
  EXPECT_EQ(c->valueForHTTPHeader("Cookie"), "");
  // nullopt removes the header.
  c->setValueForHTTPHeader(std::nullopt, "X-Test");
  EXPECT_FALSE(c->valueForHTTPHeader("X-Test"));
}

TEST_F(APIClientTest, EmptyCookieGoesOutOnEveryRequestAfterSignUp) {
  Outcome signedUp;
  client()->signupWithEmail("ann@example.com", std::string("pw"), signedUp.completion());
  settle([&] { return signedUp.called; });
  ASSERT_FALSE(signedUp.error);
  RawServer raw;
  Delivered d;
  client()->GET(raw.url("/users/me"), Value(), d.completion());
  settle([&] { return d.called; });
  ASSERT_EQ(raw.requests().size(), 1u);
  // After sign-up the request carries a Cookie header whose value is empty: the name is followed
  // directly by CRLF.
  EXPECT_NE(raw.requests()[0].find("\r\nCookie:\r\n"), std::string::npos) << raw.requests()[0];
}

TEST_F(APIClientTest, AuthorizedCallsCarryTheStoredToken) {
  Delivered before;
  client()->POST(cloud.server.url("/u/i/generate_token"), Value(), before.completion(), {.authorized = true});
  settle([&] { return before.called; });
  // With no stored token, even a request marked authorized carries no Authorization header.
  EXPECT_FALSE(cloud.requests("POST /u/i/generate_token").back().header("Authorization"));

  // Authorized calls after this send "JWT " followed by the stored token.
  storeItem(kAccessTokenService, "stored-token");
  Delivered after;
  client()->POST(cloud.server.url("/u/i/generate_token"), Value(), after.completion(), {.authorized = true});
  settle([&] { return after.called; });
  EXPECT_EQ(cloud.requests("POST /u/i/generate_token").back().header("Authorization"), "JWT stored-token");

  // Once set, it stays on calls that are not marked authorized.
  Delivered plain;
  client()->GET(cloud.server.url("/plain"), Value(), plain.completion());
  settle([&] { return plain.called; });
  EXPECT_EQ(cloud.requests("GET /plain").back().header("Authorization"), "JWT stored-token");
}

// ---- bodies ----

TEST_F(APIClientTest, EachRequestSendsTheEncodingItNames) {
  // In the form cases keys are sent sorted (n, name, o, ok). The nested dictionary becomes o[k]
  // escaped as o%5Bk%5D, true becomes 1, and "&" becomes %26.
  Value params = Value::dictOf({{"name", "Ann & Bob"}, {"n", 3}, {"ok", true}, {"o", Value::dictOf({{"k", "v"}})}});
  struct Case {
    const char* method;
    TPBodyEncoding encoding;
    const char* contentType;
    // JSON bodies are compared after parsing, since their key order and spacing are not part of
    // the check.
    const char* body;  // expected wire body, or empty for JSON (compared parsed)
  } cases[] = {
      {"POST", TPBodyEncoding::JSON, "application/json", ""},
      {"PUT", TPBodyEncoding::JSON, "application/json", ""},
      {"POST", TPBodyEncoding::Form, "application/x-www-form-urlencoded", "n=3&name=Ann%20%26%20Bob&o%5Bk%5D=v&ok=1"},
      {"PUT", TPBodyEncoding::Form, "application/x-www-form-urlencoded", "n=3&name=Ann%20%26%20Bob&o%5Bk%5D=v&ok=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.contentType);
    cloud.clearRequests();
    Delivered d;
    client()->request(c.method, cloud.server.url("/body"), params, d.completion(), {.encoding = c.encoding});
    settle([&] { return d.called; });
    auto seen = cloud.requests(std::string(c.method) + " /body");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Content-Type"), c.contentType);
    if (*c.body) {
      EXPECT_EQ(seen[0].body, c.body);
    } else {
      EXPECT_EQ(seen[0].json, params);
    }
  }
}

TEST_F(APIClientTest, QueryParametersAndEmptyBodies) {
  Delivered get;
  // The URL's own query stays first and the parameters are appended, giving "page=0&q=a%20b".
  client()->GET(cloud.server.url("/list?page=0"), Value::dictOf({{"q", "a b"}}), get.completion());
  Delivered del;
  // DELETE parameters go into the query, not the body.
  client()->Delete(cloud.server.url("/item"), Value::dictOf({{"id", 4}}), del.completion());
  Delivered post;
  client()->POST(cloud.server.url("/empty"), Value(), post.completion());
  settle([&] { return get.called && del.called && post.called; });
  EXPECT_EQ(cloud.requests("GET /list").at(0).query, "page=0&q=a%20b");
  EXPECT_EQ(cloud.requests("DELETE /item").at(0).query, "id=4");
  auto empty = cloud.requests("POST /empty").at(0);
  EXPECT_EQ(empty.body, "");
  // A POST with null parameters sends an empty body and does not claim to be JSON.
  EXPECT_FALSE(empty.header("Content-Type").has_value() && *empty.header("Content-Type") == "application/json");
}

TEST_F(APIClientTest, FormWithDataGoesAsMultipart) {
  RawServer raw;
  // A data value among form parameters switches the whole body to multipart.
  Value::Bytes bytes = {'P', 'K', 0, 1, 2};
  Delivered d;
  client()->POST(raw.url("/upload"), Value::dictOf({{"file", Value(bytes)}, {"title", "Site"}}), d.completion(),
                 {.encoding = TPBodyEncoding::Form});
  settle([&] { return d.called; });
  ASSERT_EQ(raw.requests().size(), 1u);
  std::string wire = raw.requests()[0];
  auto at = wire.find("Content-Type: multipart/form-data; boundary=");
  ASSERT_NE(at, std::string::npos) << wire;
  // 44 is the length of "Content-Type: multipart/form-data; boundary=", so the substring is the
  // boundary up to the end of that line.
  std::string mark = wire.substr(at + 44, wire.find("\r\n", at) - at - 44);
  // The data part uses its field name as the filename and is typed application/octet-stream. The
  // text part has no type, and the closing boundary follows it.
  EXPECT_NE(wire.find("--" + mark + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"file\"\r\n"
                      "Content-Type: application/octet-stream\r\n\r\n" + std::string("PK\0\1\2", 5) + "\r\n"),
            std::string::npos);
  EXPECT_NE(wire.find("--" + mark + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nSite\r\n--" + mark + "--\r\n"),
            std::string::npos);
}

TEST_F(APIClientTest, ParametersNoEncodingCanCarryRaise) {
  Delivered d;
  // Bytes cannot go into a query, and a form body needs a dictionary. Both throw before anything
  // is sent.
  EXPECT_THROW(client()->GET(cloud.server.url("/x"), Value::dictOf({{"data", Value(Value::Bytes{1})}}), d.completion()),
               rt::Exception);
  EXPECT_THROW(client()->POST(cloud.server.url("/x"), Value("not a dictionary"), d.completion(),
                              {.encoding = TPBodyEncoding::Form}),
               rt::Exception);
  // Gives any stray request time to show up before the counts are checked.
  settle();
  EXPECT_EQ(cloud.count("GET /x") + cloud.count("POST /x"), 0u);
  EXPECT_FALSE(d.called);
}

// Requests queued from many threads at once each keep their own encoding.
TEST_F(APIClientTest, EncodingsDoNotLeakBetweenThreads) {
  // 6 threads × 5 requests give 30 PUTs, alternating between form and JSON by (t + i) % 2.
  constexpr int kThreads = 6, kEach = 5;
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        bool form = (t + i) % 2 == 0;
        // The id's suffix records the encoding the request asked for, so each request received can
        // be checked on its own.
        std::string id = std::to_string(t) + "-" + std::to_string(i) + (form ? "-form" : "-json");
        client()->PUT(cloud.server.url("/enc"), Value::dictOf({{"id", id}}),
                      [&](const Value&, const std::optional<ns::HTTPResponse>&, const std::optional<ns::Error>&) { ++done; },
                      {.encoding = form ? TPBodyEncoding::Form : TPBodyEncoding::JSON});
        // Changes the shared header table between requests from every thread at once.
        client()->setValueForHTTPHeader(id, "X-Last");
      }
    });
  }
  for (auto& t : threads) t.join();
  settle([&] { return done == kThreads * kEach; });
  auto seen = cloud.requests("PUT /enc");
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
  for (const auto& r : seen) {
    ASSERT_TRUE(r.json["id"].isString()) << r.body;
    bool form = r.json["id"].string().ends_with("-form");
    EXPECT_EQ(r.header("Content-Type"), form ? "application/x-www-form-urlencoded" : "application/json") << r.body;
  }
}

// ---- links ----

class LinkTest : public APIClientTest {
 protected:
  void SetUp() override {
    APIClientTest::SetUp();
    // Records the launcher's last argument, the link that would be opened, and reports success.
    ns::Workspace::shared().setLauncher([this](const std::vector<std::string>& argv) {
      opened.push_back(argv.back());
      return true;
    });
  }
  void TearDown() override {
    ns::Workspace::shared().setLauncher(nullptr);
    APIClientTest::TearDown();
  }

  std::string withToken(const std::string& link) {
    std::optional<std::string> result;
    // Returns an empty string if the callback never came, with the failure already recorded.
    client()->addTokenToLink(link, [&](const std::string& l) { result = l; });
    settle([&] { return result.has_value(); });
    EXPECT_TRUE(result);
    return result.value_or("");
  }

  std::vector<std::string> opened;
};

TEST_F(LinkTest, WithoutAStoredTokenTheLinkIsUnchanged) {
  EXPECT_EQ(withToken("https://app.example/#/projects"), "https://app.example/#/projects");
  // With no stored token, no one-time token is requested.
  EXPECT_EQ(cloud.count("POST /u/i/generate_token"), 0u);
}

TEST_F(LinkTest, LinksCarryAOneTimeTokenNeverTheAccessToken) {
  std::string access = cloud.issueToken("ann@example.com");
  client()->setAccessToken(access);
  struct Case {
    const char* link;
    const char* separator;
  } cases[] = {
      {"https://app.example/#/projects", "?t=once-"},
      {"https://app.example/settings?tab=2", "&t=once-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    std::string link = withToken(c.link);
    EXPECT_TRUE(link.starts_with(std::string(c.link) + c.separator)) << link;
    // The access token must not appear anywhere in the link.
    EXPECT_EQ(link.find(access), std::string::npos);
  }
  auto asked = cloud.requests("POST /u/i/generate_token");
  ASSERT_EQ(asked.size(), 2u);
  // One token request per link, each authorized with the access token.
  EXPECT_EQ(asked[0].header("Authorization"), "JWT " + access);
}

TEST_F(LinkTest, LinkThatHasATokenOrNoOneTimeTokenStaysUnchanged) {
  client()->setAccessToken(cloud.issueToken("ann@example.com"));
  // A link that already has a t parameter, first or later in the query, is returned as is and
  // triggers no token request.
  EXPECT_EQ(withToken("https://app.example/p?t=someone-else"), "https://app.example/p?t=someone-else");
  EXPECT_EQ(withToken("https://app.example/p?a=1&t=x"), "https://app.example/p?a=1&t=x");
  EXPECT_EQ(cloud.count("POST /u/i/generate_token"), 0u);

  // A failed token request or an answer without a token leaves the link unchanged, and the
  // callback still runs.
  cloud.route("POST /u/i/generate_token", [](const SeenRequest&) { return json(500, Value::dictOf({{"error", "x"}})); });
  EXPECT_EQ(withToken("https://app.example/p"), "https://app.example/p");
  cloud.route("POST /u/i/generate_token", [](const SeenRequest&) { return json(200, Value::dictOf({{"other", 1}})); });
  EXPECT_EQ(withToken("https://app.example/p"), "https://app.example/p");
}

TEST_F(LinkTest, OpenLinkWithTokenOpensTheBrowser) {
  client()->openLinkWithToken("https://app.example/#/teams/new");
  settle([&] { return !opened.empty(); });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://app.example/#/teams/new");

  client()->setAccessToken(cloud.issueToken("ann@example.com"));
  client()->openLinkWithToken("https://app.example/#/teams/new");
  settle([&] { return opened.size() == 2; });
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(opened[1].starts_with("https://app.example/#/teams/new?t=once-")) << opened[1];

  // Text that does not parse as a link opens nothing, so the count stays at 2.
  client()->openLinkWithToken("not a link");
  settle();
  EXPECT_EQ(opened.size(), 2u);
}

TEST(LinkTokenTest, AppendsOrKeeps) {
  struct Case {
    const char* link;
    const char* expected;
  } cases[] = {
      {"https://app.example/#/projects", "https://app.example/#/projects?t=tok%20en"},
      {"https://app.example/p?x=1", "https://app.example/p?x=1&t=tok%20en"},
      {"https://app.example/p?t=other", "https://app.example/p?t=other"},
      {"https://app.example/p?x=1&t=other", "https://app.example/p?x=1&t=other"},
  };
  // The token is percent-escaped: "tok en" goes out as "tok%20en".
  for (const auto& c : cases) EXPECT_EQ(TPAPIClient::linkByAppendingToken(c.link, "tok en"), c.expected) << c.link;
}

// ---- state ----

TEST_F(APIClientTest, TasksProgressConfigIsSafeFromAnyThread) {
  auto c = client();
  EXPECT_EQ(c->tasksProgressConfig(), Value(Value::Dictionary{}));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([c, t] {
      // 4 threads × 50 distinct keys give 200 entries.
      for (int i = 0; i < 50; ++i) c->setTasksProgressConfigValue(std::to_string(t) + ":" + std::to_string(i), true);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(c->tasksProgressConfig().size(), 200u);
  EXPECT_EQ(c->tasksProgressConfigValue("2:7"), Value(true));
  // Setting a null Value removes the key.
  c->setTasksProgressConfigValue("2:7", Value());
  EXPECT_TRUE(c->tasksProgressConfigValue("2:7").isNull());
}

TEST_F(APIClientTest, SharedClientIsOnePerProcess) {
  EXPECT_EQ(TPAPIClient::sharedClient(), TPAPIClient::sharedClient());
  EXPECT_TRUE(TPAPIClient::sharedClient()->isKindOfClass("TPAPIClient"));
  // API paths are built on the base URL, which in this fixture is the local cloud server.
  EXPECT_EQ(TPAPIClient::apiURL("/users/me"), cloud.server.url("/users/me"));
}

}  // namespace
}  // namespace zelto::test
