#include "apps/zelto-cloud/cloud_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"

namespace zelto::cloud {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxBody = 256u << 20;
// Uploads can be large; the log keeps only the head of a body.
constexpr std::size_t kMaxRecordedBody = 1u << 20;
constexpr const char* kMethods[] = {"GET", "POST", "PUT", "DELETE", "PATCH"};

std::string dumpJSON(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodeComponent(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The URL's own query: httplib mixes form fields of the body into `params`.
std::multimap<std::string, std::string> urlQuery(const std::string& target) {
  std::multimap<std::string, std::string> out;
  auto q = target.find('?');
  if (q == std::string::npos) return out;
  std::string_view rest(target);
  rest.remove_prefix(q + 1);
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  while (!rest.empty()) {
    auto amp = rest.find('&');
    std::string_view pair = rest.substr(0, amp);
    if (!pair.empty()) {
      auto eq = pair.find('=');
      out.emplace(decodeComponent(pair.substr(0, eq)),
                  eq == std::string_view::npos ? std::string() : decodeComponent(pair.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void makePrivateFolder(const fs::path& path) {
  if (fs::exists(path)) return;
  fs::create_directories(path);
  chmod(path.c_str(), 0700);
}

void replyError(httplib::Response& res, int status, const std::string& error, const std::string& message) {
  res = httplib::Response();
  res.status = status;
  res.set_content(dumpJSON({{"error", error}, {"message", message.empty() ? error : message}}), "application/json");
}

}  // namespace

std::int64_t unixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string isoNow() {
  std::time_t t = static_cast<std::time_t>(unixNow());
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &tm);
  return buffer;
}

std::optional<std::string> jsonText(const json& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number() || it->is_boolean()) return it->dump();
  return std::nullopt;
}

std::optional<bool> jsonFlag(const json& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number_integer()) return it->get<std::int64_t>() != 0;
  if (it->is_string()) {
    std::string s = lower(it->get<std::string>());
    if (s == "true" || s == "1" || s == "yes" || s == "on") return true;
    if (s == "false" || s == "0" || s == "no" || s == "off" || s.empty()) return false;
  }
  return std::nullopt;
}

std::optional<std::int64_t> jsonInteger(const json& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc() && end == s.data() + s.size()) return v;
  }
  return std::nullopt;
}

// ---- Call

std::optional<std::string> Call::query(const std::string& name) const {
  auto q = urlQuery(req.target);
  auto it = q.find(name);
  return it == q.end() ? std::nullopt : std::optional(it->second);
}

const json& Call::body() {
  if (body_) return *body_;
  std::string type = lower(req.get_header_value("Content-Type"));
  json value = json::object();
  if (type.find("application/x-www-form-urlencoded") != std::string::npos) {
    auto query = urlQuery(req.target);
    for (const auto& [k, v] : req.params)
      if (!query.count(k)) value[k] = v;
  } else if (type.find("multipart/form-data") != std::string::npos) {
    for (const auto& [k, file] : req.files) value[k] = file.content;
  } else if (!req.body.empty()) {
    value = json::parse(req.body, nullptr, false);
    if (value.is_discarded()) throw HttpError{400, "The body is not valid JSON"};
    if (!value.is_object()) throw HttpError{400, "The body must be a JSON object"};
  }
  body_ = std::move(value);
  return *body_;
}

std::optional<std::string> Call::text(const std::string& key) { return jsonText(body(), key); }
std::optional<bool> Call::flag(const std::string& key) { return jsonFlag(body(), key); }
std::optional<std::int64_t> Call::integer(const std::string& key) { return jsonInteger(body(), key); }

std::string Call::requireText(const std::string& key, const std::string& error) {
  auto v = text(key);
  if (!v || v->empty()) throw HttpError{400, error};
  return *v;
}

std::optional<std::string> Call::reference(const std::string& key, const std::string& type) {
  auto it = body().find(key);
  if (it == body().end() || it->is_null()) return std::nullopt;
  if (it->is_object()) {
    if (auto t = jsonText(*it, "type"); t && *t != type) throw HttpError{400, "\"" + key + "\" must refer to " + type};
    return jsonText(*it, "id");
  }
  return jsonText(body(), key);
}

std::optional<Account> Call::account() {
  if (account_) return *account_;
  account_ = std::optional<Account>();
  std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "JWT ";
  if (header.size() <= kScheme.size() || header.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
  std::string token = header.substr(kScheme.size());
  auto s = db.query(
      "SELECT a.id, a.email, a.is_anonymous FROM tokens t JOIN accounts a ON a.id = t.account_id "
      "WHERE t.token_hash = ?",
      tokenDigest(token));
  if (s.step()) account_ = Account{s.text(0), s.text(1), s.integer(2) != 0};
  return *account_;
}

Account Call::requireAccount() {
  auto a = account();
  if (!a) throw HttpError{401, "Invalid or missing access token"};
  return *a;
}

void Call::reply(int status, const json& value) {
  res.status = status;
  res.set_content(dumpJSON(value), "application/json");
}

void Call::replyEmpty(int status) {
  res.status = status;
  res.body.clear();
}

// ---- Impl

std::string CloudServer::Impl::base() const {
  return options.publicBaseURL.empty() ? "http://127.0.0.1:" + std::to_string(port) : options.publicBaseURL;
}

std::string CloudServer::Impl::storagePath(const std::string& key) const { return storageFolder + "/" + key; }

std::string CloudServer::Impl::signedURL(const std::string& method, const std::string& resource,
                                         std::chrono::seconds lifetime) const {
  std::string expires = std::to_string(unixNow() + lifetime.count());
  return base() + "/" + resource + "?expires=" + expires +
         "&signature=" + hmacSHA256Hex(secret, method + "\n" + resource + "\n" + expires);
}

void CloudServer::Impl::checkSignature(const Call& call, const std::string& method, const std::string& resource) const {
  std::string expires = call.query("expires").value_or("");
  std::string signature = call.query("signature").value_or("");
  std::int64_t until = 0;
  auto [end, ec] = std::from_chars(expires.data(), expires.data() + expires.size(), until);
  if (expires.empty() || ec != std::errc() || end != expires.data() + expires.size() ||
      !constantTimeEquals(signature, hmacSHA256Hex(secret, method + "\n" + resource + "\n" + expires)))
    throw HttpError{403, "Invalid signature"};
  if (until < unixNow()) throw HttpError{403, "Request has expired"};
}

void CloudServer::Impl::on(const std::string& method, const std::string& pattern, Handler handler) {
  auto route = [this, method, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    dispatch(method, req, res, handler);
  };
  if (method == "GET") http.Get(pattern, route);
  else if (method == "POST") http.Post(pattern, route);
  else if (method == "PUT") http.Put(pattern, route);
  else if (method == "DELETE") http.Delete(pattern, route);
  else if (method == "PATCH") http.Patch(pattern, route);
  else throw std::logic_error("unsupported method " + method);
}

void CloudServer::Impl::dispatch(const std::string& method, const httplib::Request& req, httplib::Response& res,
                                 const Handler& handler) {
  RecordedRequest record{method, req.path, urlQuery(req.target), {}, req.body.substr(0, kMaxRecordedBody)};
  for (const auto& [name, value] : req.headers) record.headers.emplace(lower(name), value);
  log.add(std::move(record));

  auto rule = failures.take(method, req.path, [&]() -> std::optional<std::string> {
    constexpr std::string_view kStorage = "/storage/";
    if (req.path.compare(0, kStorage.size(), kStorage) != 0) return std::nullopt;
    Database::Transaction tx(*db);
    auto s = db->query("SELECT filename FROM uploads WHERE key = ?", req.path.substr(kStorage.size()));
    return s.step() ? std::optional(s.text(0)) : std::nullopt;
  });
  if (rule && rule->delay > 0) {
    // A wait, not a sleep: stopping the server ends it at once. Other routes
    // go on in the pool's other threads meanwhile.
    std::unique_lock lock(wakeMutex);
    if (wake.wait_for(lock, std::chrono::duration<double>(rule->delay), [this] { return stopping.load(); }))
      return replyError(res, 503, "The server is stopping", "");
  }
  if (rule && rule->status > 0) {
    res.status = rule->status;
    std::string type = rule->contentType;
    if (type.empty()) type = json::accept(rule->body) ? "application/json" : "text/plain";
    if (!rule->body.empty() || !rule->contentType.empty()) res.set_content(rule->body, type);
    return;
  }

  try {
    Database::Transaction tx(*db);
    Call call(*this, *db, req, res);
    handler(call);
    tx.commit();
  } catch (const HttpError& e) {
    replyError(res, e.status, e.error, e.message);
  } catch (const std::exception& e) {
    std::cerr << "zelto-cloud: " << method << " " << req.path << ": " << e.what() << "\n";
    replyError(res, 500, "Internal server error", "");
  }
}

// ---- CloudServer

CloudServer::CloudServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

CloudServer::~CloudServer() { stop(); }

namespace {

void addControlRoutes(CloudServer::Impl& s) {
  // Control calls bypass the rules and the log: they set up what is tested.
  auto control = [&s](const std::string& method, const std::string& pattern, CloudServer::Impl::Handler handler) {
    auto route = [&s, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
      try {
        Database::Transaction tx(*s.db);
        Call call(s, *s.db, req, res);
        handler(call);
        tx.commit();
      } catch (const HttpError& e) {
        replyError(res, e.status, e.error, e.message);
      } catch (const std::exception& e) {
        replyError(res, 400, e.what(), "");
      }
    };
    if (method == "GET") s.http.Get(pattern, route);
    else if (method == "POST") s.http.Post(pattern, route);
    else s.http.Delete(pattern, route);
  };

  control("POST", "/_control/fail", [&s](Call& c) {
    const json& b = c.body();
    FailureRule rule;
    rule.method = jsonText(b, "method").value_or("");
    for (char& ch : rule.method) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    rule.path = jsonText(b, "path").value_or("");
    rule.filename = jsonText(b, "filename").value_or("");
    rule.status = static_cast<int>(jsonInteger(b, "status").value_or(0));
    if (auto it = b.find("body"); it != b.end() && !it->is_null())
      rule.body = it->is_string() ? it->get<std::string>() : dumpJSON(*it);
    rule.contentType = jsonText(b, "content_type").value_or("");
    if (auto it = b.find("delay"); it != b.end() && it->is_number()) rule.delay = it->get<double>();
    rule.times = static_cast<int>(jsonInteger(b, "times").value_or(-1));
    s.failures.add(std::move(rule));
    c.replyEmpty(204);
  });
  control("DELETE", "/_control/fail", [&s](Call& c) {
    s.failures.clear();
    c.replyEmpty(204);
  });
  control("GET", "/_control/requests", [&s](Call& c) {
    json results = json::array();
    for (const auto& r : s.log.all()) {
      json query = json::object(), headers = json::object();
      for (const auto& [k, v] : r.query) query[k] = v;
      for (const auto& [k, v] : r.headers) headers[k] = v;
      results.push_back({{"method", r.method}, {"path", r.path}, {"query", query}, {"headers", headers},
                         {"body", r.body}});
    }
    c.reply(200, {{"results", results}});
  });
  control("DELETE", "/_control/requests", [&s](Call& c) {
    s.log.clear();
    c.replyEmpty(204);
  });
  control("POST", "/_control/accounts", [&s](Call& c) {
    std::string email = c.requireText("email", "E-mail is required");
    c.reply(201, {{"access_token", s.signUp(c.db, email, c.text("password"))}});
  });
  control("POST", "/_control/teams", [&s](Call& c) {
    std::vector<std::string> members;
    if (auto it = c.body().find("members"); it != c.body().end() && it->is_array())
      for (const auto& m : *it)
        if (m.is_string()) members.push_back(m.get<std::string>());
    c.reply(201, {{"id", s.addTeam(c.db, c.requireText("name", "Name is required"), members)}});
  });
  control("POST", "/_control/registry", [](Call& c) {
    std::string md5 = c.requireText("md5", "md5 is required");
    std::string filename = c.text("filename").value_or(md5);
    if (auto project = c.text("project")) {
      c.db.run("INSERT OR REPLACE INTO registry (scope, md5, filename) VALUES (?, ?, ?)", projectScope(*project), md5,
               filename);
    } else {
      std::string page = c.requireText("sketch_page_id", "A project or a sketch_page_id is required");
      c.db.run("INSERT OR REPLACE INTO registry (scope, md5, filename) VALUES (?, ?, ?)", pageScope(page), md5,
               filename);
    }
    c.replyEmpty(204);
  });
}

// Everything else answers a JSON 404, through the rules like any route, so a
// test can also make a call this server does not know answer as it likes.
void addFallbackRoutes(CloudServer::Impl& s) {
  for (const char* method : kMethods)
    s.on(method, ".*", [](Call&) -> void { throw HttpError{404, "Not found"}; });
}

}  // namespace

void CloudServer::start() {
  Impl& s = *impl_;
  if (s.db) throw std::logic_error("CloudServer: start() called twice");
  if (s.options.dataFolder.empty()) throw std::invalid_argument("CloudServer: a data folder is required");
  fs::path data(s.options.dataFolder);
  makePrivateFolder(data);
  makePrivateFolder(data / "storage");
  s.storageFolder = (data / "storage").string();
  s.secret = loadOrCreateSecret((data / "server-secret").string());
  // Password hashes and token digests: readable by the owner alone (SQLite
  // gives its journal files the database file's mode).
  std::string dbPath = (data / "cloud.sqlite3").string();
  if (int fd = open(dbPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) close(fd);
  s.db = std::make_unique<Database>(dbPath);

  s.http.set_keep_alive_timeout(1);  // idle connections must not hold up stop()
  s.http.set_payload_max_length(kMaxBody);
  s.http.new_task_queue = [] { return new httplib::ThreadPool(16); };
  if (s.options.controlRoutes) addControlRoutes(s);
  addAccountRoutes(s);
  addStorageRoutes(s);
  addAppRoutes(s);
  addProjectRoutes(s);
  addFallbackRoutes(s);

  if (s.options.port > 0) {
    if (!s.http.bind_to_port("127.0.0.1", s.options.port))
      throw std::runtime_error("CloudServer: cannot listen on 127.0.0.1:" + std::to_string(s.options.port));
    s.port = s.options.port;
  } else {
    s.port = s.http.bind_to_any_port("127.0.0.1");
    if (s.port <= 0) throw std::runtime_error("CloudServer: cannot listen on 127.0.0.1");
  }
  auto ended = std::make_shared<std::atomic<bool>>(false);
  s.thread = std::thread([&s, ended] {
    s.http.listen_after_bind();
    *ended = true;
  });
  // stop() only takes effect once the accept loop runs.
  while (!s.http.is_running() && !*ended) std::this_thread::yield();
  if (*ended) {
    s.thread.join();
    throw std::runtime_error("CloudServer: the listener ended at once");
  }
}

void CloudServer::stop() {
  Impl& s = *impl_;
  if (!s.thread.joinable()) return;
  {
    std::lock_guard lock(s.wakeMutex);
    s.stopping = true;
  }
  s.wake.notify_all();
  s.http.stop();
  s.thread.join();
}

bool CloudServer::isRunning() const { return impl_->thread.joinable() && impl_->http.is_running(); }
int CloudServer::port() const { return impl_->port; }
std::string CloudServer::baseURL() const { return impl_->base(); }

void CloudServer::failRoute(FailureRule rule) { impl_->failures.add(std::move(rule)); }
void CloudServer::clearFailures() { impl_->failures.clear(); }
std::vector<RecordedRequest> CloudServer::requests() const { return impl_->log.all(); }
void CloudServer::clearRequests() { impl_->log.clear(); }

Database& CloudServer::Impl::database() {
  if (!db) throw std::logic_error("CloudServer: not started");
  return *db;
}

std::string CloudServer::signUp(const std::string& email, const std::optional<std::string>& password) {
  Database::Transaction tx(impl_->database());
  std::string token = impl_->signUp(*impl_->db, email, password);
  tx.commit();
  return token;
}

std::string CloudServer::addTeam(const std::string& name, const std::vector<std::string>& memberEmails) {
  Database::Transaction tx(impl_->database());
  std::string id = impl_->addTeam(*impl_->db, name, memberEmails);
  tx.commit();
  return id;
}

void CloudServer::addRegistryEntry(const std::string& projectId, const std::string& md5, const std::string& filename) {
  Database::Transaction tx(impl_->database());
  impl_->db->run("INSERT OR REPLACE INTO registry (scope, md5, filename) VALUES (?, ?, ?)", projectScope(projectId),
                 md5, filename);
  tx.commit();
}

void CloudServer::addPageRegistryEntry(const std::string& sketchPageId, const std::string& md5,
                                       const std::string& filename) {
  Database::Transaction tx(impl_->database());
  impl_->db->run("INSERT OR REPLACE INTO registry (scope, md5, filename) VALUES (?, ?, ?)", pageScope(sketchPageId),
                 md5, filename);
  tx.commit();
}

std::optional<std::string> CloudServer::uploadedFile(const std::string& filename) const {
  std::string key;
  {
    Database::Transaction tx(impl_->database());
    auto s = impl_->db->query("SELECT key FROM uploads WHERE filename = ? AND stored = 1 ORDER BY rowid DESC LIMIT 1",
                              filename);
    if (!s.step()) return std::nullopt;
    key = s.text(0);
  }
  std::ifstream in(impl_->storagePath(key), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zelto::cloud
