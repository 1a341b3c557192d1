/*
 * Tests the URL helpers: turning a server's failure body into an error, building file URLs from
 * paths, reading a URL's origin, scheme and host, percent-encoding, the HTTPS-or-loopback rule,
 * and a blocking request. Most tests are tables that feed each input through one helper and name
 * the input when the result differs. The two request tests use real sockets. One sends to a port
 * with nothing answering. The other sends to a local HTTP server started in the test, and both
 * check the returned body together with the response and error out-parameters.
 */
#include "plugin/foundation/url_utils.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/local_server.h"

namespace {

using rt::Value;

// The base error is a 401 with its own user info. A dictionary body with an "error" key replaces
// that user info with just two entries: the description from "error", and "message" from the
// body's "message", or from "error" when "message" is absent. Other keys such as "extra" and the
// old "own" are dropped. Any other body gives the base error back unchanged.
TEST(ErrorWithResponseTest, CarriesTheServersMessage) {
  const ns::Error failed("TPCloud", 401, Value::dictOf({{"own", "dropped"}}));
  struct Case {
    const char* name;
    Value body;
    ns::Error expected;
  };
  const Case cases[] = {
      {"error only",
       Value::dictOf({{"error", "Bad token"}}),
       ns::Error("TPCloud", 401, Value::dictOf({{ns::kLocalizedDescriptionKey, "Bad token"}, {"message", "Bad token"}}))},
      {"error and message",
       Value::dictOf({{"error", "Bad token"}, {"message", "Sign in again"}, {"extra", 1}}),
       ns::Error("TPCloud", 401,
                 Value::dictOf({{ns::kLocalizedDescriptionKey, "Bad token"}, {"message", "Sign in again"}}))},
      {"no error", Value::dictOf({{"message", "Sign in again"}}), failed},
      {"not a dictionary", Value::arrayOf({"error"}), failed},
      {"nothing", Value(), failed},
  };
  for (const Case& k : cases) EXPECT_EQ(zelto::errorWithResponse(failed, k.body), k.expected) << k.name;
  // The text under "error" is what localizedDescription answers, so "Bad token" reaches the user.
  EXPECT_EQ(zelto::errorWithResponse(failed, cases[0].body).localizedDescription(), "Bad token");
}

TEST(SafeFileURLTest, AbsoluteFileURLsAndNothingForNoPath) {
  EXPECT_EQ(zelto::safeFileURLWithPath("/tmp/a b/c.json"), "file:///tmp/a b/c.json");
  EXPECT_EQ(zelto::safeFileURLWithPath("x/y"), "file://" + (std::filesystem::current_path() / "x/y").string());
  // No path and an empty path both give no URL at all.
  EXPECT_EQ(zelto::safeFileURLWithPath(std::nullopt), std::nullopt);
  EXPECT_EQ(zelto::safeFileURLWithPath(""), std::nullopt);
}

TEST(URLOriginTest, SchemeHostAndPortWithTheDefaultPortFilledIn) {
  // Scheme and host are lower-cased and https gets 443 when no port is written. Text before "@" is
  // user info, so the origin's host is what follows it. Text that does not parse gives nothing.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://Help.Example.com/webview/popover", "https://help.example.com:443"},
      {"HTTP://help.example.com:8080/x?y=1", "http://help.example.com:8080"},
      {"https://help.example.com@evil.test/", "https://evil.test:443"},
      {"not a url", std::nullopt},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(zelto::urlOrigin(url), origin) << url;
}

TEST(URLSchemeTest, TheLowerCasedSchemeAndWhetherItIsAWebPage) {
  struct Case {
    const char* url;
    const char* scheme;
    bool webPage;
  };
  // A scheme must start with a letter and end at a colon, so a leading space, a leading digit, a
  // space inside, a missing colon or an empty name all give "". Only http and https, in any case,
  // count as web pages.
  const Case cases[] = {
      {"https://x.test", "https", true},
      {"HTTP://x.test/a?b=1", "http", true},
      {"file:///etc/hosts", "file", false},
      {"javascript://x", "javascript", false},
      {"mailto:a@x.test", "mailto", false},
      {"x-app+1.2:open", "x-app+1.2", false},
      {"https//x.test", "", false},
      {" https://x.test", "", false},
      {"1http://x.test", "", false},
      {"ht tp://x.test", "", false},
      {"://x.test", "", false},
      {"x.test", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zelto::urlScheme(c.url), c.scheme) << c.url;
    EXPECT_EQ(zelto::isWebPageURL(c.url), c.webPage) << c.url;
  }
}

// Letters, digits, "-", "_", ".", "~" and the characters in the second argument stay as they are.
// Every other byte becomes "%" plus two upper-case hex digits, so a space is %20 and the two UTF-8
// bytes of "é" become two escapes.
TEST(PercentEncodedTest, KeepsOnlyUnreservedBytesAndThoseAskedFor) {
  struct Case {
    const char* text;
    const char* kept;
    const char* encoded;
  } cases[] = {
      {"C02X-1_a.b~", "", "C02X-1_a.b~"},
      {"a b&t=1/é", "", "a%20b%26t%3D1%2F%C3%A9"},
      {"host:8080[x]", ":[]", "host:8080[x]"},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(zelto::percentEncoded(c.text, c.kept), c.encoded) << c.text;
}

TEST(URLHostTest, TheParsersHostInLowerCaseForAnyScheme) {
  // User info, port, path, query and fragment are cut away. IPv6 keeps its brackets, a trailing
  // dot stays, and custom schemes like hook: still yield a host. URLs with an empty authority, no
  // authority, or no scheme give nothing.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"https://Sub.ZeltoApp.com/market?webview=1", "sub.zeltoapp.com"},
      {"http://user:pw@127.0.0.1:8080/x", "127.0.0.1"},
      {"http://[::1]:9000/", "[::1]"},
      {"https://zeltoapp.com./", "zeltoapp.com."},
      {"hook://onHide", "onhide"},
      {"hook://onhide:1/x?y#z", "onhide"},
      {"file:///etc/passwd", std::nullopt},
      {"mailto:help@example.org", std::nullopt},
      {"no-scheme.example.org/path", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(zelto::urlHost(url), host) << url;
}

TEST(HTTPSOrLoopbackTest, PlainHTTPOnlyToThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"https://cdn.example.com/site.zip?sig=1", true},
      {"http://127.0.0.1:8080/site.zip", true},
      {"http://localhost/site.zip", true},
      {"http://[::1]:9000/site.zip", true},
      {"http://cdn.example.com/site.zip", false},
      {"http://127.0.0.1.evil.test/site.zip", false},
      {"http://127.0.0.1@evil.test/site.zip", false},
      {"file:///etc/passwd", false},
      {"ftp://127.0.0.1/site.zip", false},
      {"not a url", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(zelto::isHTTPSOrLoopback(url), allowed) << url;
}

TEST(SendSynchronousRequestTest, UnreachableHostGivesAnErrorAndNoResponse) {
  ns::URLRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(zelto::test::closedPort()) + "/upload";
  request.timeoutSeconds = 5;
  // The response starts filled, so its being reset to nothing shows the failure clears the
  // out-parameter.
  std::optional<ns::HTTPResponse> response = ns::HTTPResponse();  // to see it cleared
  std::optional<ns::Error> error;
  EXPECT_EQ(zelto::sendSynchronousRequest(request, &response, &error), std::nullopt);
  EXPECT_EQ(response, std::nullopt);
  ASSERT_TRUE(error);
  // A connection failure is reported in the URL error domain rather than as an HTTP status.
  EXPECT_EQ(error->domain, ns::kURLErrorDomain);
}

TEST(SendSynchronousRequestTest, AnswersTheBodyOnTheMainThread) {
  zelto::test::LocalServer server;
  // The handler answers 201 with "got " plus the posted body, so sending "asset" must come back as
  // "got asset".
  server.http.Post("/upload", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 201;
    res.set_content("got " + req.body, "text/plain");
  });
  server.start();
  ns::URLRequest request;
  request.url = server.url("/upload");
  request.method = "POST";
  request.setBody("asset");
  request.timeoutSeconds = 5;
  std::optional<ns::HTTPResponse> response;
  // The error starts non-empty so the test can see a success reset it to nothing.
  std::optional<ns::Error> error = ns::Error("stale", 1);
  // Nothing runs the main loop meanwhile: the wait must not need it.
  std::optional<Value::Bytes> body = zelto::sendSynchronousRequest(request, &response, &error);
  ASSERT_TRUE(body);
  EXPECT_EQ(std::string(body->begin(), body->end()), "got asset");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->statusCode, 201);
  EXPECT_EQ(error, std::nullopt);
}

}  // namespace
