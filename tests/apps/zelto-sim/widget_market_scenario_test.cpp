// The widget market example: a bare link saved on a rectangle, a scope
// change that asks first, two artboards merged, and the market page's links
// sorted into the sheet, the browser or nowhere.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/apps/zelto-sim/play_scenario.h"

namespace widget_market_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

const char* const kChat = "<script src='https://widgets.example.org/chat.js'></script>";

TEST(WidgetMarketScenarioTest, SavesSnippetsWhereTheScopeSays) {
  const std::string dir = ::testing::TempDir() + "widget-market/";
  std::filesystem::create_directories(dir);
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/widget-market.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto lines = linesOf(trace, "widgetMarket");
  ASSERT_EQ(lines.size(), 10u);
  // The rectangle: its own scope, the link wrapped, a widget now.
  EXPECT_EQ(lines[0]["selected"], rt::Value(0));
  EXPECT_EQ(lines[0]["code"], rt::Value("https://example.org/w"));
  EXPECT_EQ(lines[0]["open"], rt::Value(false));
  EXPECT_EQ(lines[0]["layers"].at(0)["widgetSnippet"],
            rt::Value("<iframe style='width: 100%; height: 100%; margin:0; padding:0; border: none;' "
                      "src='https://example.org/w' ></iframe>"));
  EXPECT_EQ(lines[0]["layers"].at(0)["viewType"], rt::Value("TDModelWidget"));
  EXPECT_EQ(lines[0]["requests"].at(0).string().substr(0, 17), "http://127.0.0.1:");

  // A scope change after typing asks; Cancel keeps the scope and the text;
  // the sheet's Cancel closes without asking or saving.
  EXPECT_EQ(lines[2]["selected"], rt::Value(0));
  EXPECT_EQ(lines[2]["code"], rt::Value("<b>changed</b>"));
  EXPECT_EQ(lines[3]["open"], rt::Value(false));
  EXPECT_EQ(lines[3]["layers"].at(0)["widgetSnippet"], lines[0]["layers"].at(0)["widgetSnippet"]);

  // Two artboards, one with code: merged.
  EXPECT_EQ(lines[4]["enabled"], rt::Value(rt::Value::Array{false, true, true}));
  EXPECT_EQ(lines[4]["selected"], rt::Value(1));
  EXPECT_EQ(lines[4]["code"], rt::Value(std::string("\n\n") + kChat));
  for (const auto& layer : lines[5]["layers"].array())
    EXPECT_EQ(layer["widgetSnippet"], rt::Value(std::string("\n\n") + kChat)) << layer["name"].string();

  // Market links: inside reloaded with "?webview=1", a lookalike to the
  // browser, a file nowhere.
  EXPECT_EQ(lines[6]["decisions"].array().back()["policy"], rt::Value("cancel"));
  const std::string reloaded = lines[6]["requests"].array().back().string();
  EXPECT_EQ(reloaded, "http://127.0.0.1/market/chat?webview=1");
  std::vector<std::string> launched;
  for (const auto& launch : linesOf(trace, "launch")) launched.push_back(launch["argv"].array().back().string());
  EXPECT_EQ(launched, std::vector<std::string>{"http://127.0.0.1.evil.test/market?webview=1"});
  EXPECT_EQ(lines[8]["decisions"].array().back()["policy"], rt::Value("cancel"));
  EXPECT_EQ(lines[9]["pageSnippet"], rt::Value("<script>visits()</script>"));

  std::vector<std::string> asked;
  for (const auto& alert : linesOf(trace, "alert")) asked.push_back(alert["message"].string());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "You've made changes"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Multiple artboards"), asked.end());
  for (const char* picture : {"widget-market-element.png", "widget-market-artboards.png", "widget-market-page.png"})
    EXPECT_TRUE(std::filesystem::exists(dir + picture)) << picture;
}

}  // namespace widget_market_scenario
