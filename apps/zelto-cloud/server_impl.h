#pragma once
// Inside the cloud server: the state every route shares and the one request
// being answered. Routes are added per area (accounts, storage, apps,
// projects), each in its own file.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "apps/zelto-cloud/background_work.h"
#include "apps/zelto-cloud/cloud_server.h"
#include "apps/zelto-cloud/database.h"
#include "apps/zelto-cloud/failure_rules.h"
#include "apps/zelto-cloud/http_front.h"
#include "apps/zelto-cloud/security.h"

namespace zelto::cloud {

using json = nlohmann::json;

// Thrown by a route to answer {"error": error, "message": message}; the
// open transaction, if any, is rolled back.
struct HttpError {
  int status;
  std::string error;
  std::string message = {};  // empty: the same as `error`
  std::int64_t retryAfter = 0;  // seconds, sent as Retry-After when set
};

struct Account {
  std::string id;
  std::string email;
  bool anonymous = false;
};

// Seconds since 1970, and the same as "yyyy-MM-ddTHH:mm:ss" in UTC (the form
// the plug-in reads dates in).
std::int64_t unixNow();
std::string isoNow();

// Values of a body object, which may come from JSON or from a form (where
// every value is text): texts, flags ("true"/"1" …) and integers.
std::optional<std::string> jsonText(const json& object, const std::string& key);
std::optional<bool> jsonFlag(const json& object, const std::string& key);
std::optional<std::int64_t> jsonInteger(const json& object, const std::string& key);

// A request's body as the route got it: read whole and capped before the
// route runs, or left to the route to stream (uploads).
struct RequestBody {
  const httplib::ContentReader* reader = nullptr;  // null: the request has no body
  bool consumed = false;
  std::string bytes;
  std::multimap<std::string, std::string> fields;  // multipart form fields
};

enum class BodyRead { Done, TooLarge, Broken };

class Call {
 public:
  Call(CloudServer::Impl& server, Database& db, const httplib::Request& req, httplib::Response& res,
       RequestBody& requestBody)
      : server(server), db(db), req(req), res(res), requestBody_(requestBody) {}

  CloudServer::Impl& server;
  Database& db;  // this request's connection; writes go in a Database::Transaction
  const httplib::Request& req;
  httplib::Response& res;

  std::string match(std::size_t i) const { return req.matches[i].str(); }
  std::optional<std::string> query(const std::string& name) const;

  // The body as an object, read from JSON or from a form: a call may send
  // either, since the client's body encoding is not always JSON.
  const json& body();
  // Parses the body now, before any lock is taken, keeping a fault for
  // the route to meet when it reads the body.
  void parseBodyAhead();
  std::optional<std::string> text(const std::string& key);
  // A required non-empty text; 400 with `error` when absent.
  std::string requireText(const std::string& key, const std::string& error);
  std::optional<bool> flag(const std::string& key);
  std::optional<std::int64_t> integer(const std::string& key);
  // The "id" of a reference object {"type", "id"} (or a bare id).
  std::optional<std::string> reference(const std::string& key, const std::string& type);
  // Routes that stream their body: hands it to `sink` as it arrives, at
  // most `limit` bytes of it.
  BodyRead streamBody(std::size_t limit, const std::function<bool(std::string_view)>& sink);

  // The account of "Authorization: JWT <token>" while the token is good,
  // or nothing.
  std::optional<Account> account();
  // The same, answering 401 when there is none.
  Account requireAccount();
  // The token the request presented ("" for none).
  std::string token() const;

  void reply(int status, const json& value);
  void replyEmpty(int status);

 private:
  RequestBody& requestBody_;
  std::optional<json> body_;
  std::optional<HttpError> bodyError_;
  std::optional<std::optional<Account>> account_;
};

struct SignedUp {
  std::string accountId;
  std::string token;
};

struct CloudServer::Impl {
  explicit Impl(Options o) : options(std::move(o)) {}

  Options options;
  std::unique_ptr<HttpFront> front;
  // Password hashing and archive reading, each on threads of its own
  // (see background_work.h), so that neither waits behind the other.
  std::unique_ptr<BackgroundWork> passwords;
  std::unique_ptr<BackgroundWork> archives;
  std::unique_ptr<Connections> connections;
  std::string secret;
  std::string storageFolder;
  std::string incomingFolder;  // uploads being received, beside the storage folder
  int port = 0;
  FailureRules failures;
  RequestLog log;
  FailureThrottle loginsByAccount{options.loginFailuresPerAccount, options.loginBackoff};
  FailureThrottle loginsByPeer{options.loginFailuresPerPeer, options.loginBackoff};
  RateLimit formEntriesByPeer{options.forms.perPeerPerMinute, std::chrono::minutes(1)};
  RateLimit formEntriesBySite{options.forms.perSitePerMinute, std::chrono::minutes(1)};
  std::atomic<std::int64_t> lastTokenSweep{0};

  std::atomic<bool> stopping{false};
  std::mutex wakeMutex;
  std::condition_variable wake;

  using Handler = std::function<void(Call&)>;
  // How a route touches the database and its body. Every route's request
  // is logged and may be failed or delayed by a rule first (control routes
  // aside), with its body already read, capped, unless it streams it.
  enum class Mode {
    Auto,     // GET: Read; any other method: Write
    Read,     // statements alone, no transaction
    Write,    // runs in one short transaction: nothing slow inside
    Own,      // opens its own transactions around its statements
    Upload,   // Own, and streams its body itself
    Control,  // Own, needs the control secret, neither logged nor failed
  };
  void on(const std::string& method, const std::string& pattern, Handler handler, Mode mode = Mode::Auto);

  std::string base() const;
  Connections::Lease connection();

  // Addresses signed with the server's secret: "<base>/<resource>?expires=…&signature=…".
  std::string signedURL(const std::string& method, const std::string& resource, std::chrono::seconds lifetime) const;
  // 403 unless the request carries a valid, unexpired signature for them.
  void checkSignature(const Call& call, const std::string& method, const std::string& resource) const;

  std::string storagePath(const std::string& key) const;

  // Shortcut bodies shared by the routes, the public C++ calls and the
  // control routes. `signUp` hashes the password before its transaction.
  SignedUp signUp(Database& db, const std::string& email, const std::optional<std::string>& password);
  std::string addTeam(Database& db, const std::string& name, const std::vector<std::string>& memberEmails);
  // A new access token of the account; inside a transaction.
  std::string issueToken(Database& db, const std::string& accountId);

 private:
  void dispatch(const std::string& method, const httplib::Request& req, httplib::Response& res,
                const httplib::ContentReader* reader, const Handler& handler, Mode mode);
};

// Text made safe inside HTML, and a whole HTML page (status 200) as the
// answer.
std::string escapeHTML(const std::string& text);
void replyHTML(Call& c, const std::string& title, const std::string& body);

void addAccountRoutes(CloudServer::Impl& server);
void addStorageRoutes(CloudServer::Impl& server);
void addSiteRoutes(CloudServer::Impl& server);
void addAppRoutes(CloudServer::Impl& server);
void addProjectRoutes(CloudServer::Impl& server);
void addControlRoutes(CloudServer::Impl& server);
void addFeedbackRoutes(CloudServer::Impl& server);
void addChatUpdateRoutes(CloudServer::Impl& server);
void addMarketRoutes(CloudServer::Impl& server);

}  // namespace zelto::cloud
