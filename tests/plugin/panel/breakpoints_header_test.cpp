#include "plugin/host/host_views.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/panel/breakpoints_header.h"
#include "plugin/ui/theme.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

class BreakpointsHeaderTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    header = shownPanel()->outlets().breakpointsHeader;
  }
  struct Shown {
    std::string width;
    bool highlighted;
    bool on;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> rows() const {
    std::vector<Shown> out;
    const auto highlight = TPUITheme::sharedInstance()->panelSelectedIconTint();
    for (const auto& row : header->visibleRows())
      out.push_back({row->artboardWidthLabel()->stringValue(), row->artboardWidthLabel()->textColor() == highlight,
                     row->checkbox()->state() == appkit::NSControlStateValueOn});
    return out;
  }
  // Artboards of these widths joined as one group, in this order.
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> group(std::initializer_list<double> widths) {
    std::vector<std::shared_ptr<sketch::MSArtboardGroup>> out;
    for (double w : widths) out.push_back(artboardOfWidth(w));
    for (std::size_t i = 1; i < out.size(); ++i) tp_screenAddSimilarArtboard(out[0], out[i]);
    return out;
  }
  std::shared_ptr<TPBreakpointsHeader> header;
};

TEST_F(BreakpointsHeaderTest, TheGroupOfTheSelectedArtboardIsListedWidestFirst) {
  auto g = group({1440, 375, 768});
  select({g[2]});
  EXPECT_EQ(rows(), (std::vector<Shown>{{"1440px", false, true}, {"768px", true, true}, {"375px", false, true}}));
  EXPECT_TRUE(header->hasContent());
  EXPECT_TRUE(header->trashButton()->isHidden());
  // The rows stand before the container's two closing views.
  const auto& arranged = header->breakpointRowsContainer()->arrangedSubviews();
  ASSERT_EQ(arranged.size(), 5u);
  EXPECT_EQ(arranged[0], header->visibleRows()[0]);
  EXPECT_EQ(header->fittingSize().height, header->frame().height);
}

TEST_F(BreakpointsHeaderTest, AWidthIsShownWithoutItsFraction) {
  auto lone = artboardOfWidth(767.6);
  select({lone});
  EXPECT_EQ(rows(), (std::vector<Shown>{{"767px", true, true}}));
}

TEST_F(BreakpointsHeaderTest, NoRowsForAnythingButOneArtboard) {
  auto g = group({1440, 375});
  for (const auto& selection : std::vector<std::vector<std::shared_ptr<sketch::MSLayer>>>{
           {box}, {g[0], g[1]}, {}}) {
    select({g[0]});
    ASSERT_TRUE(header->hasContent());
    select(selection);
    EXPECT_TRUE(header->visibleRows().empty());
    EXPECT_FALSE(header->hasContent());
  }
}

TEST_F(BreakpointsHeaderTest, UncheckingARowDetachesItsArtboardAndCheckingItJoinsItAgain) {
  auto g = group({1440, 375, 768});
  select({g[0]});
  auto row375 = header->visibleRows()[2];
  row375->checkbox()->performClick(nullptr);
  EXPECT_EQ(tp_screenSimilarArtboardsIds(g[2]), (SimilarArtboardIds{g[0]->objectID(), g[2]->objectID()}));
  EXPECT_FALSE(tp_screenSimilarArtboardsIds(g[1]));
  EXPECT_EQ(header->visibleRows().size(), 3u);  // the row stays until a reload
  EXPECT_FALSE(header->trashButton()->isHidden());

  row375->checkbox()->performClick(nullptr);
  EXPECT_EQ(tp_screenSimilarArtboardsIds(g[1]),
            (SimilarArtboardIds{g[0]->objectID(), g[2]->objectID(), g[1]->objectID()}));
  EXPECT_TRUE(header->trashButton()->isHidden());

  row375->checkbox()->performClick(nullptr);
  header->trashButton()->performClick(nullptr);
  EXPECT_EQ(header->visibleRows().size(), 2u);
  EXPECT_EQ(header->rowsToRecycle().size(), 1u);
}

TEST_F(BreakpointsHeaderTest, TheOverlaysNotificationReloadsTheRows) {
  auto a = artboardOfWidth(1024), b = artboardOfWidth(375);
  select({a});
  ASSERT_EQ(header->visibleRows().size(), 1u);
  tp_screenAddSimilarArtboard(a, b);
  ns::NotificationCenter::defaultCenter().post(kTPSimilarArtboardsContentOverlayViewSimilars, a);
  EXPECT_EQ(rows(), (std::vector<Shown>{{"1024px", true, true}, {"375px", false, true}}));
}

TEST_F(BreakpointsHeaderTest, AddWithoutASingleArtboardAsksForOne) {
  select({box});
  header->addButton()->performClick(nullptr);
  ASSERT_TRUE(shownPopup());
  EXPECT_EQ(shownPopup()->text(), "Please Select an Artboard to Add Breakpoints");
}

}  // namespace
}  // namespace zelto::test
