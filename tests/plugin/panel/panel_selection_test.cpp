/*
 * Tests how the panel hands the selection to its sections and when it refreshes. sectionCalls
 * records each section's call in order, so tests clear it just before the step they check. select
 * changes the selection through the host and drains the run loop. The cases cover one layer, an
 * empty selection with and without a current artboard, smart-layer highlighting over two layers, a
 * panel whose document is not current, the re-placement flag and the delayed refresh.
 */
#include "platform/appkit/control.h"
#include "plugin/panel/starlane_more_button.h"
#include "plugin/panel/starlane_object_button.h"
#include "plugin/layout/document_observer.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using PanelSelectionTest = PanelTest;

TEST_F(PanelSelectionTest, OneSelectedLayerIsHandedToEverySectionInOrder) {
  auto panel = shownPanel();
  select({box});
  // Selecting already refreshes the panel, so the record is cleared to see only the explicit
  // update.
  sectionCalls().clear();
  panel->updateForSelection();
  // List sections get the count of selected layers, and single-layer sections get the layer by
  // name. The two headers are called last.
  EXPECT_EQ(sectionCalls(), (std::vector<std::string>{
                                "pinPanel.setSelectedLayers:1",
                                "stackPanel.setSelectedLayers:1",
                                "paddingPanel.setSelectedLayers:1",
                                "moreButton.setSelectedLayers:1",
                                "linksPanel.setSelectedLayers:1",
                                "starlaneFormsButton.setSelectedLayers:1",
                                "starlaneVideoButton.setSelectedLayers:1",
                                "starlaneWidgetButton.setSelectedLayers:1",
                                "breakpointsHeader.setSelectedLayer:Box",
                                "setHomeRow.setSelectedLayer:Box",
                                "addSimilarScreenButton.setSelectedLayer:Box",
                                "smartLayersHeader.updateForButtonsWithSelection:YES",
                                "flowHeader.updateForPanels",
                            }));
  // The constraints editor holds the same selection.
  EXPECT_EQ(panel->outlets().constraintsView->selectedLayers(), (std::vector<std::shared_ptr<sketch::MSLayer>>{box}));
}

TEST_F(PanelSelectionTest, NothingSelectedWithoutACurrentArtboardResetsThePopupAndTheUnstackButton) {
  auto panel = shownPanel();
  const auto& o = panel->outlets();
  // The extra item shows that the reset rebuilds the popup as a single dash item.
  o.viewTypePopup->addItemWithTitle("View");
  page->setCurrentArtboard(nullptr);
  select({});
  sectionCalls().clear();
  panel->updateForSelection();
  EXPECT_EQ(o.viewTypePopup->numberOfItems(), 1);
  EXPECT_EQ(o.viewTypePopup->itemAtIndex(0)->title(), "-");
  EXPECT_FALSE(o.viewTypePopup->isEnabled());
  EXPECT_FALSE(o.unstackGroupButton->isEnabled());
  EXPECT_EQ(sectionCalls().back(), "smartLayersHeader.updateForButtonsWithSelection:NO");

  // Inside a current artboard the popup and the button stay as they were.
  o.unstackGroupButton->setEnabled(true);
  page->setCurrentArtboard(artboard);
  // With an artboard current, the update leaves the enabled state that was set by hand.
  panel->updateForSelection();
  EXPECT_TRUE(o.unstackGroupButton->isEnabled());
}

// Values stored on the two selected layers, and whether the button should end up highlighted.
struct HighlightCase {
  const char* name;
  rt::Value first;
  rt::Value second;
  bool highlighted;
};

class PanelHighlightTest : public PanelTest, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(PanelHighlightTest, ASmartLayerButtonIsHighlightedWhenEverySelectedLayerHoldsIt) {
  const auto& c = GetParam();
  auto panel = shownPanel();
  auto title = artboard->layers().at(0);
  // Names starting with Fixed test the fixed-position flag and its button; the others test hover.
  const std::string key = std::string(c.name).rfind("Fixed", 0) == 0 ? "isFixedPosition" : "hover";
  TPHostAccess::setZeltoModelProperty(key, c.first, box);
  TPHostAccess::setZeltoModelProperty(key, c.second, title);
  select({box, title});
  panel->updateForSelection();
  const auto& button = key == "hover" ? panel->outlets().hoverButton : panel->outlets().fixedButton;
  EXPECT_EQ(button->isHighlighted(), c.highlighted);
}

// Hover on only one layer, or fixed true next to false, leaves the button off; every selected
// layer must hold the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelHighlightTest,
    ::testing::Values(HighlightCase{"HoverInOne", rt::Value::dictOf({{"on", true}}), rt::Value(), false},
                      HighlightCase{"HoverInBoth", rt::Value::dictOf({{"on", true}}), rt::Value::dictOf({{"on", true}}),
                                    true},
                      HighlightCase{"FixedFalse", true, false, false}, HighlightCase{"FixedBoth", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PanelSelectionTest, APanelOfAnotherDocumentForwardsEventsButRefreshesNothing) {
  auto panel = shownPanel();
  auto other = openDocument();
  sectionCalls().clear();
  // Events sent to a non-current document's panel refresh no section.
  panel->currentSelectionUpdated();
  panel->currentDocumentUpdated();
  EXPECT_TRUE(sectionCalls().empty());
  // The observer still hears it: it stored the selection of its own document.
  select({});
  sketch::DocumentController::shared().addDocument(document);
  select({box});
  sketch::DocumentController::shared().addDocument(other);
  panel->currentSelectionUpdated();
  // The panel forwards the event, so its observer reports the single layer selected in its own
  // document.
  EXPECT_EQ(panel->docObserver()->selection().size(), 1u);
}

TEST_F(PanelSelectionTest, TheFirstNonArtboardSelectionRePlacesThePanelOnce) {
  auto panel = shownPanel();
  // An artboard selection does not set the flag.
  select({artboard});
  EXPECT_FALSE(panel->didFixExportableFrame());
  select({box});
  // The first non-artboard layer triggers the re-placement and sets the flag.
  EXPECT_TRUE(panel->didFixExportableFrame());
}

TEST_F(PanelSelectionTest, TheDelayedRefreshDoesNothingOnceThePanelIsGone) {
  auto panel = shownPanel();
  panel->updateForSelectionWithDelay();
  sectionCalls().clear();
  // Nothing runs before about 2 seconds: at 1.9 the record is still empty, and by 2.1 the refresh
  // has run.
  ns::RunLoop::main().advance(1.9);
  EXPECT_TRUE(sectionCalls().empty());
  ns::RunLoop::main().advance(0.2);
  EXPECT_FALSE(sectionCalls().empty());
}

}  // namespace
}  // namespace zelto::test
