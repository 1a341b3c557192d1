// Logging out against the local cloud over real sockets.
#include <gtest/gtest.h>

#include "tests/plugin/cloud/cloud_fixture.h"
#include "tests/support/cloud_server.h"

namespace zelto::test {
namespace {

// The account calls go to the local cloud; the log still goes to the
// scripted server, which records it.
class LocalCloudAccountTest : public CloudTest {
 protected:
  void SetUp() override {
    CloudTest::SetUp();
    setenv("ZELTO_API_URL", local.baseURL().c_str(), 1);
  }

  // The status the local cloud gives a user fetch made with `token`.
  long userFetchStatus(const std::string& token) {
    ns::URLRequest request;
    request.url = local.url("/users/me");
    request.setHeader("Authorization", "JWT " + token);
    auto result = ns::URLSession::shared().sendSynchronous(request, 10);
    return result.response ? result.response->statusCode : 0;
  }

  LocalCloud local;
};

TEST_F(LocalCloudAccountTest, TheTokenALogoutDropsNoLongerWorksAndTheAnonymousOneStillDoes) {
  Outcome started;
  TDUser::sharedInstance()->fetchUserInfoWithCompletion(started.completion());
  settle([&] { return started.called; });
  ASSERT_FALSE(started.error);
  const std::string anonymous = client()->accessToken().value_or("");

  local.signUp("ann@example.test", "secret");
  Outcome login;
  TDUser::loginWithUser("ann@example.test", "secret", login.completion());
  settle([&] { return login.called; });
  ASSERT_FALSE(login.error);
  const std::string real = client()->accessToken().value_or("");
  ASSERT_NE(real, anonymous);
  ASSERT_EQ(userFetchStatus(real), 200);
  posted.clear();

  client()->logout();
  settle();
  EXPECT_EQ(userFetchStatus(real), 401);
  EXPECT_EQ(userFetchStatus(anonymous), 200);
  EXPECT_EQ(client()->accessToken(), anonymous);
  EXPECT_TRUE(TDUser::sharedInstance()->isAnonymous());
  EXPECT_EQ(postedCount(kTDUserLoggedOutNotification), 1);
  for (const auto& line : cloud.requests("POST /log/events/"))
    EXPECT_EQ(line.body.find("logout"), std::string::npos) << line.body;
}

}  // namespace
}  // namespace zelto::test
