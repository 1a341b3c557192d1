#pragma once
// The one client through which the plug-in talks to the cloud.
//
// Requests take a complete address and are never answered from a local
// cache (there is none). GET and DELETE parameters go in the
// query string; each POST and PUT names its own body encoding, so a call on
// one thread never changes how another thread's request is encoded. Every
// completion runs on the main run loop, after the request ends; a cancelled
// request calls none.
//
// Answers: a non-empty body labelled "application/json" is parsed (bare
// fragments allowed) and a body that does not parse gives the parser's
// error with the raw bytes; any other body is delivered as raw bytes. A
// status of 300 or more is an NSURLErrorDomain error whose code is the
// status, except 500, which is -1011 "Bad Server Response"; a time-out is
// -1001 "The operation timed out". The response object comes with errors
// too.
//
// The header table (default headers, Authorization, Cookie) is client-wide
// and may be written from any thread; each request copies it when queued.
// Those headers (the password, the token and the machine's serial number
// among them) go to the address asked for and nowhere else: a redirect that
// stays on the same origin (scheme, host and port) is followed, one to
// another origin is not, and the call fails with kTPAPIClientRedirectRefused.
// An answer longer than the call's limit (kTPAPIClientMaxAnswerBytes unless
// it names its own) fails with NSURLErrorDomain
// kURLErrorDataLengthExceedsMaximum and nothing of it is kept.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/url_session.h"
#include "platform/runtime/object.h"

namespace zelto {

// Error domains of the cloud calls.
inline constexpr const char* kTPAPIClientErrorDomain = "com.zeltoapp.TPAPIClient";
inline constexpr const char* kZeltoServerErrorDomain = "com.zeltoapp";
// The JSON parser's errors.
inline constexpr const char* kJSONParserErrorDomain = "NSCocoaErrorDomain";
inline constexpr long kJSONParserErrorCode = 3840;
inline constexpr long kURLErrorBadServerResponse = -1011;
inline constexpr long kURLErrorCancelled = -999;
// The client's own: an answer that sent the request on to another origin.
inline constexpr long kTPAPIClientRedirectRefused = 10;
// The longest JSON answer of the API that a call takes.
inline constexpr std::size_t kTPAPIClientMaxAnswerBytes = 4u << 20;

// How the parameters of a POST or PUT travel.
enum class TPBodyEncoding {
  JSON,  // "application/json"
  Form,  // "application/x-www-form-urlencoded", or multipart when a value is data
  Multipart,  // "multipart/form-data" whatever the values
};

struct TPRequestOptions {
  TPBodyEncoding encoding = TPBodyEncoding::JSON;
  // Re-sets the Authorization header from the stored token (when there is
  // one) just before the request is queued.
  bool authorized = false;
  double timeoutSeconds = 20;
  // The longest answer body taken.
  std::size_t maxAnswerBytes = kTPAPIClientMaxAnswerBytes;
  // Headers of this request alone, over the client's: a request about a
  // token the client no longer holds names it here.
  std::vector<std::pair<std::string, std::string>> headers = {};
};

// A JSON body, sent without re-reading the stored token.
inline TPRequestOptions jsonBody() { return TPRequestOptions{TPBodyEncoding::JSON, false}; }

// The "Bad Server Response" error (NSURLErrorDomain, -1011) that a status
// of 500 gives, for `url`; also for a success status whose body a call
// cannot use (`reason`, for the log, goes in "NSDebugDescription").
ns::Error badServerResponseError(const std::string& url, const std::string& reason = {});
// The address a completion's answer came from, else `fallback`.
std::string answerURL(const std::optional<ns::HTTPResponse>& response, const std::string& fallback);
// What a call reports for an answer: the client's error, else, when
// `whyUnusable` finds the success's body unusable, "Bad Server Response".
std::optional<ns::Error> answerOutcome(const std::optional<ns::Error>& error, std::optional<std::string> whyUnusable,
                                       const std::optional<ns::HTTPResponse>& response, const std::string& url);

// A queued request. Cancelling stops the transfer and drops its completion.
class TPAPIRequest {
 public:
  explicit TPAPIRequest(ns::URLRequest request);
  void cancel();
  bool isCancelled() const { return cancelled_->load(); }
  // What went out: method, address, headers and body.
  const ns::URLRequest& request() const { return request_; }

 private:
  ns::URLRequest request_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

class TPAPIClient : public rt::Object {
  RT_CLASS(TPAPIClient)
 public:
  // (response object, HTTP response when one arrived, error).
  using Completion = std::function<void(const rt::Value& responseObject, const std::optional<ns::HTTPResponse>& response,
                                        const std::optional<ns::Error>& error)>;
  // (answer or the entry the call returns, error).
  using ResultCompletion = std::function<void(const rt::Value& result, const std::optional<ns::Error>& error)>;

  // The process's one client, made on first use.
  static std::shared_ptr<TPAPIClient> sharedClient();
  // Tests: the next `sharedClient` makes a fresh client.
  static void resetSharedClientForTesting();

  TPAPIClient();

  // ---- requests ----
  // `parameters` is a dictionary or null. (`Delete` is not upper case: a
  // system header defines DELETE as a macro.) Building a request may throw (a
  // parameter no encoding can carry); then nothing is queued.
  std::shared_ptr<TPAPIRequest> GET(const std::string& url, const rt::Value& parameters, Completion completion,
                                    const TPRequestOptions& options = {});
  std::shared_ptr<TPAPIRequest> POST(const std::string& url, const rt::Value& parameters, Completion completion,
                                     const TPRequestOptions& options = {});
  std::shared_ptr<TPAPIRequest> PUT(const std::string& url, const rt::Value& parameters, Completion completion,
                                    const TPRequestOptions& options = {});
  std::shared_ptr<TPAPIRequest> Delete(const std::string& url, const rt::Value& parameters, Completion completion,
                                       const TPRequestOptions& options = {});
  std::shared_ptr<TPAPIRequest> request(const std::string& method, const std::string& url, const rt::Value& parameters,
                                        Completion completion, const TPRequestOptions& options = {});

  // The API server's base address (no trailing slash) and one of its paths.
  static std::string apiBaseURL();
  static std::string apiURL(const std::string& path);

  // ---- headers ----
  // A null value removes the header; an empty one goes out empty.
  void setValueForHTTPHeader(const std::optional<std::string>& value, const std::string& name);
  std::optional<std::string> valueForHTTPHeader(const std::string& name) const;
  std::vector<std::pair<std::string, std::string>> HTTPRequestHeaders() const;
  // Sets Authorization from the stored token, when one is stored.
  void authorizeFromStoredToken();

  // ---- links ----
  // Calls `completion` on the main run loop with the link carrying a
  // one-time token as "t"; with no stored token, when the link already has
  // a "t", or when no one-time token can be had, with the link unchanged.
  // The long-lived access token never goes into a link.
  void addTokenToLink(const std::string& link, std::function<void(const std::string& link)> completion);
  // `addTokenToLink`, then the default browser.
  void openLinkWithToken(const std::string& link);
  // `link` with "t=<token>" appended ("?" or "&"), unless it already holds
  // "?t=" or "&t=".
  static std::string linkByAppendingToken(const std::string& link, const std::string& token);

  // ---- token and account calls ----
  std::optional<std::string> accessToken();
  // A token is stored and becomes the Authorization; nullopt logs out.
  void setAccessToken(const std::optional<std::string>& token);
  void clearToken();
  bool isLoggedInPossiblyAnonymous();
  bool isLoggedInNotAnonymous();
  void logout();
  void updateAnonymousWithEmail(const std::string& email, const std::string& pass, ResultCompletion completion);
  void signupWithEmail(const std::string& email, const std::optional<std::string>& pass, ResultCompletion completion);
  // The same; `dropped` runs instead of `completion` when the answer is
  // dropped because a real account is loaded by then.
  void signupWithEmail(const std::string& email, const std::optional<std::string>& pass, ResultCompletion completion,
                       std::function<void()> dropped);
  void loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& pass,
                     ResultCompletion completion);
  void recoverAccountWithEmail(const std::string& email, std::function<void(const std::optional<ns::Error>&)> completion);
  // The result is the one-time token text.
  void generateUserTokenWithCompletion(ResultCompletion completion);
  void fetchUserInfoWithCompletion(ResultCompletion completion);
  // The same; `dropped` runs instead of `completion` when the answer is
  // dropped because the stored token changed while the fetch ran.
  void fetchUserInfoWithCompletion(ResultCompletion completion, std::function<void()> dropped);
  void silentSignupWithCompletion(ResultCompletion completion);

  // ---- state ----
  // The last user record fetched; null until the first.
  rt::Value lastFetchedUser() const;
  void setLastFetchedUser(rt::Value user);
  // Upload key -> true for uploads that report no progress. Safe from any
  // thread; a null value removes the key.
  rt::Value tasksProgressConfig() const;
  rt::Value tasksProgressConfigValue(const std::string& key) const;
  void setTasksProgressConfigValue(const std::string& key, rt::Value value);

  // Tests: the computer name that new clients send as "X-Mac-Name"
  // (nullopt: the machine's host name).
  static void setComputerNameForTesting(std::optional<std::string> name);

 private:
  struct HeaderTable {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> headers;  // in the order first set
  };
  // Shared with the background block that adds "X-Mac-Name".
  std::shared_ptr<HeaderTable> headers_ = std::make_shared<HeaderTable>();
  mutable std::mutex mutex_;
  rt::Value lastFetchedUser_;
  rt::Value tasksProgressConfig_ = rt::Value::Dictionary{};
};

}  // namespace zelto
