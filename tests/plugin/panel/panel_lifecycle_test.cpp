/*
 * Tests how a document window's panel is created, found again, collapsed and rebuilt. Panels are
 * looked up per window through TPPanelController's static calls. Section collapse is stored in
 * user defaults under kHideAutoLayoutKey and kHideStarlaneKey, and a new document's panel reads it
 * back when it is built. A theme-change notification swaps the window's panel for a fresh one with
 * the same document and visibility, while the old one stops answering.
 */
#include "platform/appkit/animation.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using PanelLifecycleTest = PanelTest;

TEST_F(PanelLifecycleTest, APanelIsMadeHiddenOnceAndFoundAgain) {
  // No panel exists before the first request, so both the current-window check and the lookup by
  // window come back empty.
  EXPECT_FALSE(TPPanelController::currentWindowHasPanel());
  EXPECT_FALSE(TPPanelController::panelOfWindow(document->window()));
  // Hiding is enough to build the panel: it is created, registered for the window and left
  // invisible.
  TPPanelController::hidePanelForCurrentWindow();
  auto panel = TPPanelController::panelOfWindow(document->window());
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->isMemberOfClass(&TPAutoLayoutPanelController::staticClass()));
  EXPECT_FALSE(panel->isViewVisible());
  EXPECT_EQ(TPPanelController::panelForCurrentWindow(), panel);
  EXPECT_EQ(panel->relatedDocument(), document);
  EXPECT_EQ(panel->docObserver()->document(), document);
  // Exactly one host listener is registered, so the single request built only one panel.
  EXPECT_EQ(TPHostAccess::shared()->listeners().allObjects().size(), 1u);
}

TEST_F(PanelLifecycleTest, ANibWithoutThePanelGivesNoPanelAndTheNextAskTriesAgain) {
  // A nib whose loader returns no objects yields no panel. Nothing is cached, so once the nib is
  // unregistered the next request builds one.
  appkit::NSNib::registerNib(kPanelNibName, [](const rt::ObjectPtr&) { return std::vector<rt::ObjectPtr>{}; });
  EXPECT_FALSE(TPPanelController::panelForCurrentWindow());
  appkit::NSNib::unregisterNib(kPanelNibName);
  EXPECT_TRUE(TPPanelController::panelForCurrentWindow());
}

TEST_F(PanelLifecycleTest, CollapsedSectionsAreRememberedAndTheHeightFitsWhatRemains) {
  auto& defaults = ns::UserDefaults::standard();
  auto first = TPPanelController::panelForCurrentWindow();
  showLayoutTab(first);
  // Height with every section expanded, kept to compare against the collapsed layout below.
  const double full = first->view()->frame().height;
  // Closing and reopening makes the new panel read the stored collapse flags when it is built.
  sketch::DocumentController::shared().closeDocument(document);
  defaults.setObject(kHideAutoLayoutKey, true);
  defaults.setObject(kHideStarlaneKey, true);
  document = openDocument();
  auto panel = TPPanelController::panelForCurrentWindow();
  showLayoutTab(panel);
  const auto& o = panel->outlets();
  for (const auto& row : {o.titleAutolayout, o.buttonsAutoLayout, o.advancedAutoLayout, o.titleStarlane,
                          o.buttonsStarlane})
    EXPECT_TRUE(row->isHidden()) << row->identifier();
  // The panel height follows the stack's fitting size, so the hidden rows shrink it below the full
  // height.
  EXPECT_DOUBLE_EQ(panel->view()->frame().height, o.stackView->fittingSize().height);
  EXPECT_LT(panel->view()->frame().height, full);

  // Expanding the Layout section never reopens a closed constraints editor.
  panel->togglePlugin(0);
  EXPECT_FALSE(o.buttonsAutoLayout->isHidden());
  EXPECT_TRUE(o.constraintsView->isHidden());
  EXPECT_FALSE(defaults.boolForKey(kHideAutoLayoutKey));
  // The height is checked again only after the section animation, plus a small margin, has run on
  // the test run loop.
  ns::RunLoop::main().advance(kPanelSectionAnimation + 0.05);
  EXPECT_DOUBLE_EQ(panel->view()->frame().height, o.stackView->fittingSize().height);
  // Another section number only re-fits.
  panel->togglePlugin(7);
  // Section 7 changes neither section's rows: Layout stays open and Starlane stays collapsed.
  EXPECT_FALSE(o.buttonsAutoLayout->isHidden());
  EXPECT_TRUE(o.buttonsStarlane->isHidden());
}

TEST_F(PanelLifecycleTest, AMinimisedPanelComesBackMinimised) {
  auto panel = shownPanel();
  // Minimising before hiding checks that the minimised state survives a toggle off and on.
  panel->minimize(true);
  TPPanelController::togglePanelForCurrentWindow();
  EXPECT_FALSE(panel->isViewVisible());
  TPPanelController::togglePanelForCurrentWindow();
  EXPECT_TRUE(panel->isViewVisible());
  EXPECT_TRUE(panel->isMinimized());
  // While minimised, the subpanel and preview footer stay hidden even though the panel view is
  // visible again.
  EXPECT_TRUE(panel->outlets().subpanel->isHidden());
  EXPECT_TRUE(panel->outlets().panelPreviewFooter->isHidden());
}

// One theme-change scenario: whether the old panel was shown, and whether a second document was
// opened before the change.
struct ThemeCase {
  const char* name;
  bool visible;
  bool otherDocumentCurrent;
};

class PanelThemeTest : public PanelTest, public ::testing::WithParamInterface<ThemeCase> {};

TEST_P(PanelThemeTest, AThemeChangeReplacesThePanelWithTheSameDocumentAndVisibility) {
  const auto& c = GetParam();
  auto old = TPPanelController::panelForCurrentWindow();
  if (c.visible) old->show();
  // The second document becomes current, but the lookups below use the first document's window, so
  // the rebuild must still target it.
  if (c.otherDocumentCurrent) openDocument();
  // A re-display is pending when the theme changes; it must not reach the old panel.
  old->setNeedsBringToFront(true);
  // Posting rebuilds the panel at once; the checks below run with no run-loop turn.
  ns::NotificationCenter::defaultCenter().post(kTPUIThemeUpdatedNotification);
  auto fresh = TPPanelController::panelOfWindow(document->window());
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, old);
  EXPECT_TRUE(old->isRetired());
  EXPECT_EQ(fresh->isViewVisible(), c.visible);
  EXPECT_EQ(fresh->relatedDocument(), document);
  EXPECT_EQ(fresh->docObserver()->document(), document);
  // The retired panel's view is detached from the window.
  EXPECT_FALSE(old->view()->superview());
  ns::RunLoop::main().runUntilIdle();
  // The flag is still set once the loop is idle, so the pending re-display never consumed it on
  // the old panel.
  EXPECT_TRUE(old->needsBringToFront());
  // The old panel answers nothing any more, even held.
  sectionCalls().clear();
  old->currentSelectionUpdated();
  old->updateForSelection();
  EXPECT_TRUE(sectionCalls().empty());
  // The retired panel is also gone from the host's listener list.
  for (const auto& listener : TPHostAccess::shared()->listeners().allObjects()) EXPECT_NE(listener, old);
}

// Case names become the parameter suffix of each test name, for example
// Cases/PanelThemeTest.AThemeChange…/Visible.
INSTANTIATE_TEST_SUITE_P(Cases, PanelThemeTest,
                         ::testing::Values(ThemeCase{"Hidden", false, false}, ThemeCase{"Visible", true, false},
                                           ThemeCase{"OtherWindowCurrent", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelto::test
