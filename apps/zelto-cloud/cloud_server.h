#pragma once
// A loopback server that speaks the cloud API the plug-in calls: accounts and
// tokens, signed storage uploads, the asset registry, first-generation apps
// and releases, projects, project releases and teams. Accounts, projects,
// apps and releases live in SQLite in the data folder, uploaded files beside
// it, so a run survives a restart on the same folder.
//
// It only ever listens on 127.0.0.1. Tests make any route fail or slow down
// with `failRoute` and read what arrived with `requests`. The same are
// control routes under /_control/ when `controlRoutes` is on; each call then
// carries the control secret in "X-Control-Secret". The log keeps no
// credentials and a bounded number of bounded entries.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/zelto-cloud/connection_limits.h"

namespace zelto::cloud {

// How one route is made to misbehave. Paths and file names match exactly or
// as a glob where "*" stands for any run of characters.
struct FailureRule {
  std::string method;       // empty or "*": any method
  std::string path;         // without the query
  std::string filename;     // storage routes only: the uploaded file's name
  int status = 0;           // 0: answer as usual, after the delay
  std::string body;         // answered as is (JSON when it parses as JSON)
  std::string contentType;  // overrides the guessed type of `body`
  double delay = 0;         // seconds to wait before answering
  int times = -1;           // how many requests it applies to; -1: until cleared
};

// A request as it arrived, before any failure rule acted on it, with its
// credentials (Authorization and cookies, passwords, tokens, signatures)
// replaced by "[redacted]" and its body kept only in part. Uploaded bytes
// are not kept.
struct RecordedRequest {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> query;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class CloudServer {
 public:
  struct Options {
    std::string dataFolder;  // created (0700) when missing
    int port = 0;            // 0: any free port
    // Address put into the links it hands out; empty: http://127.0.0.1:<port>.
    std::string publicBaseURL;
    std::chrono::seconds uploadURLLifetime{3600};
    std::chrono::seconds oneTimeTokenLifetime{300};
    // How long an access token stays good; logging out ends it sooner.
    std::chrono::seconds tokenLifetime{30 * 24 * 3600};
    int passwordIterations = 100'000;
    // The control routes and the request log behind them.
    bool controlRoutes = false;
    std::string controlSecret;  // empty: a random one, made at start
    // Bodies are cut off as they arrive, however they are sent: uploads at
    // `maxUploadSize` (streamed to disk), every other body at `maxBodySize`.
    std::size_t maxBodySize = 8u << 20;
    std::size_t maxUploadSize = 256u << 20;
    // What an uploaded archive may expand to when its files are read.
    std::uint64_t packageExpansionLimit = 256ull << 20;
    // Failed log-ins allowed per account name and per address before each
    // further one closes that name (or address) for `loginBackoff`,
    // doubled with every failure after.
    int loginFailuresPerAccount = 5;
    int loginFailuresPerPeer = 20;
    std::chrono::seconds loginBackoff{1};
    // The entries visitors send through a site's forms: an entry's size
    // and number of fields, how many a minute one address and one site may
    // send, and how many a site keeps.
    struct FormLimits {
      std::size_t entryBytes = 16u << 10;
      std::size_t fields = 50;
      std::size_t perPeerPerMinute = 10;
      std::size_t perSitePerMinute = 120;
      std::size_t perSite = 10'000;
    } forms;
    ConnectionLimits connections;
  };

  explicit CloudServer(Options options);
  ~CloudServer();
  CloudServer(const CloudServer&) = delete;
  CloudServer& operator=(const CloudServer&) = delete;

  // Opens the data folder and starts answering; throws when it cannot.
  void start();
  // Stops answering and waits for running requests (delays end at once).
  void stop();
  bool isRunning() const;
  int port() const;
  std::string baseURL() const;
  // The secret control calls carry; empty while the routes are off.
  std::string controlSecret() const;

  void failRoute(FailureRule rule);
  void clearFailures();

  std::vector<RecordedRequest> requests() const;
  void clearRequests();

  // Set-up shortcuts for tests and the demo, once started. `signUp` makes an account (no
  // password: anonymous) and returns its access token.
  std::string signUp(const std::string& email, const std::optional<std::string>& password);
  // A team whose members are the accounts with these e-mails; its id.
  std::string addTeam(const std::string& name, const std::vector<std::string>& memberEmails);
  // Makes the registry of a project, or of a first-generation page of the
  // account with this e-mail, know a file's MD5.
  void addRegistryEntry(const std::string& projectId, const std::string& md5, const std::string& filename);
  void addPageRegistryEntry(const std::string& ownerEmail, const std::string& sketchPageId, const std::string& md5,
                            const std::string& filename);
  // The bytes last stored under this file name, whoever uploaded them.
  std::optional<std::string> uploadedFile(const std::string& filename) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zelto::cloud
