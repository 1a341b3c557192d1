// The link-button verb: the panel's link button shows the overlay menu for
// an overlay link, edits a URL link through the sheet, and with no link
// asks for the canvas link overlay.
#include <gtest/gtest.h>

#include "platform/runtime/object.h"
#include "tests/apps/zelto-sim/play_scenario.h"

namespace link_button_scenario {

using zelto::test::linesOf;
using zelto::test::openingScenario;
using zelto::test::playScenario;
using zelto::test::writeScenario;

TEST(LinkButtonScenarioTest, TheButtonShowsEditsAndStartsLinks) {
  const std::string scenario =
      writeScenario("link-button.json", openingScenario(ZELTO_TEST_DATA "/links/link-button-page.json", R"(
      {"do": "hostVersion", "version": 52},
      {"do": "menu", "title": "Show / Hide Panel"},
      {"do": "advance", "seconds": 2},
      {"do": "select", "layers": ["Menu Button"]},
      {"do": "link-button", "press": true},
      {"do": "select", "layers": ["Buy"]},
      {"do": "link-button", "press": true, "item": "Edit link"},
      {"do": "type", "field": "textField", "text": "x"},
      {"do": "press", "button": "performButton"},
      {"do": "printStored", "layer": "Buy", "keys": ["actions"]},
      {"do": "link-button"},
      {"do": "select", "layers": ["Plain"]},
      {"do": "link-button", "press": true})"));
  int status = -1;
  auto trace = playScenario(scenario, &status);
  ASSERT_EQ(status, 0) << trace.back().description();

  auto shown = linesOf(trace, "linkButton");
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0]["layer"], rt::Value("Menu Button"));
  EXPECT_EQ(shown[0]["highlighted"], rt::Value(true));
  EXPECT_EQ(shown[0]["menu"]["title"], rt::Value("Edit Overlay"));
  EXPECT_EQ(shown[0]["menu"]["items"], rt::Value::arrayOf({"Edit Overlay Animation", "Remove Overlay Link"}));

  EXPECT_EQ(shown[1]["menu"]["title"], rt::Value("Remove Link"));
  EXPECT_EQ(shown[1]["menu"]["items"], rt::Value::arrayOf({"Edit link", "Remove link to https://x.test"}));
  auto chosen = linesOf(trace, "linkButtonItem");
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0]["sheet"], rt::Value("TPCustomLinkController"));

  // The URL is stored as typed, with the sheet's new-tab box as it was.
  auto stored = linesOf(trace, "stored");
  ASSERT_EQ(stored.size(), 1u);
  const rt::Value& actions = stored[0]["values"]["actions"];
  ASSERT_EQ(actions.array().size(), 1u) << stored[0].description();
  EXPECT_EQ(actions.array()[0]["customURL"], rt::Value("x"));
  EXPECT_EQ(actions.array()[0]["customURLOpenIn"], rt::Value("_blank"));
  EXPECT_EQ(shown[2]["highlighted"], rt::Value(true));
  EXPECT_TRUE(shown[2]["menu"].isNull());

  EXPECT_EQ(shown[3]["layer"], rt::Value("Plain"));
  EXPECT_EQ(shown[3]["highlighted"], rt::Value(false));
  EXPECT_TRUE(shown[3]["menu"].isNull());
  // The overlay itself comes with the links tools; where they are built in
  // it lies over the window now.
  const bool overlayBuiltIn = rt::NSClassFromString("TPLinksContentOverlayView") != nullptr;
  EXPECT_EQ(shown[3]["overlay"], rt::Value(overlayBuiltIn));
}

}  // namespace link_button_scenario
