/*
 * Tests for the panel's button that opens the same-page artboards overlay. Artboards are joined
 * with tp_screenAddSimilarArtboard; on each selection update the button keeps the selected layer
 * only when it is a single artboard, and lights up when that artboard has joined artboards.
 * Pressing it with an artboard opens the overlay over the document window, and with anything else
 * it shows a hint popup instead.
 */
#include "plugin/panel/similar_artboards_button.h"

#include "plugin/host/host_views.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/links/similar_artboards_overlay.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

// The panel's same-page button; artboards "A" and "B" of the fixture.
class SimilarArtboardsButtonTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    b = page->artboards().at(1);
    panel = shownPanel();
    ASSERT_TRUE(panel);
    button = panel->outlets().addSimilarScreenButton;
    ASSERT_TRUE(button);
  }
  // Selects as the user would, through the host's actions, then drains the run loop so the button
  // receives the selection update.
  void select(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
    sketch::UserActions(document).selectLayers(layers);
    ns::RunLoop::main().runUntilIdle();
  }

  std::shared_ptr<sketch::MSArtboardGroup> b;
  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<TPSimilarArtboardsButton> button;
};

TEST_F(SimilarArtboardsButtonTest, ComesFromThePanelsNibAsItsOwnTarget) {
  EXPECT_EQ(button->target(), button);
  EXPECT_EQ(button->action(), "pressed");
  EXPECT_FALSE(button->title().empty());
}

TEST_F(SimilarArtboardsButtonTest, HighlightedWhileTheSelectedArtboardHasSamePageArtboards) {
  tp_screenAddSimilarArtboard(artboard, b);
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<sketch::MSLayer>> selection;
    bool kept;
    bool highlighted;
  };
  // Placed well away from the fixture artboards and joined to none.
  auto lone = add<sketch::MSArtboardGroup>(page, "Lone", {900, 0, 100, 100});
  const Case cases[] = {
      {"a grouped artboard", {artboard}, true, true},
      {"an artboard of no group", {lone}, true, false},
      {"a layer", {box}, false, false},
      {"two artboards", {artboard, b}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.selection);
    EXPECT_EQ(button->selectedLayer() != nullptr, c.kept);
    // A kept selection is taken as the button's artboard.
    if (c.kept) EXPECT_EQ(button->selectedArtboard(), c.selection[0]);
    EXPECT_EQ(button->isHighlighted(), c.highlighted);
  }
}

TEST_F(SimilarArtboardsButtonTest, WaitsForTheNextSelectionUpdateAfterAJoin) {
  select({artboard});
  EXPECT_FALSE(button->isHighlighted());
  tp_screenAddSimilarArtboard(artboard, b);
  // The join notification alone does not relight the button; only the next selection handed to it
  // does.
  ns::NotificationCenter::defaultCenter().post(kTPSimilarArtboardsContentOverlayViewSimilars, artboard);
  EXPECT_FALSE(button->isHighlighted());
  button->setSelectedLayer(artboard);
  EXPECT_TRUE(button->isHighlighted());
}

TEST_F(SimilarArtboardsButtonTest, PressingOpensTheOverlayOrShowsTheHint) {
  select({box});
  button->performClick(nullptr);
  // A plain layer opens no overlay and shows the hint instead.
  EXPECT_FALSE(TPSimilarArtboardsContentOverlayView::overlayOfWindow(document->window()));
  ASSERT_TRUE(shownPopup());
  EXPECT_EQ(shownPopup()->text(), "Please Select an Artboard to Add Breakpoints");

  select({artboard});
  button->performClick(nullptr);
  auto overlay = TPSimilarArtboardsContentOverlayView::overlayOfWindow(document->window());
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->selectedArtboard(), artboard);
  // Cancelled so the document window is left without an overlay.
  overlay->cancel();
}

}  // namespace
}  // namespace zelto::test
