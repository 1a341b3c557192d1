// Logging, analytics, crash reports and breadcrumbs against a collector
// started on 127.0.0.1.
#include "plugin/foundation/logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/crash_report_client.h"
#include "platform/foundation/json.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "plugin/foundation/plugin_info.h"
#include "tests/support/local_server.h"
#include "tests/support/test_env.h"

namespace {

using rt::Value;

// path is relative to the server's base URL. body is the parsed JSON, or null when the body does
// not parse.
struct Received {
  std::string path;
  std::string contentType;
  Value body;
};

// Log collector and crash-report server in one, for the whole program: the
// crash-report client is made from the DSN set here.
class Collector {
 public:
  // Built on first call only, so the server, the request tap and both environment variables are
  // set up once for the whole program.
  static Collector& shared() {
    static Collector* collector = new Collector;  // outlives every post
    return *collector;
  }

  // The first post to `path` whose body matches, waiting for it.
  std::optional<Received> waitFor(const std::string& path, const std::function<bool(const Value&)>& match) {
    // runUntil turns the main run loop until the predicate holds or the limit of 10 is reached.
    // The lock is needed because the server's handler appends from its own thread.
    std::optional<Received> found;
    ns::RunLoop::main().runUntil(
        [&] {
          std::lock_guard lock(mutex_);
          for (const Received& r : received_)
            if (r.path == path && match(r.body)) found = r;
          return found.has_value();
        },
        10);
    return found;
  }

  // Requests started so far to `path`, seen as each one starts.
  std::vector<Value> startedTo(const std::string& path) {
    // started_ is filled by the request tap as each request begins, so it shows requests that have
    // not reached the server yet.
    std::lock_guard lock(mutex_);
    std::vector<Value> out;
    for (const Received& r : started_)
      if (r.path == path) out.push_back(r.body);
    return out;
  }

  // Waits until every request started has arrived, so none is in flight
  // when a test (or the program) ends.
  bool settle() {
    // Compares only the counts of requests started and received. A false result, meaning the limit
    // was hit, fails TearDown.
    return ns::RunLoop::main().runUntil(
        [&] {
          std::lock_guard lock(mutex_);
          return received_.size() >= started_.size();
        },
        10);
  }

 private:
  Collector() {
    // Every POST is recorded, whatever its path. A body that is not JSON is stored as null.
    server_.http.Post(".*", [this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      received_.push_back({req.path, req.get_header_value("Content-Type"), ns::parseJSON(req.body).value_or(Value())});
    });
    server_.start();
    std::string base = server_.url("");
    // The tap sees every request URLSession starts. Requests to other hosts are ignored, and the
    // base is cut off so the stored paths match those the server records.
    ns::URLSession::shared().setRequestTap([this, base](const ns::URLRequest& r) {
      if (!r.url.starts_with(base)) return;
      std::lock_guard lock(mutex_);
      started_.push_back({r.url.substr(base.size()), "", ns::parseJSON(r.body).value_or(Value())});
    });
    // Log lines go to /collector on this server. The DSN names project 7 on the same server, so
    // crash reports arrive under /api/7/.
    setenv("ZELTO_LOG_URL", server_.url("/collector").c_str(), 1);
    setenv("ZELTO_CRASH_DSN", ("http://pk:sk@127.0.0.1:" + std::to_string(server_.port) + "/7").c_str(), 1);
  }

  zelto::test::LocalServer server_;
  std::mutex mutex_;
  std::vector<Received> started_;
  std::vector<Received> received_;
};

// The context every log line and event carries once useStandardHost has run; its values match the
// ones that function sets.
const Value kContext = Value::dictOf(
    {{"plugin_version", "2.5.1"}, {"plugin_name", "Zelto Test"}, {"system_version", "13.4"}, {"sketch_version", "99.1"}});

// The root directory is made once. Each call writes a bundle and its manifest, replacing any file
// already there.
std::string makePluginBundle(const std::string& name, const std::string& manifest) {
  static const std::string root = zelto::test::makeTempDir("plugins");
  std::string bundle = root + "/" + name;
  std::filesystem::create_directories(bundle + "/Contents/Sketch");
  std::ofstream(bundle + "/Contents/Sketch/manifest.json") << manifest;
  return bundle;
}

// Puts the plug-in bundle, the host version and the system version back to the values that produce
// kContext.
void useStandardHost() {
  ns::Bundle::setPluginBundlePath(makePluginBundle("Zelto Test.sketchplugin", R"({"version": "2.5.1"})"));
  ns::Bundle::setMainBundle("/opt/host/Host.app", Value::dictOf({{"CFBundleShortVersionString", "99.1"}}));
  ns::ProcessInfo::setOperatingSystemVersion("13.4");
}

class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    collector = &Collector::shared();
    // Registered before any test asks TPRaven for its client.
    ns::registerCrashReportClientClass();
    useStandardHost();
  }
  // Waiting here keeps a late post from turning up in the next test's searches.
  void TearDown() override { EXPECT_TRUE(collector->settle()); }

  // Counts requests started, not received, so it can be checked right after logging with no wait.
  // It spans the whole program, which is why each test uses its own event names.
  std::size_t eventsStarted(const std::string& event) {
    std::vector<Value> posts = collector->startedTo("/collector/mixpanel");
    return std::count_if(posts.begin(), posts.end(), [&](const Value& b) { return b["event"] == Value(event); });
  }

  Collector* collector = nullptr;
};

TEST_F(LoggingTest, ContextDictionary) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    Value expected;
  };
  // A manifest without a version gives "Unknown", and the name comes from the bundle's base name.
  Value otherPlugin = kContext;
  otherPlugin.set("plugin_version", "Unknown");
  otherPlugin.set("plugin_name", "Other");
  // If the plug-in bundle, the system version or the host version is missing, the result is an
  // empty dictionary rather than a partial one.
  const Case cases[] = {
      {"everything known", [] {}, kContext},
      {"no plug-in version",
       [] { ns::Bundle::setPluginBundlePath(makePluginBundle("Other.sketchplugin", R"({"name": "Other"})")); },
       otherPlugin},
      {"no plug-in bundle", [] { ns::Bundle::setPluginBundlePath(""); }, Value::dictOf()},
      {"no system version", [] { ns::ProcessInfo::setOperatingSystemVersion(std::nullopt); }, Value::dictOf()},
      {"no host version", [] { ns::Bundle::setMainBundle("/opt/host/Host.app", Value::dictOf()); }, Value::dictOf()},
  };
  for (const Case& k : cases) {
    // Restores the standard host first, so each case changes only the one value it tests.
    useStandardHost();
    k.arrange();
    EXPECT_EQ(zelto::TPLogging::generateContextDict(), k.expected) << k.name;
  }
}

TEST_F(LoggingTest, PluginBundleBaseName) {
  // The name is the last path component, cut at the bundle suffix. A trailing slash is ignored,
  // earlier dots are kept, and an empty path gives an empty name.
  const std::pair<std::string, std::string> cases[] = {
      {"/p/Zelto.sketchplugin", "Zelto"},
      {"/p/Zelto.sketchplugin/", "Zelto"},
      {"/p/My.Plug.sketchplugin", "My.Plug"},
      {"/p/Zelto.sketchplugin.old", "Zelto"},
      {"", ""},
  };
  for (const auto& [path, name] : cases) {
    ns::Bundle::setPluginBundlePath(path);
    EXPECT_EQ(zelto::pluginBundleBaseName(), name) << path;
  }
}

TEST_F(LoggingTest, LogLinesReachTheCollector) {
  auto logging = zelto::TPLogging::shared();
  // Each lambda logs one line and returns the exact text the collector should receive.
  const std::function<std::string()> cases[] = {
      [&] {
        logging->logError("boom");
        return "[ERROR] boom";
      },
      [&] {
        logging->logMessage("hello", "INFO");
        return "[INFO] hello";
      },
      [&] {
        // An error with a description logs that description, then its user-info dictionary in
        // property-list form. An error without one gets the generic text and empty braces.
        logging->logErrorWithNSError(ns::Error::withDescription("TPCloud", 5, "Bad thing"), "-[TPCloud upload] 12");
        return "[ERROR] -[TPCloud upload] 12 Bad thing {\n    NSLocalizedDescription = Bad thing;\n}";
      },
      [&] {
        logging->logErrorWithNSError(ns::Error("TPCloud", 6), "-[TPCloud upload] 13");
        return "[ERROR] -[TPCloud upload] 13 The operation couldn't be completed. (TPCloud error 6.) {\n}";
      },
      [&] {
        logging->logJSError("TypeError: x is undefined", "", "");
        return "[ERROR] Plugin JS Error: TypeError: x is undefined\n---\n\n---\n";
      },
      [] {
        // The expected line number is that of the logging call on the next line, which goes into
        // the text.
        const int line = __LINE__ + 1;
        zelto::tpLogException("+[TPSketch pluginContext]", "oops");
        return "[ERROR] +[TPSketch pluginContext] [Line " + std::to_string(line) + "] Exception: oops";
      },
      [] {
        const int line = __LINE__ + 1;
        zelto::tpLogErrorLine("-[TPExport run]", "Failed to get duplicated doc");
        return "[ERROR] Error -[TPExport run] [Line " + std::to_string(line) + "] - Failed to get duplicated doc";
      },
  };
  for (const auto& logAndExpect : cases) {
    std::string expected = logAndExpect();
    // Each line arrives as JSON holding "text" plus the context keys; with "text" removed, exactly
    // kContext must be left.
    auto post = collector->waitFor("/collector/events/", [&](const Value& b) { return b["text"] == Value(expected); });
    ASSERT_TRUE(post) << expected;
    EXPECT_EQ(post->contentType, "application/json");
    Value withoutText = post->body;
    withoutText.erase("text");
    EXPECT_EQ(withoutText, kContext) << expected;
  }
}

TEST_F(LoggingTest, ProtectedBodyLogsAndAnswersTheEmptyValue) {
  const int line = __LINE__ + 1;
  // The thrown exception is caught and logged with the line of this call, and an int 0 is answered
  // in its place.
  int got = zelto::tpProtect("-[TPSketch documentCount]", []() -> int { throw rt::Exception("No document"); });
  EXPECT_EQ(got, 0);
  std::string expected = "[ERROR] -[TPSketch documentCount] [Line " + std::to_string(line) + "] Exception: No document";
  EXPECT_TRUE(collector->waitFor("/collector/events/", [&](const Value& b) { return b["text"] == Value(expected); }));
  // When the body does not throw, its result passes straight through.
  EXPECT_EQ(zelto::tpProtect("-[TPSketch name]", [] { return std::string("ok"); }), "ok");
}

TEST_F(LoggingTest, WarningsAndReportedExceptionsReachTheCrashReporter) {
  auto client = std::dynamic_pointer_cast<ns::CrashReportClient>(zelto::TPRaven::zeltoRaven());
  ASSERT_TRUE(client);
  // Repeated calls answer the same client.
  EXPECT_EQ(client, zelto::TPRaven::zeltoRaven());

  const int line = __LINE__ + 1;
  zelto::tpLogWarning("+[TPSketch pluginContext]", "Failed to get context");
  // The warning is recorded by the client as a message at level 2. It is also logged as a
  // "Warning" line and posted under /api/7/.
  Value report = client->reports().back();
  EXPECT_EQ(report, Value::dictOf({{"kind", "message"},
                                   {"message", "Failed to get context"},
                                   {"level", 2},
                                   {"method", "+[TPSketch pluginContext]"},
                                   {"file", __FILE__},
                                   {"line", line}}));
  std::string text = "[ERROR] Warning +[TPSketch pluginContext] [Line " + std::to_string(line) + "] - Failed to get context";
  EXPECT_TRUE(collector->waitFor("/collector/events/", [&](const Value& b) { return b["text"] == Value(text); }));
  EXPECT_TRUE(collector->waitFor("/api/7/reports", [](const Value& b) { return b["message"] == Value("Failed to get context"); }));

  const int protectedLine = __LINE__ + 1;
  // With CrashReport::Yes, the caught exception is also reported, at level 4.
  zelto::tpProtect("-[TPExport merge]", [] { throw rt::Exception("Merge failed"); }, zelto::CrashReport::Yes);
  EXPECT_EQ(client->reports().back(), Value::dictOf({{"kind", "exception"},
                                                     {"message", "Merge failed"},
                                                     {"level", 4},
                                                     {"method", "-[TPExport merge]"},
                                                     {"file", __FILE__},
                                                     {"line", protectedLine}}));
}

TEST_F(LoggingTest, CrashReportingFollowsTheConfiguredDSN) {
  // The collector's DSN comes back whatever happens below.
  struct RestoreDSN {
    // Saves the collector's DSN. The destructor puts it back even if an ASSERT returns early.
    std::string dsn = std::getenv("ZELTO_CRASH_DSN");
    ~RestoreDSN() { setenv("ZELTO_CRASH_DSN", dsn.c_str(), 1); }
  } restore;
  // Keeps everything before the last '/' and swaps project 7 for 8.
  const std::string otherProject = restore.dsn.substr(0, restore.dsn.rfind('/')) + "/8";
  auto current = [] { return std::dynamic_pointer_cast<ns::CrashReportClient>(zelto::TPRaven::zeltoRaven()); };

  // Without a DSN there is no client, so the warning is only logged.
  unsetenv("ZELTO_CRASH_DSN");
  EXPECT_FALSE(zelto::TPRaven::zeltoRaven());
  zelto::tpLogWarning("+[TPSketch pluginContext]", "Before crash reporting");  // lost, but logged

  // Configured after the first warning: the next one is reported.
  setenv("ZELTO_CRASH_DSN", restore.dsn.c_str(), 1);
  // The client is made on the next call once a DSN is set.
  auto client = current();
  ASSERT_TRUE(client);
  EXPECT_EQ(client->dsn().project, "7");
  EXPECT_EQ(current(), client);  // kept while the DSN stays
  zelto::tpLogWarning("+[TPSketch pluginContext]", "After crash reporting");
  EXPECT_EQ(client->reports().back()["message"], Value("After crash reporting"));
  for (const Value& report : client->reports()) EXPECT_NE(report["message"], Value("Before crash reporting"));

  // A changed DSN makes a new client for project 8.
  setenv("ZELTO_CRASH_DSN", otherProject.c_str(), 1);
  auto moved = current();
  ASSERT_TRUE(moved);
  EXPECT_NE(moved, client);
  EXPECT_EQ(moved->dsn().project, "8");
  zelto::tpLogWarning("+[TPSketch pluginContext]", "Other project");
  EXPECT_EQ(moved->reports().back()["message"], Value("Other project"));
  EXPECT_TRUE(collector->waitFor("/api/8/reports", [](const Value& b) { return b["message"] == Value("Other project"); }));
}

TEST_F(LoggingTest, AnalyticsBody) {
  // A fresh instance, so its throttle table and stored serial start empty.
  auto logging = std::make_shared<zelto::TPLogging>();
  ns::ProcessInfo::setHardwareSerialNumber(std::nullopt);
  // The logger overwrites the caller's "event" and serial, with "None" while the serial is
  // unknown, and the context keys replace the caller's "plugin_name". The other keys pass through.
  Value properties = Value::dictOf({{"screen", "Home"},
                                    {"count", 3},
                                    {"event", "caller's"},
                                    {"mac_serial_number", "caller's"},
                                    {"plugin_name", "caller's"}});
  Value expected = properties;
  expected.set("event", "Export.Code.Pressed");
  expected.set("mac_serial_number", "None");
  for (const auto& [key, value] : kContext.dict()) expected.set(key, value);

  logging->logMixpanelEvent("Export.Code.Pressed", properties);
  auto post = collector->waitFor("/collector/mixpanel", [](const Value& b) { return b["event"] == Value("Export.Code.Pressed"); });
  ASSERT_TRUE(post);
  EXPECT_EQ(post->body, expected);
  EXPECT_EQ(post->contentType, "application/json");

  // The serial is read again while unknown, then kept.
  ns::ProcessInfo::setHardwareSerialNumber("C02TEST123");
  logging->logMixpanelEvent("Serial.Known");
  ns::ProcessInfo::setHardwareSerialNumber(std::nullopt);
  logging->logMixpanelEvent("Serial.Kept");
  for (const char* event : {"Serial.Known", "Serial.Kept"}) {
    post = collector->waitFor("/collector/mixpanel", [&](const Value& b) { return b["event"] == Value(event); });
    ASSERT_TRUE(post) << event;
    Value body = kContext;
    body.set("event", event);
    body.set("mac_serial_number", "C02TEST123");
    EXPECT_EQ(post->body, body);
  }
}

TEST_F(LoggingTest, ThrottledEventsPostOncePerFiveHours) {
  auto logging = std::make_shared<zelto::TPLogging>();
  const std::string event = "Plugin started with Sketch";
  double start = ns::Clock::now();
  // Each step is (seconds to advance, posts expected so far). 0 posts; 17999 seconds on is still
  // within the window; 1 more reaches 18000, which is five hours, and posts again; 17999 after
  // that is held back. This gives counts 1, 1, 2, 2.
  const std::pair<double, std::size_t> steps[] = {{0, 1}, {17'999, 1}, {1, 2}, {17'999, 2}};
  for (const auto& [advance, posts] : steps) {
    ns::RunLoop::main().advance(advance);
    logging->logMixpanelEvent(event, {}, true);
    EXPECT_EQ(eventsStarted(event), posts) << ns::Clock::now() - start;
  }
  // The table keeps the time of the latest throttled post, start + 18000.
  EXPECT_EQ(logging->throttleDict()[event], Value(start + 18'000));
  EXPECT_TRUE(collector->waitFor("/collector/mixpanel", [&](const Value& b) { return b["event"] == Value(event); }));
}

TEST_F(LoggingTest, UnthrottledEventsLeaveTheTableAlone) {
  auto logging = std::make_shared<zelto::TPLogging>();
  const std::string event = "Window switch while plugin installed";
  // Without the throttle flag nothing is stored. The throttled call then finds no entry and posts,
  // giving two posts.
  logging->logMixpanelEvent(event);
  EXPECT_FALSE(logging->throttleDict().contains(event));
  logging->logMixpanelEvent(event, {}, true);
  EXPECT_EQ(eventsStarted(event), 2u);
}

TEST_F(LoggingTest, UnserialisablePropertiesLogOneExceptionLine) {
  // Bytes, a plain object and a value that is not a dictionary each fail before posting. No event
  // is sent, and one exception line carrying the reason is logged.
  const std::pair<Value, std::string> cases[] = {
      {Value::dictOf({{"blob", Value(Value::Bytes{1, 2})}}), "Invalid type in JSON write (data)"},
      {Value::dictOf({{"layer", Value(std::make_shared<rt::Object>())}}), "Invalid type in JSON write"},
      {Value("not a dictionary"), "value is not a dictionary"},
  };
  const std::string prefix = "[ERROR] -[TPLogging logMixpanelEvent:properties:throttle:] [Line ";
  for (const auto& [properties, reason] : cases) {
    auto logging = std::make_shared<zelto::TPLogging>();
    std::size_t events = collector->startedTo("/collector/mixpanel").size();
    std::size_t lines = collector->startedTo("/collector/events/").size();
    logging->logMixpanelEvent("Bad.Properties", properties, true);
    EXPECT_EQ(collector->startedTo("/collector/mixpanel").size(), events) << reason;
    auto logged = collector->startedTo("/collector/events/");
    ASSERT_EQ(logged.size(), lines + 1) << reason;
    const std::string& text = logged.back()["text"].string();
    EXPECT_TRUE(text.starts_with(prefix)) << text;
    EXPECT_NE(text.find("] Exception: " + reason), std::string::npos) << text;
    // The date is stored though nothing went out.
    EXPECT_TRUE(logging->throttleDict().contains("Bad.Properties")) << reason;
  }
}

TEST(ActionLoggerTest, KeepsTheLast200Breadcrumbs) {
  // Moves the run-loop clock to a fixed time so every formatted timestamp is known in advance.
  ns::RunLoop::main().advance(1'900'000'000 - ns::Clock::now());
  auto logger = std::make_shared<zelto::TDActionLogger>();
  // 201 actions are logged, with logEvent calls interleaved. Only actions go into actionLogs, and
  // the oldest is dropped past 200, so entry 2 comes first.
  for (int i = 1; i <= 201; ++i) {
    logger->logAction("-[TPInteractionsActions zoomIn] " + std::to_string(i));
    logger->logEvent("-[TPInteractionsActions zoomIn]");
  }
  ASSERT_EQ(logger->actionLogs().size(), 200u);
  EXPECT_EQ(logger->actionLogs().front(), "2030-03-17 17:46:40 +0000 - -[TPInteractionsActions zoomIn] 2");
  EXPECT_EQ(logger->actionLogs().back(), "2030-03-17 17:46:40 +0000 - -[TPInteractionsActions zoomIn] 201");
}

}  // namespace
