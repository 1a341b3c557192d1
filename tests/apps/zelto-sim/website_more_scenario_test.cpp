// The website More example: fixed position and home page from the More
// menu, the page's meta tags and font fallbacks, and the hints over the
// website buttons, with their pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/apps/zelto-sim/play_scenario.h"

namespace website_more_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

// Builds an array of strings from a brace list, the shape the trace uses for menu items and home
// pages.
rt::Value titles(std::initializer_list<const char*> items) {
  rt::Value::Array out;
  for (const char* item : items) out.push_back(rt::Value(item));
  return rt::Value(out);
}

TEST(WebsiteMoreScenarioTest, FixesAHeaderMovesTheHomeEditsPageTextAndShowsTheHints) {
  // The trailing slash lets picture names be appended directly when the files are checked at the
  // end.
  const std::string dir = ::testing::TempDir() + "website-more/";
  std::filesystem::create_directories(dir);
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/website-more.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto menus = linesOf(trace, "moreMenu");
  // Four menu lines are expected, but only the first three are compared.
  ASSERT_EQ(menus.size(), 4u);
  EXPECT_EQ(menus[0]["items"], titles({"Widgets"}));
  EXPECT_EQ(menus[1]["items"], titles({"Hover Effect", "Animation", "Set Fixed Position (Sticky)", "Widgets",
                                       "Show Overlay"}));
  EXPECT_EQ(menus[2]["items"], titles({"Set as Home", "Widgets"}));

  auto chosen = linesOf(trace, "moreMenuItem");
  ASSERT_EQ(chosen.size(), 3u);
  EXPECT_EQ(chosen[0]["popup"], rt::Value("Selection now has a fixed position"));
  EXPECT_EQ(chosen[0]["fixed"]["Header"], rt::Value(true));
  // The second menu choice still reports Home as the home page; only the third moves it to About.
  EXPECT_EQ(chosen[1]["home"], titles({"Home"}));
  EXPECT_EQ(chosen[2]["popup"], rt::Value("About is now set as the Home page"));
  EXPECT_EQ(chosen[2]["home"], titles({"About"}));
  auto stored = linesOf(trace, "stored");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["values"]["isFixedPosition"], rt::Value(true));

  auto texts = linesOf(trace, "pageText");
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0]["open"], rt::Value(true));
  EXPECT_TRUE(texts[0]["stored"].isNull());
  // Curly double quotes become plain ones; curly single quotes stay.
  const rt::Value meta("<meta name=\"description\" content=\"Websites from your designs, it\u2019s \u2018easy\u2019\">");
  EXPECT_EQ(texts[1]["stored"], meta);
  EXPECT_EQ(texts[1]["open"], rt::Value(false));
  // Reopened, the sheet shows the stored text; cancelled, it stays.
  EXPECT_EQ(texts[2]["shown"], meta);
  EXPECT_EQ(texts[2]["stored"], meta);
  EXPECT_EQ(texts[3]["stored"], rt::Value("Helvetica, Arial, sans-serif"));

  auto hints = linesOf(trace, "browserHint");
  ASSERT_EQ(hints.size(), 4u);
  EXPECT_EQ(hints[0]["started"], rt::Value(true));
  EXPECT_EQ(hints[0]["popup"]["visible"], rt::Value(true));
  EXPECT_EQ(hints[0]["popup"]["alpha"], rt::Value(1.0));
  // The tall page has scrolled up inside the frame.
  const double before = hints[0]["popup"]["picture"]["frame"].at(1).doubleValue();
  const double after = hints[1]["popup"]["picture"]["frame"].at(1).doubleValue();
  EXPECT_LT(before, 0);
  EXPECT_GT(after, before);
  // The third hint hides the popup and starts the shimmer, and the fourth hides the shimmer.
  EXPECT_EQ(hints[2]["popup"]["visible"], rt::Value(false));
  EXPECT_EQ(hints[2]["shimmer"]["shimmering"], rt::Value(true));
  EXPECT_EQ(hints[3]["shimmer"]["visible"], rt::Value(false));

  // Each picture must have been saved by the scenario into `dir`.
  for (const char* picture : {"website-more-fixed.png", "website-more-home.png", "website-more-meta-tags.png",
                              "website-more-preview.png", "website-more-preview-scrolled.png",
                              "website-more-shimmer.png"})
    EXPECT_TRUE(std::filesystem::exists(dir + picture)) << picture;
}

}  // namespace website_more_scenario
