#pragma once
// HTTP over libcurl, TLS verification on. Data tasks run on a background
// thread and call their completion on the main run loop. The blocking
// request waits with a time limit and never needs the main loop, so it is
// safe (if unkind) on the main thread.
//
// Transfers: redirects are followed as the request's policy says (all of
// them by default; a request that carries credentials asks for SameOrigin,
// so they go nowhere else); headers go out in the given order after
// curl's own (Host, Accept unless given); "Expect: 100-continue" is never
// sent; a header whose name or value holds a line break or a NUL is never
// sent (the request fails instead). An answer's body is read up to the
// request's limit and the transfer fails past it. A transport failure maps
// to NSURLErrorDomain (timed out, cannot connect, cannot find host, answer
// too long, redirect refused, else unknown) with curl's message as the
// localized description; an HTTP error status is an ordinary response.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace ns {

// Which redirects a transfer follows (at most 16 in a row).
enum class RedirectPolicy {
  Follow,      // every one
  SameOrigin,  // only to the same scheme, host and port; another fails
               // with kURLErrorRedirectRefused and sends nothing there
  None,        // none: the 3xx answer is the response
};

// The body a request reads unless it says otherwise.
inline constexpr std::size_t kDefaultMaxResponseBytes = 32u << 20;

struct URLRequest {
  std::string url;
  std::string method = "GET";
  // In order; a header with an empty value is sent empty, not dropped.
  std::vector<std::pair<std::string, std::string>> headers;
  rt::Value::Bytes body;
  double timeoutSeconds = 60;
  // When given and set (from any thread), the transfer stops and reports
  // NSURLErrorCancelled (-999).
  std::shared_ptr<std::atomic<bool>> cancelled;
  RedirectPolicy redirects = RedirectPolicy::Follow;
  // The longest answer body taken; a longer one fails the transfer with
  // kURLErrorDataLengthExceedsMaximum as soon as it is known to be longer
  // (from its Content-Length, else as it arrives), and nothing of it is
  // kept. 0: no limit.
  std::size_t maxResponseBytes = kDefaultMaxResponseBytes;

  void setHeader(const std::string& name, const std::string& value);  // replaces one of the same name
  void setBody(const std::string& text) { body.assign(text.begin(), text.end()); }
};

struct HTTPResponse {
  long statusCode = 0;
  std::string url;
  std::map<std::string, std::string> headers;  // names lower-cased
};

struct URLResult {
  std::optional<rt::Value::Bytes> data;   // present when the transfer completed
  std::optional<HTTPResponse> response;   // present when a response arrived
  std::optional<Error> error;             // transport failures only (NSURLErrorDomain)
  // With kURLErrorRedirectRefused: where the answer asked to go. The
  // response is then the redirect itself.
  std::optional<std::string> refusedRedirect;
};

// "scheme://host:port" in lower case with the scheme's default port filled
// in; nullopt when `url` does not parse.
std::optional<std::string> originOfURL(const std::string& url);

class URLSession {
 public:
  using Completion = std::function<void(const URLResult&)>;
  using Progress = std::function<void(std::int64_t sent, std::int64_t total)>;

  static URLSession& shared();

  // Starts at once; `completion` runs on the main run loop. `progress`, if
  // given, is called on the main run loop as the body goes out.
  void dataTask(URLRequest request, Completion completion, Progress progress = nullptr);

  // Blocks the calling thread until the request ends or `timeLimitSeconds`
  // pass (then a time-out error). Never waits on the main run loop.
  URLResult sendSynchronous(const URLRequest& request, double timeLimitSeconds);

  // Every request sent, in order (method and URL), for traces and tests.
  // The tap runs on the thread that starts the request, before it goes out.
  void setRequestTap(std::function<void(const URLRequest&)> tap);

  // Waits up to `timeoutSeconds` for every started data task to finish its
  // transfer; answers whether none is left. Programs call it before they
  // exit, so no transfer thread outlives the libraries it uses.
  bool waitUntilIdle(double timeoutSeconds);

 private:
  struct Task {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  void reapFinishedTasks();  // with tasksMutex_ held
  std::mutex tasksMutex_;
  std::condition_variable tasksDone_;
  std::vector<Task> tasks_;
  void tap(const URLRequest& request);
  std::mutex tapMutex_;
  std::shared_ptr<std::function<void(const URLRequest&)>> tap_;
};

}  // namespace ns
