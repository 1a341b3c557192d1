/*
 * Holds the account the plug-in works for: one process-wide State keeps the shared TDUser and a
 * flag telling whether a user-started login or sign-up is running. Those flows raise the flag with
 * a timer guard, ask the shared TPAPIClient, then reset or fill the shared user from the answer,
 * lower the flag and post kTDUserLoggedInNotification. fetchUserInfoWithCompletion refreshes one
 * user object from the server record and posts the same notification when an anonymous user turns
 * into a real one. Every entry point runs its body under tpProtect.
 */
#include "plugin/cloud/user.h"

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/auth.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"

namespace zelto {
namespace {

// A flow that never hears back must not keep the silent sign-up out for good.
constexpr double kLoginGuardSeconds = 20;

struct State {
  std::shared_ptr<TDUser> shared;
  bool loginInProgress = false;
};

State& state() {
  // Allocated once and never deleted, so the state lives until the process ends.
  static State* s = new State;
  return *s;
}

void postLoggedIn() { ns::NotificationCenter::defaultCenter().post(kTDUserLoggedInNotification); }

// The timer clears the flag after kLoginGuardSeconds if the flow's end never arrives; the returned
// timer is what endLoginGuard later cancels.
std::shared_ptr<ns::Timer> startLoginGuard() {
  state().loginInProgress = true;
  return ns::RunLoop::main().scheduleTimer(kLoginGuardSeconds, false,
                                           [](ns::Timer&) { state().loginInProgress = false; });
}

void endLoginGuard(const std::shared_ptr<ns::Timer>& timer) {
  // There is one flag for all flows, so ending any guard lowers it even if another flow is still
  // running.
  state().loginInProgress = false;
  timer->invalidate();
}

}  // namespace

RT_DEFINE_CLASS(TDUser, rt::Object, "fetchUserInfoWithCompletion:", "fillWithDictionary:", "email", "isAnonymous",
                "isLoaded")

std::shared_ptr<TDUser> TDUser::sharedInstance() {
  auto& shared = state().shared;
  if (!shared) shared = std::make_shared<TDUser>();
  return shared;
}

void TDUser::reset() { state().shared = std::make_shared<TDUser>(); }

bool TDUser::loginInProgress() { return state().loginInProgress; }

void TDUser::resetForTesting() {
  state().shared = std::make_shared<TDUser>();
  state().loginInProgress = false;
}

void TDUser::fillWithDictionary(const rt::Value& record) {
  if (!record.isDictionary()) {
    tpLogErrorLine("-[TDUser fillWithDictionary:]", "The user record is not a dictionary.");
    return;
  }
  const rt::Value& email = record["email"];
  // An email that isAnonymousEmail accepts is kept only as the empty string with isAnonymous_
  // true; any other record still sets isLoaded_, whatever its email holds.
  email_ = stringOrNone(email);
  isAnonymous_ = email_ && isAnonymousEmail(*email_);
  if (isAnonymous_) email_ = std::string();
  isLoaded_ = true;
}

void TDUser::fetchUserInfoWithCompletion(Completion completion) {
  fetchUserInfoWithCompletion(std::move(completion), nullptr);
}

// The callback runs after either success or error; there is no dropped handler, so a dropped
// answer never calls it.
void TDUser::fetchUserInfoWithCompletion(std::function<void()> completion) {
  fetchUserInfoWithCompletion([completion = std::move(completion)](const rt::Value&, const std::optional<ns::Error>&) {
    if (completion) completion();
  });
}

void TDUser::fetchUserInfoWithCompletion(Completion completion, std::function<void()> dropped) {
  tpProtect("-[TDUser fetchUserInfoWithCompletion:]", [&] {
    // wasAnonymous is taken before the request, so the notification compares against the state at
    // call time, and self keeps this object alive until the answer even if reset has replaced the
    // shared one.
    bool wasAnonymous = isAnonymous_;
    auto self = std::static_pointer_cast<TDUser>(shared_from_this());
    TPAPIClient::sharedClient()->fetchUserInfoWithCompletion(
        [self, wasAnonymous, completion](const rt::Value& record, const std::optional<ns::Error>& error) {
          // On error the object's fields stay as they were.
          if (error) {
            if (completion) completion(rt::Value(), error);
            return;
          }
          self->fillWithDictionary(record);
          if (completion) completion(record, std::nullopt);
          if (wasAnonymous && !self->isAnonymous_) postLoggedIn();
        },
        std::move(dropped));
  });
}

void TDUser::loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& pass,
                           Completion completion) {
  tpProtect("+[TDUser loginWithUser:pass:completion:]", [&] {
    auto guard = startLoginGuard();
    TPAPIClient::sharedClient()->loginWithUser(
        user, pass, [guard, completion](const rt::Value&, const std::optional<ns::Error>& error) {
          if (error) {
            endLoginGuard(guard);
            if (completion) completion(rt::Value(), error);
            return;
          }
          // The signed-in account gets a fresh shared object; the record then fills it, and the
          // notification is posted even when that fetch failed. A dropped fetch answer never calls
          // this lambda, so then only the timer lowers the flag.
          reset();
          sharedInstance()->fetchUserInfoWithCompletion(
              [guard, completion](const rt::Value& record, const std::optional<ns::Error>& fetchError) {
                endLoginGuard(guard);
                if (completion) completion(record, fetchError);
                postLoggedIn();
              });
        });
  });
}

void TDUser::signupOrUpdateAnonymousWithEmail(const std::string& email, const std::string& pass,
                                              Completion completion) {
  tpProtect("+[TDUser signupOrUpdateAnonymousWithEmail:pass:completion:]", [&] {
    auto guard = startLoginGuard();
    auto client = TPAPIClient::sharedClient();
    if (sharedInstance()->isAnonymous()) {
      client->updateAnonymousWithEmail(
          email, pass, [guard, email, pass, completion](const rt::Value& answer, const std::optional<ns::Error>& error) {
            endLoginGuard(guard);
            // The retry cannot loop: reset leaves a user whose isAnonymous is false, so the second
            // call takes the signup branch and starts its own guard.
            if (error && error->code == 403) {
              // That anonymous account is gone: sign up afresh.
              reset();
              signupOrUpdateAnonymousWithEmail(email, pass, completion);
            } else if (error) {
              if (completion) completion(rt::Value(), error);
            } else {
              sharedInstance()->fillWithDictionary(answer);
              if (completion) completion(answer, std::nullopt);
              postLoggedIn();
            }
          });
      return;
    }
    client->signupWithEmail(
        email, pass,
        [guard, completion](const rt::Value& answer, const std::optional<ns::Error>& error) {
          if (error) {
            if (completion) completion(rt::Value(), error);
          } else {
            sharedInstance()->fillWithDictionary(answer);
            if (completion) completion(answer, std::nullopt);
            postLoggedIn();
          }
          // Here the guard ends after the completion and the notification, unlike the anonymous
          // branch, which ends it first.
          endLoginGuard(guard);
        },
        // The answer came while a real account is loaded and was dropped;
        // the caller still hears back, so its sheet does not stay busy.
        [guard, completion] {
          endLoginGuard(guard);
          if (completion)
            completion(rt::Value(), ns::Error::withDescription(kTPAPIClientErrorDomain, kTPAPIClientAccountLoaded,
                                                               "An account is already signed in."));
        });
  });
}

}  // namespace zelto
