/*
 * Drives the "Add Breakpoint Artboard" overlay end to end on a fixture page of five artboards,
 * then checks what the overlay shows and what a click changes. Each test selects an artboard,
 * chooses the command from the plugin submenu and fetches the overlay attached to the document
 * window. That overlay holds one button per other artboard on the page, placed and styled from the
 * page's zoom and scroll. A click on a button joins or detaches artboards in same-page groups,
 * which groupOf reads back through tp_screenSimilarArtboardsIds; the click also posts one
 * notification that the fixture records in posted, shows a popup and closes the overlay. Cancel,
 * Esc, bad selections, a failed join and a second open request are checked as well.
 */
#include "plugin/links/similar_artboards_overlay.h"

#include "platform/appkit/color.h"
#include "platform/appkit/event_monitor.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/menu.h"
#include "platform/sketch/user_actions.h"
#include "platform/sketch/window_views.h"
#include "plugin/entry/host_menu.h"
#include "plugin/host/host_views.h"
#include "plugin/layout/same_page_artboards.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/link_line_view.h"
#include "plugin/ui/view_utils.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

using SimilarArtboardsNames = std::vector<std::string>;

// Takes 0–255 channel values, while gfx::Color built directly, as in the look test, takes
// fractions from 0 to 1.
gfx::Color similarArtboardsRGB(int r, int g, int b, double alpha) { return gfx::Color::fromRGB255(r, g, b, alpha); }

// The colour the title is drawn in (none when it has no styled title).
std::optional<gfx::Color> similarArtboardsTitleColor(const appkit::NSButton& button) {
  // Returns nullopt both when no attributed title is set and when it is empty, so the index-0
  // lookup below never reads an empty string.
  if (!button.hasAttributedTitle() || button.attributedTitle()->string().empty()) return std::nullopt;
  // Only the first character's foreground colour is read, and the tests treat it as the colour of
  // the whole title.
  return button.attributedTitle()->attributesAtIndex(0).foregroundColor;
}

// A page "Site" of its own, current: Desktop, Tablet, Mobile, Landing and
// Promo (600 wide), in this order.
class SimilarArtboardsOverlay : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // Each test gets a fresh page that is added and made current, so the zoom, scroll and layer
    // IDs the overlay reads come from site.
    site = document->documentData()->addPage("Site");
    document->setCurrentPage(site);
    // Frames are canvas {x, y, width, height}: Desktop, Tablet and Mobile in a top row, Landing
    // and Promo in a second row from y 1200. The order of these calls is the page order that the
    // buttons are expected to follow.
    desktop = board("Desktop", {0, 0, 1280, 800});
    tablet = board("Tablet", {1400, 0, 768, 1024});
    mobile = board("Mobile", {2288, 0, 375, 667});
    landing = board("Landing", {0, 1200, 1024, 700});
    promo = board("Promo", {1144, 1200, 600, 500});
    // Records the object of every similar-artboards notification, so tests can check that exactly
    // one was posted and that it names the selected artboard.
    notices = ns::NotificationCenter::defaultCenter().addObserver(
        kTPSimilarArtboardsContentOverlayViewSimilars, nullptr,
        [this](const ns::Notification& n) { posted.push_back(n.object); });
  }
  void TearDown() override {
    // Removed before the base teardown because the callback captures this and must not outlive the
    // fixture.
    ns::NotificationCenter::defaultCenter().removeObserver(notices);
    StoredValuesTest::TearDown();
  }

  std::shared_ptr<sketch::MSArtboardGroup> board(const std::string& name, gfx::Rect frame) {
    return add<sketch::MSArtboardGroup>(site, name, frame);
  }
  void select(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
    // Goes through user actions, so the command reads the selection as a user would have set it.
    sketch::UserActions(document).selectLayers(layers);
  }
  // Selects `artboard` and chooses the command from the Plugins menu.
  std::shared_ptr<TPSimilarArtboardsContentOverlayView> openFor(const std::shared_ptr<sketch::MSLayer>& artboard) {
    select({artboard});
    chooseCommand();
    // Null when the command opened nothing, as it does for a selection that is not a single
    // artboard.
    return TPSimilarArtboardsContentOverlayView::overlayOfWindow(document->window());
  }
  void chooseCommand() {
    auto submenu = pluginSubmenu("Zelto");
    // An ASSERT in this void helper returns only from the helper; the caller goes on and then
    // finds no overlay.
    ASSERT_TRUE(submenu);
    const long index = submenu->indexOfItemWithTitle("Add Breakpoint Artboard");
    ASSERT_GE(index, 0);
    submenu->performActionForItemAtIndex(index);
  }
  static std::shared_ptr<TPSimilarArtboardButton> buttonOver(const TPSimilarArtboardsContentOverlayView& overlay,
                                                             const std::shared_ptr<sketch::MSArtboardGroup>& artboard) {
    // Linear search by represented artboard. The selected artboard has no button, so asking for it
    // returns null.
    for (const auto& button : overlay.artboardButtons())
      if (button->representedArtboard() == artboard) return button;
    return nullptr;
  }
  // The artboard's group by names; empty without one.
  SimilarArtboardsNames groupOf(const std::shared_ptr<sketch::MSArtboardGroup>& artboard) const {
    SimilarArtboardsNames names;
    // A missing group reads as an empty list. IDs come back in stored order and include the
    // artboard itself, so Desktop joined with Tablet gives {"Desktop", "Tablet"}.
    for (const auto& id : tp_screenSimilarArtboardsIds(artboard).value_or(SimilarArtboardIds{}))
      names.push_back(site->layerWithID(id)->name());
    return names;
  }
  std::shared_ptr<appkit::NSView> canvas() const { return sketch::documentWindowViews(*document).contentDrawView; }

  std::shared_ptr<sketch::MSPage> site;
  std::shared_ptr<sketch::MSArtboardGroup> desktop, tablet, mobile, landing, promo;
  // Notification objects in arrival order; tests that run several cases clear it before each one.
  std::vector<rt::ObjectPtr> posted;
  // Handle returned in SetUp, needed to unregister in TearDown.
  ns::NotificationCenter::Token notices = 0;
};

struct SimilarArtboardsJoinCase {
  const char* name;
  // Groups made before the overlay opens, as pairs joined in order.
  std::vector<std::pair<int, int>> before;
  // Index of the artboard whose button is clicked while Desktop is selected.
  int pressed;
  // Title the pressed button must show before the click.
  const char* title;
  SimilarArtboardsNames desktopGroup;
  // Landing's group after the click, which shows whether the group the pressed artboard left
  // survives.
  SimilarArtboardsNames landingGroup;
};

TEST_F(SimilarArtboardsOverlay, JoiningMovesTheArtboardIntoTheSelectedOnesGroup) {
  // 0 Desktop, 1 Tablet, 2 Mobile, 3 Landing, 4 Promo.
  const SimilarArtboardsJoinCase cases[] = {
      {"a new group", {}, 1, "Connect", {"Desktop", "Tablet"}, {}},
      {"a third member", {{0, 1}}, 2, "Connect", {"Desktop", "Tablet", "Mobile"}, {}},
      {"from another group, which falls below two and goes",
       {{3, 4}},
       4,
       "Connect\n\n( Connected\nto Another )",
       {"Desktop", "Promo"},
       {}},
      {"from another group that stays",
       {{3, 4}, {3, 2}},
       4,
       "Connect\n\n( Connected\nto Another )",
       {"Desktop", "Promo"},
       {"Landing", "Mobile"}},
  };
  // In the third case, Landing and Promo form a group; pulling Promo to Desktop leaves Landing
  // alone, so that group is removed. In the fourth case, Landing's group also holds Mobile, so two
  // members remain and it stays. Promo is 600 wide, so its note wraps.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<sketch::MSArtboardGroup> boards[] = {desktop, tablet, mobile, landing, promo};
    // Every artboard is detached first, so each case starts with no groups whatever the previous
    // case left.
    for (const auto& b : boards) tp_screenDetachSimilarsArtboards(b);
    // Pairs are joined in order, so {{3, 4}, {3, 2}} builds Landing, Promo and Mobile as one
    // group.
    for (auto [a, b] : c.before) tp_screenAddSimilarArtboard(boards[a], boards[b]);
    posted.clear();
    // Clears any popup from the previous case, so shownPopup reflects only this click.
    hidePopup();

    auto overlay = openFor(desktop);
    ASSERT_TRUE(overlay);
    auto button = buttonOver(*overlay, boards[c.pressed]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title(), c.title);
    // Every add-type button, including one over another group's member, uses the same add action.
    EXPECT_EQ(button->action(), "addScreenLinkPressed:");
    button->performClick(nullptr);

    EXPECT_EQ(groupOf(desktop), c.desktopGroup);
    EXPECT_EQ(groupOf(landing), c.landingGroup);
    // After the click, linkTargetArtboard holds the artboard that was joined.
    EXPECT_EQ(overlay->linkTargetArtboard(), boards[c.pressed]);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], desktop);
    ASSERT_TRUE(shownPopup());
    EXPECT_EQ(shownPopup()->text(), "Artboards Connected as Same Page");
    // A join closes the overlay: it leaves its superview, and the window no longer reports one.
    EXPECT_FALSE(overlay->superview());
    EXPECT_FALSE(TPSimilarArtboardsContentOverlayView::overlayOfWindow(document->window()));
  }
}

struct SimilarArtboardsDetachCase {
  const char* name;
  // Indices of the artboards joined to Desktop one by one: 1 is Tablet, 2 is Mobile.
  std::vector<int> group;
  SimilarArtboardsNames desktopGroup;
};

TEST_F(SimilarArtboardsOverlay, DetachingTakesTheArtboardOutOfTheGroup) {
  const SimilarArtboardsDetachCase cases[] = {
      {"the last pair: the group and the page value go", {1}, {}},
      {"one of three", {1, 2}, {"Desktop", "Mobile"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<sketch::MSArtboardGroup> boards[] = {desktop, tablet, mobile};
    for (const auto& b : boards) tp_screenDetachSimilarsArtboards(b);
    // With {1}, Desktop and Tablet are the whole group, so detaching Tablet leaves one member and
    // the group goes. With {1, 2}, Desktop and Mobile remain.
    for (int member : c.group) tp_screenAddSimilarArtboard(desktop, boards[member]);
    posted.clear();

    auto overlay = openFor(desktop);
    ASSERT_TRUE(overlay);
    auto button = buttonOver(*overlay, tablet);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title(), "Connected");
    EXPECT_EQ(button->action(), "removeScreenLinkPressed:");
    button->performClick(nullptr);

    EXPECT_EQ(groupOf(desktop), c.desktopGroup);
    EXPECT_TRUE(groupOf(tablet).empty());
    // Checked only when the group vanished: the page-level stored value must then read as null.
    if (c.desktopGroup.empty()) EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("similarScreenIds", site).isNull());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], desktop);
    EXPECT_EQ(shownPopup()->text(), "Artboard Detached as Same Page");
    EXPECT_FALSE(overlay->superview());
  }
}

TEST_F(SimilarArtboardsOverlay, ThePopupStaysThreeSeconds) {
  auto overlay = openFor(desktop);
  ASSERT_TRUE(overlay);
  buttonOver(*overlay, tablet)->performClick(nullptr);
  auto popup = shownPopup();
  ASSERT_TRUE(popup);
  // At 2.9 seconds the popup is still up; 0.2 more puts it at 3.1 seconds, so both sides of three
  // seconds are covered.
  ns::RunLoop::main().advance(2.9);
  EXPECT_TRUE(popup->superview());
  ns::RunLoop::main().advance(0.2);
  EXPECT_FALSE(popup->superview());
}

TEST_F(SimilarArtboardsOverlay, ButtonsCoverEveryOtherArtboardInPageOrder) {
  tp_screenAddSimilarArtboard(desktop, tablet);
  tp_screenAddSimilarArtboard(landing, promo);
  page->setZoomValue(4);  // another page's zoom is not read
  site->setZoomValue(0.5);
  // The scroll origin and zoom set here feed the frame arithmetic below.
  site->setScrollOrigin({100, 40});
  auto overlay = openFor(desktop);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->selectedArtboard(), desktop);
  // Four buttons: every artboard on the page except the selected Desktop, in page order.
  ASSERT_EQ(overlay->artboardButtons().size(), 4u);
  const std::shared_ptr<sketch::MSArtboardGroup> expected[] = {tablet, mobile, landing, promo};
  const double height = overlay->frame().height;
  for (size_t i = 0; i < 4; ++i) {
    const auto& button = overlay->artboardButtons()[i];
    EXPECT_EQ(button->representedArtboard(), expected[i]);
    EXPECT_EQ(button->superview(), overlay->artboardButtonsContainer());
    EXPECT_FALSE(button->isBordered());
    const gfx::Rect f = expected[i]->frame();
    // Buttons live in canvas units with a 2-unit margin on each side, and y is flipped. For Tablet
    // at {1400, 0, 768, 1024} with zoom 0.5 and scroll {100, 40}, x is 200 + 1400 - 2 = 1598, y is
    // (height - 40)/0.5 - 1024 - 2, and the size is 772 by 1028.
    EXPECT_EQ(button->frame(),
              (gfx::Rect{100 / 0.5 + f.x - 2, (height - 40) / 0.5 - f.y - f.height - 2, f.width + 4, f.height + 4}));
  }
  // Member, nobody's, another group's, another group's (600 wide).
  EXPECT_EQ(overlay->artboardButtons()[0]->title(), "Connected");
  EXPECT_EQ(overlay->artboardButtons()[1]->title(), "Connect");
  // Landing is 1024 wide, over 600, so its note fits on one line; Promo at 600 gets the wrapped
  // note.
  EXPECT_EQ(overlay->artboardButtons()[2]->title(), "Connect\n\n( Connected to Another )");
  EXPECT_EQ(overlay->artboardButtons()[3]->title(), "Connect\n\n( Connected\nto Another )");
  EXPECT_TRUE(overlay->artboardButtons()[1]->isAddAction());
  // Only an artboard in another group is flagged; Mobile, which is in no group, is not.
  EXPECT_FALSE(overlay->artboardButtons()[1]->isMemberOfDifferentGroup());
  EXPECT_TRUE(overlay->artboardButtons()[2]->isMemberOfDifferentGroup());

  // The line runs from the selected artboard; the hovered target gets no frame.
  auto line = overlay->lineView();
  // Desktop's 1280 by 800 at zoom 0.5 is 640 by 400. It starts at scroll x 100, and its y is
  // height - 40 - 400 because the overlay's y runs opposite to the page's.
  EXPECT_EQ(line->lineOriginFrame(), (gfx::Rect{100, height - 40 - 400, 640, 400}));
  EXPECT_FALSE(line->drawTargetFrame());
  EXPECT_EQ(line->roundedFillColor()->CGColor(), similarArtboardsRGB(255, 180, 27, 0.3));
  EXPECT_EQ(line->roundedBorderColor()->CGColor(), similarArtboardsRGB(255, 180, 27, 1.0));
  EXPECT_EQ(overlay->artboardButtonsContainer()->layer()->backgroundColor, (gfx::Color{0, 0, 0, 0.1}));
  EXPECT_EQ(overlay->cancelButton()->hoveredColored()->CGColor(), similarArtboardsRGB(255, 170, 0, 1.0));
  EXPECT_EQ(overlay->cancelButton()->nonHoveredColored()->CGColor(), similarArtboardsRGB(255, 200, 89, 1.0));
}

TEST_F(SimilarArtboardsOverlay, TheNoteTakesOneLineAbove600PointsWhereItFits) {
  tp_screenAddSimilarArtboard(landing, promo);
  struct Case {
    double width;
    const char* title;
  };
  for (const Case& c :
       {Case{601, "Connect\n\n( Connected to Another )"}, Case{600, "Connect\n\n( Connected\nto Another )"}}) {
    SCOPED_TRACE(c.width);
    // Only Promo's width changes between passes: 601 gives a one-line note, 600 the wrapped one.
    promo->setFrame({1144, 1200, c.width, 500});
    auto overlay = openFor(desktop);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(buttonOver(*overlay, promo)->title(), c.title);
    // Cancelling closes this overlay, so the next pass opens a fresh one that reads the new width
    // instead of getting the open overlay back.
    overlay->cancel();
  }
  // Zoomed out so far that the one-line note would be cut on screen.
  EXPECT_EQ(TPSimilarArtboardsContentOverlayView::buttonTitle(false, true, 700, 0.3),
            "Connect\n\n( Connected\nto Another )");
  EXPECT_EQ(TPSimilarArtboardsContentOverlayView::buttonTitle(false, true, 700, 1),
            "Connect\n\n( Connected to Another )");
  // The first flag is membership and the second is another group; without the second there is no
  // note whatever the width.
  EXPECT_EQ(TPSimilarArtboardsContentOverlayView::buttonTitle(true, false, 601), "Connected");
  EXPECT_EQ(TPSimilarArtboardsContentOverlayView::buttonTitle(false, false, 601), "Connect");
}

struct SimilarArtboardsLookCase {
  const char* name;
  int artboard;  // 1 Tablet (member), 2 Mobile (nobody's), 3 Landing (another group)
  bool hovered;
  // Expected layer background; every case sets it because the test dereferences it.
  std::optional<gfx::Color> background;
  double border;  // at zoom 0.5
  // Colour of the title's first character; clear only for Mobile when not hovered.
  std::optional<gfx::Color> titleColor;
  const char* title;
};

// Hovering a member turns its title to Detach. Hovering any non-member gives the un-hovered
// member's background, and Mobile gains a border and a visible title only when hovered.
TEST_F(SimilarArtboardsOverlay, LooksFollowMembershipHoverAndZoom) {
  tp_screenAddSimilarArtboard(desktop, tablet);
  tp_screenAddSimilarArtboard(landing, promo);
  site->setZoomValue(0.5);
  const gfx::Color clear{0, 0, 0, 0};
  const gfx::Color white{1, 1, 1, 1};
  const SimilarArtboardsLookCase cases[] = {
      {"member", 1, false, similarArtboardsRGB(255, 180, 27, 0.3), 4, white, "Connected"},
      {"member, hovered", 1, true, similarArtboardsRGB(255, 0, 0, 0.3), 4, white, "Detach"},
      {"nobody's", 2, false, clear, 0, clear, "Connect"},
      {"nobody's, hovered", 2, true, similarArtboardsRGB(255, 180, 27, 0.3), 4, white, "Connect"},
      {"another group's", 3, false, similarArtboardsRGB(80, 80, 80, 0.3), 4, white,
       "Connect\n\n( Connected to Another )"},
      {"another group's, hovered", 3, true, similarArtboardsRGB(255, 180, 27, 0.3), 4, white,
       "Connect\n\n( Connected to Another )"},
  };
  auto overlay = openFor(desktop);
  ASSERT_TRUE(overlay);
  const std::shared_ptr<sketch::MSArtboardGroup> boards[] = {desktop, tablet, mobile, landing};
  // All six cases share one overlay, so each case sets its hover state explicitly before checking.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = buttonOver(*overlay, boards[c.artboard]);
    ASSERT_TRUE(button);
    if (c.hovered)
      button->updateHovered();
    else
      button->updateNotHovered();
    // A zoom step restyles but keeps the look.
    button->updateForScale(0.5f);
    EXPECT_EQ(button->hovered(), c.hovered);
    EXPECT_EQ(tdBackgroundColor(*button)->CGColor(), *c.background);
    // At zoom 0.5, a border of 4 and a font of 40 are 2 and 20 points on screen. The corner radius
    // is checked only when a border is drawn.
    EXPECT_DOUBLE_EQ(tnBorderWidth(*button), c.border);
    if (c.border > 0) EXPECT_DOUBLE_EQ(tnCornerRadius(*button), 4);
    EXPECT_DOUBLE_EQ(button->font().pointSize, 40);
    EXPECT_EQ(similarArtboardsTitleColor(*button), c.titleColor);
    EXPECT_EQ(button->title(), c.title);
  }
}

TEST_F(SimilarArtboardsOverlay, ZoomAndScrollKeepButtonsOnTheirArtboards) {
  tp_screenAddSimilarArtboard(desktop, tablet);
  auto overlay = openFor(desktop);
  ASSERT_TRUE(overlay);
  // Zoom and scroll change after the overlay opens, so the buttons must follow the page and not
  // keep their opening layout.
  site->setZoomValue(0.25);
  site->setScrollOrigin({-30, 12});
  const double height = overlay->frame().height;
  auto button = buttonOver(*overlay, tablet);
  const gfx::Rect f = tablet->frame();
  EXPECT_EQ(button->frame(),
            (gfx::Rect{-30 / 0.25 + f.x - 2, (height - 12) / 0.25 - f.y - f.height - 2, f.width + 4, f.height + 4}));
  // Font 80 and border 8 at zoom 0.25 are again 20 and 2 points on screen, the same as at zoom
  // 0.5.
  EXPECT_DOUBLE_EQ(button->font().pointSize, 80);
  EXPECT_DOUBLE_EQ(tnBorderWidth(*button), 8);
  // The container's unit scale equals the zoom, mapping canvas units onto overlay points.
  EXPECT_EQ(overlay->artboardButtonsContainer()->unitScale(), (gfx::Size{0.25, 0.25}));
  // On screen: 2 points of margin, whatever the zoom.
  const gfx::Rect onScreen = overlay->convertRect(button->bounds(), button.get());
  // 768 * 0.25 + 1 = 193: the 4 extra canvas units of width shrink to 1 point.
  EXPECT_DOUBLE_EQ(onScreen.width, f.width * 0.25 + 1);
}

TEST_F(SimilarArtboardsOverlay, OpensOnlyForOneSelectedArtboard) {
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<sketch::MSLayer>> selection;
  };
  // A plain layer inside Desktop, used as a selection that is not an artboard.
  auto layer = add<sketch::MSLayer>(desktop, "Layer");
  const Case cases[] = {{"nothing", {}}, {"a layer", {layer}}, {"two artboards", {desktop, tablet}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Hides the earlier popup, so the one checked comes from this attempt.
    hidePopup();
    select(c.selection);
    chooseCommand();
    EXPECT_FALSE(TPSimilarArtboardsContentOverlayView::overlayOfWindow(document->window()));
    ASSERT_TRUE(shownPopup());
    EXPECT_EQ(shownPopup()->text(), "Please Select an Artboard to Add Breakpoints");
    // Besides the window lookup, no view of the overlay's type may sit beside the canvas.
    for (const auto& view : canvas()->superview()->subviews())
      EXPECT_FALSE(std::dynamic_pointer_cast<TPSimilarArtboardsContentOverlayView>(view));
  }
}

TEST_F(SimilarArtboardsOverlay, ASecondRequestKeepsTheOpenOverlayAndItsArtboard) {
  auto overlay = openFor(desktop);
  ASSERT_TRUE(overlay);
  // A second request while an overlay is open returns that same overlay, still on Desktop although
  // Tablet is now selected.
  EXPECT_EQ(openFor(tablet), overlay);
  EXPECT_EQ(overlay->selectedArtboard(), desktop);
  EXPECT_EQ(TPSimilarArtboardsContentOverlayView::createOverlayForCurrentDocument(), overlay);
}

TEST_F(SimilarArtboardsOverlay, CancelAndEscCloseWithoutChange) {
  tp_screenAddSimilarArtboard(desktop, tablet);
  for (bool byEsc : {false, true}) {
    SCOPED_TRACE(byEsc ? "Esc" : "cancel button");
    auto overlay = openFor(desktop);
    ASSERT_TRUE(overlay);
    if (byEsc) {
      // The window is made key before the Esc key-down is sent to it.
      document->window()->makeKeyAndOrderFront();
      document->window()->sendEvent(
          *appkit::NSEvent::keyEvent(appkit::NSEventType::KeyDown, "", appkit::kVK_Escape, 0, {}, document->window()));
    } else {
      overlay->cancelButton()->performClick(nullptr);
    }
    EXPECT_FALSE(overlay->superview());
    EXPECT_EQ(groupOf(desktop), (SimilarArtboardsNames{"Desktop", "Tablet"}));
    // Closing without a choice must post nothing and leave no key-value observation on the page's
    // zoomValue or the window's frame.
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(appkit::observationCount(*site, "zoomValue"), 0u);
    EXPECT_EQ(appkit::observationCount(*document->window(), "frame"), 0u);
  }
}

TEST_F(SimilarArtboardsOverlay, APageWithOneArtboardOpensWithoutButtons) {
  auto lone = document->documentData()->addPage("Lone");
  document->setCurrentPage(lone);
  auto only = add<sketch::MSArtboardGroup>(lone, "Only", {0, 0, 300, 300});
  auto overlay = openFor(only);
  ASSERT_TRUE(overlay);
  // The lone artboard is the selected one, so the overlay opens with an empty container.
  EXPECT_TRUE(overlay->artboardButtons().empty());
  EXPECT_TRUE(overlay->artboardButtonsContainer()->subviews().empty());
}

TEST_F(SimilarArtboardsOverlay, AFailedJoinIsLoggedAndStillCloses) {
  auto overlay = openFor(desktop);
  ASSERT_TRUE(overlay);
  auto button = buttonOver(*overlay, tablet);
  // The artboard goes while the overlay is open, past undoing.
  site->removeLayer(tablet);
  document->undoManager()->removeAllActions();
  tablet.reset();
  ASSERT_FALSE(button->representedArtboard());
  button->performClick(nullptr);
  EXPECT_TRUE(posted.empty());
  EXPECT_FALSE(overlay->superview());
  bool logged = false;
  // The failure is found by scanning every log line for addSimilarArtboard:. No notification is
  // posted, yet the overlay still closes.
  for (const auto& line : logLines()) logged = logged || line.find("addSimilarArtboard:") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(SimilarArtboardsOverlay, BesideAnOpenOverlayOfAnotherKind) {
  // Only its address matters: overlays are looked up per window by this kind key, so a distinct
  // static gives a separate kind.
  static constexpr char kOtherKind = 0;
  auto other = std::make_shared<TPCanvasOverlayView>();
  other->attachToWindow(document->window(), &kOtherKind);
  auto overlay = openFor(desktop);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(TPCanvasOverlayView::overlayOfWindow(document->window(), &kOtherKind), other);
  overlay->cancel();
  // Opening and cancelling the similar-artboards overlay leaves the other kind's overlay attached
  // to the window.
  EXPECT_EQ(TPCanvasOverlayView::overlayOfWindow(document->window(), &kOtherKind), other);
  // Detached here so it does not stay on the window after the test.
  other->detachFromWindow();
}

}  // namespace
}  // namespace zelto::test
