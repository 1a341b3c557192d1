#include "platform/foundation/crash_report_client.h"

#include <cctype>

#include "platform/foundation/date.h"
#include "platform/foundation/foundation_classes.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/foundation/uuid.h"

namespace ns {
namespace {

constexpr const char* kLevelNames[] = {"debug", "info", "warning", "error", "fatal"};

// Levels 0 to 4 get names; any other level is written as its number, so 7 becomes "7".
std::string levelName(int level) {
  return level >= 0 && level < 5 ? kLevelNames[level] : std::to_string(level);
}

bool validPort(std::string_view port) {
  // At most five digits keeps `std::stoi` within range; "0" and "70000" are rejected by the bounds
  // check below.
  if (port.empty() || port.size() > 5) return false;
  for (char c : port)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  int value = std::stoi(std::string(port));
  return value > 0 && value <= 65535;
}

bool validHost(std::string_view host) {
  if (host.empty()) return false;
  std::string_view name = host;
  // For the bracket form, only a non-empty bracketed part and an optional valid port are checked:
  // "[::1]:8080" passes and "[]" fails.
  if (host.front() == '[') {  // [v6-address][:port]
    auto close = host.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    std::string_view rest = host.substr(close + 1);
    return rest.empty() || (rest.front() == ':' && validPort(rest.substr(1)));
  }
  // The first colon splits off the port: "host:9000" gives the name "host"; "a:b:c" fails because
  // "b:c" is not all digits.
  if (auto colon = host.find(':'); colon != std::string_view::npos) {
    if (!validPort(host.substr(colon + 1))) return false;
    name = host.substr(0, colon);
  }
  if (name.empty()) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')) return false;
  return true;
}

}  // namespace

const rt::Class& CrashReportClient::staticClass() {
  static const rt::Class& cls = []() -> const rt::Class& {
    rt::Class& c = rt::Class::define(
        "CrashReportClient", &rt::Object::staticClass(),
        {"captureMessage:level:method:file:line:", "captureMessage:level:additionalExtra:additionalTags:method:file:line:",
         "captureException:method:file:line:sendNow:"});
    // A missing or non-string argument answers an empty value.
    c.addClassMethod("clientWithDSN:", [](const std::vector<rt::Value>& args) -> rt::Value {
      if (args.empty() || !args[0].isString()) return {};
      return rt::Value(clientWithDSN(args[0].string()));
    });
    return c;
  }();
  return cls;
}

void registerCrashReportClientClass() { CrashReportClient::staticClass(); }

// Each `staticClass` builds its class once through a static local, so calling this more than once
// is harmless.
void registerFoundationClasses() {
  Timer::staticClass();
  CrashReportClient::staticClass();
}

std::optional<CrashReportClient::DSN> CrashReportClient::parseDSN(const std::string& text) {
  DSN dsn;
  auto schemeEnd = text.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  dsn.scheme = text.substr(0, schemeEnd);
  if (dsn.scheme != "http" && dsn.scheme != "https") return std::nullopt;
  std::string_view rest = std::string_view(text).substr(schemeEnd + 3);

  // The first '@' ends the credentials, and the first ':' within them splits the keys; a secret
  // containing ':' is then rejected by `badKey`.
  auto at = rest.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view credentials = rest.substr(0, at);
  rest = rest.substr(at + 1);
  auto colon = credentials.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  dsn.publicKey = credentials.substr(0, colon);
  dsn.secretKey = credentials.substr(colon + 1);
  auto badKey = [](const std::string& key) {
    return key.empty() || key.find_first_of(":/@ ") != std::string::npos;
  };
  if (badKey(dsn.publicKey) || badKey(dsn.secretKey)) return std::nullopt;

  // The first '/' after the credentials ends the host; the rest is the project, so "host/a/b"
  // fails because its project contains '/'.
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  dsn.host = rest.substr(0, slash);
  dsn.project = rest.substr(slash + 1);
  if (!validHost(dsn.host)) return std::nullopt;
  if (dsn.project.empty() || dsn.project.find_first_of("/?#@ ") != std::string::npos) return std::nullopt;
  return dsn;
}

std::shared_ptr<CrashReportClient> CrashReportClient::clientWithDSN(const std::string& text) {
  auto dsn = parseDSN(text);
  if (!dsn) return nullptr;
  return std::make_shared<CrashReportClient>(std::move(*dsn));
}

void CrashReportClient::captureMessage(const std::string& message, int level, const std::string& method,
                                       const std::string& file, int line) {
  record("message", message, level, {}, {}, method, file, line, true);
}

void CrashReportClient::captureMessageWithExtras(const std::string& message, int level, rt::Value extra,
                                                 rt::Value tags, const std::string& method, const std::string& file,
                                                 int line) {
  record("message", message, level, extra, tags, method, file, line, true);
}

void CrashReportClient::captureException(const std::string& description, const std::string& method,
                                         const std::string& file, int line, bool sendNow) {
  // Exceptions are always reported at the fatal level.
  record("exception", description, kCrashReportLevelFatal, {}, {}, method, file, line, sendNow);
}

std::vector<rt::Value> CrashReportClient::reports() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so callers can iterate over it while other threads keep
  // capturing.
  return reports_;
}

void CrashReportClient::record(const std::string& kind, const std::string& message, int level,
                               const rt::Value& extra, const rt::Value& tags, const std::string& method,
                               const std::string& file, int line, bool sendNow) {
  {
    // The summary is kept even if the network request later fails.
    std::lock_guard lock(mutex_);
    reports_.push_back(rt::Value::dictOf(
        {{"kind", kind}, {"message", message}, {"level", level}, {"method", method}, {"file", file}, {"line", line}}));
  }

  // Dashes are removed and letters lowercased before the id is used as the event id.
  std::string eventId = uuidString();
  std::erase(eventId, '-');
  for (char& c : eventId) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  rt::Value payload = rt::Value::dictOf({{"event_id", eventId},
                                         {"timestamp", isoDate(Clock::now())},
                                         {"kind", kind},
                                         {"message", message},
                                         {"level", levelName(level)},
                                         {"method", method},
                                         {"file", file},
                                         {"line", line},
                                         {"sendNow", sendNow}});
  // Extras and tags are property lists; drop whatever JSON cannot carry.
  if (extra.isDictionary() && toJSON(extra)) payload.set("extra", extra);
  if (tags.isDictionary() && toJSON(tags)) payload.set("tags", tags);
  auto json = toJSON(payload);
  if (!json) return;  // unreachable: everything above is JSON

  URLRequest request;
  request.url = dsn_.reportsURL();
  request.method = "POST";
  request.setHeader("Content-Type", "application/json");
  // Both DSN keys travel in this header on every request.
  request.setHeader("X-Report-Auth", "key=" + dsn_.publicKey + ", secret=" + dsn_.secretKey);
  request.setBody(*json);
  request.timeoutSeconds = 30;
  // Fire and forget: the capture neither waits nor retries. `sendNow` only travels in the payload,
  // and a request is sent either way.
  URLSession::shared().dataTask(std::move(request), [](const URLResult&) {});
}

}  // namespace ns
