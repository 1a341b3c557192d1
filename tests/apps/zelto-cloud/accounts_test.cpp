// Accounts against the running server: sign-up, log-in, the user record, the
// anonymous account turned real, single-use link tokens, and what is stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/apps/zelto-cloud/cloud_api.h"

namespace zelto::test {
namespace {

// True only for exactly 64 lowercase hexadecimal characters; any upper-case letter or other length
// fails.
bool isHexToken(const std::string& s) {
  return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(CloudAccounts, SignUpGivesATokenThatReadsTheUserRecord) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  Answer signup = api.post("/signup", {{"email", "ann@example.com"}, {"password", "pa55word"}});
  ASSERT_EQ(signup.status, 201) << signup.raw;
  // value with an empty default makes a missing key fail isHexToken instead of throwing.
  std::string token = signup.body.value("access_token", "");
  EXPECT_TRUE(isHexToken(token)) << token;
  EXPECT_EQ(signup.body["email"], "ann@example.com");

  Answer me = api.get("/users/me", token);
  ASSERT_EQ(me.status, 200) << me.raw;
  EXPECT_EQ(me.body["email"], "ann@example.com");
  EXPECT_EQ(me.body["is_anonymous"], false);
  // The token reads the same account that the sign-up answer named.
  EXPECT_EQ(me.body["id"], signup.body["id"]);

  // A sign-up with no password, used here for an anonymous account, which the record marks with
  // is_anonymous.
  Answer anonymous = api.post("/signup", {{"email", "anon-3f9a0c11d2@zeltoapp.com"}});
  ASSERT_EQ(anonymous.status, 201) << anonymous.raw;
  Answer anonMe = api.get("/users/me", anonymous.body["access_token"]);
  EXPECT_EQ(anonMe.body["email"], "anon-3f9a0c11d2@zeltoapp.com");
  EXPECT_EQ(anonMe.body["is_anonymous"], true);
}

TEST(CloudAccounts, SignUpRefusalsCarryTheReason) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  // Pre-existing account so that the last case can hit a duplicate.
  cloud.signUp("taken@example.com");
  struct Case {
    json body;
    std::string error;
  } cases[] = {
      {json::object(), "E-mail is required"},
      {{{"email", "not-an-address"}, {"password", "x"}}, "Enter a valid e-mail address"},
      {{{"email", "real@example.com"}}, "A password is required"},
      {{{"email", "TAKEN@example.com"}, {"password", "x"}}, "An account with this e-mail already exists"},
  };
  for (const auto& c : cases) {
    Answer a = api.post("/signup", c.body);
    EXPECT_EQ(a.status, 400) << c.body.dump();
    EXPECT_EQ(a.error(), c.error) << c.body.dump();
    // Both the error and the message field must carry the same reason text.
    EXPECT_EQ(a.body.value("message", ""), c.error) << "the message repeats the error";
  }
}

TEST(CloudAccounts, ProtectedRoutesAnswer401WithoutAValidToken) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  const std::pair<const char*, const char*> routes[] = {
      {"GET", "/users/me"},
      {"POST", "/u/i/generate_token"},
      {"POST", "/generate_upload_url"},
      {"GET", "/registry/page-1/registry.json"},
      {"GET", "/v2/users/me/projects/"},
      {"POST", "/v2/users/me/projects"},
      {"GET", "/v2/users/me/team_memberships"},
      {"PUT", "/rpc/update_anonymous"},
      {"POST", "/apps/"},
      {"GET", "/apps/"},
      {"POST", "/releases/"},
      {"POST", "/gifs/"},
  };
  const std::pair<const char*, std::string> credentials[] = {
      {"none", ""}, {"unknown token", "JWT " + std::string(64, 'a')}, {"other scheme", "Bearer " + token}};
  for (const auto& [method, path] : routes) {
    for (const auto& [what, header] : credentials) {
      httplib::Headers headers;
      // With no credential, the Authorization header is left out entirely rather than sent empty.
      if (!header.empty()) headers.emplace("Authorization", header);
      // Every route gets the same "{}" body, so each answer depends only on the credential.
      Answer a = api.send(method, path, "{}", "application/json", "", headers);
      EXPECT_EQ(a.status, 401) << method << " " << path << " with " << what;
      EXPECT_FALSE(a.error().empty()) << method << " " << path;
    }
  }
}

TEST(CloudAccounts, LogInChecksThePassword) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  // The sign-up token is kept to check that each log-in issues a different one.
  std::string first = cloud.signUp("ann@example.com", "right-password");
  // An anonymous account has no password, so any log-in to it is refused with 401.
  cloud.signUp("anon-0a1b2c3d4e@zeltoapp.com", std::nullopt);
  struct Case {
    const char* what;
    json body;
    int status;
  } cases[] = {
      {"right password", {{"username", "ann@example.com"}, {"password", "right-password"}}, 200},
      {"e-mail in other case", {{"username", "ANN@example.com"}, {"password", "right-password"}}, 200},
      {"wrong password", {{"username", "ann@example.com"}, {"password", "wrong-password"}}, 401},
      {"unknown user", {{"username", "bob@example.com"}, {"password", "right-password"}}, 401},
      {"anonymous account", {{"username", "anon-0a1b2c3d4e@zeltoapp.com"}, {"password", "x"}}, 401},
      {"no password", {{"username", "ann@example.com"}}, 400},
      {"no user name", {{"password", "right-password"}}, 400},
  };
  for (const auto& c : cases) {
    Answer a = api.post("/auth", c.body);
    EXPECT_EQ(a.status, c.status) << c.what << ": " << a.raw;
    // Successful log-ins must return a new well-formed token that reads ann's record. Refusals
    // must carry an error and no access_token.
    if (c.status == 200) {
      std::string token = a.body.value("access_token", "");
      EXPECT_TRUE(isHexToken(token)) << c.what;
      EXPECT_NE(token, first) << "every log-in is a new session";
      EXPECT_EQ(api.get("/users/me", token).body["email"], "ann@example.com");
    } else {
      EXPECT_FALSE(a.error().empty()) << c.what;
      EXPECT_FALSE(a.body.contains("access_token")) << c.what;
    }
  }
}

TEST(CloudAccounts, UpdateAnonymousMakesTheAccountRealInEitherBodyEncoding) {
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
  } cases[] = {
      {"JSON", "application/json", R"({"email":"ann@example.com","password":"pa55word"})"},
      {"form", "application/x-www-form-urlencoded", "email=ann%40example.com&password=pa55word"},
  };
  for (const auto& c : cases) {
    // A new server for each encoding, so the address taken by the first case is free for the
    // second.
    LocalCloud cloud;
    CloudAPI api(cloud);
    std::string anonymous = cloud.signUp("anon-77aa88bb99@zeltoapp.com", std::nullopt);
    Answer a = api.send("PUT", "/rpc/update_anonymous", c.body, c.contentType, anonymous);
    ASSERT_EQ(a.status, 200) << c.what << ": " << a.raw;
    std::string token = a.body.value("access_token", "");
    EXPECT_TRUE(isHexToken(token)) << c.what;
    Answer me = api.get("/users/me", token);
    EXPECT_EQ(me.body["email"], "ann@example.com") << c.what;
    EXPECT_EQ(me.body["is_anonymous"], false) << c.what;
    // The same account, now with a password.
    Answer login = api.post("/auth", {{"username", "ann@example.com"}, {"password", "pa55word"}});
    EXPECT_EQ(login.status, 200) << c.what;
    EXPECT_EQ(login.body["id"], me.body["id"]) << c.what;
    // Once real, the account is no longer anonymous: the plug-in signs up instead.
    Answer again = api.send("PUT", "/rpc/update_anonymous", c.body, c.contentType, token);
    // The upgraded account's token is refused with 403, so an account can be upgraded only while
    // it is anonymous.
    EXPECT_EQ(again.status, 403) << c.what;
  }
}

TEST(CloudAccounts, UpdateAnonymousRefusals) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  cloud.signUp("taken@example.com");
  std::string anonymous = cloud.signUp("anon-1234567890@zeltoapp.com", std::nullopt);
  json good = {{"email", "new@example.com"}, {"password", "x"}};
  // Without a token the upgrade is refused with 401.
  EXPECT_EQ(api.put("/rpc/update_anonymous", good).status, 401);
  Answer taken = api.put("/rpc/update_anonymous", {{"email", "taken@example.com"}, {"password", "x"}}, anonymous);
  EXPECT_EQ(taken.status, 400);
  EXPECT_EQ(taken.error(), "An account with this e-mail already exists");
  // Missing password gives 400.
  EXPECT_EQ(api.put("/rpc/update_anonymous", {{"email", "new@example.com"}}, anonymous).status, 400);
  // Nothing changed by the refusals.
  EXPECT_EQ(api.get("/users/me", anonymous).body["is_anonymous"], true);
}

TEST(CloudAccounts, RecoveryAnswersAlikeForKnownAndUnknownEmails) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  cloud.signUp("ann@example.com");
  Answer known = api.post("/recover_account", {{"email", "ann@example.com"}});
  Answer unknown = api.post("/recover_account", {{"email", "nobody@example.com"}});
  EXPECT_EQ(known.status, 200);
  // Byte-for-byte the same answer, so the reply does not show whether the e-mail has an account.
  EXPECT_EQ(known.raw, unknown.raw);
  // A body without an e-mail is still refused with 400.
  EXPECT_EQ(api.post("/recover_account", json::object()).status, 400);
}

TEST(CloudAccounts, LinkTokensAreSingleUse) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  Answer generated = api.post("/u/i/generate_token", json::object(), token);
  ASSERT_EQ(generated.status, 200) << generated.raw;
  std::string once = generated.body.value("token", "");
  EXPECT_TRUE(isHexToken(once));
  EXPECT_NE(once, token) << "the long-lived token never goes into a link";

  Answer redeemed = api.post("/u/i/redeem_token", {{"token", once}});
  ASSERT_EQ(redeemed.status, 200) << redeemed.raw;
  EXPECT_EQ(api.get("/users/me", redeemed.body["access_token"]).body["email"], "ann@example.com");
  // Redeeming the same link token a second time is refused.
  EXPECT_EQ(api.post("/u/i/redeem_token", {{"token", once}}).status, 401) << "second use";
  // The long-lived access token is not accepted where a link token is expected.
  EXPECT_EQ(api.post("/u/i/redeem_token", {{"token", token}}).status, 401) << "an access token is no link token";
}

TEST(CloudAccounts, LinkTokensExpire) {
  auto options = LocalCloud::testOptions();
  // A negative lifetime makes each link token expired the moment it is issued.
  options.oneTimeTokenLifetime = std::chrono::seconds(-1);
  LocalCloud cloud(options);
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  std::string once = api.post("/u/i/generate_token", json::object(), token).body["token"];
  EXPECT_EQ(api.post("/u/i/redeem_token", {{"token", once}}).status, 401);
}

TEST(CloudAccounts, NeitherPasswordsNorTokensAreStoredInTheClear) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  const std::string password = "correct-horse-battery-staple";
  std::string token = api.post("/signup", {{"email", "ann@example.com"}, {"password", password}}).body["access_token"];
  std::string link = api.post("/u/i/generate_token", json::object(), token).body["token"];
  std::string everything;
  // Concatenates every regular file under the data folder so that one search covers the whole
  // store.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(cloud.dataFolder())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    everything += ss.str();
  }
  // Finding the e-mail shows the scan reached the stored account, so the three searches below that
  // find nothing are meaningful.
  ASSERT_NE(everything.find("ann@example.com"), std::string::npos) << "the account was written";
  EXPECT_EQ(everything.find(password), std::string::npos);
  EXPECT_EQ(everything.find(token), std::string::npos);
  EXPECT_EQ(everything.find(link), std::string::npos);
}

TEST(CloudAccounts, TokensEndWithTheirLifetime) {
  auto options = LocalCloud::testOptions();
  // Both sign-up and log-in tokens are refused immediately below.
  options.tokenLifetime = std::chrono::seconds(0);  // over as soon as issued
  LocalCloud cloud(options);
  CloudAPI api(cloud);
  std::string token = api.post("/signup", {{"email", "ann@example.com"}, {"password", "pw"}}).body["access_token"];
  EXPECT_EQ(api.get("/users/me", token).status, 401);
  std::string login = api.post("/auth", {{"username", "ann@example.com"}, {"password", "pw"}}).body["access_token"];
  EXPECT_EQ(api.get("/users/me", login).status, 401);
}

TEST(CloudAccounts, LogoutEndsThePresentedTokenOnly) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  std::string first = api.post("/signup", {{"email", "ann@example.com"}, {"password", "pw"}}).body["access_token"];
  std::string second = api.post("/auth", {{"username", "ann@example.com"}, {"password", "pw"}}).body["access_token"];
  // Logout answers 204 and ends only the token it was called with.
  EXPECT_EQ(api.post("/logout", json::object(), first).status, 204);
  EXPECT_EQ(api.get("/users/me", first).status, 401);
  EXPECT_EQ(api.post("/logout", json::object(), first).status, 401) << "already ended";
  // The other session from the log-in stays valid.
  EXPECT_EQ(api.get("/users/me", second).status, 200);
  // Logout without a token is refused with 401.
  EXPECT_EQ(api.post("/logout", json::object()).status, 401);
}

}  // namespace
}  // namespace zelto::test
