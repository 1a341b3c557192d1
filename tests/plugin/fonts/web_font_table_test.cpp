// The web font table: its published counts and invariants, the address
// rule, exact-match look-ups, and that the checked-in data is what the
// generator makes of the data file.
#include "plugin/fonts/web_font_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

namespace zelto {
namespace {

// Shorthand for the shared table that every test reads.
const WebFontTable& table() { return WebFontTable::shared(); }

// One pass tallies keys, kinds, styles and families. Kinds sum to 3688 + 25 + 186 = 3899, and 3899
// distinct keys mean no key repeats. Styles sum to 2896 + 817 = 3713 = 3688 + 25, so isRecord
// holds for both Record and System entries. Families 820 against 818 for Record and LinkOnly
// leaves 2 families found only in System entries. 186 link families for 186 LinkOnly entries means
// each of them has its own family.
TEST(WebFontTable, CountsOfKeysKindsStylesAndFamilies) {
  std::set<std::string_view> keys;
  std::map<WebFontKind, int> kinds;
  std::map<std::string_view, int> styles;
  std::set<std::string_view> families, recordFamilies, linkFamilies;
  int withSpacing = 0, familyNameRecords = 0;
  for (const WebFontEntry& entry : table().entries()) {
    keys.insert(entry.key);
    ++kinds[entry.kind];
    families.insert(entry.family);
    if (entry.isRecord()) ++styles[entry.style];
    if (entry.kind == WebFontKind::Record) recordFamilies.insert(entry.family);
    if (entry.kind == WebFontKind::LinkOnly) linkFamilies.insert(entry.family);
    if (entry.value.isDictionary() && entry.value.dict().contains("-zelto-spacing")) ++withSpacing;
    if (entry.kind == WebFontKind::Record && entry.key == entry.family) ++familyNameRecords;
  }
  EXPECT_EQ(table().size(), 3899u);
  EXPECT_EQ(keys.size(), 3899u);
  EXPECT_EQ(kinds[WebFontKind::Record], 3688);
  EXPECT_EQ(kinds[WebFontKind::System], 25);
  EXPECT_EQ(kinds[WebFontKind::LinkOnly], 186);
  EXPECT_EQ(styles["normal"], 2896);
  EXPECT_EQ(styles["italic"], 817);
  EXPECT_EQ(withSpacing, 23);
  EXPECT_EQ(families.size(), 820u);
  EXPECT_TRUE(families.contains("Arial"));
  EXPECT_TRUE(families.contains("-apple-system"));
  std::set<std::string_view> webFamilies = recordFamilies;
  webFamilies.insert(linkFamilies.begin(), linkFamilies.end());
  EXPECT_EQ(webFamilies.size(), 818u);
  EXPECT_EQ(linkFamilies.size(), 186u);
  EXPECT_EQ(familyNameRecords, 632);
}

// System entries carry an empty address; every other entry's address is rebuilt from its family.
// familyOfLink keeps the first family seen per address, so a later mismatch shows two families
// sharing one. LinkOnly values are just the address string. Every other value is a dictionary of
// four keys, or five for -apple-system.
TEST(WebFontTable, EveryValueFollowsTheAddressRuleAndItsKind) {
  static const std::set<std::string_view> weights = {"100", "200", "300", "400", "500",
                                                     "600", "700", "800", "900"};
  std::map<std::string, std::string_view> familyOfLink;
  for (const WebFontEntry& entry : table().entries()) {
    SCOPED_TRACE(std::string(entry.key));
    if (entry.kind == WebFontKind::System) {
      EXPECT_EQ(entry.cssLink, "");
    } else {
      EXPECT_EQ(entry.cssLink, WebFontTable::linkForFamily(entry.family));
      EXPECT_TRUE(entry.cssLink.starts_with("https://fonts.googleapis.com/css?family="));
      // No two families share an address.
      auto [it, inserted] = familyOfLink.emplace(entry.cssLink, entry.family);
      if (!inserted) {
        EXPECT_EQ(it->second, entry.family);
      }
    }
    if (entry.kind == WebFontKind::LinkOnly) {
      EXPECT_EQ(entry.key, entry.family);
      EXPECT_EQ(entry.value, rt::Value(entry.cssLink));
      continue;
    }
    EXPECT_TRUE(weights.contains(entry.weight));
    ASSERT_TRUE(entry.value.isDictionary());
    EXPECT_EQ(entry.value["css_link"], rt::Value(entry.cssLink));
    EXPECT_EQ(entry.value["style"], rt::Value(entry.style));
    EXPECT_TRUE(entry.value["weight"].isString());
    EXPECT_EQ(entry.value["weight"], rt::Value(entry.weight));
    EXPECT_EQ(entry.value["family"], rt::Value(entry.family));
    EXPECT_EQ(entry.value.dict().size(), entry.family == "-apple-system" ? 5u : 4u);
  }
  // Spaces in a family become '+' in the query: "Press Start 2P" gives family=Press+Start+2P.
  EXPECT_EQ(WebFontTable::linkForFamily("Press Start 2P"),
            "https://fonts.googleapis.com/css?family=Press+Start+2P");
}

// style nullptr expects no entry at all, and "link" expects a link-only value. The remaining
// fields apply only to record-like entries.
struct LookupCase {
  const char* name;
  // Expected: nullptr for no entry; "link" for a link-only value.
  const char* style;
  const char* weight = nullptr;
  const char* family = nullptr;
  const char* linkFamily = nullptr;  // the family whose address the value carries; nullptr: empty
  // nullopt expects the value to have no -zelto-spacing key, so reading it gives null.
  std::optional<double> spacing = std::nullopt;
};

TEST(WebFontTable, EdgeLookups) {
  // Lookups are exact: "lato" and "Lato " miss. "Lato Regular" hits while "Abel Regular" misses,
  // so a name is found only if the data lists it. Case-variant keys such as Preahvihear and
  // PreahVihear are separate entries of different kinds.
  const LookupCase cases[] = {
      {"Lato", "link", nullptr, "Lato", "Lato"},
      {"Lato-Regular", "normal", "400", "Lato", "Lato"},
      {"Lato Regular", "normal", "400", "Lato", "Lato"},
      {"Lato Hairline", "normal", "100", "Lato", "Lato"},
      {"Lato-Bold", "normal", "700", "Lato", "Lato"},
      {"lato", nullptr},
      {"Lato ", nullptr},
      {"Abel", "normal", "400", "Abel", "Abel"},
      {"Abel-Regular", "normal", "400", "Abel", "Abel"},
      {"Abel Regular", nullptr},
      {"ArialMT", "normal", "400", "Arial", nullptr},
      {"Arial-BoldMT", "normal", "600", "Arial", nullptr},
      {"SFUIText", "normal", "400", "-apple-system", nullptr, 1.5},
      {"SFUIText-Regular", nullptr},
      {"SFUIText-Thin", nullptr},
      {"SFUIDisplay-Regular", "normal", "400", "-apple-system", nullptr, -0.15},
      {"SFUIText-HeavyItalic", "italic", "800", "-apple-system", nullptr, 2},
      {"Titillium WebThin", "normal", "200", "Titillium Web", "Titillium Web"},
      {"Orbitron-Light", "normal", "400", "Orbitron", "Orbitron"},
      {"Molle", "italic", "400", "Molle", "Molle"},
      {"Molle-Regular", "italic", "400", "Molle", "Molle"},
      {"Buda", "normal", "300", "Buda", "Buda"},
      {"AlegreyaSans-ThinItalic", "italic", "100", "Alegreya Sans", "Alegreya Sans"},
      {"Advent Pro SemiBold", "normal", "600", "Advent Pro", "Advent Pro"},
      {"IM_FELL_English_Roman", "normal", "400", "IM Fell English", "IM Fell English"},
      {"IM FELL English Roman", "normal", "400", "IM Fell English", "IM Fell English"},
      {"IM Fell English", "link", nullptr, "IM Fell English", "IM Fell English"},
      // Keys that differ only in case are distinct entries.
      {"Preahvihear", "link", nullptr, "Preahvihear", "Preahvihear"},
      {"PreahVihear", "normal", "400", "Preahvihear", "Preahvihear"},
      {"IM Fell English SC", "link", nullptr, "IM Fell English SC", "IM Fell English SC"},
      {"IM FELL English SC", "normal", "400", "IM Fell English SC", "IM Fell English SC"},
      {"Moulpali", "link", nullptr, "Moulpali", "Moulpali"},
      {"MoulPali", "normal", "400", "Moulpali", "Moulpali"},
      {"IM Fell DW Pica SC", "link", nullptr, "IM Fell DW Pica SC", "IM Fell DW Pica SC"},
      {"IM FELL DW Pica SC", "normal", "400", "IM Fell DW Pica SC", "IM Fell DW Pica SC"},
      {"IM Fell Great Primer SC", "link", nullptr, "IM Fell Great Primer SC", "IM Fell Great Primer SC"},
      {"IM FELL Great Primer SC", "normal", "400", "IM Fell Great Primer SC", "IM Fell Great Primer SC"},
      {"", nullptr},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WebFontEntry* entry = table().lookup(c.name);
    if (!c.style) {
      EXPECT_EQ(entry, nullptr);
      continue;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->family, c.family);
    // A nullptr linkFamily expects an empty address, which is what System rows carry.
    std::string link = c.linkFamily ? WebFontTable::linkForFamily(c.linkFamily) : "";
    EXPECT_EQ(entry->cssLink, link);
    // Link-only entries have no style, weight or dictionary, so their check stops after comparing
    // the value with the address.
    if (std::string_view(c.style) == "link") {
      EXPECT_EQ(entry->kind, WebFontKind::LinkOnly);
      EXPECT_EQ(entry->value, rt::Value(link));
      continue;
    }
    EXPECT_EQ(entry->style, c.style);
    EXPECT_EQ(entry->weight, c.weight);
    // A missing key reads as null, which the else branch expects.
    rt::Value spacing = entry->value["-zelto-spacing"];
    if (c.spacing) {
      EXPECT_EQ(spacing, rt::Value(*c.spacing));
    } else {
      EXPECT_TRUE(spacing.isNull());
    }
  }
}

// SFUIText-Heavy's spacing stays an integer and SFUIDisplay-Regular's a double, so the table keeps
// the number kind written in the data.
TEST(WebFontTable, SpacingKeepsTheNumberKindOfTheData) {
  EXPECT_TRUE(table().lookup("SFUIText-Heavy")->value["-zelto-spacing"].isInt());
  EXPECT_TRUE(table().lookup("SFUIDisplay-Regular")->value["-zelto-spacing"].isDouble());
  // -0.15 compares exactly because both sides come from the same double literal.
  EXPECT_EQ(table().lookup("SFUIDisplay-Regular")->value["-zelto-spacing"].doubleValue(), -0.15);
}

TEST(WebFontTable, GeneratedDataMatchesTheDataFile) {
  // "command -v" exits non-zero when python3 is not on the PATH, which turns the check into a skip
  // instead of a failure.
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  // ZELTO_SOURCE_DIR is a string literal joined at compile time; with --check the generator must
  // exit 0 for the test to pass.
  std::string command = "python3 " ZELTO_SOURCE_DIR "/scripts/generate-web-fonts --check";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace zelto
