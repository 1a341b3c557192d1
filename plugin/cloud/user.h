#pragma once
// The account the plug-in works for, as last read from the server. Nothing
// of it is stored: the access token is the only persistent account state.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/object.h"

namespace zelto {

// Posted with no object whenever the account changed.
inline constexpr const char* kTDUserLoggedInNotification = "kTDUserLoggedInNotification";
// Posted with no object when the stored token was cleared.
inline constexpr const char* kTDUserLoggedOutNotification = "kTDUserLoggedOutNotification";

class TDUser : public rt::Object {
  RT_CLASS(TDUser)
 public:
  using Completion = std::function<void(const rt::Value& record, const std::optional<ns::Error>& error)>;

  // Made empty on first use; `reset` replaces it. Holders of an old object
  // keep using it, it simply stops being the shared one.
  static std::shared_ptr<TDUser> sharedInstance();
  static void reset();

  // Refreshes this object (even when it is no longer the shared one) from
  // the server; with no token stored this signs up an anonymous account.
  // A user that stops being anonymous posts kTDUserLoggedInNotification.
  void fetchUserInfoWithCompletion(Completion completion);
  // For callers that only wait for the answer, whatever it is.
  void fetchUserInfoWithCompletion(std::function<void()> completion);
  // `dropped` runs instead of `completion` when the answer is dropped
  // because the stored token changed meanwhile.
  void fetchUserInfoWithCompletion(Completion completion, std::function<void()> dropped);

  // From a user record; a record that is not a dictionary changes nothing.
  void fillWithDictionary(const rt::Value& record);

  // User-started flows. While one runs (at most 20 s) `loginInProgress` is
  // true and keeps the silent sign-up out.
  static void loginWithUser(const std::optional<std::string>& user, const std::optional<std::string>& pass,
                            Completion completion);
  // Turns the anonymous account into a real one, or signs up anew.
  static void signupOrUpdateAnonymousWithEmail(const std::string& email, const std::string& pass,
                                               Completion completion);
  static bool loginInProgress();

  // Empty for an anonymous account; nullopt before the first fill.
  const std::optional<std::string>& email() const { return email_; }
  void setEmail(std::optional<std::string> email) { email_ = std::move(email); }
  bool isAnonymous() const { return isAnonymous_; }
  void setIsAnonymous(bool anonymous) { isAnonymous_ = anonymous; }
  bool isLoaded() const { return isLoaded_; }
  void setIsLoaded(bool loaded) { isLoaded_ = loaded; }

  // Tests: a fresh shared user and no flow in progress.
  static void resetForTesting();

 private:
  std::optional<std::string> email_;
  bool isAnonymous_ = false;
  bool isLoaded_ = false;
};

}  // namespace zelto
