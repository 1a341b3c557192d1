#include <gtest/gtest.h>

#include <mutex>

#include "platform/foundation/crash_report_client.h"
#include "platform/foundation/foundation_classes.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "tests/support/local_server.h"

namespace {

using ns::CrashReportClient;

TEST(CrashReportClientTest, ParsesDSNs) {
  struct Case {
    std::string dsn;
    bool valid;
    std::string reportsURL;
  };
  const std::vector<Case> cases = {
      {"https://pub:sec@reports.example.com/42", true, "https://reports.example.com/api/42/reports"},
      {"http://p:s@127.0.0.1:8080/proj", true, "http://127.0.0.1:8080/api/proj/reports"},
      {"http://p:s@[::1]:9000/7", true, "http://[::1]:9000/api/7/reports"},
      {"", false, ""},
      {"reports.example.com/42", false, ""},
      {"https://pub@host/42", false, ""},         // no secret
      {"https://:sec@host/42", false, ""},        // no public key
      {"https://pub:@host/42", false, ""},        // empty secret
      {"https://pub:sec@/42", false, ""},         // no host
      {"https://pub:sec@host", false, ""},        // no project
      {"https://pub:sec@host/", false, ""},       // empty project
      {"https://pub:sec@host/a/b", false, ""},    // project with a path
      {"https://pub:sec@host:0/1", false, ""},    // port out of range
      {"https://pub:sec@host:http/1", false, ""}, // port not a number
      {"ftp://pub:sec@host/1", false, ""},        // not HTTP
  };
  for (const auto& c : cases) {
    auto client = CrashReportClient::clientWithDSN(c.dsn);
    EXPECT_EQ(client != nullptr, c.valid) << c.dsn;
    if (client) {
      EXPECT_EQ(client->dsn().reportsURL(), c.reportsURL) << c.dsn;
    }
  }
  auto dsn = CrashReportClient::parseDSN("https://pub:sec@host:8443/9");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->publicKey, "pub");
  EXPECT_EQ(dsn->secretKey, "sec");
  EXPECT_EQ(dsn->host, "host:8443");
  EXPECT_EQ(dsn->project, "9");
}

TEST(CrashReportClientTest, FoundAndMadeByName) {
  ns::registerFoundationClasses();
  const rt::Class* cls = rt::NSClassFromString("CrashReportClient");
  ASSERT_NE(cls, nullptr);
  ASSERT_TRUE(cls->respondsToClassSelector("clientWithDSN:"));
  rt::Value made = cls->performClassSelector("clientWithDSN:", {"https://a:b@host/1"});
  auto client = made.as<CrashReportClient>();
  ASSERT_TRUE(client);
  EXPECT_TRUE(client->isKindOfClass("CrashReportClient"));
  EXPECT_TRUE(client->respondsToSelector("captureException:method:file:line:sendNow:"));
  EXPECT_TRUE(cls->performClassSelector("clientWithDSN:", {"nonsense"}).isNull());
}

TEST(CrashReportClientTest, ReportsReachTheServerWithTheAuthHeader) {
  std::mutex mutex;
  std::vector<std::string> auth, types;
  std::vector<rt::Value> bodies;
  zelto::test::LocalServer server;
  server.http.Post("/api/proj/reports", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    auth.push_back(req.get_header_value("X-Report-Auth"));
    types.push_back(req.get_header_value("Content-Type"));
    bodies.push_back(ns::parseJSON(req.body).value_or(rt::Value()));
    res.status = 500;  // ignored by the client
  });
  server.start();

  auto client = CrashReportClient::clientWithDSN("http://pk:sk@127.0.0.1:" + std::to_string(server.port) + "/proj");
  ASSERT_TRUE(client);
  client->captureMessageWithExtras("Layout failed", ns::kCrashReportLevelWarning, rt::Value::dictOf({{"layers", 3}}),
                                   rt::Value::dictOf({{"os", "linux"}}), "-[TPLayout apply]", "layout.cpp", 42);
  client->captureException("NSRangeException: index 3 beyond bounds", "-[TPModel walk]", "model.cpp", 7, false);

  auto reports = client->reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], rt::Value::dictOf({{"kind", "message"},
                                           {"message", "Layout failed"},
                                           {"level", 2},
                                           {"method", "-[TPLayout apply]"},
                                           {"file", "layout.cpp"},
                                           {"line", 42}}));
  EXPECT_EQ(reports[1]["kind"], rt::Value("exception"));
  EXPECT_EQ(reports[1]["level"], rt::Value(4));

  auto received = [&] {
    std::lock_guard lock(mutex);
    return bodies.size() == 2;
  };
  // The answers' completions wake the loop; the server has seen both by then.
  ASSERT_TRUE(ns::RunLoop::main().runUntil(received, 10));
  std::lock_guard lock(mutex);
  EXPECT_EQ(auth, std::vector<std::string>(2, "key=pk, secret=sk"));
  EXPECT_EQ(types, std::vector<std::string>(2, "application/json"));
  const rt::Value& message = bodies[0]["kind"] == rt::Value("message") ? bodies[0] : bodies[1];
  EXPECT_EQ(message["message"], rt::Value("Layout failed"));
  EXPECT_EQ(message["level"], rt::Value("warning"));
  EXPECT_EQ(message["line"], rt::Value(42));
  EXPECT_EQ(message["extra"]["layers"], rt::Value(3));
  EXPECT_EQ(message["tags"]["os"], rt::Value("linux"));
  EXPECT_EQ(message["event_id"].string().size(), 32u);
}

}  // namespace
