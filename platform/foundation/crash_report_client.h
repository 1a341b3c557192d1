#pragma once
// The crash-reporting client that the host process carries (our stand-in
// for a third-party client). The plug-in never links against it: it finds
// the class by name ("CrashReportClient") and makes a client with the class
// method "clientWithDSN:", so the class must be registered first
// (`registerCrashReportClientClass`, or `registerFoundationClasses`).
//
// A DSN reads scheme://PUBLICKEY:SECRETKEY@host[:port]/PROJECT with an http
// or https scheme. Every report is kept in memory (`reports`) and POSTed at
// once, asynchronously, as JSON to scheme://host[:port]/api/PROJECT/reports
// with "X-Report-Auth: key=PUBLICKEY, secret=SECRETKEY"; the answer is
// ignored. `sendNow` is recorded but changes nothing: this stand-in sends
// every report at once.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/object.h"

namespace ns {

// Report levels, as the client numbers them.
enum CrashReportLevel : int {
  kCrashReportLevelDebug = 0,
  kCrashReportLevelInfo = 1,
  kCrashReportLevelWarning = 2,
  kCrashReportLevelError = 3,
  kCrashReportLevelFatal = 4,
};

class CrashReportClient : public rt::Object {
  RT_CLASS(CrashReportClient)
 public:
  struct DSN {
    std::string scheme, publicKey, secretKey, host;  // host includes ":port" when given
    std::string project;
    std::string reportsURL() const { return scheme + "://" + host + "/api/" + project + "/reports"; }
  };
  static std::optional<DSN> parseDSN(const std::string& dsn);

  // Null for a malformed DSN. Also reachable by name as the class method
  // "clientWithDSN:" (one string argument; answers the client or null).
  static std::shared_ptr<CrashReportClient> clientWithDSN(const std::string& dsn);

  void captureMessage(const std::string& message, int level, const std::string& method, const std::string& file,
                      int line);
  void captureMessageWithExtras(const std::string& message, int level, rt::Value extra, rt::Value tags,
                                const std::string& method, const std::string& file, int line);
  // Recorded at kCrashReportLevelFatal.
  void captureException(const std::string& description, const std::string& method, const std::string& file, int line,
                        bool sendNow);

  // Every report so far, oldest first: dictionaries with kind ("message" or
  // "exception"), message, level, method, file and line.
  std::vector<rt::Value> reports() const;
  const DSN& dsn() const { return dsn_; }

  explicit CrashReportClient(DSN dsn) : dsn_(std::move(dsn)) {}

 private:
  void record(const std::string& kind, const std::string& message, int level, const rt::Value& extra,
              const rt::Value& tags, const std::string& method, const std::string& file, int line, bool sendNow);
  DSN dsn_;
  mutable std::mutex mutex_;
  std::vector<rt::Value> reports_;
};

// Registers the class under its runtime name (idempotent).
void registerCrashReportClientClass();

}  // namespace ns
