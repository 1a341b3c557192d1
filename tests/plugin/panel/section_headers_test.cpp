/*
 * Tests for the panel's home-artboard row and its collapsible Flow and Smart Layers section
 * headers, built on the shared panel fixture. Each test marks artboards as home with
 * setTp_isAppRoot, changes the selection, then reads the row's visibility, check box and content
 * state, or a header's expand button. Clicks drain the run loop so the row's handler and any popup
 * message finish before the checks. Headers open by themselves when content appears and close only
 * what they opened, leaving a section the user opened alone.
 */
#include "plugin/host/smart_layer_values.h"
#include "plugin/host/host_views.h"
#include "plugin/panel/section_headers.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using Layers = std::vector<std::shared_ptr<sketch::MSLayer>>;

// Holds the second fixture artboard and a group inside the first, so cases can switch between the
// home artboard, another artboard and a layer that is not an artboard.
class SectionHeadersTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    row = panel->outlets().setHomeRow;
    b = page->artboards().at(1);
    group = add<sketch::MSLayerGroup>(artboard, "Group");
  }
  // A header counts as expanded exactly when its expand button is in the on state.
  bool expanded(const TPPanelHeader& header) const {
    return header.expandButton()->state() == appkit::NSControlStateValueOn;
  }
  std::string popupText() const {
    auto popup = shownPopup();
    // Gives an empty string when no popup is shown, so a check for "" means no message appeared.
    return popup ? popup->text() : "";
  }
  // The check box as the user clicks it.
  void click() {
    row->checkbox()->performClick(nullptr);
    // Lets the work the click queued finish, including the popup, before the test reads anything.
    ns::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<TPPanelSetHomeRow> row;
  std::shared_ptr<sketch::MSArtboardGroup> b;
  std::shared_ptr<sketch::MSLayerGroup> group;
};

TEST_F(SectionHeadersTest, TheHomeRowShowsForAnArtboardWithItsMark) {
  setTp_isAppRoot(artboard, true);
  struct Case {
    const char* name;
    Layers selection;
    bool hidden, checked;
  };
  // Only a single artboard shows the row; it is checked only for the marked artboard, and
  // hasContent follows the checked state.
  const Case cases[] = {
      {"the home artboard", {artboard}, false, true},
      {"a group", {group}, true, false},
      {"another artboard", {b}, false, false},
      {"two artboards", {artboard, b}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.selection);
    EXPECT_EQ(row->isHidden(), c.hidden);
    // The row's border hides and shows together with the row.
    EXPECT_EQ(row->relatedBorder()->isHidden(), c.hidden);
    EXPECT_EQ(row->checkbox()->state() == appkit::NSControlStateValueOn, c.checked);
    EXPECT_EQ(row->hasContent(), c.checked);
  }
}

TEST_F(SectionHeadersTest, CheckingMakesTheOneHomePageAndUncheckingClearsItQuietly) {
  setTp_isAppRoot(artboard, true);
  select({b});
  click();
  EXPECT_FALSE(tp_isAppRoot(artboard));
  EXPECT_TRUE(tp_isAppRoot(b));
  EXPECT_EQ(popupText(), "B is now set as the Home page");

  // Hidden first so the empty text below shows that unchecking raised no message of its own.
  hidePopup();
  click();
  EXPECT_FALSE(tp_isAppRoot(b));
  EXPECT_EQ(popupText(), "");
  // Selecting again refreshes the row, which then finds no home mark on B.
  select({b});
  EXPECT_FALSE(row->hasContent());

  // Pressed with no artboard in hand (the row was not refreshed).
  row->TPSingleLayerSection::setSelectedLayer(group);
  row->checkbox()->setState(appkit::NSControlStateValueOn);
  // The handler must refuse a layer that is not an artboard: it shows the hint, turns the box back
  // off and marks nothing.
  row->checkboxPressed(nullptr);
  EXPECT_EQ(popupText(), "Please Select an Artboard to Set as Home Page");
  EXPECT_EQ(row->checkbox()->state(), appkit::NSControlStateValueOff);
  EXPECT_FALSE(tp_isAppRoot(group));
}

TEST_F(SectionHeadersTest, HidingTheRowRefitsOnlyWhenItsStateChanges) {
  int refits = 0;
  row->setExpantionDelegate([&] { ++refits; });
  select({b});
  ASSERT_FALSE(row->isHidden());
  // Reset, since showing the row for B may already have refit the container.
  refits = 0;
  // The row is already shown, so asking to show it is no change and must not refit.
  row->hide(false);
  EXPECT_EQ(refits, 0);
  row->hide(true);
  EXPECT_EQ(refits, 1);
  // After the refit, the container is sized to exactly what its content needs.
  EXPECT_DOUBLE_EQ(row->container()->frame().height, row->container()->fittingSize().height);
}

TEST_F(SectionHeadersTest, TheFlowSectionOpensForContentAndClosesOnlyWhatItOpened) {
  const auto& header = *panel->outlets().flowHeader;
  setTp_isAppRoot(artboard, true);
  struct Step {
    const char* name;
    std::function<void()> act;
    bool expanded;
  };
  // Steps run in order and each starts from the state the one before left, so the table tracks who
  // opened the section.
  const Step steps[] = {
      {"starts collapsed", [] {}, false},
      {"the home artboard opens it", [&] { select({artboard}); }, true},
      {"nothing left closes it", [&] { select({group}); }, false},
      {"the user opens it", [&] { header.expandButton()->performClick(nullptr); }, true},
      {"it stays open without content", [&] { select({b}); }, true},
      {"the user closes it", [&] { header.expandButton()->performClick(nullptr); }, false},
      {"content opens it again", [&] { select({artboard}); }, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(expanded(header), s.expanded);
  }
}

TEST_F(SectionHeadersTest, TheSmartLayersSectionOpensWhileAToolButtonIsLit) {
  const auto& header = *panel->outlets().smartLayersHeader;
  auto hovering = add<sketch::MSLayerGroup>(artboard, "Hovering");
  // A hover value on the layer lights the hover button in the Smart Layers header.
  TPHostAccess::setZeltoModelProperty("hover", rt::Value::dictOf({{"scale", 1.1}}), hovering);
  select({hovering});
  EXPECT_TRUE(panel->outlets().hoverButton->isHighlighted());
  EXPECT_TRUE(header.hasHighlightedButtons());
  EXPECT_TRUE(expanded(header));

  // No selection to judge: closes what it opened.
  page->setCurrentArtboard(nullptr);
  select({});
  EXPECT_FALSE(expanded(header));

  // Opened by the user, it stays open.
  header.expandButton()->performClick(nullptr);
  select({group});
  EXPECT_FALSE(header.hasHighlightedButtons());
  EXPECT_TRUE(expanded(header));
}

}  // namespace
}  // namespace zelto::test
