#pragma once
// Inside the cloud server: the state every route shares and the one request
// being answered. Routes are added per area (accounts, storage, apps,
// projects), each in its own file.
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "apps/zelto-cloud/cloud_server.h"
#include "apps/zelto-cloud/database.h"
#include "apps/zelto-cloud/failure_rules.h"

namespace zelto::cloud {

using json = nlohmann::json;

// Thrown by a route to answer {"error": error, "message": message}; the
// request's database work is rolled back.
struct HttpError {
  int status;
  std::string error;
  std::string message = {};  // empty: the same as `error`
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

class Call {
 public:
  Call(CloudServer::Impl& server, Database& db, const httplib::Request& req, httplib::Response& res)
      : server(server), db(db), req(req), res(res) {}

  CloudServer::Impl& server;
  Database& db;
  const httplib::Request& req;
  httplib::Response& res;

  std::string match(std::size_t i) const { return req.matches[i].str(); }
  std::optional<std::string> query(const std::string& name) const;

  // The body as an object, read from JSON or from a form: a call may send
  // either, since the client's body encoding is not always JSON.
  const json& body();
  std::optional<std::string> text(const std::string& key);
  // A required non-empty text; 400 with `error` when absent.
  std::string requireText(const std::string& key, const std::string& error);
  std::optional<bool> flag(const std::string& key);
  std::optional<std::int64_t> integer(const std::string& key);
  // The "id" of a reference object {"type", "id"} (or a bare id).
  std::optional<std::string> reference(const std::string& key, const std::string& type);

  // The account of "Authorization: JWT <token>", or nothing.
  std::optional<Account> account();
  // The same, answering 401 when there is none.
  Account requireAccount();

  void reply(int status, const json& value);
  void replyEmpty(int status);

 private:
  std::optional<json> body_;
  std::optional<std::optional<Account>> account_;
};

struct CloudServer::Impl {
  explicit Impl(Options o) : options(std::move(o)) {}

  Options options;
  httplib::Server http;
  std::thread thread;
  std::unique_ptr<Database> db;
  std::string secret;
  std::string storageFolder;
  int port = 0;
  FailureRules failures;
  RequestLog log;

  std::atomic<bool> stopping{false};
  std::mutex wakeMutex;
  std::condition_variable wake;

  using Handler = std::function<void(Call&)>;
  // Registers a route whose every request is logged, may be failed or
  // delayed by a rule, and runs in one database transaction.
  void on(const std::string& method, const std::string& pattern, Handler handler);

  std::string base() const;
  // The open database; throws before start().
  Database& database();

  // Addresses signed with the server's secret: "<base>/<resource>?expires=…&signature=…".
  std::string signedURL(const std::string& method, const std::string& resource, std::chrono::seconds lifetime) const;
  // 403 unless the request carries a valid, unexpired signature for them.
  void checkSignature(const Call& call, const std::string& method, const std::string& resource) const;

  std::string storagePath(const std::string& key) const;

  // Shortcut bodies shared by the public C++ calls and the control routes.
  std::string signUp(Database& db, const std::string& email, const std::optional<std::string>& password);
  std::string addTeam(Database& db, const std::string& name, const std::vector<std::string>& memberEmails);

 private:
  void dispatch(const std::string& method, const httplib::Request& req, httplib::Response& res, const Handler& handler);
};

void addAccountRoutes(CloudServer::Impl& server);
void addStorageRoutes(CloudServer::Impl& server);
void addAppRoutes(CloudServer::Impl& server);
void addProjectRoutes(CloudServer::Impl& server);

}  // namespace zelto::cloud
