// The access token, the account calls, the silent anonymous sign-up and
// the logout chain, against the scripted account server.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/plugin/cloud/cloud_fixture.h"

namespace zelto::test {
namespace {

using rt::Value;

// Fixture for the account tests; its helpers go through the same TDUser and client entry points
// the tests use, so every step runs the real sign-up and login paths against the scripted server.
class AuthTest : public CloudTest {
 protected:
  // The state of a first start: the start-up fetch signs up silently.
  std::string startAnonymous() {
    // Runs the start-up user fetch with no stored token, which makes the client sign up an
    // anonymous account instead of fetching a user.
    Outcome fetched;
    TDUser::sharedInstance()->fetchUserInfoWithCompletion(fetched.completion());
    settle([&] { return fetched.called; });
    EXPECT_TRUE(fetched.called);
    EXPECT_FALSE(fetched.error);
    // Clears the recorded notifications and requests so that a caller's counts cover only what it
    // does after the anonymous start.
    posted.clear();
    cloud.clearRequests();
    // Gives an empty string if no token was stored, so a later comparison fails rather than
    // throwing.
    return client()->accessToken().value_or("");
  }

  // Logs in through TDUser rather than the client directly and waits only until the completion
  // runs, so follow-up work may still be pending; the Outcome is returned even on error.
  Outcome logIn(const std::optional<std::string>& user, const std::optional<std::string>& pass) {
    Outcome done;
    TDUser::loginWithUser(user, pass, done.completion());
    settle([&] { return done.called; });
    return done;
  }
};

TEST_F(AuthTest, FirstStartSignsUpAnAnonymousAccountSilently) {
  Outcome fetched;
  TDUser::sharedInstance()->fetchUserInfoWithCompletion(fetched.completion());
  settle([&] { return fetched.called; });

  // Exactly one sign-up request is expected; a retry or a second silent sign-up would show up
  // here.
  auto signups = cloud.requests("POST /signup");
  ASSERT_EQ(signups.size(), 1u);
  const SeenRequest& signup = signups[0];
  EXPECT_EQ(signup.header("Content-Type"), "application/json");
  // The body holds the generated address and nothing else, so no password is sent for an anonymous
  // account.
  ASSERT_EQ(signup.json.size(), 1u) << signup.body;
  ASSERT_TRUE(signup.json["email"].isString());
  // The address is "anon-", then 10 to 14 lowercase hex digits, then the fixed domain.
  EXPECT_TRUE(std::regex_match(signup.json["email"].string(), std::regex("anon-[0-9a-f]{10,14}@zeltoapp\\.com")))
      << signup.json["email"];
  // No user fetch follows, so the sign-up answer alone loads the user.
  EXPECT_EQ(cloud.count("GET /users/me"), 0u);

  auto token = item(kAccessTokenService);
  ASSERT_TRUE(token);
  EXPECT_EQ(cloud.emailForToken(*token), signup.json["email"].string());
  // The new token is kept in both slots, so a later logout from a real account can return to it.
  EXPECT_EQ(item(kAnonymousTokenService), token);
  EXPECT_EQ(client()->valueForHTTPHeader("Authorization"), "JWT " + *token);
  // Authorization carries the token with a "JWT " prefix and no cookie is set.
  EXPECT_EQ(client()->valueForHTTPHeader("Cookie"), "");

  ASSERT_TRUE(fetched.called);
  EXPECT_EQ(fetched.calls, 1);
  EXPECT_FALSE(fetched.error);
  // The completion hands back the sign-up answer, including the token the client stored.
  EXPECT_EQ(fetched.result["access_token"], Value(*token));
  EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 1);

  auto user = TDUser::sharedInstance();
  EXPECT_TRUE(user->isLoaded());
  EXPECT_TRUE(user->isAnonymous());
  // An anonymous user reports an empty email even though its account has a generated address.
  EXPECT_EQ(user->email(), "");
  // The in-progress flag is cleared by the time the completion has run, so a later silent sign-up
  // is not refused.
  EXPECT_FALSE(silentSignupInProgress());
}

TEST_F(AuthTest, AnonymousEmailsHaveTheirForm) {
  std::set<std::string> seen;
  // Generates 50 addresses; the set's size then shows that none of them repeat.
  for (int i = 0; i < 50; ++i) {
    std::string email = anonymousEmail();
    EXPECT_TRUE(std::regex_match(email, std::regex("anon-[0-9a-f]{10,14}@zeltoapp\\.com"))) << email;
    EXPECT_TRUE(isAnonymousEmail(email));
    seen.insert(email);
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_FALSE(isAnonymousEmail("ann@example.com"));
}

TEST_F(AuthTest, AnAnonymousAccountAddressAlsoEndsInTheMakersDomain) {
  const struct {
    std::string email;
    bool prefixed, account;
  } cases[] = {
      {anonymousEmail(), true, true},
      {"anon-0123456789@zeltoapp.com", true, true},
      {"anon-jo@example.test", true, false},
      {"jo@zeltoapp.com", false, false},
      {"ann@example.com", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isAnonymousEmail(c.email), c.prefixed) << c.email;
    EXPECT_EQ(isAnonymousAccountEmail(c.email), c.account) << c.email;
  }
}

TEST_F(AuthTest, LogoutFromARealAccountReturnsToTheSameAnonymousAccount) {
  std::string anonymous = startAnonymous();
  cloud.addAccount("ann@example.com", "secret");
  Outcome login = logIn("ann@example.com", "secret");
  ASSERT_FALSE(login.error);
  ASSERT_NE(client()->accessToken(), anonymous);
  EXPECT_EQ(TDUser::sharedInstance()->email(), "ann@example.com");
  // Forgets the login's notifications so the counts below cover only the logout chain.
  posted.clear();

  client()->logout();
  settle();
  // Returning to the stored anonymous token needs no new sign-up.
  EXPECT_EQ(cloud.count("POST /signup"), 0u);
  EXPECT_EQ(client()->accessToken(), anonymous);
  EXPECT_EQ(item(kAnonymousTokenService), anonymous);
  EXPECT_EQ(client()->valueForHTTPHeader("Authorization"), "JWT " + anonymous);
  auto user = TDUser::sharedInstance();
  EXPECT_TRUE(user->isLoaded());
  EXPECT_TRUE(user->isAnonymous());
  EXPECT_EQ(postedCount(kTDUserLoggedOutNotification), 1);
  // Only a lower bound is checked for logged-in notifications, since the exact number posted
  // during the chain is not asserted.
  EXPECT_GE(postedCount(kTDUserLoggedInNotification), 1);
  // An anonymous session counts for the possibly-anonymous check but not for the not-anonymous
  // one.
  EXPECT_FALSE(client()->isLoggedInNotAnonymous());
  EXPECT_TRUE(client()->isLoggedInPossiblyAnonymous());
}

TEST_F(AuthTest, LogoutAfterTheAnonymousAccountBecameRealSignsUpANewOne) {
  std::string anonymous = startAnonymous();
  Outcome signedUp;
  // Turns the current anonymous account into a real one by giving it an email and password.
  TDUser::signupOrUpdateAnonymousWithEmail("ann@example.com", "secret", signedUp.completion());
  settle([&] { return signedUp.called; });
  ASSERT_FALSE(signedUp.error);
  auto update = cloud.requests("PUT /rpc/update_anonymous");
  ASSERT_EQ(update.size(), 1u);
  EXPECT_EQ(update[0].header("Content-Type"), "application/json");
  EXPECT_EQ(update[0].json, Value::dictOf({{"email", "ann@example.com"}, {"password", "secret"}}));
  // The update is sent under the anonymous token, since that token names the account being
  // changed.
  EXPECT_EQ(update[0].header("Authorization"), "JWT " + anonymous);
  EXPECT_EQ(TDUser::sharedInstance()->email(), "ann@example.com");
  EXPECT_FALSE(TDUser::sharedInstance()->isAnonymous());
  // The anonymous slot still holds the old token, although its account now has a real email.
  EXPECT_EQ(item(kAnonymousTokenService), anonymous);

  client()->logout();
  settle();
  // That account is no longer anonymous, so logout does not return to it; it signs up a fresh
  // anonymous account instead.
  EXPECT_EQ(cloud.count("POST /signup"), 1u);
  auto token = client()->accessToken();
  ASSERT_TRUE(token);
  EXPECT_NE(*token, anonymous);
  EXPECT_TRUE(isAnonymousEmail(cloud.emailForToken(*token).value_or("")));
  // The new anonymous token replaces the old one in its slot.
  EXPECT_EQ(item(kAnonymousTokenService), token);
  EXPECT_TRUE(TDUser::sharedInstance()->isAnonymous());
}

// The service is told which token a logout drops; the local logout is done
// before it answers, whatever it answers, and only the log hears of a failure.
TEST_F(AuthTest, LogoutEndsTheDroppedTokenOnTheServiceWithoutWaitingForIt) {
  // Each case logs in again and sends one logout under its own scripted answer.
  struct Case {
    const char* name;
    int status;  // the service's answer; 0: the scripted server's own
    bool logged;
  } cases[] = {
      {"ended", 0, false},
      {"already ended", 401, false},
      {"service failing", 503, true},
  };
  std::string anonymous = startAnonymous();
  cloud.addAccount("ann@example.com", "secret");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(logIn("ann@example.com", "secret").error);
    std::string real = client()->accessToken().value_or("");
    posted.clear();
    cloud.clearRequests();
    // The route holds its answer until release, so the checks before it show what logout does
    // without waiting for the service.
    HeldRoute held(cloud, "POST /logout", [&](const SeenRequest& r) {
      if (c.status == 0) {
        // Strips the four characters of "JWT " to get the bare token before revoking it on the
        // scripted server.
        cloud.revokeToken(r.header("Authorization")->substr(4));
        return Answer{204, "", "text/plain"};
      }
      return json(c.status, Value::dictOf({{"error", "no"}}));
    });

    client()->logout();
    // Straight after logout returns, with nothing settled yet, only the logged-out notification
    // has been posted and the real token is already gone from the client and its header.
    EXPECT_EQ(posted, std::vector<std::string>{kTDUserLoggedOutNotification});
    EXPECT_NE(client()->accessToken(), real);
    EXPECT_NE(client()->valueForHTTPHeader("Authorization"), "JWT " + real);
    // The chain ends in the anonymous account while the service still holds its answer.
    settle([&] { return TDUser::sharedInstance()->isLoaded() && cloud.count("POST /logout") > 0; });
    EXPECT_TRUE(TDUser::sharedInstance()->isAnonymous());
    EXPECT_EQ(client()->accessToken(), anonymous);
    auto sent = cloud.requests("POST /logout");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("Authorization"), "JWT " + real);
    // The dropped token travels only in the Authorization header and the body is empty.
    EXPECT_EQ(sent[0].body, "");

    held.release();
    settle();
    // The token stays valid on the scripted server in the cases where the answer was not the
    // server's own, since only that path revokes it.
    EXPECT_EQ(cloud.emailForToken(real).has_value(), c.status != 0);
    EXPECT_EQ(client()->accessToken(), anonymous);
    EXPECT_EQ(postedCount(kTDUserLoggedOutNotification), 1);
    bool logged = false;
    for (const auto& line : cloud.requests("POST /log/events/")) {
      // A failure log names the logout method, and no log line may contain the dropped token.
      logged = logged || line.body.find("-[TPAPIClient logout]") != std::string::npos;
      EXPECT_EQ(line.body.find(real), std::string::npos) << line.body;
    }
    // Only the 503 case logs; a 401 is taken to mean the token had already ended.
    EXPECT_EQ(logged, c.logged);
    // Drops the override so the next case starts from the server's default logout.
    cloud.route("POST /logout", nullptr);
  }
}

TEST_F(AuthTest, LogoutSendsNothingWithoutATokenNorForTheAnonymousAccountItReturnsTo) {
  struct Case {
    const char* name;
    std::function<void()> before;
  } cases[] = {
      {"no token stored", [] {}},
      {"the anonymous account's token", [this] { startAnonymous(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties both token slots and resets the user so that each case starts from nothing; the
    // second case then signs up before logging out.
    ns::Keychain::shared().deletePasswordForService(kAccessTokenService, kTokenAccount);
    ns::Keychain::shared().deletePasswordForService(kAnonymousTokenService, kTokenAccount);
    TDUser::resetForTesting();
    c.before();
    auto before = client()->accessToken();
    cloud.clearRequests();
    client()->logout();
    settle();
    EXPECT_EQ(cloud.count("POST /logout"), 0u);
    EXPECT_TRUE(TDUser::sharedInstance()->isAnonymous());
    // The first case has no token before logout, so there is nothing to compare.
    if (before) {
      EXPECT_EQ(client()->accessToken(), before);
      // The anonymous token is still valid on the server, showing no logout was sent for it.
      EXPECT_TRUE(cloud.emailForToken(*before));
    }
  }
}

TEST_F(AuthTest, UserFetchAnswering401LogsOutAndStillReportsTheError) {
  // Stores a token the scripted server never issued, so the user fetch is refused with 401.
  storeItem(kAccessTokenService, "revoked");
  Outcome fetched;
  TDUser::sharedInstance()->fetchUserInfoWithCompletion(fetched.completion());
  settle();
  ASSERT_TRUE(fetched.called);
  // The completion runs once, with the 401 error, even though a logout chain also starts.
  EXPECT_EQ(fetched.calls, 1);
  ASSERT_TRUE(fetched.error);
  EXPECT_EQ(fetched.error->code, 401);
  EXPECT_EQ(postedCount(kTDUserLoggedOutNotification), 1);
  // The logout chain ends in a fresh anonymous account.
  EXPECT_EQ(cloud.count("POST /signup"), 1u);
  auto token = client()->accessToken();
  ASSERT_TRUE(token);
  EXPECT_NE(*token, "revoked");
  EXPECT_TRUE(TDUser::sharedInstance()->isAnonymous());
}

TEST_F(AuthTest, UserFetchKeepsTheTokenOnOtherErrorsAndRecordsTheUser) {
  std::string token = cloud.issueToken("ann@example.com");
  client()->setAccessToken(token);
  // Forces a 502 on the user fetch; an error other than 401 must not clear the token.
  cloud.route("GET /users/me", [](const SeenRequest&) { return json(502, Value::dictOf({{"error", "down"}})); });
  Outcome failed;
  client()->fetchUserInfoWithCompletion(failed.completion());
  settle([&] { return failed.called; });
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, 502);
  EXPECT_EQ(client()->accessToken(), token);
  // A failed fetch records no user.
  EXPECT_TRUE(client()->lastFetchedUser().isNull());

  // Removes the override so the scripted server answers the next fetch itself.
  cloud.route("GET /users/me", nullptr);
  Outcome fetched;
  client()->fetchUserInfoWithCompletion(fetched.completion());
  settle([&] { return fetched.called; });
  EXPECT_FALSE(fetched.error);
  EXPECT_EQ(cloud.requests("GET /users/me").back().header("Authorization"), "JWT " + token);
  EXPECT_EQ(client()->lastFetchedUser()["email"], Value("ann@example.com"));
  // The completion gets the same record the client keeps as its last fetched user.
  EXPECT_EQ(fetched.result, client()->lastFetchedUser());
}

TEST_F(AuthTest, FetchAnswerForAnEarlierTokenIsDropped) {
  client()->setAccessToken(cloud.issueToken("ann@example.com"));
  HeldRoute held(cloud, "GET /users/me", [](const SeenRequest&) {
    return json(200, Value::dictOf({{"email", "ann@example.com"}}));
  });
  Outcome fetched;
  bool dropped = false;
  // The second callback runs instead of the completion when an answer is dropped.
  client()->fetchUserInfoWithCompletion(fetched.completion(), [&] { dropped = true; });
  // Waits until the request has gone out under the first token before switching to the second.
  ASSERT_TRUE(waitFor([&] { return cloud.count("GET /users/me") == 1; }));
  client()->setAccessToken(cloud.issueToken("bob@example.com"));
  held.release();
  settle([&] { return dropped; });
  EXPECT_TRUE(dropped);
  // The answer belongs to the earlier token, so the completion never runs and no user is recorded.
  EXPECT_FALSE(fetched.called);
  EXPECT_TRUE(client()->lastFetchedUser().isNull());
}

TEST_F(AuthTest, LoginWithAMissingFieldCompletesWithAnError) {
  struct Case {
    std::optional<std::string> user, pass;
  } cases[] = {{std::nullopt, "secret"}, {"ann@example.com", std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    Outcome direct;
    client()->loginWithUser(c.user, c.pass, direct.completion());
    // A missing username or password fails at once, before any request is made.
    ASSERT_TRUE(direct.called) << "called at once, without a request";
    ASSERT_TRUE(direct.error);
    EXPECT_EQ(direct.error->domain, kTPAPIClientErrorDomain);
    EXPECT_EQ(direct.error->code, kTPAPIClientMissingCredentials);

    // The TDUser path must give the same error and must not leave the login flag set.
    Outcome flow = logIn(c.user, c.pass);
    ASSERT_TRUE(flow.called);
    EXPECT_EQ(flow.error, direct.error);
    EXPECT_FALSE(TDUser::loginInProgress());
  }
  settle();
  // None of the three cases sent an auth request.
  EXPECT_EQ(cloud.count("POST /auth"), 0u);
}

TEST_F(AuthTest, AccountAnswerWithoutAccessTokenIsAnErrorAndKeepsTheToken) {
  struct Case {
    const char* route;
    std::function<void(Outcome&)> call;
  } cases[] = {
      {"POST /auth", [this](Outcome& o) { client()->loginWithUser("ann@example.com", "secret", o.completion()); }},
      {"POST /signup", [this](Outcome& o) { client()->signupWithEmail("ann@example.com", "secret", o.completion()); }},
      {"PUT /rpc/update_anonymous",
       [this](Outcome& o) { client()->updateAnonymousWithEmail("ann@example.com", "secret", o.completion()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    // Each case starts with a fresh token so the check that the token is kept compares against
    // that case's own value.
    std::string token = cloud.issueToken("anon-0123456789@zeltoapp.com");
    client()->setAccessToken(token);
    posted.clear();
    // Answers 200 with a user record but no access token.
    cloud.route(c.route, [](const SeenRequest&) { return json(200, Value::dictOf({{"email", "ann@example.com"}})); });
    Outcome o;
    c.call(o);
    settle([&] { return o.called; });
    ASSERT_TRUE(o.called);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->domain, kTPAPIClientErrorDomain);
    // A success answer without a token is turned into a client error, the stored token and header
    // stay as they were, and no notification is posted.
    EXPECT_EQ(o.error->code, kTPAPIClientMissingAccessToken);
    EXPECT_EQ(client()->accessToken(), token);
    EXPECT_EQ(client()->valueForHTTPHeader("Authorization"), "JWT " + token);
    EXPECT_EQ(postedCount(kTDUserLoggedOutNotification), 0);
    EXPECT_EQ(postedCount(kTDUserLoggedInNotification), 0);
    // Restores the server's own handler before the next case.
    cloud.route(c.route, nullptr);
  }
}

TEST_F(AuthTest, FailedLoginPutsTheStoredTokensAuthorizationBack) {
  std::string anonymous = startAnonymous();
  cloud.addAccount("ann@example.com", "secret");
  Outcome login;
  client()->loginWithUser("ann@example.com", "wrong", login.completion());
  settle([&] { return login.called; });
  ASSERT_TRUE(login.error);
  EXPECT_EQ(login.error->code, 401);
  auto sent = cloud.requests("POST /auth").at(0);
  // The login request carries no Authorization header, even though an anonymous token is stored.
  EXPECT_FALSE(sent.header("Authorization"));
  EXPECT_EQ(sent.json, Value::dictOf({{"username", "ann@example.com"}, {"password", "wrong"}}));
  // After the 401 the header goes back to the stored anonymous token.
  EXPECT_EQ(client()->valueForHTTPHeader("Authorization"), "JWT " + anonymous);
  EXPECT_EQ(client()->accessToken(), anonymous);
}

TEST_F(AuthTest, SignUpRefusedWithAServerText) {
  cloud.route("POST /signup", [](const SeenRequest&) {
    return json(400, Value::dictOf({{"error", "Email taken"}, {"message", "Try logging in"}}));
  });
  Outcome direct;
  // With no password, the sign-up body holds only the email.
  client()->signupWithEmail("ann@example.com", std::nullopt, direct.completion());
  settle([&] { return direct.called; });
  ASSERT_TRUE(direct.error);
  EXPECT_EQ(direct.error->domain, kZeltoServerErrorDomain);
  EXPECT_EQ(direct.error->code, 400);
  // The server's "error" text becomes the error's message, and the completion still gets the raw
  // answer as its result.
  EXPECT_EQ(direct.error->userInfo["message"], Value("Email taken"));
  EXPECT_EQ(direct.result["error"], Value("Email taken"));
  EXPECT_EQ(cloud.requests("POST /signup").at(0).json, Value::dictOf({{"email", "ann@example.com"}}));

  // The silent sign-up carries the server's texts and stores nothing.
  Outcome silent;
  // The silent sign-up uses the server's "error" text as the description and its "message" text as
  // the message.
  client()->silentSignupWithCompletion(silent.completion());
  settle([&] { return silent.called; });
  ASSERT_TRUE(silent.error);
  EXPECT_EQ(silent.error->localizedDescription(), "Email taken");
  EXPECT_EQ(silent.error->userInfo["message"], Value("Try logging in"));
  // A refused silent sign-up stores no token in either slot and clears its in-progress flag.
  EXPECT_FALSE(item(kAccessTokenService));
  EXPECT_FALSE(item(kAnonymousTokenService));
  EXPECT_FALSE(silentSignupInProgress());
}

TEST_F(AuthTest, SecondSilentSignUpWhileOneRunsIsRefused) {
  Outcome first, second;
  client()->silentSignupWithCompletion(first.completion());
  client()->silentSignupWithCompletion(second.completion());
  // The second call fails at once, before the first has had any answer.
  ASSERT_TRUE(second.called);
  ASSERT_TRUE(second.error);
  EXPECT_EQ(second.error->domain, kTPAPIClientErrorDomain);
  EXPECT_EQ(second.error->code, kTPAPIClientLoginInProgress);
  EXPECT_EQ(second.error->localizedDescription(), "Login in progress");
  settle([&] { return first.called; });
  EXPECT_FALSE(first.error);
  // Only the first call sent a sign-up.
  EXPECT_EQ(cloud.count("POST /signup"), 1u);
}

TEST_F(AuthTest, SilentSignUpStaysOutWhileALoginRuns) {
  cloud.addAccount("ann@example.com", "secret");
  // Holds the login's 401 answer so the login is still running when the silent sign-up is tried.
  HeldRoute held(cloud, "POST /auth", [](const SeenRequest&) { return json(401, Value::dictOf({{"error", "no"}})); });
  Outcome login;
  TDUser::loginWithUser("ann@example.com", "secret", login.completion());
  ASSERT_TRUE(TDUser::loginInProgress());
  Outcome silent;
  client()->silentSignupWithCompletion(silent.completion());
  // The silent sign-up does not start while a login runs.
  EXPECT_FALSE(silentSignupInProgress());
  held.release();
  settle([&] { return login.called; });
  // A second settle drains any work the failed login queued, in case it started the sign-up late.
  settle();
  // The refused silent sign-up never runs its completion and sends nothing, even after the login
  // has ended.
  EXPECT_FALSE(silent.called);
  EXPECT_EQ(cloud.count("POST /signup"), 0u);
  EXPECT_FALSE(TDUser::loginInProgress());
}

TEST_F(AuthTest, SignUpAnswerWhileARealAccountIsLoadedIsDropped) {
  // Loads a real account before a sign-up is sent.
  TDUser::sharedInstance()->fillWithDictionary(Value::dictOf({{"email", "ann@example.com"}}));
  Outcome o;
  client()->signupWithEmail("bob@example.com", std::string("pw"), o.completion());
  settle();
  EXPECT_EQ(cloud.count("POST /signup"), 1u);
  // The sign-up request goes out, but its answer is dropped: no completion, no stored token and no
  // notification.
  EXPECT_FALSE(o.called);
  EXPECT_FALSE(item(kAccessTokenService));
  EXPECT_TRUE(posted.empty());
}

TEST_F(AuthTest, RecoverAccountAndOneTimeToken) {
  // The outer optional is set when the callback runs; an empty inner value means it ran with no
  // error.
  std::optional<std::optional<ns::Error>> recovered;
  client()->recoverAccountWithEmail("ann@example.com", [&](const std::optional<ns::Error>& e) { recovered = e; });
  settle([&] { return recovered.has_value(); });
  ASSERT_TRUE(recovered);
  EXPECT_FALSE(*recovered);
  auto sent = cloud.requests("POST /recover_account").at(0);
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
  EXPECT_EQ(sent.json, Value::dictOf({{"email", "ann@example.com"}}));

  Outcome refused;
  client()->generateUserTokenWithCompletion(refused.completion());
  settle([&] { return refused.called; });
  // Without a stored token, the token request is refused with 401 and gives a null result.
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->code, 401);
  EXPECT_TRUE(refused.result.isNull());

  std::string token = cloud.issueToken("ann@example.com");
  storeItem(kAccessTokenService, token);
  Outcome once;
  client()->generateUserTokenWithCompletion(once.completion());
  settle([&] { return once.called; });
  EXPECT_FALSE(once.error);
  ASSERT_TRUE(once.result.isString());
  // With a stored token the result is a one-time token string starting with "once-", and the
  // request carries the stored token.
  EXPECT_TRUE(once.result.string().starts_with("once-"));
  EXPECT_EQ(cloud.requests("POST /u/i/generate_token").back().header("Authorization"), "JWT " + token);
}

TEST_F(AuthTest, LoggedInTests) {
  struct Case {
    bool token;
    // A null record means the user is never filled, so it stays not loaded.
    Value record;  // null: the user is not loaded
    bool possiblyAnonymous, notAnonymous;
    // Defaults to false, so the rows that leave it out set no flag.
    bool anonymousFlag = false;  // set on a user that is not loaded
  } cases[] = {
      {false, Value(), false, false},
      {true, Value(), true, true},
      {true, Value(), true, true, true},
      {true, Value::dictOf({{"email", "anon-0123456789@zeltoapp.com"}}), true, false},
      {true, Value::dictOf({{"email", "ann@example.com"}}), true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record.description());
    // Each row starts from a reset user and sets or removes the stored token.
    TDUser::resetForTesting();
    if (c.token)
      storeItem(kAccessTokenService, "t");
    else
      ns::Keychain::shared().deletePasswordForService(kAccessTokenService, kTokenAccount);
    if (!c.record.isNull()) TDUser::sharedInstance()->fillWithDictionary(c.record);
    // The third row sets the anonymous flag on a user that was never loaded and still expects
    // not-anonymous to be true; only a loaded record with an anonymous address makes it false.
    if (c.anonymousFlag) TDUser::sharedInstance()->setIsAnonymous(true);
    EXPECT_EQ(client()->isLoggedInPossiblyAnonymous(), c.possiblyAnonymous);
    EXPECT_EQ(client()->isLoggedInNotAnonymous(), c.notAnonymous);
  }
}

TEST_F(AuthTest, StoreFailuresCountAsNoTokenAndNeverLogTheToken) {
  std::string token = "secret-token-value";
  client()->setAccessToken(token);
  ns::Keychain::setFailReads(true);
  // A failed read counts as no token, so the client is not logged in at all.
  EXPECT_FALSE(client()->accessToken());
  EXPECT_FALSE(client()->isLoggedInPossiblyAnonymous());
  ns::Keychain::setFailReads(false);
  // Once reads work again the stored token is back, so the failure did not erase it.
  EXPECT_EQ(client()->accessToken(), token);

  // A failed write still moves the Authorization header.
  ns::Keychain::setFailWrites(true);
  client()->setAccessToken("other-secret");
  // The header takes the new token even though the store write failed.
  EXPECT_EQ(client()->valueForHTTPHeader("Authorization"), "JWT other-secret");
  // The store still holds the old token because the write failed.
  EXPECT_EQ(client()->accessToken(), token);
  client()->clearToken();
  // clearToken removes the header and posts a logged-out notification even while writes fail.
  EXPECT_FALSE(client()->valueForHTTPHeader("Authorization"));
  EXPECT_EQ(postedCount(kTDUserLoggedOutNotification), 1);
  ns::Keychain::setFailWrites(false);

  settle();
  auto logged = cloud.requests("POST /log/events/");
  // The two failed reads and the failed write should give at least three log events.
  EXPECT_GE(logged.size(), 3u) << "each failure is logged";
  for (const auto& line : logged) {
    // Both token values contain "secret", so this one search covers them both.
    EXPECT_EQ(line.body.find("secret"), std::string::npos) << line.body;
  }
}

}  // namespace
}  // namespace zelto::test
