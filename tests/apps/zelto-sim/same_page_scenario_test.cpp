// The same-page example: artboards joined and detached on the canvas
// overlay, as a user would click them, with the pictures of the open overlay.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/apps/zelto-sim/play_scenario.h"

namespace same_page_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

rt::Value samePageNames(std::initializer_list<std::initializer_list<const char*>> groups) {
  rt::Value::Array out;
  for (const auto& group : groups) {
    rt::Value::Array names;
    for (const char* name : group) names.push_back(rt::Value(name));
    out.push_back(rt::Value(names));
  }
  return rt::Value(out);
}

TEST(SamePageScenarioTest, JoinsAndDetachesArtboardsOnTheCanvas) {
  const std::string dir = ::testing::TempDir() + "same-page/";
  std::filesystem::create_directories(dir);
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/same-page.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto presses = linesOf(trace, "samePagePress");
  ASSERT_EQ(presses.size(), 5u);
  EXPECT_EQ(presses[0]["groups"], samePageNames({{"Landing", "Promo"}}));
  EXPECT_EQ(presses[1]["groups"], samePageNames({{"Landing", "Promo"}, {"Desktop", "Tablet"}}));
  EXPECT_EQ(presses[2]["groups"], samePageNames({{"Landing", "Promo"}, {"Desktop", "Tablet", "Mobile"}}));
  // Promo leaves Landing, whose group falls below two and goes.
  EXPECT_EQ(presses[3]["groups"], samePageNames({{"Desktop", "Tablet", "Mobile", "Promo"}}));
  EXPECT_EQ(presses[3]["popup"], rt::Value("Artboards Connected as Same Page"));
  // Pressed again, Promo is a member and detaches.
  EXPECT_EQ(presses[4]["groups"], samePageNames({{"Desktop", "Tablet", "Mobile"}}));
  EXPECT_EQ(presses[4]["popup"], rt::Value("Artboard Detached as Same Page"));
  for (const auto& press : presses) EXPECT_EQ(press["open"], rt::Value(false));

  // Desktop's overlay once Tablet and Mobile joined: both members, then
  // Landing (1024 wide) and Promo (600 wide) of another group, the note on
  // two lines for both: Landing is wide enough for one line, but not as the
  // zoomed-out canvas shows it.
  auto opened = linesOf(trace, "samePage");
  const rt::Value* joined = nullptr;
  for (const auto& line : opened)
    if (!joined && line["artboard"] == rt::Value("Desktop") && line["buttons"].size() == 4 &&
        line["buttons"].at(1)["title"] == rt::Value("Connected"))
      joined = &line;
  ASSERT_TRUE(joined);
  const rt::Value& buttons = (*joined)["buttons"];
  EXPECT_EQ(buttons.at(0)["title"], rt::Value("Connected"));
  EXPECT_EQ(buttons.at(2)["artboard"], rt::Value("Landing"));
  EXPECT_EQ(buttons.at(2)["title"], rt::Value("Connect\n\n( Connected\nto Another )"));
  EXPECT_EQ(buttons.at(3)["artboard"], rt::Value("Promo"));
  EXPECT_EQ(buttons.at(3)["title"], rt::Value("Connect\n\n( Connected\nto Another )"));

  auto hovers = linesOf(trace, "samePageHover");
  ASSERT_FALSE(hovers.empty());
  EXPECT_EQ(hovers[0]["hovered"], rt::Value(true));
  for (const char* picture : {"same-page-connect.png", "same-page-detach.png", "same-page-detached.png"})
    EXPECT_TRUE(std::filesystem::exists(dir + picture)) << picture;
}

}  // namespace same_page_scenario
