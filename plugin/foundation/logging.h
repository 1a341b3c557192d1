#pragma once
// Remote logging, analytics, crash reports and breadcrumbs, and the one
// helper through which every protected method body reports an exception.
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/object.h"

namespace zelto {

// Where a log line comes from. (The standard library's source location is
// not available to every compiler the project builds with.)
struct SourceLine {
  const char* file;
  int line;
  static constexpr SourceLine current(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return {file, line};
  }
};

// Posts log lines and analytics events to the log collector, fire and forget.
class TPLogging : public rt::Object {
  RT_CLASS(TPLogging)
 public:
  static std::shared_ptr<TPLogging> shared();
  // plugin_version, plugin_name, system_version and sketch_version; empty
  // when any but the version is missing (the version is then "Unknown").
  static rt::Value generateContextDict();
  // The machine's serial number, read afresh on every call.
  static std::optional<std::string> serialNumber();

  // None of these raises, and none reports its own failures.
  void logError(const std::string& message);
  // Posts "[<level>] <message>" with the context to <collector>/events/.
  void logMessage(const std::string& message, const std::string& level);
  // "<lineInfo> <localized description> <user info>".
  void logErrorWithNSError(const ns::Error& error, const std::string& lineInfo);
  void logJSError(const std::string& error, const std::string& stack, const std::string& originalStack);

  // Posts the properties (a dictionary or null) with "event", the serial
  // number ("None" when unknown) and the context to <collector>/mixpanel.
  // A throttled event goes out at most once per five hours per name; an
  // unserialisable body is logged as an exception line instead.
  void logMixpanelEvent(const std::string& event);
  void logMixpanelEvent(const std::string& event, const rt::Value& properties);
  void logMixpanelEvent(const std::string& event, const rt::Value& properties, bool throttle);

  const rt::Value& contextDict() const { return contextDict_; }
  // Event name -> date (seconds since 1970) of its last throttled post.
  const rt::Value& throttleDict() const { return throttleDict_; }

  // Use `shared`; tests make their own to start with an empty throttle table.
  TPLogging();

 private:
  rt::Value contextDict_;
  rt::Value throttleDict_;
};

// Holds the crash-report client that the host process supplies. Without a
// client the reports vanish.
class TPRaven {
 public:
  // The shared client, made from the configured DSN and made again when
  // the DSN changes; null while the host has no crash-report class or no
  // DSN is configured.
  static rt::ObjectPtr zeltoRaven();
  static void captureMessage(const std::string& message, int level, const std::string& method,
                             SourceLine where);
  // The same with no extra data and no tags.
  static void captureMessageWithExtras(const std::string& message, int level, const std::string& method,
                                       SourceLine where);
  // Sent at once.
  static void captureException(const std::string& description, const std::string& method,
                               SourceLine where);
};

// In-memory breadcrumbs of user actions: the last 200, oldest first.
class TDActionLogger : public rt::Object {
  RT_CLASS(TDActionLogger)
 public:
  static std::shared_ptr<TDActionLogger> shared();
  // Appends "YYYY-MM-DD HH:MM:SS +0000 - <action>" (now, in UTC).
  void logAction(const std::string& action);
  // Accepts the action name; nothing records it.
  void logEvent(const std::string& action);
  const std::vector<std::string>& actionLogs() const { return actionLogs_; }

 private:
  std::vector<std::string> actionLogs_;
};

// A user action given to the shared action logger as both its breadcrumb
// and its event.
void tpLogAction(const std::string& action);

// Log lines in the plug-in's fixed forms. `method` is the full method name,
// such as "+[TPSketch pluginContext]".
void tpLogException(const char* method, const std::string& description,
                    SourceLine where = SourceLine::current());
// "Warning %s [Line %d] - <message>", and the bare message to the crash
// reporter at level 2.
void tpLogWarning(const char* method, const std::string& message,
                  SourceLine where = SourceLine::current());
// An analytics event without properties, as the panels' controls send them.
void tpLogEvent(const std::string& event);
// "Error %s [Line %d] - <message>".
void tpLogErrorLine(const char* method, const std::string& message,
                    SourceLine where = SourceLine::current());

// A protected method body: runs `body`; an exception is logged as an
// exception line for `method` and the call answers the result type's empty
// value (nil, NO, 0). With `report`, the exception also goes to the crash
// reporter first.
enum class CrashReport { No, Yes };
template <class F>
auto tpProtect(const char* method, F&& body, CrashReport report = CrashReport::No,
               SourceLine where = SourceLine::current()) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  try {
    return body();
  } catch (...) {
    std::string description = rt::describeCurrentException();
    if (report == CrashReport::Yes) TPRaven::captureException(description, method, where);
    tpLogException(method, description, where);
    if constexpr (!std::is_void_v<R>) return R{};
  }
}

// The same for a body whose empty value would tell the caller something
// untrue (YES, "may edit in place"): a failure answers `onFailure`, named at
// the call.
template <class F, class R = std::invoke_result_t<F>>
  requires(!std::is_void_v<R>)
R tpProtect(const char* method, std::type_identity_t<R> onFailure, F&& body, CrashReport report = CrashReport::No,
            SourceLine where = SourceLine::current()) {
  std::optional<R> result;
  tpProtect(method, [&] { result.emplace(body()); }, report, where);
  return result ? std::move(*result) : std::move(onFailure);
}

}  // namespace zelto
