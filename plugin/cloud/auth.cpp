// The access token, the account calls of the client, the silent anonymous
// sign-up and the logout chain. Main thread only.
#include "plugin/cloud/auth.h"

#include <random>

#include "platform/foundation/keychain.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/uuid.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/foundation/url_utils.h"

namespace zelto {
namespace {

constexpr const char* kAnonymousPrefix = kAnonymousEmailPrefix;
constexpr const char* kAnonymousDomain = kAnonymousEmailDomain;

bool gSilentSignupInProgress = false;

// A store that cannot be read counts as holding nothing; the failure is
// logged (never the value). So does an item that is no token: it would
// break the header it goes into.
std::optional<std::string> readItem(const char* service, const char* method) {
  ns::Error error;
  auto value = ns::Keychain::shared().passwordForService(service, kTokenAccount, &error);
  if (!value && error.code != ns::kKeychainItemNotFound)
    TPLogging::shared()->logErrorWithNSError(error, std::string(method) + " " + service);
  if (value && !isWellFormedToken(*value)) {
    tpLogErrorLine(method, std::string("The stored item ") + service + " is no well-formed token; ignored.");
    return std::nullopt;
  }
  return value;
}

void writeItem(const char* service, const std::string& value, const char* method) {
  ns::Error error;
  if (!ns::Keychain::shared().setPassword(value, service, kTokenAccount, &error))
    TPLogging::shared()->logErrorWithNSError(error, std::string(method) + " " + service);
}

void deleteItem(const char* service, const char* method) {
  ns::Error error;
  if (!ns::Keychain::shared().deletePasswordForService(service, kTokenAccount, &error) &&
      error.code != ns::kKeychainItemNotFound)
    TPLogging::shared()->logErrorWithNSError(error, std::string(method) + " " + service);
}

void postNotification(const char* name) { ns::NotificationCenter::defaultCenter().post(name); }

ns::Error clientError(long code, const std::string& description) {
  return ns::Error::withDescription(kTPAPIClientErrorDomain, code, description);
}

// The token of an account answer, or the error that refuses the answer: an
// answer without one is refused rather than taken as "no token", which
// would log the user out; one whose token could break a header (a line
// break in it would add headers of the server's choosing to every later
// request) is a bad answer, and nothing of it is stored.
struct TokenOrError {
  std::optional<std::string> token;
  std::optional<ns::Error> error;
};

TokenOrError tokenOf(const rt::Value& answer, const std::optional<ns::HTTPResponse>& response, const std::string& url) {
  const rt::Value& token = answer["access_token"];
  if (!token.isString() || token.string().empty())
    return {std::nullopt, clientError(kTPAPIClientMissingAccessToken, "The server's answer holds no access token.")};
  if (!isWellFormedToken(token.string())) {
    tpLogErrorLine("-[TPAPIClient tokenOf:]",
                   "The server's access token holds characters a token cannot have; refused.");
    return {std::nullopt, badServerResponseError(answerURL(response, url), "malformed access token")};
  }
  return {token.string(), std::nullopt};
}

// Ends `token` on the service. Fire and forget: the local logout never
// waits for the answer, and a failure goes to the log only.
void revokeToken(TPAPIClient& client, const std::string& token) {
  client.POST(
      TPAPIClient::apiURL("/logout"), rt::Value(),
      [](const rt::Value&, const std::optional<ns::HTTPResponse>&, const std::optional<ns::Error>& error) {
        // A 401 says the token had ended already (expired or revoked).
        if (error && !(error->domain == ns::kURLErrorDomain && error->code == 401))
          TPLogging::shared()->logErrorWithNSError(*error, "-[TPAPIClient logout]_block_invoke");
      },
      {.headers = {{"Authorization", "JWT " + token}}});
}

bool realAccountLoaded() {
  auto user = TDUser::sharedInstance();
  return !user->isAnonymous() && user->isLoaded();
}

using Dropped = std::function<void()>;

// Sign-up with a hook for the answer that arrives while a real account is
// loaded, which is dropped.
void signup(TPAPIClient& client, const std::string& email, const std::optional<std::string>& pass,
            TPAPIClient::ResultCompletion completion, Dropped dropped) {
  rt::Value body = rt::Value::dictOf({{"email", email}});
  if (pass) body.set("password", *pass);
  client.setValueForHTTPHeader("", "Cookie");
  auto self = std::static_pointer_cast<TPAPIClient>(client.shared_from_this());
  const std::string url = TPAPIClient::apiURL("/signup");
  client.POST(url, body,
              [self, completion, dropped, url](const rt::Value& answer, const std::optional<ns::HTTPResponse>& response,
                                               const std::optional<ns::Error>& error) {
                if (realAccountLoaded()) {
                  if (dropped) dropped();
                  return;
                }
                if (error) {
                  std::optional<ns::Error> refused = error;
                  if (answer.isDictionary() && answer.contains("error"))
                    refused = ns::Error(kZeltoServerErrorDomain, 400, rt::Value::dictOf({{"message", answer["error"]}}));
                  if (completion) completion(answer, refused);
                  return;
                }
                auto [token, refused] = tokenOf(answer, response, url);
                if (!token) {
                  if (completion) completion(answer, refused);
                  return;
                }
                self->setAccessToken(token);
                if (completion) completion(answer, std::nullopt);
                postNotification(kTDUserLoggedInNotification);
              },
              {.encoding = TPBodyEncoding::JSON});
}

// A refused log-in or recovery keeps the error as the HTTP client gave it,
// with the answer's "message" text added for the sheet to show.
ns::Error withServerMessage(const ns::Error& error, const rt::Value& answer) {
  const rt::Value& message = answer["message"];
  if (!message.isString() || message.string().empty()) return error;
  ns::Error refined = error;
  refined.userInfo.set("message", message);
  return refined;
}

}  // namespace

std::string anonymousEmail() {
  static std::mt19937 random{std::random_device{}()};
  std::string unique;
  for (char c : ns::uuidString())
    if (c != '-') unique.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  std::size_t count = 10 + random() % 5;
  return kAnonymousPrefix + unique.substr(0, count) + "@" + kAnonymousDomain;
}

bool isAnonymousEmail(std::string_view email) { return email.starts_with(kAnonymousPrefix); }

bool isAnonymousAccountEmail(std::string_view email) {
  return isAnonymousEmail(email) && email.ends_with(kAnonymousDomain);
}

bool isWellFormedToken(std::string_view token) {
  if (token.empty()) return false;
  for (unsigned char c : token) {
    bool allowed = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' ||
                   c == '~' || c == '+' || c == '/' || c == '=' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

bool silentSignupInProgress() { return gSilentSignupInProgress; }

void resetSilentSignupForTesting() { gSilentSignupInProgress = false; }

namespace {

// The account lives on between tests otherwise: its tokens stay in the
// keychain (an anonymous one signs the next test in again at its logout),
// and so does a sign-up left under way.
void resetAccountForTesting() {
  deleteItem(kAccessTokenService, "resetAccountForTesting");
  deleteItem(kAnonymousTokenService, "resetAccountForTesting");
  resetSilentSignupForTesting();
}
[[maybe_unused]] const bool kResetAccount = registerTestReset(&resetAccountForTesting);

}  // namespace

// ---- the token ----

std::optional<std::string> TPAPIClient::accessToken() {
  return tpProtect("-[TPAPIClient accessToken]", [] { return readItem(kAccessTokenService, "-[TPAPIClient accessToken]"); });
}

void TPAPIClient::setAccessToken(const std::optional<std::string>& token) {
  tpProtect("-[TPAPIClient setAccessToken:]", [&] {
    if (!token) {
      logout();
      return;
    }
    if (!isWellFormedToken(*token)) {
      // Nothing stored, no header: the account stays as it was.
      tpLogErrorLine("-[TPAPIClient setAccessToken:]", "Refused a token that is not well formed.");
      return;
    }
    writeItem(kAccessTokenService, *token, "-[TPAPIClient setAccessToken:]");
    setValueForHTTPHeader("JWT " + *token, "Authorization");
  });
}

void TPAPIClient::clearToken() {
  tpProtect("-[TPAPIClient clearToken]", [&] {
    setValueForHTTPHeader(std::nullopt, "Authorization");
    deleteItem(kAccessTokenService, "-[TPAPIClient clearToken]");
    postNotification(kTDUserLoggedOutNotification);
  });
}

bool TPAPIClient::isLoggedInPossiblyAnonymous() { return accessToken().has_value(); }

bool TPAPIClient::isLoggedInNotAnonymous() {
  if (!accessToken()) return false;
  auto user = TDUser::sharedInstance();
  return !(user->isAnonymous() && user->isLoaded());
}

void TPAPIClient::logout() {
  tpProtect("-[TPAPIClient logout]", [&] {
    const std::optional<std::string> dropped = accessToken();
    clearToken();
    // The anonymous account's token outlives logout: the chain returns to
    // that account.
    if (dropped && dropped != readItem(kAnonymousTokenService, "-[TPAPIClient logout]"))
      tpProtect("-[TPAPIClient logout]", [&] { revokeToken(*this, *dropped); });
    TDUser::reset();
    silentSignupWithCompletion([](const rt::Value& answer, const std::optional<ns::Error>& error) {
      if (!error) TDUser::sharedInstance()->fillWithDictionary(answer);
      postNotification(kTDUserLoggedInNotification);
    });
  });
}

// ---- account calls ----

void TPAPIClient::updateAnonymousWithEmail(const std::string& email, const std::string& pass,
                                           ResultCompletion completion) {
  auto self = std::static_pointer_cast<TPAPIClient>(shared_from_this());
  // JSON like every other account call, so the wire form does not depend on
  // which calls happened to run before it.
  const std::string url = apiURL("/rpc/update_anonymous");
  PUT(url, rt::Value::dictOf({{"email", email}, {"password", pass}}),
      [self, completion, url](const rt::Value& answer, const std::optional<ns::HTTPResponse>& response,
                              const std::optional<ns::Error>& error) {
        if (error) {
          if (completion) completion(rt::Value(), errorWithResponse(*error, answer));
          return;
        }
        auto [token, refused] = tokenOf(answer, response, url);
        if (!token) {
          if (completion) completion(rt::Value(), refused);
          return;
        }
        self->setAccessToken(token);
        if (completion) completion(answer, std::nullopt);
        postNotification(kTDUserLoggedInNotification);
      },
      {.encoding = TPBodyEncoding::JSON});
}

void TPAPIClient::signupWithEmail(const std::string& email, const std::optional<std::string>& pass,
                                  ResultCompletion completion) {
  signup(*this, email, pass, std::move(completion), nullptr);
}

void TPAPIClient::signupWithEmail(const std::string& email, const std::optional<std::string>& pass,
                                  ResultCompletion completion, std::function<void()> dropped) {
  signup(*this, email, pass, std::move(completion), std::move(dropped));
}

void TPAPIClient::loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& pass,
                                ResultCompletion completion) {
  if (!user || !pass) {
    // Nothing to send; the caller still hears back, so its sheet does not wait forever.
    if (completion)
      completion(rt::Value(), clientError(kTPAPIClientMissingCredentials, "A user name and a password are required."));
    return;
  }
  auto self = std::static_pointer_cast<TPAPIClient>(shared_from_this());
  setValueForHTTPHeader(std::nullopt, "Authorization");
  setValueForHTTPHeader("", "Cookie");
  // Puts the Authorization of the token still stored back after a failure.
  auto restore = [self] {
    if (auto token = self->accessToken(); token && !token->empty())
      self->setValueForHTTPHeader("JWT " + *token, "Authorization");
  };
  const std::string url = apiURL("/auth");
  POST(url, rt::Value::dictOf({{"username", *user}, {"password", *pass}}),
       [self, completion, restore, url](const rt::Value& answer, const std::optional<ns::HTTPResponse>& response,
                                        const std::optional<ns::Error>& error) {
         if (error) {
           restore();
           if (completion) completion(rt::Value(), withServerMessage(*error, answer));
           return;
         }
         auto [token, refused] = tokenOf(answer, response, url);
         if (!token) {
           restore();
           if (completion) completion(rt::Value(), refused);
           return;
         }
         self->setAccessToken(token);
         if (completion) completion(answer, std::nullopt);
       },
       {.encoding = TPBodyEncoding::JSON});
}

void TPAPIClient::recoverAccountWithEmail(const std::string& email,
                                          std::function<void(const std::optional<ns::Error>&)> completion) {
  POST(apiURL("/recover_account"), rt::Value::dictOf({{"email", email}}),
       [completion](const rt::Value& answer, const std::optional<ns::HTTPResponse>&,
                    const std::optional<ns::Error>& error) {
         if (completion) completion(error ? std::optional(withServerMessage(*error, answer)) : std::nullopt);
       },
       {.encoding = TPBodyEncoding::JSON});
}

void TPAPIClient::generateUserTokenWithCompletion(ResultCompletion completion) {
  const std::string url = apiURL("/u/i/generate_token");
  POST(url, rt::Value(),
       [completion, url](const rt::Value& answer, const std::optional<ns::HTTPResponse>& response,
                         const std::optional<ns::Error>& error) {
         if (!completion) return;
         if (error) {
           completion(rt::Value(), error);
           return;
         }
         // The token goes into links; one that could change their query is refused.
         const rt::Value& token = answer["token"];
         if (!token.isString() || !isWellFormedToken(token.string())) {
           completion(rt::Value(), badServerResponseError(answerURL(response, url), "malformed one-time token"));
           return;
         }
         completion(token, std::nullopt);
       },
       {.encoding = TPBodyEncoding::JSON, .authorized = true});
}

void TPAPIClient::fetchUserInfoWithCompletion(ResultCompletion completion) {
  fetchUserInfoWithCompletion(std::move(completion), nullptr);
}

void TPAPIClient::fetchUserInfoWithCompletion(ResultCompletion completion, std::function<void()> dropped) {
  auto token = accessToken();
  if (!token) {
    silentSignupWithCompletion(std::move(completion));
    return;
  }
  setValueForHTTPHeader("JWT " + *token, "Authorization");
  auto self = std::static_pointer_cast<TPAPIClient>(shared_from_this());
  GET(apiURL("/users/me"), rt::Value(),
      [self, remembered = *token, completion, dropped](const rt::Value& answer, const std::optional<ns::HTTPResponse>&,
                                                       const std::optional<ns::Error>& error) {
        // A login, logout or sign-up happened meanwhile: this answer is
        // about an account that is no longer ours.
        if (self->accessToken() != remembered) {
          if (dropped) dropped();
          return;
        }
        if (error) {
          if (error->domain == ns::kURLErrorDomain && error->code == 401) self->setAccessToken(std::nullopt);
          if (completion) completion(rt::Value(), error);
          return;
        }
        self->setLastFetchedUser(answer);
        if (completion) completion(answer, std::nullopt);
      });
}

void TPAPIClient::silentSignupWithCompletion(ResultCompletion completion) {
  tpProtect("-[TPAPIClient silentSignupWithCompletion:]", [&] {
    if (TDUser::loginInProgress()) return;
    if (gSilentSignupInProgress) {
      if (completion) completion(rt::Value(), clientError(kTPAPIClientLoginInProgress, "Login in progress"));
      return;
    }
    gSilentSignupInProgress = true;
    auto self = std::static_pointer_cast<TPAPIClient>(shared_from_this());

    if (auto anonymous = readItem(kAnonymousTokenService, "-[TPAPIClient silentSignupWithCompletion:]")) {
      setAccessToken(anonymous);
      TDUser::reset();
      TDUser::sharedInstance()->fetchUserInfoWithCompletion(
          [self, completion](const rt::Value& record, const std::optional<ns::Error>& error) {
            gSilentSignupInProgress = false;
            bool gone = error ? error->code == 401
                              : !(record["email"].isString() && isAnonymousEmail(record["email"].string()));
            if (gone) {
              // That account was deleted or became a real one: make a new one.
              self->clearToken();
              deleteItem(kAnonymousTokenService, "-[TPAPIClient silentSignupWithCompletion:]_block_invoke");
              TDUser::reset();
              self->silentSignupWithCompletion(completion);
              return;
            }
            if (!completion) return;
            if (error)
              completion(rt::Value(), error);
            else
              completion(record, std::nullopt);
          },
          [] { gSilentSignupInProgress = false; });
      return;
    }

    signup(*this, anonymousEmail(), std::nullopt,
           [completion](const rt::Value& answer, const std::optional<ns::Error>& error) {
             gSilentSignupInProgress = false;
             if (realAccountLoaded()) return;
             // The sign-up above stored the token only when it was well formed.
             if (!error && answer["access_token"].isString() && isWellFormedToken(answer["access_token"].string()))
               writeItem(kAnonymousTokenService, answer["access_token"].string(),
                         "-[TPAPIClient silentSignupWithCompletion:]_block_invoke");
             if (completion) completion(answer, error ? std::optional(errorWithResponse(*error, answer)) : std::nullopt);
           },
           [] { gSilentSignupInProgress = false; });
  });
}

}  // namespace zelto
