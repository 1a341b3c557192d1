/*
 * Supplies the servers and base fixture for cloud client tests. FakeCloud records each request
 * under its mutex, then answers it with either a test-installed route, called after the lock is
 * released, or its built-in account logic, which runs while the lock is held. HeldRoute parks a
 * route's answer until the test releases it, RawServer keeps request bytes unparsed, and Outcome
 * captures a completion's arguments. CloudTest points the client at FakeCloud through environment
 * variables, resets the keychain, run loop, notification center and shared singletons before each
 * test, and records log-in and log-out posts.
 */
#pragma once
// A scripted account server on 127.0.0.1 and a clean client, user and
// password store for each test of the cloud client.
//
// The server keeps accounts in memory: sign-up, log-in, update-anonymous,
// logout, users/me, one-time tokens and account recovery behave like the
// cloud's, and a test can replace any route ("METHOD /path") with its own
// answer.
// Every request is recorded as it arrived on the wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/bundle.h"
#include "platform/foundation/json.h"
#include "platform/foundation/keychain.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/auth.h"
#include "plugin/cloud/user.h"
#include "tests/support/local_server.h"
#include "tests/support/main_loop_wait.h"
#include "tests/support/test_env.h"

namespace zelto::test {

struct SeenRequest {
  std::string method;
  std::string path;
  std::string query;  // as sent, still percent-encoded
  std::multimap<std::string, std::string> headers;
  std::string body;
  rt::Value json;  // the body parsed as JSON or as a form, null otherwise

  // The lookup is case-sensitive against the names as they arrived; when a header is repeated, one
  // of its values is returned.
  std::optional<std::string> header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
  }
};

// By default an answer is a 200 JSON response with no extra headers.
struct Answer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers = {};  // extra ones, such as "Location"
};

// Serializes the body with ns::toJSON and dereferences the result without checking it.
inline Answer json(int status, const rt::Value& body) { return {status, *ns::toJSON(body), "application/json"}; }

class FakeCloud {
 public:
  using Route = std::function<Answer(const SeenRequest&)>;

  FakeCloud() {
    // A single catch-all pattern for all four methods sends every request through handle.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    for (const char* pattern : {R"(/.*)"}) {
      server.http.Get(pattern, handler);
      server.http.Post(pattern, handler);
      server.http.Put(pattern, handler);
      server.http.Delete(pattern, handler);
    }
    server.start();
  }

  // Replaces a route ("POST /signup"); an empty route restores the default.
  void route(const std::string& key, Route route) {
    // Routes are read on server threads, so changes go through the same mutex.
    std::lock_guard lock(mutex_);
    if (route)
      routes_[key] = std::move(route);
    else
      routes_.erase(key);
  }

  // A key has the form "METHOD /path", matched exactly without the query, such as "POST /signup";
  // an empty key returns every recorded request.
  std::vector<SeenRequest> requests(const std::string& key = "") const {
    std::lock_guard lock(mutex_);
    std::vector<SeenRequest> out;
    for (const auto& r : seen_)
      if (key.empty() || r.method + " " + r.path == key) out.push_back(r);
    return out;
  }
  std::size_t count(const std::string& key) const { return requests(key).size(); }
  void clearRequests() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

  // Accounts: e-mail -> password; token -> e-mail.
  void addAccount(const std::string& email, const std::string& password) {
    std::lock_guard lock(mutex_);
    passwords_[email] = password;
  }
  // Tokens take the form "token-N", where N comes from the counter that one-time tokens also use,
  // so numbers never repeat within one server: the first sign-up gets "token-1", and a following
  // generate_token gives "once-2".
  std::string issueToken(const std::string& email) {
    std::lock_guard lock(mutex_);
    return issueLocked(email);
  }
  std::optional<std::string> emailForToken(const std::string& token) const {
    std::lock_guard lock(mutex_);
    auto it = tokens_.find(token);
    if (it == tokens_.end()) return std::nullopt;
    return it->second;
  }
  // Requests that later use this token get 401 from the protected built-in routes.
  void revokeToken(const std::string& token) {
    std::lock_guard lock(mutex_);
    tokens_.erase(token);
  }

 private:
  // The caller must already hold mutex_.
  std::string issueLocked(const std::string& email) {
    std::string token = "token-" + std::to_string(++next_);
    tokens_[token] = email;
    return token;
  }

  // Accepts only "JWT <token>": substr(4) drops the scheme, and a missing header, another scheme
  // or an unknown token yields nullopt.
  std::optional<std::string> caller(const SeenRequest& r) {
    auto auth = r.header("Authorization");
    if (!auth || !auth->starts_with("JWT ")) return std::nullopt;
    auto it = tokens_.find(auth->substr(4));
    if (it == tokens_.end()) return std::nullopt;
    return it->second;
  }

  // Runs with mutex_ held, from handle.
  Answer builtIn(const SeenRequest& r) {
    std::string key = r.method + " " + r.path;
    if (key == "POST /signup") {
      std::string email = r.json["email"].isString() ? r.json["email"].string() : "";
      // A missing or empty e-mail is treated like a taken one and gets a 400.
      if (email.empty() || passwords_.count(email)) return json(400, rt::Value::dictOf({{"error", "Email taken"}}));
      // A missing password is stored as "".
      passwords_[email] = r.json["password"].isString() ? r.json["password"].string() : "";
      return json(201, rt::Value::dictOf({{"access_token", issueLocked(email)}, {"email", email}}));
    }
    if (key == "POST /auth") {
      std::string user = r.json["username"].isString() ? r.json["username"].string() : "";
      auto it = passwords_.find(user);
      // The form field is "username"; an unknown user, a non-string password or a mismatch all get
      // the same 401.
      if (it == passwords_.end() || !r.json["password"].isString() || it->second != r.json["password"].string())
        return json(401, rt::Value::dictOf({{"error", "Wrong e-mail or password"}}));
      return json(200, rt::Value::dictOf({{"access_token", issueLocked(user)}}));
    }
    if (key == "PUT /rpc/update_anonymous") {
      auto email = caller(r);
      if (!email) return json(401, rt::Value::dictOf({{"error", "Unauthorized"}}));
      // Only accounts whose e-mail starts with "anon-" can be converted.
      if (!email->starts_with("anon-")) return json(403, rt::Value::dictOf({{"error", "Not anonymous"}}));
      std::string newEmail = r.json["email"].isString() ? r.json["email"].string() : "";
      passwords_.erase(*email);
      passwords_[newEmail] = r.json["password"].isString() ? r.json["password"].string() : "";
      // Every existing token of the old account now belongs to the new e-mail, so old sessions
      // keep working alongside the new token.
      for (auto& [token, owner] : tokens_)
        if (owner == *email) owner = newEmail;
      return json(200, rt::Value::dictOf({{"access_token", issueLocked(newEmail)}, {"email", newEmail}}));
    }
    if (key == "POST /logout") {
      if (!caller(r)) return json(401, rt::Value::dictOf({{"error", "Unauthorized"}}));
      // Revokes only the token that made this call; other tokens of the same account stay valid.
      tokens_.erase(r.header("Authorization")->substr(4));
      return {204, "", "text/plain"};
    }
    if (key == "GET /users/me") {
      auto email = caller(r);
      if (!email) return json(401, rt::Value::dictOf({{"error", "Unauthorized"}}));
      return json(200, rt::Value::dictOf({{"email", *email}, {"id", 7}}));
    }
    if (key == "POST /u/i/generate_token") {
      if (!caller(r)) return json(401, rt::Value::dictOf({{"error", "Unauthorized"}}));
      return json(200, rt::Value::dictOf({{"token", "once-" + std::to_string(++next_)}}));
    }
    // Recovery succeeds for any body, including unknown e-mails.
    if (key == "POST /recover_account") return json(200, rt::Value::Dictionary{});
    // The log base set in CloudTest sends log posts here, and they are accepted with an empty
    // body.
    if (key == "POST /log/events/" || key == "POST /log/mixpanel") return {200, "", "text/plain"};
    return json(404, rt::Value::dictOf({{"error", "Not found"}}));
  }

  // Runs on a server thread for each request.
  void handle(const httplib::Request& req, httplib::Response& res) {
    SeenRequest r;
    r.method = req.method;
    r.path = req.path;
    r.body = req.body;
    for (const auto& [name, value] : req.headers) r.headers.emplace(name, value);
    std::string type = req.get_header_value("Content-Type");
    if (type.starts_with("application/json")) {
      // A body that fails to parse leaves json null.
      if (auto v = ns::parseJSON(req.body)) r.json = *v;
    } else if (type.starts_with("application/x-www-form-urlencoded")) {
      r.json = rt::Value::Dictionary{};
      httplib::Params params;
      httplib::detail::parse_query_text(req.body, params);
      for (const auto& [k, v] : params) r.json.set(k, v);
    }
    // The query is cut raw from the target, so it stays percent-encoded.
    if (auto q = req.target.find('?'); q != std::string::npos) r.query = req.target.substr(q + 1);
    Route custom;
    Answer answer;
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(r);
      auto it = routes_.find(r.method + " " + r.path);
      if (it != routes_.end())
        custom = it->second;
      else
        answer = builtIn(r);
    }
    if (custom) answer = custom(r);
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    res.set_content(answer.body, answer.contentType.c_str());
  }

  // Guards every member below it.
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::vector<SeenRequest> seen_;
  std::map<std::string, std::string> passwords_;
  std::map<std::string, std::string> tokens_;
  int next_ = 0;

 public:
  // Declared last, so destroyed first: it stops the server and waits for
  // the handlers, which use every member above.
  LocalServer server;
};

// A route that holds its answer until the test lets it go.
class HeldRoute {
 public:
  // With `answer`, the route gives that once released.
  HeldRoute(FakeCloud& cloud, const std::string& key, FakeCloud::Route answer = nullptr) {
    // A shared future lets each copy of the route wait on the same release; every request to the
    // key blocks until then.
    auto released = released_.get_future().share();
    cloud.route(key, [released, answer](const SeenRequest& r) {
      released.wait();
      // With no answer given, a released request gets 200 {"late": true}.
      return answer ? answer(r) : json(200, rt::Value::dictOf({{"late", true}}));
    });
  }
  // Releasing on destruction frees server threads still waiting; otherwise stopping the server
  // would wait for them forever.
  ~HeldRoute() { release(); }
  void release() {
    // done_ keeps set_value from running twice, which a promise does not allow.
    if (!done_) released_.set_value();
    done_ = true;
  }

 private:
  std::promise<void> released_;
  bool done_ = false;
};

// A bare listener that keeps each request's bytes exactly as they came,
// for what a parsing server would tidy away (empty headers, escapes,
// multipart bodies). Answers every request with 200 and "{}".
class RawServer {
 public:
  RawServer() {
    // The port in addr is zero, so binding asks the system for a free loopback port, which
    // getsockname reads back.
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0)
      throw std::runtime_error("RawServer: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { acceptLoop(); });
  }
  // shutdown makes the blocked accept fail, which ends acceptLoop so join can return.
  ~RawServer() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Serves one client at a time, in order of arrival.
  void acceptLoop() {
    while (true) {
      int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) return;
      serve(client);
      ::close(client);
    }
  }
  // Reads until the headers end plus Content-Length bytes have arrived, or until the peer closes
  // or errors. For example, a header end at offset 100 with Content-Length: 20 gives wanted = 100
  // + 4 + 20 = 124, and without the header the body length counts as 0.
  void serve(int client) {
    std::string data;
    char buffer[4096];
    std::size_t wanted = std::string::npos;
    while (wanted == std::string::npos || data.size() < wanted) {
      ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      data.append(buffer, static_cast<std::size_t>(n));
      auto end = data.find("\r\n\r\n");
      if (wanted == std::string::npos && end != std::string::npos) {
        std::size_t length = 0;
        std::string head = data.substr(0, end);
        for (std::size_t at = 0; at < head.size();) {
          std::size_t eol = head.find("\r\n", at);
          std::string line = head.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
          std::string lower = line;
          std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
          // Header names are matched on a lowercased copy, and the value is read from the original
          // line past the 15 characters of "content-length:".
          if (lower.starts_with("content-length:")) length = std::stoul(line.substr(15));
          if (eol == std::string::npos) break;
          at = eol + 2;
        }
        wanted = end + 4 + length;
      }
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(data);
    }
    std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
    ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
  }

  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

class CloudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The API and log base URLs point at this test's FakeCloud, overwriting any values already
    // set.
    setenv("ZELTO_API_URL", cloud.server.url("").c_str(), 1);
    setenv("ZELTO_LOG_URL", cloud.server.url("/log").c_str(), 1);
    // Each test gets a fresh keychain folder, so no stored token carries over.
    keychainFolder = makeTempDir("zelto-keychain") + "/keychain";
    ns::Keychain::setStoreFolder(keychainFolder);
    ns::Keychain::setFailReads(false);
    ns::Keychain::setFailWrites(false);
    // The notification center is reset before the observers below are added, so only this test's
    // observers see posts.
    ns::RunLoop::main().reset();
    ns::NotificationCenter::defaultCenter().reset();
    TPAPIClient::resetSharedClientForTesting();
    TDUser::resetForTesting();
    resetSilentSignupForTesting();
    auto& center = ns::NotificationCenter::defaultCenter();
    for (const char* name : {kTDUserLoggedInNotification, kTDUserLoggedOutNotification})
      center.addObserver(name, nullptr, [this](const ns::Notification& n) { posted.push_back(n.name); });
  }

  void TearDown() override {
    // Let every transfer end before the next test's server replaces this one.
    ns::URLSession::shared().waitUntilIdle(10);
    ns::RunLoop::main().runUntilIdle();
    // The observers capture this, so they are dropped before the fixture goes away.
    ns::NotificationCenter::defaultCenter().reset();
    ns::Keychain::setFailReads(false);
    ns::Keychain::setFailWrites(false);
    unsetenv("ZELTO_API_URL");
    unsetenv("ZELTO_LOG_URL");
  }

  std::shared_ptr<TPAPIClient> client() { return TPAPIClient::sharedClient(); }

  static bool waitFor(const std::function<bool()>& done) { return test::runMainLoopUntil(done); }

  // Waits until done() holds, or until the URL session is idle and the main loop has no pending
  // blocks, then runs what is left on the loop.
  static void settle(const std::function<bool()>& done = nullptr) {
    waitFor([&] {
      if (done && done()) return true;
      return ns::URLSession::shared().waitUntilIdle(0) && ns::RunLoop::main().pendingBlocks() == 0;
    });
    ns::RunLoop::main().runUntilIdle();
  }

  // Items are stored under the service given and kTokenAccount.
  std::optional<std::string> item(const char* service) {
    return ns::Keychain::shared().passwordForService(service, kTokenAccount);
  }
  void storeItem(const char* service, const std::string& value) {
    ns::Keychain::shared().setPassword(value, service, kTokenAccount);
  }

  int postedCount(const std::string& name) const {
    return static_cast<int>(std::count(posted.begin(), posted.end(), name));
  }

  FakeCloud cloud;
  std::string keychainFolder;
  std::vector<std::string> posted;
};

// Collects one completion's arguments.
struct Outcome {
  bool called = false;
  int calls = 0;
  rt::Value result;
  std::optional<ns::Error> error;

  // The completion captures this, so the Outcome must outlive every call; calls counts repeated
  // calls, while result and error keep only the last one.
  TPAPIClient::ResultCompletion completion() {
    return [this](const rt::Value& r, const std::optional<ns::Error>& e) {
      called = true;
      ++calls;
      result = r;
      error = e;
    };
  }
};

}  // namespace zelto::test
