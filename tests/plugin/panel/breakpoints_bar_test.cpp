#include "platform/appkit/alert.h"
#include "platform/appkit/menu.h"
#include "platform/sketch/host_faults.h"
#include "plugin/entry/host_menu.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/notifications.h"
#include "plugin/panel/breakpoints_bar.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

class BreakpointsBarTest : public PanelTest {
 protected:
  std::shared_ptr<TPBreakpointsBar> shownBar() {
    auto bar = TPBreakpointsBar::barForCurrentWindow();
    bar->show();
    return bar;
  }
  void choose(const std::shared_ptr<TPBreakpointsBar>& bar, unsigned long width) {
    bar->segmentOfWidth(width)->overlayButton()->performClick(nullptr);
  }
  std::shared_ptr<sketch::MSArtboardGroup> artboardNamed(const std::string& name, double width) {
    auto a = add<sketch::MSArtboardGroup>(page, name, {0, 0, width, 600});
    return a;
  }
  rt::Value enabledList(const std::shared_ptr<sketch::MSLayer>& a) { return tp_screenEnabledBreakpoints(a); }
};

struct ChooseCase {
  const char* name;
  unsigned long segment;
  double before;
  double after;
};

class BarChooseTest : public BreakpointsBarTest, public ::testing::WithParamInterface<ChooseCase> {};

TEST_P(BarChooseTest, ChoosingASegmentResizesTheArtboardIntoItsRange) {
  const auto& c = GetParam();
  auto a = artboardNamed("Screen", c.before);
  select({a});
  auto bar = shownBar();
  choose(bar, c.segment);
  EXPECT_DOUBLE_EQ(a->frame().width, c.after);
  EXPECT_EQ(bar->selectedBreakpoint(), c.segment);
  EXPECT_FALSE(tp_ignoreUpdates);
  EXPECT_EQ(bar->deleteButton->isHidden(), c.segment == 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BarChooseTest,
                         ::testing::Values(ChooseCase{"To1024From375", 1024, 375, 1024},
                                           ChooseCase{"To1024From1200", 1024, 1200, 1200},
                                           ChooseCase{"To1024From1440", 1024, 1440, 1024},
                                           ChooseCase{"To1440From1600", 1440, 1600, 1600},
                                           ChooseCase{"To1440From1000", 1440, 1000, 1440},
                                           ChooseCase{"ToDefaultFrom900", 0, 900, 375},
                                           ChooseCase{"ToDefaultFrom500", 0, 500, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BreakpointsBarTest, APendingBreakpointIsEnabledOnEveryArtboardByTheNextEdit) {
  auto one = artboardNamed("One", 800);
  auto two = artboardNamed("Two", 800);
  tp_screenAddBreakpoint(one, 768);
  select({one, two});
  auto bar = shownBar();
  EXPECT_EQ(bar->segmentOfWidth(768)->ledValue(), 2);
  EXPECT_EQ(bar->segmentOfWidth(0)->ledValue(), 1);
  EXPECT_EQ(bar->segmentOfWidth(1024)->ledValue(), 0);
  EXPECT_FALSE(bar->selectedSegment());  // one is at 768, the other at the default
  EXPECT_TRUE(bar->segmentOfWidth(768)->toolTip().ends_with("larger or equal to 768lpx"));
  choose(bar, 768);
  EXPECT_EQ(bar->pendingBreakpoint(), 768u);
  bar->addPendingBreakpoint();
  EXPECT_FALSE(bar->pendingBreakpoint());
  EXPECT_EQ(enabledList(one), rt::Value(rt::Value::Array{"768"}));
  EXPECT_EQ(enabledList(two), rt::Value(rt::Value::Array{"768"}));
  EXPECT_EQ(bar->segmentOfWidth(768)->ledValue(), 1);
}

TEST_F(BreakpointsBarTest, TheDefaultLayoutIsNeverPendingNorStored) {
  auto a = artboardNamed("Screen", 500);
  select({a});
  auto bar = shownBar();
  choose(bar, 0);
  EXPECT_FALSE(bar->pendingBreakpoint());
  bar->addPendingBreakpoint();
  EXPECT_TRUE(enabledList(a).isNull());
}

TEST_F(BreakpointsBarTest, LeavingABreakpointNoLayerHoldsDataForTurnsItsLightOff) {
  auto a = artboardNamed("Screen", 1100);
  select({a});
  auto bar = shownBar();
  tp_screenAddBreakpoint(a, 1024);
  bar->updateForSelection();
  EXPECT_EQ(bar->selectedBreakpoint(), 1024u);
  // The resize, the layout and the disabled breakpoint are one undo step.
  EXPECT_TRUE(oneUndoStep(document, [&] { choose(bar, 768); }));
  EXPECT_EQ(a->frame().width, 768);
  EXPECT_EQ(bar->segmentOfWidth(1024)->ledValue(), 0);
  EXPECT_TRUE(enabledList(a).isNull() || enabledList(a).array().empty());
}

TEST_F(BreakpointsBarTest, ShowingTwiceShrinksTheCanvasOnceAndHidingRestoresIt) {
  const auto container = hostViews().canvasContainer;
  const double full = container->frame().height;
  auto bar = TPBreakpointsBar::barForCurrentWindow();
  EXPECT_TRUE(bar->isHidden());
  EXPECT_EQ(TPBreakpointsBar::barForCurrentWindow(), bar);
  bar->show();
  bar->show();
  EXPECT_DOUBLE_EQ(container->frame().height, full - bar->frame().height);
  EXPECT_DOUBLE_EQ(bar->frame().y + bar->frame().height, container->superview()->frame().height);
  bar->hide();
  EXPECT_DOUBLE_EQ(container->frame().height, full);
}

TEST_F(BreakpointsBarTest, DeletingAsksFirstAndRemovesTheBreakpointOnlyOnRemove) {
  auto a = artboardNamed("Screen", 1100);
  tp_screenAddBreakpoint(a, 1024);
  select({a});
  auto bar = shownBar();
  auto& responder = appkit::ScriptedResponder::shared();
  responder.pushAnswer("Cancel");
  bar->deleteButton->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(enabledList(a), rt::Value(rt::Value::Array{"1024"}));
  ASSERT_EQ(responder.alerts().size(), 1u);
  EXPECT_EQ(responder.alerts()[0].messageText, "Remove '1024' Breakpoint for 1 selected artboards?");
  responder.pushAnswer("Remove");
  bar->deleteButton->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(enabledList(a).isNull() || enabledList(a).array().empty());
  EXPECT_FALSE(tp_ignoreUpdates);
}

TEST_F(BreakpointsBarTest, OnlyAnotherSendersNotificationRefreshesTheBar) {
  auto a = artboardNamed("Screen", 1100);
  select({a});
  auto bar = shownBar();
  tp_screenAddBreakpoint(a, 1024);
  auto& center = ns::NotificationCenter::defaultCenter();
  center.post(kTPBreakpointUpdatedNotification, nullptr, rt::Value::dictOf({{kTDNotificationsSenderKey, bar}}));
  EXPECT_EQ(bar->selectedBreakpoint(), 0u);
  center.post(kTPBreakpointUpdatedNotification, nullptr, rt::Value::dictOf({{kTDNotificationsSenderKey, page}}));
  EXPECT_EQ(bar->selectedBreakpoint(), 1024u);
}

TEST_F(BreakpointsBarTest, TheMenuCommandShowsAndHidesTheBar) {
  auto menu = pluginSubmenu(*pluginMenuTitle());
  ASSERT_TRUE(menu);
  long index = -1;
  for (long i = 0; i < menu->numberOfItems(); ++i)
    if (menu->itemAtIndex(i)->title() == "Show / Hide Breakpoints Bar") index = i;
  ASSERT_GE(index, 0);
  EXPECT_FALSE(TPBreakpointsBar::currentWindowHasBar());
  menu->performActionForItemAtIndex(index);
  auto bar = TPBreakpointsBar::existingBarForWindow(document->window());
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->isHidden());
  menu->performActionForItemAtIndex(index);
  EXPECT_TRUE(bar->isHidden());
}

TEST_F(BreakpointsBarTest, TheSelectionRefreshesAShownBarButMakesNone) {
  auto a = artboardNamed("Screen", 1100);
  tp_screenAddBreakpoint(a, 1024);
  shownPanel();
  select({a});
  EXPECT_FALSE(TPBreakpointsBar::currentWindowHasBar());
  auto bar = shownBar();
  select({});
  EXPECT_FALSE(bar->isEnabled());
  select({a});
  EXPECT_TRUE(bar->isEnabled());
  EXPECT_EQ(bar->selectedBreakpoint(), 1024u);
}

}  // namespace
}  // namespace zelto::test
