/*
 * Sends log lines and analytics events to the configured collector as JSON posts whose answers are
 * ignored, each merged with a context dictionary built once when the logger is made. Crash reports
 * go through a client looked up by class name and cached per configured DSN. Breadcrumbs of user
 * actions are kept in memory and trimmed to the newest 200. The free functions build fixed
 * log-line forms and route them through the shared singletons. Analytics posting runs inside
 * tpProtect, so its failures become exception lines.
 */
#include "plugin/foundation/logging.h"

#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/crash_report_client.h"
#include "platform/foundation/date.h"
#include "platform/foundation/json.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/plugin_info.h"

namespace zelto {
namespace {

// 5 × 60 × 60 = 18000 seconds, compared against clock readings in seconds.
constexpr double kThrottleSeconds = 5 * 60 * 60;
// logAction trims as soon as the count reaches 201.
constexpr std::size_t kMaxActionLogs = 200;

// Fire and forget: the answer and any failure are ignored.
void postToCollector(const std::string& path, const std::string& json) {
  ns::URLRequest request;
  // Plain concatenation with no separator inserted, so "/events/" and "/mixpanel" carry their own
  // slash.
  request.url = config::value(config::kLogCollectorURL) + path;
  request.method = "POST";
  request.setHeader("Content-Type", "application/json");
  request.setBody(json);
  // The empty handler discards both the response and any error.
  ns::URLSession::shared().dataTask(std::move(request), [](const ns::URLResult&) {});
}

// Read until it first succeeds, then kept: the registry read is slow on the
// machines that have one. Events come from background queues too.
std::optional<std::string> cachedSerialNumber() {
  static std::mutex mutex;
  static std::optional<std::string> serial;
  std::lock_guard lock(mutex);
  // A nullopt result is not stored, so the next call reads the serial number again.
  if (!serial) serial = TPLogging::serialNumber();
  return serial;
}

void addEntries(rt::Value& into, const rt::Value& entries) {
  // Later keys overwrite earlier ones: a property named "plugin_name" is replaced by the context's
  // value.
  for (const auto& [key, value] : entries.dict()) into.set(key, value);
}

std::string lineText(const char* method, SourceLine where) {
  return std::string(method) + " [Line " + std::to_string(where.line) + "]";
}

std::shared_ptr<ns::CrashReportClient> crashReportClient() {
  // Null when there is no client or the object is not a CrashReportClient; the capture functions
  // then send nothing.
  return std::dynamic_pointer_cast<ns::CrashReportClient>(TPRaven::zeltoRaven());
}

}  // namespace

// ---- TPLogging ----

RT_DEFINE_CLASS(TPLogging, rt::Object, "logError:", "logMessage:level:", "logErrorWithNSError:lineInfo:",
                "logJSError:stack:originalStack:", "logMixpanelEvent:", "logMixpanelEvent:properties:",
                "logMixpanelEvent:properties:throttle:")

TPLogging::TPLogging() : contextDict_(generateContextDict()), throttleDict_(rt::Value::Dictionary{}) {}

std::shared_ptr<TPLogging> TPLogging::shared() {
  // Never destroyed: background work may still log while the process exits.
  static const auto* instance = new std::shared_ptr<TPLogging>(std::make_shared<TPLogging>());
  return *instance;
}

rt::Value TPLogging::generateContextDict() {
  try {
    std::string name = pluginBundleBaseName();
    std::optional<std::string> system = ns::ProcessInfo::operatingSystemVersion();
    rt::Value host = ns::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString");
    // Any missing fact leaves the context empty, so events then carry none of the four keys.
    if (name.empty() || !system || !host.isString()) return rt::Value::Dictionary{};
    return rt::Value::dictOf({{"plugin_version", pluginManifestVersion().value_or("Unknown")},
                              {"plugin_name", name},
                              {"system_version", *system},
                              {"sketch_version", host}});
  } catch (...) {
    return rt::Value::Dictionary{};
  }
}

std::optional<std::string> TPLogging::serialNumber() { return ns::ProcessInfo::hardwareSerialNumber(); }

void TPLogging::logError(const std::string& message) { logMessage(message, "ERROR"); }

void TPLogging::logMessage(const std::string& message, const std::string& level) {
  try {
    rt::Value body = rt::Value::dictOf({{"text", "[" + level + "] " + message}});
    addEntries(body, contextDict_);
    // When serialisation fails, nothing is posted and nothing is reported.
    if (std::optional<std::string> json = ns::toJSON(body)) postToCollector("/events/", *json);
  } catch (...) {
    // A logger that logged its own failures could loop; the line is dropped.
  }
}

void TPLogging::logErrorWithNSError(const ns::Error& error, const std::string& lineInfo) {
  // A null user info is described as an empty dictionary.
  const rt::Value& userInfo = error.userInfo.isNull() ? rt::Value(rt::Value::Dictionary{}) : error.userInfo;
  logError(lineInfo + " " + error.localizedDescription() + " " + userInfo.description());
}

void TPLogging::logJSError(const std::string& error, const std::string& stack, const std::string& originalStack) {
  // The three texts are joined with "---" lines between them.
  logError("Plugin JS Error: " + error + "\n---\n" + stack + "\n---\n" + originalStack);
}

// Both shorter overloads call the three-argument form without throttling.
void TPLogging::logMixpanelEvent(const std::string& event) { logMixpanelEvent(event, {}, false); }

void TPLogging::logMixpanelEvent(const std::string& event, const rt::Value& properties) {
  logMixpanelEvent(event, properties, false);
}

void TPLogging::logMixpanelEvent(const std::string& event, const rt::Value& properties, bool throttle) {
  tpProtect("-[TPLogging logMixpanelEvent:properties:throttle:]", [&] {
    if (throttle) {
      double now = ns::Clock::now();
      const rt::Value* last = throttleDict_.find(event);
      // Example: posted at t=1000, a call at t=10000 is 9000 seconds later and is skipped; a call
      // at t=20000 (19000 later) posts and resets the time.
      if (last && now - last->doubleValue() < kThrottleSeconds) return;
      // Stored before the post, so a failed post still counts.
      throttleDict_.set(event, now);
    }
    rt::Value body = properties;  // null becomes an empty dictionary here; another kind raises
    body.set("event", event);
    body.set("mac_serial_number", cachedSerialNumber().value_or("None"));
    addEntries(body, contextDict_);
    ns::JSONError error;
    std::optional<std::string> json = ns::toJSON(body, false, &error);
    // Caught by tpProtect, which posts an exception line to /events/ instead.
    if (!json) throw rt::Exception(rt::kInvalidArgumentException, error.message);
    postToCollector("/mixpanel", *json);
  });
}

// ---- TPRaven ----

rt::ObjectPtr TPRaven::zeltoRaven() {
  // Kept for the DSN it was made from and made again when the setting
  // changes; "no client" is never kept, so crash reporting configured after
  // the first warning takes effect. Never destroyed: background work may
  // still report while the process exits. Warnings come from global
  // queues too.
  struct Cache {
    std::mutex mutex;
    std::string dsn;
    rt::ObjectPtr client;
  };
  static auto* cache = new Cache;
  // The DSN is read before taking the lock, so the lock covers only the cache.
  std::string dsn = config::value(config::kCrashReportDSN);
  std::lock_guard lock(cache->mutex);
  // Reuse needs both a client and the same DSN; a cached null is tried again on every call.
  if (cache->client && cache->dsn == dsn) return cache->client;
  cache->dsn = dsn;
  // Cleared first, so a failed or skipped creation leaves no stale client for the new DSN.
  cache->client = nullptr;
  try {
    // An empty DSN or a missing class leaves the client null.
    if (const rt::Class* cls = rt::NSClassFromString("CrashReportClient"); cls && !dsn.empty())
      cache->client = cls->performClassSelector("clientWithDSN:", {dsn}).object();
  } catch (...) {
    // No client: the reports vanish as they do without the class, and the
    // next report tries again.
  }
  return cache->client;
}

void TPRaven::captureMessage(const std::string& message, int level, const std::string& method,
                             SourceLine where) {
  // Without a client the message is dropped silently.
  if (auto client = crashReportClient())
    client->captureMessage(message, level, method, where.file, where.line);
}

void TPRaven::captureMessageWithExtras(const std::string& message, int level, const std::string& method,
                                       SourceLine where) {
  if (auto client = crashReportClient())
    client->captureMessageWithExtras(message, level, {}, {}, method, where.file,
                                     where.line);
}

void TPRaven::captureException(const std::string& description, const std::string& method,
                               SourceLine where) {
  if (auto client = crashReportClient())
    client->captureException(description, method, where.file, where.line, true);
}

// ---- TDActionLogger ----

RT_DEFINE_CLASS(TDActionLogger, rt::Object, "logAction:", "logEvent:")

std::shared_ptr<TDActionLogger> TDActionLogger::shared() {
  // Never destroyed, for the same reason as TPLogging::shared.
  static const auto* instance = new std::shared_ptr<TDActionLogger>(std::make_shared<TDActionLogger>());
  return *instance;
}

void TDActionLogger::logAction(const std::string& action) {
  actionLogs_.push_back(ns::defaultDateDescription(ns::Clock::now()) + " - " + action);
  // At most one entry is over the cap at any time, so dropping the oldest keeps the size at 200.
  if (actionLogs_.size() > kMaxActionLogs) actionLogs_.erase(actionLogs_.begin());
}

void TDActionLogger::logEvent(const std::string&) {}

void tpLogAction(const std::string& action) {
  auto logger = TDActionLogger::shared();
  logger->logAction(action);
  logger->logEvent(action);
}

// ---- log lines ----

void tpLogException(const char* method, const std::string& description, SourceLine where) {
  TPLogging::shared()->logError(lineText(method, where) + " Exception: " + description);
}

void tpLogEvent(const std::string& event) { TPLogging::shared()->logMixpanelEvent(event); }

void tpLogWarning(const char* method, const std::string& message, SourceLine where) {
  // The crash reporter gets the bare message at warning level; the collector gets the formatted
  // line.
  TPRaven::captureMessage(message, ns::kCrashReportLevelWarning, method, where);
  TPLogging::shared()->logError("Warning " + lineText(method, where) + " - " + message);
}

void tpLogErrorLine(const char* method, const std::string& message, SourceLine where) {
  // Unlike tpLogWarning, this sends nothing to the crash reporter.
  TPLogging::shared()->logError("Error " + lineText(method, where) + " - " + message);
}

}  // namespace zelto
