#include "platform/foundation/url_session.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_protocol.h"

namespace ns {
namespace {

constexpr int kURLErrorCancelled = -999;
constexpr int kURLErrorHTTPTooManyRedirects = -1007;
constexpr int kMaxRedirects = 16;

void ensureCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The proxy settings of the environment, read on the thread that starts a
// request: the transfer threads must not read the environment, which the
// process may change meanwhile (reading it while another thread sets it is
// undefined).
struct ProxySettings {
  std::string proxy;    // "" for none
  std::string noProxy;  // hosts that go direct
};

std::string environment(std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (const char* value = std::getenv(name); value && *value) return value;
  return {};
}

ProxySettings proxySettingsFor(const std::string& url) {
  ensureCurlGlobalInit();  // curl reads the environment while it starts, too
  bool https = url.rfind("https:", 0) == 0;
  ProxySettings settings;
  settings.proxy = https ? environment({"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
                         : environment({"http_proxy", "all_proxy", "ALL_PROXY"});
  settings.noProxy = environment({"no_proxy", "NO_PROXY"});
  return settings;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool sameName(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

std::string trim(std::string_view s) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return std::string(s);
}

Error timedOutError(const std::string& message) {
  return Error::withDescription(kURLErrorDomain, kURLErrorTimedOut, message);
}

struct TransferState {
  rt::Value::Bytes body;
  std::map<std::string, std::string> headers;
  URLSession::Progress progress;  // already hops to the main loop
  std::int64_t lastSent = -1;
  std::shared_ptr<std::atomic<bool>> cancelled;
  std::size_t maxBytes = 0;  // 0: no limit
  bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  const size_t n = size * count;
  if (state->maxBytes && (state->body.size() > state->maxBytes || n > state->maxBytes - state->body.size())) {
    // Nothing of an answer too long is kept; a short count makes curl stop.
    state->tooLarge = true;
    rt::Value::Bytes().swap(state->body);
    return 0;
  }
  state->body.insert(state->body.end(), data, data + n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    state->headers.clear();  // a new response (after a redirect or a 100 Continue)
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string name = lower(trim(line.substr(0, colon)));
    std::string value = trim(line.substr(colon + 1));
    auto [it, inserted] = state->headers.emplace(name, value);
    if (!inserted) it->second += ", " + value;
  }
  return size * count;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
  auto* state = static_cast<TransferState*>(user);
  if (state->cancelled && *state->cancelled) return 1;  // curl aborts the transfer
  if (state->progress && ultotal > 0 && ulnow != state->lastSent) {
    state->lastSent = ulnow;
    state->progress(ulnow, ultotal);
  }
  return 0;
}

Error tooLargeError(std::size_t limit) {
  return Error::withDescription(
      kURLErrorDomain, kURLErrorDataLengthExceedsMaximum,
      "The answer is longer than the " + std::to_string(limit) + " bytes this request takes.");
}

Error errorFor(CURLcode code, const char* buffer, const TransferState& state) {
  long mapped = kURLErrorUnknown;
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: mapped = kURLErrorTimedOut; break;
    case CURLE_COULDNT_CONNECT: mapped = kURLErrorCannotConnectToHost; break;
    case CURLE_COULDNT_RESOLVE_HOST: mapped = kURLErrorCannotFindHost; break;
    case CURLE_ABORTED_BY_CALLBACK: return Error::withDescription(kURLErrorDomain, kURLErrorCancelled, "cancelled");
    case CURLE_FILESIZE_EXCEEDED: return tooLargeError(state.maxBytes);
    case CURLE_WRITE_ERROR:
      if (state.tooLarge) return tooLargeError(state.maxBytes);
      break;
    default: break;
  }
  std::string message = buffer && *buffer ? buffer : curl_easy_strerror(code);
  return Error::withDescription(kURLErrorDomain, mapped, message);
}

// A header line that cannot smuggle another header or end the head early.
bool isSafeHeader(const std::string& name, const std::string& value) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c <= ' ' || c == ':' || c >= 0x7F) return false;
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

using Deadline = std::chrono::steady_clock::time_point;

// One transfer on the calling thread, ending by `deadline`. Follows
// redirects itself only when `followRedirects`; otherwise `redirectURL`
// receives where a redirect answer points (empty for none).
URLResult transferOnce(const URLRequest& request, const ProxySettings& proxy, Deadline deadline,
                       const URLSession::Progress& progress, bool followRedirects, std::string* redirectURL) {
  URLResult result;
  double remaining = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
  if (remaining <= 0) {
    result.error = timedOutError("The request timed out.");
    return result;
  }
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = Error::withDescription(kURLErrorDomain, kURLErrorUnknown, "could not start a transfer");
    return result;
  }
  TransferState state;
  state.progress = progress;
  state.cancelled = request.cancelled;
  state.maxBytes = request.maxResponseBytes;
  if (state.cancelled && *state.cancelled) {
    curl_easy_cleanup(curl);
    result.error = Error::withDescription(kURLErrorDomain, kURLErrorCancelled, "cancelled");
    return result;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};

  curl_slist* headers = nullptr;
  bool hasExpect = false;
  for (const auto& [name, value] : request.headers) {
    // curl drops "Name:" (that form removes a header); "Name;" sends it empty.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headers = curl_slist_append(headers, line.c_str());
    hasExpect = hasExpect || sameName(name, "Expect");
  }
  if (!hasExpect) headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  // Set explicitly (also when empty) so curl does not look in the environment.
  curl_easy_setopt(curl, CURLOPT_PROXY, proxy.proxy.c_str());
  curl_easy_setopt(curl, CURLOPT_NOPROXY, proxy.noProxy.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // A redirect never leads to a file or another protocol.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, followRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, state.progress || state.cancelled ? 0L : 1L);
  // An announced length over the limit fails before any of the body comes.
  if (state.maxBytes) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(state.maxBytes));
  long timeoutMs = static_cast<long>(std::clamp(remaining * 1000.0, 1.0, 1e9));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);

  const std::string& method = request.method.empty() ? std::string("GET") : request.method;
  bool sendsBody = !request.body.empty() || method == "POST" || method == "PUT" || method == "PATCH";
  if (method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else if (sendsBody) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    if (method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    HTTPResponse response;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    response.url = effective ? effective : request.url;
    response.headers = std::move(state.headers);
    result.response = std::move(response);
    result.data = std::move(state.body);
    if (redirectURL) {
      char* location = nullptr;
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
      *redirectURL = location ? location : "";
    }
  } else {
    result.error = errorFor(code, errorBuffer, state);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return result;
}

bool isRedirectStatus(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Performs the whole transfer on the calling thread, redirects included,
// giving up after `timeoutSeconds`.
URLResult perform(const URLRequest& request, const ProxySettings& proxy, double timeoutSeconds,
                  URLSession::Progress progress) {
  for (const auto& [name, value] : request.headers) {
    if (!isSafeHeader(name, value)) {
      URLResult refused;
      // The name alone: the value may be a credential.
      refused.error = Error::withDescription(
          kURLErrorDomain, kURLErrorBadURL,
          "The request's header \"" + name + "\" holds a line break or is malformed; nothing was sent.");
      return refused;
    }
  }
  const Deadline deadline =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                             std::chrono::duration<double>(std::clamp(timeoutSeconds, 0.0, 1e7)));
  if (request.redirects == RedirectPolicy::Follow)
    return transferOnce(request, proxy, deadline, progress, true, nullptr);

  // Redirects are followed here, one at a time, so that each one's
  // destination is checked before anything of the request goes there.
  URLRequest current = request;
  for (int hops = 0;; ++hops) {
    std::string location;
    URLResult result = transferOnce(current, proxy, deadline, progress, false, &location);
    if (result.error || !result.response) return result;
    if (request.redirects == RedirectPolicy::None || location.empty() || !isRedirectStatus(result.response->statusCode))
      return result;
    auto from = originOfURL(current.url);
    auto to = originOfURL(location);
    if (!from || !to || *from != *to) {
      result.error =
          Error(kURLErrorDomain, kURLErrorRedirectRefused,
                rt::Value::dictOf({{kLocalizedDescriptionKey, "The server sent the request on to another site (" +
                                                                  to.value_or("an address that does not parse") +
                                                                  "); it was not followed."},
                                   {"NSErrorFailingURLStringKey", current.url}}));
      result.refusedRedirect = location;
      return result;
    }
    if (hops >= kMaxRedirects) {
      result.error = Error::withDescription(kURLErrorDomain, kURLErrorHTTPTooManyRedirects, "Too many redirects.");
      return result;
    }
    long status = result.response->statusCode;
    current.url = location;
    // As browsers and curl do: 303, and 301 or 302 after a POST, go on as a GET.
    if (status == 303 || ((status == 301 || status == 302) && current.method == "POST")) {
      if (current.method != "HEAD") current.method = "GET";
      current.body.clear();
      std::erase_if(current.headers, [](const auto& h) {
        return sameName(h.first, "Content-Type") || sameName(h.first, "Content-Length");
      });
    }
  }
}

}  // namespace

std::optional<std::string> originOfURL(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return std::nullopt;
  std::optional<std::string> origin;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
      origin = lower(std::string(scheme) + "://" + host + ":" + port);
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return origin;
}

void URLRequest::setHeader(const std::string& name, const std::string& value) {
  for (auto& header : headers) {
    if (sameName(header.first, name)) {
      header.second = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

namespace {

struct ProtocolSlot {
  std::mutex mutex;
  std::shared_ptr<URLProtocol> protocol;
};

ProtocolSlot& protocolSlot() {
  static auto* slot = new ProtocolSlot;  // asked from transfer threads until exit
  return *slot;
}

// The protocol's answer to the request, else the transfer's.
URLResult answer(const URLRequest& request, const std::function<URLResult()>& transfer) {
  std::shared_ptr<URLProtocol> protocol;
  {
    std::lock_guard lock(protocolSlot().mutex);
    protocol = protocolSlot().protocol;
  }
  if (!protocol) return transfer();
  auto answered = (*protocol)(request);
  if (!answered) return transfer();
  // The request's limit holds for a protocol's answer too.
  if (request.maxResponseBytes && answered->data && answered->data->size() > request.maxResponseBytes) {
    answered->data.reset();
    answered->error = tooLargeError(request.maxResponseBytes);
  }
  return std::move(*answered);
}

}  // namespace

void setURLProtocol(URLProtocol protocol) {
  std::lock_guard lock(protocolSlot().mutex);
  protocolSlot().protocol = protocol ? std::make_shared<URLProtocol>(std::move(protocol)) : nullptr;
}

URLSession& URLSession::shared() {
  static URLSession* session = new URLSession;  // used from worker threads until exit
  return *session;
}

void URLSession::setRequestTap(std::function<void(const URLRequest&)> tap) {
  std::lock_guard lock(tapMutex_);
  tap_ = tap ? std::make_shared<std::function<void(const URLRequest&)>>(std::move(tap)) : nullptr;
}

void URLSession::tap(const URLRequest& request) {
  std::shared_ptr<std::function<void(const URLRequest&)>> tap;
  {
    std::lock_guard lock(tapMutex_);
    tap = tap_;
  }
  if (tap) (*tap)(request);
}

void URLSession::dataTask(URLRequest request, Completion completion, Progress progress) {
  tap(request);
  Progress onMain;
  if (progress) {
    auto shared = std::make_shared<Progress>(std::move(progress));
    onMain = [shared](std::int64_t sent, std::int64_t total) {
      RunLoop::main().async([shared, sent, total] { (*shared)(sent, total); });
    };
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  ProxySettings proxy = proxySettingsFor(request.url);
  // One thread per task: a slow request must not hold up the global queues.
  std::thread worker([this, done, proxy = std::move(proxy), request = std::move(request),
                      completion = std::move(completion), onMain = std::move(onMain)]() mutable {
    double timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : 60;
    auto result = std::make_shared<URLResult>(
        answer(request, [&] { return perform(request, proxy, timeout, std::move(onMain)); }));
    if (completion)
      RunLoop::main().async([completion = std::move(completion), result] { completion(*result); });
    {
      std::lock_guard lock(tasksMutex_);
      *done = true;
    }
    tasksDone_.notify_all();
  });
  std::lock_guard lock(tasksMutex_);
  reapFinishedTasks();
  tasks_.push_back({std::move(worker), std::move(done)});
}

// Joins the threads whose transfer ended. Joining, not detaching, lets each
// thread's exit (its TLS library state included) finish before the process's.
void URLSession::reapFinishedTasks() {
  std::erase_if(tasks_, [](Task& task) {
    if (!*task.done) return false;
    task.thread.join();
    return true;
  });
}

bool URLSession::waitUntilIdle(double timeoutSeconds) {
  std::unique_lock lock(tasksMutex_);
  bool idle = tasksDone_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [this] {
    return std::all_of(tasks_.begin(), tasks_.end(), [](const Task& t) { return t.done->load(); });
  });
  reapFinishedTasks();
  return idle;
}

URLResult URLSession::sendSynchronous(const URLRequest& request, double timeLimitSeconds) {
  tap(request);
  URLResult result;
  if (!(timeLimitSeconds > 0)) {
    result.error = timedOutError("The request timed out.");
    return result;
  }
  // On the calling thread with curl's own deadline: nothing here needs the
  // main loop, and curl ends the transfer at the earlier of the two limits.
  double timeout = request.timeoutSeconds > 0 ? std::min(request.timeoutSeconds, timeLimitSeconds) : timeLimitSeconds;
  return answer(request, [&] { return perform(request, proxySettingsFor(request.url), timeout, nullptr); });
}

}  // namespace ns
