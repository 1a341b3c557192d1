// The user object: filling, the shared instance, fetches and the login and
// sign-up flows with their 20 s guard.
#include <gtest/gtest.h>

#include "tests/plugin/cloud/cloud_fixture.h"

namespace zelto::test {
namespace {

using rt::Value;

// Uses the cloud fixture as it stands.
class UserTest : public CloudTest {};

TEST_F(UserTest, FillingFromARecord) {
  struct Case {
    const char* name;
    Value record;
    std::optional<std::string> email;
    bool anonymous;
  } cases[] = {
      {"anonymous", Value::dictOf({{"email", "anon-abc123def0@zeltoapp.com"}}), "", true},
      {"real", Value::dictOf({{"email", "ann@example.com"}}), "ann@example.com", false},
      {"prefix elsewhere", Value::dictOf({{"email", "ann.anon-@example.com"}}), "ann.anon-@example.com", false},
      {"no e-mail", Value::dictOf({{"id", 3}}), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto user = std::make_shared<TDUser>();
    // The flag is preset to the opposite of the expected value, so each case proves that filling
    // sets it, either way.
    user->setIsAnonymous(!c.anonymous);
    user->fillWithDictionary(c.record);
    EXPECT_EQ(user->email(), c.email);
    EXPECT_EQ(user->isAnonymous(), c.anonymous);
    EXPECT_TRUE(user->isLoaded());
  }

  // A record that is not a dictionary leaves the earlier fill in place, and the user stays loaded.
  auto user = std::make_shared<TDUser>();
  user->fillWithDictionary(Value::dictOf({{"email", "ann@example.com"}}));
  user->fillWithDictionary(Value(Value::Bytes{'x'}));
  EXPECT_EQ(user->email(), "ann@example.com") << "an answer that was not JSON changes nothing";
  EXPECT_TRUE(user->isLoaded());
}

TEST_F(UserTest, ResetMakesANewEmptySharedUser) {
  auto before = TDUser::sharedInstance();
  EXPECT_EQ(TDUser::sharedInstance(), before);
  before->fillWithDictionary(Value::dictOf({{"email", "anon-0123456789@zeltoapp.com"}}));
  TDUser::reset();
  auto after = TDUser::sharedInstance();
  EXPECT_NE(after, before);
  // The new shared user starts unloaded, not anonymous and without an e-mail.
  EXPECT_FALSE(after->isLoaded());
  EXPECT_FALSE(after->isAnonymous());
  EXPECT_FALSE(after->email());
  // The old object keeps its state; reset only replaces the shared instance.
  EXPECT_TRUE(before->isAnonymous());
  EXPECT_TRUE(before->isKindOfClass("TDUser"));
}

TEST_F(UserTest, FetchPostsLoggedInOnlyWhenTheUserStopsBeingAnonymous) {
  std::string token = cloud.issueToken("anon-0123456789@zeltoapp.com");
  client()->setAccessToken(token);
  auto user = TDUser::sharedInstance();
  Outcome first;
  user->fetchUserInfoWithCompletion(first.completion());
  settle([&] { return first.called; });
  ASSERT_FALSE(first.error);
  EXPECT_TRUE(user->isAnonymous());
  // Trace: an anonymous fetch posts nothing, a repeat posts nothing, and only the switch to a real
  // address posts once.
  EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 0);

  Outcome same;
  user->fetchUserInfoWithCompletion(same.completion());
  settle([&] { return same.called; });
  EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 0);

  // The account was made real elsewhere (in the web app, say).
  cloud.route("GET /users/me", [](const SeenRequest&) { return json(200, Value::dictOf({{"email", "ann@example.com"}})); });
  Outcome changed;
  user->fetchUserInfoWithCompletion(changed.completion());
  settle([&] { return changed.called; });
  EXPECT_FALSE(user->isAnonymous());
  EXPECT_EQ(user->email(), "ann@example.com");
  EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 1);
}

TEST_F(UserTest, FailedFetchLeavesTheUserAlone) {
  client()->setAccessToken(cloud.issueToken("ann@example.com"));
  cloud.route("GET /users/me", [](const SeenRequest&) { return json(500, Value::dictOf({{"error", "x"}})); });
  auto user = TDUser::sharedInstance();
  Outcome o;
  user->fetchUserInfoWithCompletion(o.completion());
  settle([&] { return o.called; });
  ASSERT_TRUE(o.error);
  // The failed fetch gives an error, a null result and an unloaded user.
  EXPECT_EQ(o.error->code, -1011);
  EXPECT_TRUE(o.result.isNull());
  EXPECT_FALSE(user->isLoaded());
}

TEST_F(UserTest, FetchFillsTheObjectItWasStartedOn) {
  client()->setAccessToken(cloud.issueToken("ann@example.com"));
  auto user = TDUser::sharedInstance();
  bool answered = false;
  user->fetchUserInfoWithCompletion([&] { answered = true; });
  // Reset before the answer arrives: the result fills the object the fetch started on, not the new
  // shared instance.
  TDUser::reset();
  settle([&] { return answered; });
  EXPECT_TRUE(answered);
  EXPECT_EQ(user->email(), "ann@example.com");
  EXPECT_FALSE(TDUser::sharedInstance()->isLoaded());
}

TEST_F(UserTest, LoginResetsFetchesAndAnnounces) {
  client()->setAccessToken(cloud.issueToken("anon-0123456789@zeltoapp.com"));
  auto before = TDUser::sharedInstance();
  cloud.addAccount("ann@example.com", "secret");
  Outcome o;
  TDUser::loginWithUser("ann@example.com", "secret", o.completion());
  // The guard is set synchronously, before any answer arrives.
  EXPECT_TRUE(TDUser::loginInProgress());
  settle([&] { return o.called; });
  ASSERT_TRUE(o.called);
  EXPECT_FALSE(o.error);
  EXPECT_EQ(o.result["email"], Value("ann@example.com"));
  // A successful login replaces the shared user, stores the new account's token and announces
  // once.
  EXPECT_NE(TDUser::sharedInstance(), before);
  EXPECT_EQ(TDUser::sharedInstance()->email(), "ann@example.com");
  EXPECT_EQ(cloud.emailForToken(client()->accessToken().value_or("")), "ann@example.com");
  EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 1);
  EXPECT_FALSE(TDUser::loginInProgress());
  EXPECT_TRUE(client()->isLoggedInNotAnonymous());
}

TEST_F(UserTest, LoginWhoseFetchFailsStillCompletesAndAnnounces) {
  cloud.addAccount("ann@example.com", "secret");
  cloud.route("GET /users/me", [](const SeenRequest&) { return json(503, Value::dictOf({{"error", "busy"}})); });
  Outcome o;
  TDUser::loginWithUser("ann@example.com", "secret", o.completion());
  settle([&] { return o.called; });
  // The fetch's 503 reaches the completion, but the login is still announced and the guard
  // cleared.
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->code, 503);
  EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 1);
  EXPECT_FALSE(TDUser::loginInProgress());
}

TEST_F(UserTest, LoginGuardEndsAfterTwentySecondsAndTheLateAnswerStillCounts) {
  cloud.addAccount("ann@example.com", "secret");
  HeldRoute held(cloud, "POST /auth", [this](const SeenRequest&) {
    return json(200, Value::dictOf({{"access_token", cloud.issueToken("ann@example.com")}}));
  });
  Outcome o;
  TDUser::loginWithUser("ann@example.com", "secret", o.completion());
  // The guard holds at 19.9 s and is gone by 20.1 s; the answer is released only after that and
  // still completes the login.
  ns::RunLoop::main().advance(19.9);
  EXPECT_TRUE(TDUser::loginInProgress());
  ns::RunLoop::main().advance(0.2);
  EXPECT_FALSE(TDUser::loginInProgress());
  held.release();
  settle([&] { return o.called; });
  ASSERT_TRUE(o.called);
  EXPECT_FALSE(o.error);
  EXPECT_EQ(TDUser::sharedInstance()->email(), "ann@example.com");
  EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 1);
}

TEST_F(UserTest, SignUpTurnsTheAnonymousAccountIntoARealOne) {
  Outcome start;
  TDUser::sharedInstance()->fetchUserInfoWithCompletion(start.completion());
  settle([&] { return start.called; });
  ASSERT_TRUE(TDUser::sharedInstance()->isAnonymous());
  // Notices from the first fetch are cleared, so the count below covers the sign-up only.
  posted.clear();

  Outcome o;
  TDUser::signupOrUpdateAnonymousWithEmail("ann@example.com", "secret", o.completion());
  EXPECT_TRUE(TDUser::loginInProgress());
  settle([&] { return o.called; });
  EXPECT_EQ(o.calls, 1);
  EXPECT_FALSE(o.error);
  EXPECT_EQ(cloud.count("PUT /rpc/update_anonymous"), 1u);
  // The only sign-up is the one the first fetch made; the sign-up flow itself uses
  // update_anonymous.
  EXPECT_EQ(cloud.count("POST /signup"), 1u) << "only the first start's";
  EXPECT_EQ(TDUser::sharedInstance()->email(), "ann@example.com");
  EXPECT_FALSE(TDUser::loginInProgress());
  // The flow and the client's call each announce it.
  EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 2);
}

TEST_F(UserTest, UpdateAnonymousRefusedWith403SignsUpInstead) {
  client()->setAccessToken(cloud.issueToken("anon-0123456789@zeltoapp.com"));
  TDUser::sharedInstance()->fillWithDictionary(Value::dictOf({{"email", "anon-0123456789@zeltoapp.com"}}));
  cloud.route("PUT /rpc/update_anonymous", [](const SeenRequest&) {
    return json(403, Value::dictOf({{"error", "Forbidden"}}));
  });
  Outcome o;
  TDUser::signupOrUpdateAnonymousWithEmail("ann@example.com", "secret", o.completion());
  settle([&] { return o.called; });
  // A second settle leaves room for a late second completion, which calls must not show.
  settle();
  EXPECT_EQ(o.calls, 1);
  EXPECT_FALSE(o.error);
  auto signups = cloud.requests("POST /signup");
  ASSERT_EQ(signups.size(), 1u);
  // The fallback sends only the e-mail and password.
  EXPECT_EQ(signups[0].json, Value::dictOf({{"email", "ann@example.com"}, {"password", "secret"}}));
  EXPECT_EQ(TDUser::sharedInstance()->email(), "ann@example.com");
  EXPECT_EQ(cloud.emailForToken(client()->accessToken().value_or("")), "ann@example.com");
  EXPECT_FALSE(TDUser::loginInProgress());
}

TEST_F(UserTest, UpdateAnonymousFailureCarriesTheServersTexts) {
  client()->setAccessToken(cloud.issueToken("anon-0123456789@zeltoapp.com"));
  TDUser::sharedInstance()->fillWithDictionary(Value::dictOf({{"email", "anon-0123456789@zeltoapp.com"}}));
  cloud.route("PUT /rpc/update_anonymous", [](const SeenRequest&) {
    return json(409, Value::dictOf({{"error", "Email taken"}, {"message", "Log in instead"}}));
  });
  Outcome o;
  TDUser::signupOrUpdateAnonymousWithEmail("ann@example.com", "secret", o.completion());
  settle([&] { return o.called; });
  ASSERT_TRUE(o.error);
  EXPECT_EQ(o.error->code, 409);
  // The server's error becomes the description and its message goes into userInfo; the user stays
  // anonymous, and only a 403 falls back to sign-up.
  EXPECT_EQ(o.error->localizedDescription(), "Email taken");
  EXPECT_EQ(o.error->userInfo["message"], Value("Log in instead"));
  EXPECT_TRUE(TDUser::sharedInstance()->isAnonymous());
  EXPECT_EQ(cloud.count("POST /signup"), 0u);
}

}  // namespace
}  // namespace zelto::test
