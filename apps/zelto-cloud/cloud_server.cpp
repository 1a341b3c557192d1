/*
 * Provides the HTTP plumbing every route shares: decoding queries and bodies, a per-request Call
 * that parses its body once and finds its account by token, and the server's start and stop. start
 * makes the private data folders, the secret and the database, clears what the last run left, then
 * registers each route group before the catch-all 404 and opens the port. Every route passes
 * through on and dispatch, which check the control secret, read the body within limits, log the
 * request, apply injected failure rules, then run the handler and turn exceptions into JSON error
 * replies.
 */
#include "apps/zelto-cloud/cloud_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <set>
#include <stdexcept>

#include "apps/zelto-cloud/records.h"
#include "apps/zelto-cloud/request_parsing.h"
#include "apps/zelto-cloud/security.h"
#include "apps/zelto-cloud/server_impl.h"
#include "apps/zelto-cloud/storage_files.h"

namespace zelto::cloud {
namespace {

namespace fs = std::filesystem;

// These are the methods on which the catch-all 404 routes are registered.
constexpr const char* kMethods[] = {"GET", "POST", "PUT", "DELETE", "PATCH"};
// Expired tokens are swept this often, as tokens are issued.
constexpr std::int64_t kTokenSweepInterval = 3600;

// Invalid UTF-8 is replaced rather than thrown, so a bad string can never stop a reply from being
// written.
std::string dumpJSON(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// A '+' becomes a space and "%41" becomes 'A'. A truncated or non-hex escape such as "%4" or "%zz"
// is kept as literal text.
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

// "a=1&b=2" as pairs, decoded.
std::multimap<std::string, std::string> parseQueryText(std::string_view rest) {
  // Empty pairs are skipped and a key without '=' gets an empty value, so "a=1&&b" gives a="1" and
  // b="". The multimap keeps duplicate keys in arrival order.
  std::multimap<std::string, std::string> out;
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

// The URL's own query: httplib mixes form fields of the body into `params`.
std::multimap<std::string, std::string> urlQuery(const std::string& target) {
  auto q = target.find('?');
  if (q == std::string::npos) return {};
  std::string_view rest(target);
  rest.remove_prefix(q + 1);
  // Anything after '#' is a fragment and is not part of the query.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  return parseQueryText(rest);
}

// Reads the body through `reader`, at most `limit` bytes of its content
// however it is framed, and never more than that plus the framing off the
// wire. A request that declares no length and no chunks has no body.
BodyRead readBody(const httplib::Request& req, const httplib::ContentReader* reader, std::size_t limit,
                  const std::function<bool(std::string_view)>& sink,
                  std::multimap<std::string, std::string>* fields) {
  // Any Transfer-Encoding header at all is treated as chunked framing.
  bool chunked = req.has_header("Transfer-Encoding");
  if (!reader || (!chunked && !req.has_header("Content-Length"))) return BodyRead::Done;
  if (!chunked) {
    std::string declared = req.get_header_value("Content-Length");
    std::uint64_t length = 0;
    auto [end, ec] = std::from_chars(declared.data(), declared.data() + declared.size(), length);
    // A Content-Length that is not all digits, such as "12x" or "-1", marks the body as broken.
    if (ec != std::errc() || end != declared.data() + declared.size()) return BodyRead::Broken;
    // A declared length above the limit is refused before a single byte is read.
    if (length > limit) return BodyRead::TooLarge;
    if (length == 0) return BodyRead::Done;
  }
  // The wire limit leaves room for chunk and multipart framing. For a 1 MiB limit it is 1048576 +
  // 131072 + 65536 = 1245184 bytes.
  HttpFront::limitBody(limit + limit / 8 + (64u << 10));
  std::size_t total = 0;
  bool tooLarge = false, refused = false;
  auto take = [&](const char* data, std::size_t size, const std::function<bool(std::string_view)>& to) {
    total += size;
    // The assignment sets the flag and makes the lambda return false, which stops the reader at
    // once.
    if (total > limit) return !(tooLarge = true);
    if (!to(std::string_view(data, size))) return !(refused = true);
    return true;
  };
  bool ok;
  if (req.is_multipart_form_data()) {
    std::string* field = nullptr;
    std::function<bool(std::string_view)> append = [&](std::string_view bytes) {
      if (field) field->append(bytes);
      return true;
    };
    ok = (*reader)(
        [&](const httplib::MultipartFormData& part) {
          // Each new part switches the target field. Emplacing into the multimap keeps repeated
          // names, and with no fields map the part's content is dropped.
          field = fields ? &fields->emplace(part.name, std::string())->second : nullptr;
          return true;
        },
        [&](const char* data, std::size_t size) { return take(data, size, append); });
  } else {
    ok = (*reader)([&](const char* data, std::size_t size) { return take(data, size, sink); });
  }
  // TooLarge is checked first, because stopping the reader early also makes ok false.
  if (tooLarge) return BodyRead::TooLarge;
  return ok && !refused ? BodyRead::Done : BodyRead::Broken;
}

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void makePrivateFolder(const fs::path& path) {
  // An existing folder keeps whatever mode it already has; only newly made ones are set to 0700.
  if (fs::exists(path)) return;
  fs::create_directories(path);
  chmod(path.c_str(), 0700);
}

void replyError(httplib::Response& res, int status, const std::string& error, const std::string& message) {
  // Starting from a fresh response drops any headers or body that the handler had already set.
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
  // The time is formatted in UTC to whole seconds and carries no zone suffix.
  gmtime_r(&t, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &tm);
  return buffer;
}

std::string escapeHTML(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Only the title is escaped; callers must escape whatever they put in body.
void replyHTML(Call& c, const std::string& title, const std::string& body) {
  c.res.status = 200;
  c.res.set_content("<!doctype html><meta charset=\"utf-8\"><title>" + escapeHTML(title) + "</title>" + body,
                    "text/html; charset=utf-8");
}

std::optional<std::string> jsonText(const json& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // Numbers and booleans come back as their JSON text, so 5 gives "5" and true gives "true".
  // Objects and arrays give nullopt.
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
    // Case does not matter, so "Yes" is true and an empty string is false. An unknown word or a
    // float gives nullopt.
    if (s == "false" || s == "0" || s == "no" || s == "off" || s.empty()) return false;
  }
  return std::nullopt;
}

std::optional<std::int64_t> jsonInteger(const json& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  // A float is truncated toward zero, so 3.9 becomes 3.
  if (it->is_number_float()) return static_cast<std::int64_t>(it->get<double>());
  if (it->is_string()) {
    const std::string& s = it->get_ref<const std::string&>();
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Only a string that is an integer from end to end counts: "12" gives 12, while "12x" gives
    // nullopt.
    if (ec == std::errc() && end == s.data() + s.size()) return v;
  }
  return std::nullopt;
}

// ---- Call

std::optional<std::string> Call::query(const std::string& name) const {
  // The URL's query is parsed again on every call and never cached.
  auto q = urlQuery(req.target);
  auto it = q.find(name);
  return it == q.end() ? std::nullopt : std::optional(it->second);
}

void Call::parseBodyAhead() {
  try {
    body();
  } catch (const HttpError& e) {
    // A parse error is stored rather than thrown here, so the request fails only if its handler
    // actually reads the body.
    bodyError_ = e;
  }
}

json bodyObject(const std::string& contentType, const RequestBody& body) {
  std::string type = lower(contentType);
  json value = json::object();
  if (type.find("application/x-www-form-urlencoded") != std::string::npos) {
    // When a form key repeats, the multimap keeps arrival order and the last value wins.
    for (const auto& [k, v] : parseQueryText(body.bytes)) value[k] = v;
  } else if (type.find("multipart/form-data") != std::string::npos) {
    for (const auto& [k, v] : body.fields) value[k] = v;
  } else if (!body.bytes.empty()) {
    // An empty body that is neither form type gives an empty object.
    value = json::parse(body.bytes, nullptr, false);
    if (value.is_discarded()) throw HttpError{400, "The body is not valid JSON"};
    if (!value.is_object()) throw HttpError{400, "The body must be a JSON object"};
  }
  return value;
}

const json& Call::body() {
  if (body_) return *body_;
  // The stored parse error is thrown again each time the body is asked for.
  if (bodyError_) throw *bodyError_;
  body_ = bodyObject(req.get_header_value("Content-Type"), requestBody_);
  return *body_;
}

std::optional<std::string> Call::text(const std::string& key) { return jsonText(body(), key); }
std::optional<bool> Call::flag(const std::string& key) { return jsonFlag(body(), key); }
std::optional<std::int64_t> Call::integer(const std::string& key) { return jsonInteger(body(), key); }

std::string Call::requireText(const std::string& key, const std::string& error) {
  auto v = text(key);
  // An empty string counts as missing.
  if (!v || v->empty()) throw HttpError{400, error};
  return *v;
}

std::optional<std::string> Call::reference(const std::string& key, const std::string& type) {
  auto it = body().find(key);
  if (it == body().end() || it->is_null()) return std::nullopt;
  if (it->is_object()) {
    // An object that names a different type is a 400 error; an object with no type is accepted.
    if (auto t = jsonText(*it, "type"); t && *t != type) throw HttpError{400, "\"" + key + "\" must refer to " + type};
    return jsonText(*it, "id");
  }
  return jsonText(body(), key);
}

BodyRead Call::streamBody(std::size_t limit, const std::function<bool(std::string_view)>& sink) {
  // Setting consumed stops Finish from draining a body that the upload handler reads itself.
  requestBody_.consumed = true;
  return readBody(req, requestBody_.reader, limit, sink, nullptr);
}

std::string Call::token() const {
  std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "JWT ";
  // The "JWT " prefix is case-sensitive, and a header that is only the prefix gives no token.
  if (header.size() <= kScheme.size() || header.compare(0, kScheme.size(), kScheme) != 0) return "";
  return header.substr(kScheme.size());
}

std::optional<Account> Call::account() {
  if (account_) return *account_;
  // The lookup is cached even when no account is found, so the database is asked at most once per
  // call.
  account_ = std::optional<Account>();
  std::string presented = token();
  if (presented.empty()) return std::nullopt;
  // A token matches only while expires_at is still later than now.
  auto s = db.query(
      "SELECT a.id, a.email, a.is_anonymous FROM tokens t JOIN accounts a ON a.id = t.account_id "
      "WHERE t.token_hash = ? AND t.expires_at > ?",
      tokenDigest(presented), unixNow());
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

Connections::Lease CloudServer::Impl::connection() {
  // connections is set only by start.
  if (!connections) throw std::logic_error("CloudServer: not started");
  return connections->acquire();
}

std::string CloudServer::Impl::storagePath(const std::string& key) const { return storageFolder + "/" + key; }

std::string CloudServer::Impl::signedURL(const std::string& method, const std::string& resource,
                                         std::chrono::seconds lifetime) const {
  std::string expires = std::to_string(unixNow() + lifetime.count());
  // The signature covers the method, resource and expiry joined by newlines under the server
  // secret. For example, a 600 s lifetime gives expires = now + 600.
  return base() + "/" + resource + "?expires=" + expires +
         "&signature=" + hmacSHA256Hex(secret, method + "\n" + resource + "\n" + expires);
}

void CloudServer::Impl::checkSignature(const Call& call, const std::string& method, const std::string& resource) const {
  std::string expires = call.query("expires").value_or("");
  std::string signature = call.query("signature").value_or("");
  std::int64_t until = 0;
  auto [end, ec] = std::from_chars(expires.data(), expires.data() + expires.size(), until);
  // A missing or non-numeric expires gives 403 before any comparison; the signature comparison
  // takes constant time.
  if (expires.empty() || ec != std::errc() || end != expires.data() + expires.size() ||
      !constantTimeEquals(signature, hmacSHA256Hex(secret, method + "\n" + resource + "\n" + expires)))
    throw HttpError{403, "Invalid signature"};
  // An expiry equal to the current second is still accepted.
  if (until < unixNow()) throw HttpError{403, "Request has expired"};
}

std::string CloudServer::Impl::issueToken(Database& db, const std::string& accountId) {
  std::int64_t now = unixNow();
  // The compare-exchange lets only one thread in each hour win the sweep; threads that lose it
  // skip the sweep.
  if (std::int64_t last = lastTokenSweep; now - last >= kTokenSweepInterval && lastTokenSweep.compare_exchange_strong(last, now))
    db.run("DELETE FROM tokens WHERE expires_at <= ?", now);
  std::string token = randomHex(32);
  // Only the digest is stored, so the plain token exists only in this return value.
  db.run("INSERT INTO tokens (token_hash, account_id, created_at, expires_at) VALUES (?, ?, ?, ?)", tokenDigest(token),
         accountId, isoNow(), now + options.tokenLifetime.count());
  return token;
}

void CloudServer::Impl::on(const std::string& method, const std::string& pattern, Handler handler, Mode mode) {
  // A GET with no mode reads; any other method with no mode writes inside a transaction.
  if (mode == Mode::Auto) mode = method == "GET" ? Mode::Read : Mode::Write;
  httplib::Server& http = front->routes();
  if (method == "GET") {
    // A GET has no content reader, so dispatch receives a null reader.
    http.Get(pattern, [this, handler, mode](const httplib::Request& req, httplib::Response& res) {
      dispatch("GET", req, res, nullptr, handler, mode);
    });
    return;
  }
  auto route = [this, method, handler = std::move(handler), mode](const httplib::Request& req, httplib::Response& res,
                                                                 const httplib::ContentReader& reader) {
    dispatch(method, req, res, &reader, handler, mode);
  };
  if (method == "POST") http.Post(pattern, route);
  else if (method == "PUT") http.Put(pattern, route);
  else if (method == "DELETE") http.Delete(pattern, route);
  else if (method == "PATCH") http.Patch(pattern, route);
  else throw std::logic_error("unsupported method " + method);
}

void CloudServer::Impl::dispatch(const std::string& method, const httplib::Request& req, httplib::Response& res,
                                 const httplib::ContentReader* reader, const Handler& handler, Mode mode) {
  RequestBody body{reader, false, {}, {}};
  // A body left unread would be taken for the next request: it is read
  // and dropped when small, else the connection ends with this answer.
  struct Finish {
    RequestBody& body;
    const httplib::Request& req;
    httplib::Response& res;
    // On return, an unread body is drained up to 1 MiB. If that fails or the body is larger, the
    // connection is closed after this answer.
    ~Finish() {
      if (body.consumed) return;
      auto drop = [](std::string_view) { return true; };
      if (readBody(req, body.reader, 1u << 20, drop, nullptr) != BodyRead::Done) {
        HttpFront::closeAfterAnswer();
        res.set_header("Connection", "close");
      }
    }
  } finish{body, req, res};

  if (mode == Mode::Control) {
    std::string presented = req.get_header_value("X-Control-Secret");
    // With an empty control secret, every Control request is refused.
    if (options.controlSecret.empty() || !constantTimeEquals(presented, options.controlSecret))
      return replyError(res, 401, "The control secret is missing or wrong", "");
  }
  // In Upload mode the body is left to the handler, which reads it through streamBody.
  if (mode != Mode::Upload) {
    body.consumed = true;
    auto append = [&body](std::string_view bytes) {
      body.bytes.append(bytes);
      return true;
    };
    switch (readBody(req, reader, options.maxBodySize, append, &body.fields)) {
      case BodyRead::Done: break;
      case BodyRead::TooLarge:
        replyError(res, 413, "The body is too large", "");
        // The rest of the body is still unread, so this connection cannot carry another request.
        HttpFront::closeAfterAnswer();
        res.set_header("Connection", "close");
        return;
      case BodyRead::Broken:
        HttpFront::closeAfterAnswer();
        return replyError(res, 400, "The body did not arrive whole", "");
    }
  }

  if (mode != Mode::Control) {
    if (options.controlRoutes) {
      std::multimap<std::string, std::string> headers;
      for (const auto& [name, value] : req.headers) headers.emplace(lower(name), value);
      // Requests are logged only when control routes are on, with header names lowercased.
      log.add({method, req.path, urlQuery(req.target), std::move(headers), body.bytes});
    }
    // The lambda finds the uploaded filename behind a /storage/ path; it queries the database only
    // if take calls it.
    auto rule = failures.take(method, req.path, [&]() -> std::optional<std::string> {
      constexpr std::string_view kStorage = "/storage/";
      if (req.path.compare(0, kStorage.size(), kStorage) != 0) return std::nullopt;
      auto s = connection()->query("SELECT filename FROM uploads WHERE key = ?", req.path.substr(kStorage.size()));
      return s.step() ? std::optional(s.text(0)) : std::nullopt;
    });
    if (rule && rule->delay > 0) {
      // A wait, not a sleep: stopping the server ends it at once. Other
      // requests go on in the other workers meanwhile.
      std::unique_lock lock(wakeMutex);
      // A true result means stopping was set during the wait, so the delayed request answers 503
      // instead.
      if (wake.wait_for(lock, std::chrono::duration<double>(rule->delay), [this] { return stopping.load(); }))
        return replyError(res, 503, "The server is stopping", "");
    }
    if (rule && rule->status > 0) {
      res.status = rule->status;
      std::string type = rule->contentType;
      // A rule without a content type is sent as application/json if its body is valid JSON, and
      // as text/plain otherwise.
      if (type.empty()) type = json::accept(rule->body) ? "application/json" : "text/plain";
      // A rule with an empty body and no type sends only its status.
      if (!rule->body.empty() || !rule->contentType.empty()) res.set_content(rule->body, type);
      return;
    }
  }

  try {
    auto db = connection();
    Call call(*this, *db, req, res, body);
    // A big body takes a while to parse: never while others wait to write.
    if (mode != Mode::Upload) call.parseBodyAhead();
    if (mode == Mode::Write) {
      Database::Transaction tx(*db);
      handler(call);
      // The commit happens only if the handler returns normally; a throw skips it.
      tx.commit();
    } else {
      handler(call);
    }
  } catch (const HttpError& e) {
    replyError(res, e.status, e.error, e.message);
    // For example, a 429 from log-in with a wait of 30 s also gets the header Retry-After: 30.
    if (e.retryAfter > 0) res.set_header("Retry-After", std::to_string(e.retryAfter));
  } catch (const std::exception& e) {
    // Other exceptions are logged to stderr, and the client sees only a generic 500.
    std::cerr << "zelto-cloud: " << method << " " << req.path << ": " << e.what() << "\n";
    replyError(res, 500, "Internal server error", "");
  }
}

// ---- CloudServer

CloudServer::CloudServer(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

CloudServer::~CloudServer() { stop(); }

namespace {

// Everything else answers a JSON 404, through the rules like any route, so a
// test can also make a call this server does not know answer as it likes.
void addFallbackRoutes(CloudServer::Impl& s) {
  // These are registered after every other route group in start, and ".*" matches any path.
  for (const char* method : kMethods)
    s.on(method, ".*", [](Call&) -> void { throw HttpError{404, "Not found"}; }, CloudServer::Impl::Mode::Read);
}

// What the last run left unfinished: claims of uploads it was receiving,
// their partial files, files renamed into place whose record never
// committed, and tokens past their time.
void recoverFromLastRun(CloudServer::Impl& s) {
  auto db = s.connection();
  {
    Database::Transaction tx(*db);
    // No upload from an earlier process can still be in progress, so all claims are dropped.
    db->run("DELETE FROM upload_claims");
    db->run("DELETE FROM tokens WHERE expires_at <= ?", unixNow());
    tx.commit();
  }
  std::set<std::string> stored;
  for (auto rows = db->query("SELECT key FROM uploads WHERE stored = 1"); rows.step();) stored.insert(rows.text(0));
  // Only files whose keys are recorded as stored are kept.
  removeOrphans(s.storageFolder, s.incomingFolder, stored);
}

}  // namespace

void CloudServer::start() {
  Impl& s = *impl_;
  // A non-null connections marks a server that has already started.
  if (s.connections) throw std::logic_error("CloudServer: start() called twice");
  if (s.options.dataFolder.empty()) throw std::invalid_argument("CloudServer: a data folder is required");
  fs::path data(s.options.dataFolder);
  makePrivateFolder(data);
  makePrivateFolder(data / "storage");
  makePrivateFolder(data / "incoming");
  s.storageFolder = (data / "storage").string();
  s.incomingFolder = (data / "incoming").string();
  s.secret = loadOrCreateSecret((data / "server-secret").string());
  // Password hashes and token digests: readable by the owner alone (SQLite
  // gives its journal files the database file's mode).
  std::string dbPath = (data / "cloud.sqlite3").string();
  // The file is created with mode 0600 before SQLite opens it; O_CREAT leaves the mode of an
  // existing file as it is.
  if (int fd = open(dbPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); fd >= 0) close(fd);
  s.connections = std::make_unique<Connections>(dbPath);
  // Hashing is what signing in costs, at the usual weight; an archive's
  // size is the uploader's choice.
  s.passwords = std::make_unique<BackgroundWork>(std::max<std::size_t>(2, usableProcessors()),
                                                 BackgroundWork::Weight::Usual);
  s.archives = std::make_unique<BackgroundWork>(2, BackgroundWork::Weight::Low);
  recoverFromLastRun(s);
  // With control routes on and no secret given, a random secret is made so that Control routes
  // still need one.
  if (s.options.controlRoutes && s.options.controlSecret.empty()) s.options.controlSecret = randomHex(24);
  if (!s.options.controlRoutes) s.options.controlSecret.clear();

  s.front = std::make_unique<HttpFront>(s.options.connections);
  // No request payload may be longer than maxUploadSize.
  s.front->routes().set_payload_max_length(s.options.maxUploadSize);
  if (s.options.controlRoutes) addControlRoutes(s);
  addAccountRoutes(s);
  addStorageRoutes(s);
  addSiteRoutes(s);
  addAppRoutes(s);
  addProjectRoutes(s);
  addFeedbackRoutes(s);
  addChatUpdateRoutes(s);
  addMarketRoutes(s);
  addFallbackRoutes(s);
  try {
    s.port = s.front->open(s.options.port);
  } catch (const std::exception& e) {
    // Clearing front and connections lets start be called again after a failed open.
    s.front.reset();
    s.connections.reset();
    throw std::runtime_error(std::string("CloudServer: ") + e.what());
  }
  s.front->start();
}

void CloudServer::stop() {
  Impl& s = *impl_;
  // stop does nothing for a server that never started or has already stopped, so the destructor
  // can call it safely.
  if (!s.front || !s.front->running()) return;
  {
    std::lock_guard lock(s.wakeMutex);
    // The flag is set under wakeMutex so that a dispatch waiting on wake cannot miss it.
    s.stopping = true;
  }
  s.wake.notify_all();
  s.front->shutdown();
}

bool CloudServer::isRunning() const { return impl_->front && impl_->front->running(); }
int CloudServer::port() const { return impl_->port; }
std::string CloudServer::baseURL() const { return impl_->base(); }
std::string CloudServer::controlSecret() const { return impl_->options.controlSecret; }

void CloudServer::failRoute(FailureRule rule) { impl_->failures.add(std::move(rule)); }
void CloudServer::clearFailures() { impl_->failures.clear(); }
std::vector<RecordedRequest> CloudServer::requests() const { return impl_->log.all(); }
void CloudServer::clearRequests() { impl_->log.clear(); }

std::string CloudServer::signUp(const std::string& email, const std::optional<std::string>& password) {
  return impl_->signUp(*impl_->connection(), email, password).token;
}

std::string CloudServer::addTeam(const std::string& name, const std::vector<std::string>& memberEmails) {
  auto db = impl_->connection();
  Database::Transaction tx(*db);
  std::string id = impl_->addTeam(*db, name, memberEmails);
  tx.commit();
  return id;
}

void CloudServer::addRegistryEntry(const std::string& projectId, const std::string& md5, const std::string& filename) {
  auto db = impl_->connection();
  Database::Transaction tx(*db);
  addRegistryRow(*db, projectScope(projectId), md5, filename);
  tx.commit();
}

void CloudServer::addPageRegistryEntry(const std::string& ownerEmail, const std::string& sketchPageId,
                                       const std::string& md5, const std::string& filename) {
  auto db = impl_->connection();
  Database::Transaction tx(*db);
  auto owner = db->query("SELECT id FROM accounts WHERE email = ?", ownerEmail);
  if (!owner.step()) throw std::invalid_argument("no account for " + ownerEmail);
  addRegistryRow(*db, pageScope(owner.text(0), sketchPageId), md5, filename);
  tx.commit();
}

std::optional<std::string> CloudServer::uploadedFile(const std::string& filename) const {
  std::string key;
  {
    auto s = impl_->connection()->query(
        "SELECT key FROM uploads WHERE filename = ? AND stored = 1 ORDER BY rowid DESC LIMIT 1", filename);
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
