// The website tools scenario: a rectangle made a video, a text layer a text
// input and a rectangle a submit button, then the form tool's menu for the
// two form objects together.
#include <gtest/gtest.h>

#include "platform/foundation/file_manager.h"
#include "tests/apps/zelto-sim/play_scenario.h"

namespace website_tools_scenario {

using zelto::test::linesOf;
using zelto::test::playScenario;

TEST(WebsiteToolsScenarioTest, TheToolsMakeAVideoATextInputAndASubmitButton) {
  int status = -1;
  const std::string out = ::testing::TempDir() + "website-tools";
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/website-tools.json", &status, out);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto tools = linesOf(trace, "websiteTool");
  ASSERT_EQ(tools.size(), 5u);

  // From the panel the video tool goes straight to its sheet; a YouTube
  // link keeps only autoplay.
  const rt::Value& video = tools[0];
  EXPECT_TRUE(video["menus"].array().empty());
  EXPECT_EQ(video["sheet"]["class"], rt::Value("TPVideoURLEntryController"));
  EXPECT_EQ(video["sheetUp"], rt::Value(false));
  EXPECT_EQ(video["message"], rt::Value("Created embedded video"));
  EXPECT_EQ(video["highlighted"], rt::Value(true));
  const rt::Value& hero = video["layers"].array().at(0);
  EXPECT_EQ(hero["viewType"], rt::Value("TDModelVideoView"));
  EXPECT_EQ(hero["videoURL"], rt::Value("https://youtu.be/aqz-KE-bpKQ"));
  EXPECT_EQ(hero["autoplay"], rt::Value(true));
  for (const char* key : {"loop", "noControls", "cover"}) EXPECT_EQ(hero[key], rt::Value(false)) << key;

  const rt::Value& input = tools[1];
  EXPECT_EQ(input["menus"].array().at(0)["items"],
            rt::Value::arrayOf({"[Set Layer As...]", "Text Input", "Submit Button"}));
  EXPECT_EQ(input["message"], rt::Value("Created a Form Text Input"));
  EXPECT_EQ(input["layers"].array().at(0)["viewType"], rt::Value("TDModelTextView"));

  // A rectangle cannot be a text input; a bad address keeps the sheet up.
  const rt::Value& refused = tools[2];
  EXPECT_EQ(refused["menus"].array().at(0)["items"],
            rt::Value::arrayOf({"[Set Layer As...]", "[Text Input]", "Submit Button"}));
  EXPECT_EQ(refused["sheet"]["success"]["chosen"], rt::Value("Home"));
  EXPECT_EQ(refused["error"], rt::Value("Invalid Email Address"));
  EXPECT_EQ(refused["sheetUp"], rt::Value(true));
  EXPECT_TRUE(refused["layers"].array().at(0)["actions"].array().empty());

  const rt::Value& submit = tools[3];
  EXPECT_EQ(submit["sheetUp"], rt::Value(false));
  EXPECT_EQ(submit["message"], rt::Value("Created a Form Submit Button"));
  const rt::Value& send = submit["layers"].array().at(0);
  EXPECT_TRUE(send["viewType"].isNull());
  ASSERT_EQ(send["actions"].array().size(), 1u);
  const rt::Value& action = send["actions"].array().at(0);
  EXPECT_EQ(action["model_class"], rt::Value("TDModelSubmitAction"));
  EXPECT_EQ(action["email"], rt::Value("hello@example.com"));
  EXPECT_EQ(action["successScreenID"], rt::Value("ARTBOARD-THANKS"));
  EXPECT_EQ(action["failureScreenID"], rt::Value("ARTBOARD-OOPS"));

  // A text input and a submit button share no name: only removal, as "Form".
  const rt::Value& both = tools[4];
  EXPECT_EQ(both["highlighted"], rt::Value(true));
  ASSERT_EQ(both["menus"].array().size(), 1u);
  EXPECT_EQ(both["menus"].array().at(0)["title"], rt::Value("Edit"));
  EXPECT_EQ(both["menus"].array().at(0)["items"], rt::Value::arrayOf({"Remove Form Settings"}));

  EXPECT_TRUE(ns::fileExists(out + "/website-tools-panel.png"));
}

}  // namespace website_tools_scenario
