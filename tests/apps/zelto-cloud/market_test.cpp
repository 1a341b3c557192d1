// The widget market pages: a list of services, a page per service with its
// snippet, the bare snippet, and links in the forms the widget sheet sorts
// (market pages inside, snippet and sign-up pages for the browser).
#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "tests/apps/zelto-cloud/cloud_api.h"

namespace zelto::test {
namespace {

std::vector<std::string> marketLinks(const std::string& html) {
  std::vector<std::string> links;
  static const std::regex href("href=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), href); it != std::sregex_iterator(); ++it)
    links.push_back((*it)[1].str());
  return links;
}

TEST(CloudMarket, ListsTheWidgetsWithLinksToTheirPages) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  for (const char* path : {"/market?webview=1", "/market", "/market/"}) {
    Answer list = api.get(path);
    ASSERT_EQ(list.status, 200) << path;
    EXPECT_NE(list.contentType.find("text/html"), std::string::npos) << path;
    const auto links = marketLinks(list.raw);
    EXPECT_EQ(links, (std::vector<std::string>{"/market/chat", "/market/analytics", "/market/map", "/signup"}))
        << path;
  }
}

TEST(CloudMarket, AWidgetPageShowsItsSnippetEscapedAndLinksOut) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  Answer chat = api.get("/market/chat?webview=1");
  ASSERT_EQ(chat.status, 200);
  EXPECT_NE(chat.raw.find("&lt;script src=&#39;https://widgets.example.org/chat.js&#39; async&gt;&lt;/script&gt;"),
            std::string::npos);
  EXPECT_EQ(chat.raw.find("<script src="), std::string::npos) << "the snippet is shown, never run";
  EXPECT_EQ(marketLinks(chat.raw),
            (std::vector<std::string>{"/snippet/chat", "https://example.org/chat/signup", "/market"}));

  Answer map = api.get("/snippet/map");
  ASSERT_EQ(map.status, 200);
  EXPECT_NE(map.contentType.find("text/plain"), std::string::npos);
  EXPECT_EQ(map.raw, "https://example.org/w");
}

TEST(CloudMarket, UnknownWidgetsAreNotFound) {
  LocalCloud cloud;
  CloudAPI api(cloud);
  for (const char* path : {"/market/none", "/snippet/none", "/market/chat/more"}) {
    Answer answer = api.get(path);
    EXPECT_EQ(answer.status, 404) << path;
  }
}

}  // namespace
}  // namespace zelto::test
