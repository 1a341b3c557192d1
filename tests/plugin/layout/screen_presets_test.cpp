/*
 * Tests the screen-size preset table kept in user defaults. The table is a JSON dictionary with a
 * "platforms" name list and a "presets" dictionary that maps each platform to an array of preset
 * dictionaries. Reading stores the built-in table on first use, and helpers give titles, sizes and
 * menu texts. Index stepping wraps, while renaming and importing return a new table, or no result
 * when the input is refused.
 */
#include "plugin/layout/screen_presets.h"

#include <gtest/gtest.h>

#include "platform/foundation/json.h"
#include "platform/foundation/user_defaults.h"

namespace zelto::test {
namespace {

using rt::Value;

class ScreenPresetsTest : public ::testing::Test {
 protected:
  // Removing the defaults key before and after each test makes every test start with no table
  // stored yet.
  void SetUp() override { ns::UserDefaults::standard().removeObject(kAutoLayoutPlatformsDefaultsKey); }
  void TearDown() override { ns::UserDefaults::standard().removeObject(kAutoLayoutPlatformsDefaultsKey); }
  // Dereferences the parse result, so the literal JSON must be valid.
  static Value json(const char* text) { return *ns::parseJSON(text); }
};

TEST_F(ScreenPresetsTest, FirstReadStoresTheBuiltInTable) {
  // The first read finds nothing stored, so it writes the built-in table and returns it: three
  // platforms holding 17 presets in all.
  const Value table = storedPresets();
  EXPECT_EQ(ns::UserDefaults::standard().objectForKey(kAutoLayoutPlatformsDefaultsKey), table);
  EXPECT_EQ(presetPlatforms(table), (std::vector<std::string>{"iOS", "Android", "Web"}));
  std::size_t count = 0;
  for (const auto& platform : presetPlatforms(table)) count += presetsOfPlatform(table, platform).size();
  EXPECT_EQ(count, 17u);
  const auto ios = presetsOfPlatform(table, "iOS");
  EXPECT_EQ(presetTitle(ios[4]), "iPhone 8");
  EXPECT_EQ(*presetWidth(ios[4]), 375);
  EXPECT_EQ(*presetHeight(ios[4]), 736);
  // Sizes in the built-in table are stored as integers, and the Android tablet preset has no scale
  // entry at all.
  EXPECT_TRUE(ios[4]["width"].isInt());
  const auto android = presetsOfPlatform(table, "Android");
  EXPECT_EQ(presetTitle(android[1]), "Android Tablet 7''");
  EXPECT_FALSE(android[1].contains("scale"));

  // Once stored, a changed table is what is read back.
  ns::UserDefaults::standard().setObject(kAutoLayoutPlatformsDefaultsKey, json(R"({"platforms":["X"]})"));
  EXPECT_EQ(presetPlatforms(storedPresets()), (std::vector<std::string>{"X"}));
}

TEST_F(ScreenPresetsTest, MenuAndPopupTexts) {
  const auto ios = presetsOfPlatform(builtInPresets(), "iOS");
  // With a scale, the subtitle ends in "@2x". The Web preset has none and shows width and height
  // only, and the popup text puts the size in brackets after the title.
  EXPECT_EQ(presetMenuSubtitle(ios[2]), "375 x 667 @2x");
  EXPECT_EQ(presetMenuSubtitle(presetsOfPlatform(builtInPresets(), "Web")[0]), "1440 x 1024");
  EXPECT_EQ(presetPopupText(ios[7]), "iPad Air (768 x 1024)");
}

TEST_F(ScreenPresetsTest, SteppingWrapsAtBothEnds) {
  struct Case {
    std::optional<std::size_t> current;
    std::size_t next, previous;
  };
  // With no current index, stepping goes to the first entry forward and to the last going back.
  // From either end the step wraps, so with 3 entries next of 2 is 0 and previous of 0 is 2.
  for (const Case& c : {Case{std::nullopt, 0, 2}, Case{0, 1, 2}, Case{1, 2, 0}, Case{2, 0, 1}}) {
    EXPECT_EQ(nextPresetIndex(3, c.current), c.next);
    EXPECT_EQ(previousPresetIndex(3, c.current), c.previous);
  }
  // An empty list has no index to step to.
  EXPECT_FALSE(nextPresetIndex(0, std::nullopt));
  // Previous platform from "iOS" is "Web".
  const auto platforms = presetPlatforms(builtInPresets());
  EXPECT_EQ(platforms[*previousPresetIndex(platforms.size(), 0)], "Web");
}

TEST_F(ScreenPresetsTest, NewPlatformNamesSkipListedOnes) {
  Value table = json(R"j({"platforms":["New","New (1)"]})j");
  std::vector<std::string> made;
  for (int i = 0; i < 3; ++i) {
    // Each new name is pushed into the list before the next call, so the suffix climbs past every
    // listed name: New (1) is taken, giving New (2), then New (3) and New (4).
    made.push_back(newPlatformName(table));
    table.slot("platforms").mutableArray().push_back(made.back());
  }
  EXPECT_EQ(made, (std::vector<std::string>{"New (2)", "New (3)", "New (4)"}));
  EXPECT_EQ(newPlatformName(json(R"({"platforms":["iOS"]})")), "New");
}

TEST_F(ScreenPresetsTest, RenamingMovesPresetsButNeverOntoAnotherPlatform) {
  const Value table = builtInPresets();
  // Renaming to the same name gives back an equal table. Renaming onto another existing platform
  // gives no result instead of merging the two.
  EXPECT_EQ(*presetsByRenamingPlatform(table, 0, "iOS"), table);
  const Value renamed = *presetsByRenamingPlatform(table, 0, "Apple");
  EXPECT_EQ(presetPlatforms(renamed), (std::vector<std::string>{"Apple", "Android", "Web"}));
  EXPECT_EQ(presetsOfPlatform(renamed, "Apple"), presetsOfPlatform(table, "iOS"));
  EXPECT_FALSE(renamed["presets"].contains("iOS"));
  EXPECT_FALSE(presetsByRenamingPlatform(table, 0, "Web"));
  // A platform without presets renames without making an entry.
  const Value bare = *presetsByRenamingPlatform(json(R"({"platforms":["New"],"presets":{}})"), 0, "Tv");
  EXPECT_EQ(bare, json(R"({"platforms":["Tv"],"presets":{}})"));
}

TEST_F(ScreenPresetsTest, ImportKeepsWorkingPresetsAndAddsNewPlatforms) {
  Value working = builtInPresets();
  working.slot("platforms").mutableArray().push_back("Empty");
  const Value file = json(R"({"platforms":["Watch","iOS"],
      "presets":{"iOS":[{"title":"Other","width":1,"height":2}],
                 "Watch":[{"title":"Watch","width":184,"height":224}]}})");
  // Working presets win over the file's for a shared platform, and new platforms are appended in
  // file order. "Empty", listed but holding no presets, is not in the merged list, and a file that
  // is not a JSON object is refused.
  const Value merged = *presetsByImporting(working, file);
  EXPECT_EQ(presetPlatforms(merged), (std::vector<std::string>{"iOS", "Android", "Web", "Watch"}));
  EXPECT_EQ(presetsOfPlatform(merged, "iOS"), presetsOfPlatform(working, "iOS"));
  EXPECT_EQ(presetTitle(presetsOfPlatform(merged, "Watch")[0]), "Watch");
  EXPECT_FALSE(presetsByImporting(working, json("[1,2]")));
  EXPECT_FALSE(presetsByImporting(working, json("\"text\"")));
}

TEST_F(ScreenPresetsTest, ImportedValuesOfTheWrongKindCountAsAbsent) {
  const Value file = json(R"({"platforms":"iOS",
      "presets":{"Bad":{"title":"x"},
                 "Tv":[7, {"title":5,"width":"1920","height":1080,"scale":true,"image_name":"tv"}]}})");
  // The string "platforms" is ignored, so platforms come from the preset keys. "Bad" is skipped
  // because its value is no array, the 7 is dropped, and in the last preset only height and image
  // name survive.
  const Value merged = *presetsByImporting(json(R"({"platforms":[],"presets":{}})"), file);
  EXPECT_EQ(presetPlatforms(merged), (std::vector<std::string>{"Tv"}));
  EXPECT_EQ(presetsOfPlatform(merged, "Tv"), (Value::Array{json(R"({"height":1080,"image_name":"tv"})")}));
  // Stored junk reads as absent too.
  const Value junk = json(R"({"title":["a"],"width":"1","height":true,"scale":"2"})");
  // Reading helpers treat wrong kinds the same way: empty title, no width or height, and "(null)"
  // in the subtitle.
  EXPECT_EQ(presetTitle(junk), "");
  EXPECT_FALSE(presetWidth(junk));
  EXPECT_FALSE(presetHeight(junk));
  EXPECT_EQ(presetMenuSubtitle(junk), "(null) x (null)");
}

TEST_F(ScreenPresetsTest, OnlyBareImageNamesReachTheBundle) {
  for (const char* name : {"device_iphone", "icon-2x", "ipad.png", "Tv 4K"})
    EXPECT_EQ(presetImageName(Value::dictOf({{"image_name", name}})), name) << name;
  // Refused are empty names, names containing a slash, backslash or newline, names starting with a
  // dot or tilde, and "..". A number is refused too.
  for (const char* name : {"", "../secret", "/etc/passwd", "a/b", "..", ".hidden", "a\\b", "x\ny", "~/img"})
    EXPECT_FALSE(presetImageName(Value::dictOf({{"image_name", name}}))) << name;
  EXPECT_FALSE(presetImageName(Value::dictOf({{"image_name", 3}})));
  const Value merged = *presetsByImporting(
      Value::Dictionary{}, json(R"({"presets":{"P":[{"title":"t","image_name":"../../x"}]}})"));
  EXPECT_FALSE(presetsOfPlatform(merged, "P")[0].contains("image_name"));
}

}  // namespace
}  // namespace zelto::test
