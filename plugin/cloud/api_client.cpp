/*
 * Builds the cloud client's HTTP requests, sends them through the shared URL session, and turns
 * each finished transfer into a response object and an optional error. Every verb goes through
 * `request`, which puts parameters in the query string (GET, DELETE, HEAD) or encodes a body, lays
 * the client-wide header table under the call's own headers, and queues the transfer; its
 * completion runs `interpret` unless the request was cancelled. The header table is shared with a
 * background block started by the constructor, which adds "X-Mac-Name" once the host name is
 * known. A process-wide `Shared` record, guarded by one mutex, holds the lazily made shared client
 * and a test override of the computer name. Link helpers append a one-time token and open links,
 * and `mutex_` guards the remaining per-client state.
 */
#include "plugin/cloud/api_client.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits.h>
#include <random>

#include "platform/foundation/bundle.h"
#include "platform/foundation/json.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/workspace.h"
#include "platform/runtime/exception.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/plugin_info.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/foundation/url_utils.h"

namespace zelto {
namespace {

// Set as the "X-Client-Id" header by the constructor.
constexpr const char* kClientId = "com.zeltoapp.vexil-suite";
// `statusError` and the refused-redirect error both fill these two keys with the same address.
constexpr const char* kFailingURLKey = "NSErrorFailingURLKey";
constexpr const char* kFailingURLStringKey = "NSErrorFailingURLStringKey";

// Process-wide state, all read and written under `mutex`.
struct Shared {
  std::mutex mutex;
  std::shared_ptr<TPAPIClient> client;
  std::optional<std::string> computerName;
};

Shared& shared() {
  static Shared* s = new Shared;  // completions may run until exit
  return *s;
}

// ASCII case-insensitive match for header names, so "x-mac-name" finds "X-Mac-Name"; the unsigned
// char parameters keep `std::tolower` defined for bytes above 127.
bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Percent-encodes every byte outside `keep` (and outside ASCII letters and
// digits).
// The characters a URL's query may hold as they are.
std::string encodeForQuery(std::string_view text) { return percentEncoded(text, "!$&'()*+,/:;=?@"); }
// One key or value of a form or query string: "&", "=", "+" and the like escaped.
std::string encodeFormComponent(std::string_view text) { return percentEncoded(text); }

// Arrays and dictionaries never reach this, since `flatten` expands them; data throws here, though
// both callers handle or reject data before calling.
std::string formValueText(const rt::Value& value) {
  switch (value.kind()) {
    case rt::Value::Kind::String: return value.string();
    case rt::Value::Kind::Bool: return value.boolValue() ? "1" : "0";
    case rt::Value::Kind::Int: return std::to_string(value.intValue());
    case rt::Value::Kind::Double: {
      char buffer[64];
      // 17 significant digits let any double read back equal, so 0.1 is sent as
      // "0.10000000000000001".
      std::snprintf(buffer, sizeof buffer, "%.17g", value.doubleValue());
      return buffer;
    }
    default: throw rt::Exception("NSInvalidArgumentException", "A form value must be a string, number or data.");
  }
}

// Flattens parameters into (name, value) pairs: "a[b]" for nested
// dictionaries, "a[]" for array items, keys in sorted order.
void flatten(const std::string& name, const rt::Value& value, std::vector<std::pair<std::string, rt::Value>>& out) {
  // The top-level name is empty, so top-level keys go bare: {"a":{"b":1},"c":[2,3]} yields
  // ("a[b]",1), ("c[]",2), ("c[]",3), and an array inside an array yields "c[][]".
  if (value.isDictionary()) {
    for (const auto& [key, item] : value.dict()) flatten(name.empty() ? key : name + "[" + key + "]", item, out);
  } else if (value.isArray()) {
    for (const auto& item : value.array()) flatten(name + "[]", item, out);
  } else if (value.isNull()) {
    // nothing to send
  } else {
    out.emplace_back(name, value);
  }
}

// Null gives no pairs; any other non-dictionary throws before anything is built, so `request`
// queues nothing.
std::vector<std::pair<std::string, rt::Value>> flatParameters(const rt::Value& parameters) {
  if (!parameters.isNull() && !parameters.isDictionary())
    throw rt::Exception("NSInvalidArgumentException", "Request parameters must be a dictionary.");
  std::vector<std::pair<std::string, rt::Value>> pairs;
  flatten("", parameters, pairs);
  return pairs;
}

// Each name and value is escaped whole, so the brackets of "a[b]" are escaped as well; no pairs
// gives "".
std::string queryString(const std::vector<std::pair<std::string, rt::Value>>& pairs) {
  std::string query;
  for (const auto& [name, value] : pairs) {
    if (value.isData()) throw rt::Exception("NSInvalidArgumentException", "Data cannot go in a query string.");
    if (!query.empty()) query += "&";
    query += encodeFormComponent(name) + "=" + encodeFormComponent(formValueText(value));
  }
  return query;
}

// "Boundary+" followed by 16 upper-case hex digits from a 64-bit engine seeded once; the engine is
// shared by all threads, hence the lock around each draw.
std::string boundary() {
  static std::mt19937_64 random{std::random_device{}()};
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "Boundary+%016llX", static_cast<unsigned long long>(random()));
  return buffer;
}

// JSON sends the whole tree as one document; every other encoding goes through `flatParameters`
// and may throw on a value it cannot carry.
void encodeBody(ns::URLRequest& request, const rt::Value& parameters, TPBodyEncoding encoding) {
  if (encoding == TPBodyEncoding::JSON) {
    // Null parameters leave the request with no body and no Content-Type.
    if (parameters.isNull()) return;
    ns::JSONError error;
    auto text = ns::toJSON(parameters, false, &error);
    if (!text) throw rt::Exception("NSInvalidArgumentException", "Request parameters cannot be JSON: " + error.message);
    request.setHeader("Content-Type", "application/json");
    request.setBody(*text);
    return;
  }
  auto pairs = flatParameters(parameters);
  // Form falls back to multipart when any value is data, because `queryString` throws on data.
  bool multipart = encoding == TPBodyEncoding::Multipart ||
                   std::any_of(pairs.begin(), pairs.end(), [](const auto& p) { return p.second.isData(); });
  if (!multipart) {
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setBody(queryString(pairs));
    return;
  }
  // Each part is "--mark\r\n", its headers, a blank line, the value and "\r\n"; "--mark--\r\n"
  // closes the body.
  std::string mark = boundary();
  rt::Value::Bytes body;
  auto append = [&body](std::string_view text) { body.insert(body.end(), text.begin(), text.end()); };
  for (const auto& [name, value] : pairs) {
    append("--" + mark + "\r\n");
    if (value.isData()) {
      // A data part reuses the parameter name as its filename.
      append("Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + name + "\"\r\n");
      append("Content-Type: application/octet-stream\r\n\r\n");
      body.insert(body.end(), value.data().begin(), value.data().end());
    } else {
      append("Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n");
      append(formValueText(value));
    }
    append("\r\n");
  }
  append("--" + mark + "--\r\n");
  request.setHeader("Content-Type", "multipart/form-data; boundary=" + mark);
  request.body = std::move(body);
}

// Keeps the media type before any ';', with whitespace removed and lower-cased, so
// "Application/JSON; charset=utf-8" gives "application/json"; a missing header gives "".
std::string mimeType(const ns::HTTPResponse& response) {
  auto it = response.headers.find("content-type");
  if (it == response.headers.end()) return {};
  std::string type = it->second.substr(0, it->second.find(';'));
  type.erase(std::remove_if(type.begin(), type.end(), [](unsigned char c) { return std::isspace(c); }), type.end());
  return asciiLowercase(type);
}

// An NSURLErrorDomain error with the given code and description, and `url` under both
// failing-address keys.
ns::Error statusError(long code, const std::string& description, const std::string& url) {
  return ns::Error(ns::kURLErrorDomain, code,
                   rt::Value::dictOf({{ns::kLocalizedDescriptionKey, description},
                                      {kFailingURLKey, url},
                                      {kFailingURLStringKey, url}}));
}

// The response object and error of a finished transfer.
std::pair<rt::Value, std::optional<ns::Error>> interpret(const ns::URLResult& result, const std::string& url) {
  // The object starts as the raw body bytes (null with no data) and is replaced only by a
  // successful JSON parse below.
  rt::Value object = result.data ? rt::Value(*result.data) : rt::Value();
  // A transport error returns here, with no parse and no status check.
  if (result.error) {
    ns::Error error = *result.error;
    // Time-outs are rebuilt so that their description and failing address are this client's.
    if (error.domain == ns::kURLErrorDomain && error.code == ns::kURLErrorTimedOut)
      error = statusError(ns::kURLErrorTimedOut, "The operation timed out", url);
    if (error.domain == ns::kURLErrorDomain && error.code == ns::kURLErrorRedirectRefused) {
      // Nothing of the request went to the other site; where it pointed is
      // named by its origin alone (its path and query may carry anything).
      auto target = result.refusedRedirect ? ns::originOfURL(*result.refusedRedirect) : std::nullopt;
      // A refused redirect becomes an error in the client's own domain, so callers can tell it
      // apart from network errors.
      error = ns::Error(kTPAPIClientErrorDomain, kTPAPIClientRedirectRefused,
                        rt::Value::dictOf({{ns::kLocalizedDescriptionKey,
                                            "The server sent the request on to another site (" +
                                                target.value_or("an unknown address") + "); it was not followed."},
                                           {kFailingURLKey, url},
                                           {kFailingURLStringKey, url}}));
      object = rt::Value();  // the redirect's own body is no answer
    }
    return {object, error};
  }
  std::optional<ns::Error> error;
  // Only an exact "application/json" is parsed; "application/problem+json" or an empty body stays
  // raw bytes.
  if (result.response && result.data && !result.data->empty() && mimeType(*result.response) == "application/json") {
    ns::JSONError parseError;
    if (auto parsed = ns::parseJSON(*result.data, &parseError)) {
      object = std::move(*parsed);
    } else {
      // On a parse failure the object stays the raw bytes, and the status check below is skipped
      // because `error` is already set.
      error = ns::Error(kJSONParserErrorDomain, kJSONParserErrorCode,
                        rt::Value::dictOf({{ns::kLocalizedDescriptionKey,
                                            "The data couldn't be read because it isn't in the correct format."},
                                           {"NSDebugDescription", parseError.message}}));
    }
  }
  // The failing address prefers the response's own URL over the one asked for; 500 gives -1011,
  // while 404 gives code 404 and "Request failed with status 404"; anything below 300 gives no
  // error.
  if (!error && result.response) {
    long status = result.response->statusCode;
    std::string failing = result.response->url.empty() ? url : result.response->url;
    if (status == 500)
      error = statusError(kURLErrorBadServerResponse, "Bad Server Response", failing);
    else if (status >= 300)
      error = statusError(status, "Request failed with status " + std::to_string(status), failing);
  }
  return {object, error};
}

// "major.minor.patch" from a version text such as "12" or "22.04".
std::optional<std::string> osVersionHeader() {
  const auto parts = ns::ProcessInfo::operatingSystemVersionNumbers();
  if (!parts) return std::nullopt;
  char buffer[96];
  // Version numbers {22, 4, 0} give "22.4.0".
  std::snprintf(buffer, sizeof buffer, "%ld.%ld.%ld", (*parts)[0], (*parts)[1], (*parts)[2]);
  return std::string(buffer);
}

// A test override wins; the shared lock is held only to read it, so the host-name lookup blocks no
// one else.
std::optional<std::string> computerName() {
  {
    std::lock_guard lock(shared().mutex);
    if (shared().computerName) return shared().computerName;
  }
  char name[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the zeroed buffer keeps a terminating zero even if the name is cut
  // short; a failure or an empty name gives nullopt, and then no "X-Mac-Name" is set.
  if (::gethostname(name, sizeof name - 1) != 0 || !*name) return std::nullopt;
  return std::string(name);
}

// The name as a header value: typographic apostrophes made plain, then
// escaped as a query would be.
std::string macNameHeader(std::string name) {
  replaceAll(name, "\xE2\x80\x99", "'");
  // Escaping leaves only ASCII in the value, since spaces and non-ASCII bytes become %XX.
  return encodeForQuery(name);
}

}  // namespace

ns::Error badServerResponseError(const std::string& url, const std::string& reason) {
  ns::Error error = statusError(kURLErrorBadServerResponse, "Bad Server Response", url);
  // An empty reason adds no "NSDebugDescription".
  if (!reason.empty()) error.userInfo.set("NSDebugDescription", reason);
  return error;
}

std::optional<ns::Error> answerOutcome(const std::optional<ns::Error>& error, std::optional<std::string> whyUnusable,
                                       const std::optional<ns::HTTPResponse>& response, const std::string& url) {
  // The client's own error wins over an unusable body; with neither, the answer is a success.
  if (error) return error;
  if (whyUnusable) return badServerResponseError(answerURL(response, url), *whyUnusable);
  return std::nullopt;
}

std::string answerURL(const std::optional<ns::HTTPResponse>& response, const std::string& fallback) {
  // An empty response URL counts as none.
  return response && !response->url.empty() ? response->url : fallback;
}

RT_DEFINE_CLASS(TPAPIClient, rt::Object, "addTokenToLink:", "openLinkWithToken:", "accessToken", "setAccessToken:",
                "clearToken", "logout", "fetchUserInfoWithCompletion:")

// ---- requests ----

TPAPIRequest::TPAPIRequest(ns::URLRequest request)
    : request_(std::move(request)), cancelled_(std::make_shared<std::atomic<bool>>(false)) {
  // The transfer and `TPAPIRequest` share one flag, so `cancel` is seen by the completion wrapper
  // in `request`, which captured the same pointer.
  request_.cancelled = cancelled_;
}

void TPAPIRequest::cancel() { *cancelled_ = true; }

std::shared_ptr<TPAPIClient> TPAPIClient::sharedClient() {
  std::lock_guard lock(shared().mutex);
  // Made under the lock, so concurrent first calls all get the same client.
  if (!shared().client) shared().client = std::make_shared<TPAPIClient>();
  return shared().client;
}

void TPAPIClient::resetSharedClientForTesting() {
  std::lock_guard lock(shared().mutex);
  // Holders of the old client keep it alive; only the next `sharedClient` call makes a new one.
  shared().client.reset();
}

void TPAPIClient::setComputerNameForTesting(std::optional<std::string> name) {
  std::lock_guard lock(shared().mutex);
  // Read when a constructor's background block runs, so only clients whose block runs after this
  // see it.
  shared().computerName = std::move(name);
}

TPAPIClient::TPAPIClient() {
  // A nullopt version removes the header, so nothing is sent when the version is unknown.
  setValueForHTTPHeader(osVersionHeader(), "X-OS-Version");
  const rt::Value& hostVersion = ns::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString");
  if (hostVersion.isString()) setValueForHTTPHeader(hostVersion.string(), "X-Sketch-Version");
  setValueForHTTPHeader(pluginManifestVersion(), "X-Client-Version");
  setValueForHTTPHeader(kClientId, "X-Client-Id");
  setValueForHTTPHeader(TPLogging::serialNumber(), "X-Mac-Serial-Number");
  // Looking the name up may block; requests queued before it lands go without.
  ns::dispatchGlobal([table = headers_] {
    auto name = computerName();
    if (!name) return;
    std::string value = macNameHeader(*name);
    std::lock_guard lock(table->mutex);
    auto it = std::find_if(table->headers.begin(), table->headers.end(),
                           [](const auto& h) { return sameName(h.first, "X-Mac-Name"); });
    if (it == table->headers.end())
      table->headers.emplace_back("X-Mac-Name", std::move(value));
    else
      it->second = std::move(value);
  });
}

std::string TPAPIClient::apiBaseURL() {
  std::string base = config::value(config::kAPIBaseURL);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

std::string TPAPIClient::apiURL(const std::string& path) { return apiBaseURL() + path; }

std::shared_ptr<TPAPIRequest> TPAPIClient::GET(const std::string& url, const rt::Value& parameters,
                                               Completion completion, const TPRequestOptions& options) {
  return request("GET", url, parameters, std::move(completion), options);
}

std::shared_ptr<TPAPIRequest> TPAPIClient::POST(const std::string& url, const rt::Value& parameters,
                                                Completion completion, const TPRequestOptions& options) {
  return request("POST", url, parameters, std::move(completion), options);
}

std::shared_ptr<TPAPIRequest> TPAPIClient::PUT(const std::string& url, const rt::Value& parameters,
                                               Completion completion, const TPRequestOptions& options) {
  return request("PUT", url, parameters, std::move(completion), options);
}

std::shared_ptr<TPAPIRequest> TPAPIClient::Delete(const std::string& url, const rt::Value& parameters,
                                                  Completion completion, const TPRequestOptions& options) {
  return request("DELETE", url, parameters, std::move(completion), options);
}

std::shared_ptr<TPAPIRequest> TPAPIClient::request(const std::string& method, const std::string& url,
                                                   const rt::Value& parameters, Completion completion,
                                                   const TPRequestOptions& options) {
  ns::URLRequest request;
  request.method = method;
  request.url = url;
  // A zero or negative time-out falls back to 20 seconds.
  request.timeoutSeconds = options.timeoutSeconds > 0 ? options.timeoutSeconds : 20;
  // The client's headers carry the account and the machine: they stay on
  // the origin that was asked for.
  request.redirects = ns::RedirectPolicy::SameOrigin;
  request.maxResponseBytes = options.maxAnswerBytes;
  if (method == "GET" || method == "DELETE" || method == "HEAD") {
    std::string query = queryString(flatParameters(parameters));
    if (!query.empty()) request.url += (url.find('?') == std::string::npos ? "?" : "&") + query;
  } else {
    encodeBody(request, parameters, options.encoding);
  }
  // This writes the client-wide table, so later requests made without `authorized` carry the same
  // Authorization.
  if (options.authorized) authorizeFromStoredToken();
  for (const auto& [name, value] : options.headers) request.setHeader(name, value);
  // The call's own headers (Content-Type and those it names) win over the table's.
  auto callHeaders = std::move(request.headers);
  request.headers = HTTPRequestHeaders();
  for (const auto& [name, value] : callHeaders) request.setHeader(name, value);

  auto queued = std::make_shared<TPAPIRequest>(std::move(request));
  // Only the flag is captured, so the completion does not keep the `TPAPIRequest` alive.
  auto cancelled = queued->request().cancelled;
  // `interpret` names this address when a response carries no URL of its own.
  std::string address = queued->request().url;
  ns::URLSession::shared().dataTask(
      queued->request(), [completion = std::move(completion), cancelled, address](const ns::URLResult& result) {
        // A cancelled request calls its completion with nothing, not even an error.
        if (*cancelled) return;
        auto [object, error] = interpret(result, address);
        if (completion) completion(object, result.response, error);
      });
  return queued;
}

// ---- headers ----

void TPAPIClient::setValueForHTTPHeader(const std::optional<std::string>& value, const std::string& name) {
  // The match ignores case; a replacement keeps the entry's place and first-set name, so setting
  // "authorization" updates the existing "Authorization" entry.
  std::lock_guard lock(headers_->mutex);
  auto& table = headers_->headers;
  auto it = std::find_if(table.begin(), table.end(), [&](const auto& h) { return sameName(h.first, name); });
  if (!value) {
    if (it != table.end()) table.erase(it);
  } else if (it == table.end()) {
    table.emplace_back(name, *value);
  } else {
    it->second = *value;
  }
}

// Returns the first entry whose name matches, ignoring case.
std::optional<std::string> TPAPIClient::valueForHTTPHeader(const std::string& name) const {
  std::lock_guard lock(headers_->mutex);
  for (const auto& [key, value] : headers_->headers)
    if (sameName(key, name)) return value;
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> TPAPIClient::HTTPRequestHeaders() const {
  std::lock_guard lock(headers_->mutex);
  // Returns a copy, so callers iterate without holding the lock.
  return headers_->headers;
}

void TPAPIClient::authorizeFromStoredToken() {
  // With no stored token, any Authorization already in the table is left as it is.
  if (auto token = accessToken()) setValueForHTTPHeader("JWT " + *token, "Authorization");
}

// ---- links ----

std::string TPAPIClient::linkByAppendingToken(const std::string& link, const std::string& token) {
  if (link.find("?t=") != std::string::npos || link.find("&t=") != std::string::npos) return link;
  const char* separator = link.find('?') == std::string::npos ? "?" : "&";
  return link + separator + "t=" + encodeForQuery(token);
}

void TPAPIClient::addTokenToLink(const std::string& link, std::function<void(const std::string&)> completion) {
  // The posted block copies `completion` and `link`, so it outlives this call's references.
  auto unchanged = [&] {
    if (completion) ns::RunLoop::main().async([completion, link] { completion(link); });
  };
  // `asked` is the protected body's result as `tpProtect` reports it; a false result sends the
  // link back unchanged.
  bool asked = tpProtect("-[TPAPIClient addTokenToLink:]", [&] {
    if (!accessToken()) return false;
    // An empty token leaves the link unchanged only when it already has "?t=" or "&t="; otherwise
    // "t=" would be appended.
    if (linkByAppendingToken(link, "") == link) return false;  // it already carries a token
    generateUserTokenWithCompletion([link, completion](const rt::Value& token, const std::optional<ns::Error>&) {
      // A failed or empty token gives the unchanged link; the error itself is not passed on.
      std::string result = token.isString() && !token.string().empty() ? linkByAppendingToken(link, token.string()) : link;
      if (completion) completion(result);
    });
    return true;
  });
  if (!asked) unchanged();
}

void TPAPIClient::openLinkWithToken(const std::string& link) {
  addTokenToLink(link, [](const std::string& address) {
    tpProtect("-[TPAPIClient openLinkWithToken:]_block_invoke", [&] {
      // What cannot be a URL opens nothing.
      auto colon = address.find(':');
      bool schemed = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(address[0])) &&
                     std::all_of(address.begin(), address.begin() + static_cast<long>(colon), [](unsigned char c) {
                       return std::isalnum(c) || c == '+' || c == '-' || c == '.';
                     });
      bool clean = std::none_of(address.begin(), address.end(),
                                [](unsigned char c) { return c <= ' ' || c == 0x7F || c == '"' || c == '<' || c == '>'; });
      if (schemed && clean) ns::Workspace::shared().openURL(address);
    });
  });
}

// ---- state ----

rt::Value TPAPIClient::lastFetchedUser() const {
  // `mutex_` guards this state apart from the header table's own mutex.
  std::lock_guard lock(mutex_);
  return lastFetchedUser_;
}

void TPAPIClient::setLastFetchedUser(rt::Value user) {
  std::lock_guard lock(mutex_);
  lastFetchedUser_ = std::move(user);
}

rt::Value TPAPIClient::tasksProgressConfig() const {
  std::lock_guard lock(mutex_);
  return tasksProgressConfig_;
}

rt::Value TPAPIClient::tasksProgressConfigValue(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return tasksProgressConfig_[key];
}

void TPAPIClient::setTasksProgressConfigValue(const std::string& key, rt::Value value) {
  std::lock_guard lock(mutex_);
  // Null removes the key, so the dictionary never holds null entries.
  if (value.isNull())
    tasksProgressConfig_.erase(key);
  else
    tasksProgressConfig_.set(key, std::move(value));
}

}  // namespace zelto
