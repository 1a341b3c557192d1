#include <gtest/gtest.h>

#include "plugin/cloud/api_client.h"

namespace zelto {
namespace {

TEST(LinkTokenTest, AppendsOrKeeps) {
  struct Case {
    const char* link;
    const char* expected;
  } cases[] = {
      {"https://app.example/#/projects", "https://app.example/#/projects?t=tok%20en"},
      {"https://app.example/p?x=1", "https://app.example/p?x=1&t=tok%20en"},
      {"https://app.example/p?t=other", "https://app.example/p?t=other"},
      {"https://app.example/p?x=1&t=other", "https://app.example/p?x=1&t=other"},
  };
  for (const auto& c : cases) EXPECT_EQ(TPAPIClient::linkByAppendingToken(c.link, "tok en"), c.expected) << c.link;
}

}  // namespace
}  // namespace zelto
