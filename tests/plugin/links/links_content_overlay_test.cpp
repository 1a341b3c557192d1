/*
 * End-to-end tests of the link overlay, opened through the plug-in's menu or the opener. They
 * check which target buttons appear for a selection and a mode, and where buttons and the line
 * land at the zoom. They also check that each link kind is stored on every source and announced
 * once, followed by its popup and the overlay closing. The existing-link menu, anchors picked in
 * the layer list, Esc, gestures, and cleanup of every listener are covered too.
 */
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/sketch/window_views.h"
#include "plugin/model/timeline.h"
#include "tests/plugin/links/links_content_overlay_fixture.h"

namespace zelto::test {
namespace {

using LinkOverlay = LinkOverlayTest;

TEST_F(LinkOverlay, NothingSelectedOpensNothingAndASecondRequestKeepsTheFirstOverlay) {
  // With nothing selected, the menu item opens no overlay.
  select({});
  chooseCreateLink();
  EXPECT_FALSE(overlay());

  auto first = open({box});
  ASSERT_TRUE(first);
  auto canvas = sketch::documentWindowViews(*document).contentDrawView;
  EXPECT_EQ(first->contentDrawView(), canvas);
  EXPECT_EQ(first->superview(), canvas->superview());
  EXPECT_EQ(first->frame(), canvas->frame());
  EXPECT_EQ(first->linkType(), kLinkTypePlain);

  // The overlay request of the More menu while it is open: the same one.
  linkOverlayOpener()(kLinkTypeOverlay);
  EXPECT_EQ(overlay(), first);
  // The second request changes nothing, not even the link type.
  EXPECT_EQ(first->linkType(), kLinkTypePlain);
}

TEST_F(LinkOverlay, TargetButtonsFollowTheSelectionAndTheMode) {
  // Box alone: the other artboards, then the anchors of A (a text layer's
  // untitled), not Box itself; the layer-list bar is up.
  auto one = open({box});
  ASSERT_TRUE(one);
  // Box itself gets no button. Only Title, on Box's own artboard A, is offered as an anchor.
  EXPECT_EQ(buttonTitles(*one), (std::vector<std::string>{"B=B", "C=C", "Title#="}));
  EXPECT_TRUE(one->layerListOverlay());
  EXPECT_EQ(one->backLinkButton()->title(), "BACK LINK");
  one->cancel();
  expectNothingLeft();

  // Two layers: every artboard, no anchors.
  auto two = open({box, title});
  ASSERT_TRUE(two);
  // With two sources, A is a target as well and there are no anchors.
  EXPECT_EQ(buttonTitles(*two), (std::vector<std::string>{"A=A", "B=B", "C=C"}));
  two->cancel();

  // A link to an overlay: no anchors, no bar, its own title and button.
  auto overlayMode = open({box}, kLinkTypeOverlay);
  ASSERT_TRUE(overlayMode);
  EXPECT_EQ(buttonTitles(*overlayMode), (std::vector<std::string>{"B=B", "C=C"}));
  EXPECT_FALSE(overlayMode->layerListOverlay());
  EXPECT_EQ(overlayMode->controllerTitleLabel()->stringValue(), "Link to an Overlay");
  EXPECT_EQ(overlayMode->externalLinkButton()->title(), "DISMISS OVERLAY");
  EXPECT_EQ(overlayMode->externalLinkButton()->action(), "addDismissOverlay:");
}

TEST_F(LinkOverlay, ButtonsAndLineSitOnTheCanvasAtTheZoomAndFollowIt) {
  artboard->setFrame({0, 0, 375, 667});
  // The source sits in Phone, so A is a target artboard rather than the source's own.
  auto phone = add<sketch::MSArtboardGroup>(page, "Phone", {0, 0, 375, 667});
  auto source = add<sketch::MSRectangleShape>(phone, "Source", {20, 600, 100, 40});
  page->setZoomValue(0.5);
  page->setScrollOrigin({100, 40});
  auto opened = open({source});
  ASSERT_TRUE(opened);
  gfx::Rect frame = opened->frame();
  frame.height = 800;
  // At a height of 800 the numbers are the same as in the bare canvas-overlay test: {198, 851} and
  // {110, 440}.
  opened->setFrame(frame);

  auto a = buttonFor(*opened, artboard);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->frame(), (gfx::Rect{198, 851, 379, 671}));
  EXPECT_FLOAT_EQ(opened->lastScaleSet(), 0.5f);
  auto line = opened->lineView();
  EXPECT_EQ(line->lineOriginFrame(), (gfx::Rect{110, 440, 50, 20}));
  EXPECT_EQ(line->lineOrigin(), (gfx::Point{135, 450}));

  // Hovered: a title 20 points high on screen, and the line's target.
  a->mouseEntered(*appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseEntered, {}));
  // 40 points at zoom 0.5.
  EXPECT_DOUBLE_EQ(a->font().pointSize, 40);
  EXPECT_EQ(opened->hoveredButton(), a);
  EXPECT_TRUE(line->drawTargetFrame());
  EXPECT_EQ(line->targetArtboardFrame(), line->convertRect(a->bounds(), a.get()));

  // Scrolling moves both with the canvas.
  page->setScrollOrigin({0, 0});
  // Without scroll: x = 0 − 2 and y = 800 / 0.5 − 667 − 2 = 931.
  EXPECT_EQ(a->frame(), (gfx::Rect{-2, 931, 379, 671}));
  // 20 × 0.5 = 10 and 800 − 640 × 0.5 = 480; the scroll no longer shifts the line.
  EXPECT_EQ(line->lineOriginFrame(), (gfx::Rect{10, 480, 50, 20}));
}

// A timeline transition on the source stays ahead of the new link.
TEST_F(LinkOverlay, AnArtboardPressStoresOneLinkNotifiesOnceConfirmsAndCloses) {
  struct Case {
    long type;
    bool isOverlay;
  };
  for (const Case& c : {Case{kLinkTypePlain, false}, Case{kLinkTypeOverlay, true}}) {
    SCOPED_TRACE(c.type);
    auto transition = TDModel::create<TDModelActionScriptAnimation>();
    setTp_actions(box, {transition});
    // B starts as not an overlay, so the overlay case shows that pressing B marks it as one.
    setTp_isOverlay(b, false);
    notified.clear();
    auto opened = open({box}, c.type);
    ASSERT_TRUE(opened);
    buttonFor(*opened, b)->performClick(nullptr);

    auto actions = actionsOf(box);
    // Two actions: the old transition stays first and the new link follows it.
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<TDModelActionScriptAnimation>(actions[0]));
    auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(actions[1]);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->screenId, b->objectID());
    EXPECT_EQ(link->presentationType, 2);
    EXPECT_EQ(link->trigger, 4);
    EXPECT_EQ(link->isOverlay, c.isOverlay);
    EXPECT_EQ(tp_isOverlay(b), c.isOverlay);
    // One notification, whose object is Box.
    EXPECT_EQ(notified, (std::vector<rt::ObjectPtr>{box}));
    ASSERT_TRUE(shownPopup());
    EXPECT_EQ(shownPopup()->text(), "Created link");
    // Still shown at 2.9 s and gone by 3.1 s.
    ns::RunLoop::main().advance(2.9);
    EXPECT_TRUE(shownPopup()->superview());
    ns::RunLoop::main().advance(0.2);
    EXPECT_FALSE(shownPopup()->superview());
    expectNothingLeft();
  }
}

TEST_F(LinkOverlay, EveryOtherLinkKindIsStoredOnEverySourceWithItsPopup) {
  struct Case {
    const char* name;
    long type;
    bool sourceOnOverlay;
    std::function<void(LinkOverlayTest&, TPLinksContentOverlayView&)> press;
    std::function<void(const ModelPtr&)> check;
    const char* popup;
  };
  auto dismissWith = [](bool isOverlay) {
    return [isOverlay](const ModelPtr& action) {
      auto link = std::dynamic_pointer_cast<TDModelActionDismissScreen>(action);
      ASSERT_TRUE(link);
      EXPECT_EQ(link->trigger, 4);
      EXPECT_EQ(link->isOverlay, isOverlay);
    };
  };
  auto pressBack = [](LinkOverlayTest&, TPLinksContentOverlayView& o) { o.backLinkButton()->performClick(nullptr); };
  const Case cases[] = {
      {"back", kLinkTypePlain, false, pressBack, dismissWith(false), "Created back link"},
      {"back from an overlay", kLinkTypePlain, true, pressBack, dismissWith(true), "Created back link"},
      {"dismiss", kLinkTypeOverlay, false,
       [](LinkOverlayTest&, TPLinksContentOverlayView& o) { o.externalLinkButton()->performClick(nullptr); },
       dismissWith(true), "Created dismiss button"},
      {"external", kLinkTypePlain, false,
       [](LinkOverlayTest& t, TPLinksContentOverlayView& o) {
         o.externalLinkButton()->performClick(nullptr);
         auto sheets = t.panel->sheetPresenter()->presentedViewControllers();
         ASSERT_EQ(sheets.size(), 1u);
         auto sheet = std::dynamic_pointer_cast<TPCustomLinkController>(sheets[0]);
         ASSERT_TRUE(sheet);
         EXPECT_TRUE(t.overlay());  // open under the sheet
         o.controllerDidEnterURLAsString(*sheet, " x.test ", std::string("_blank"));
         sheet->dismissController(nullptr);
       },
       [](const ModelPtr& action) {
         auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(action);
         ASSERT_TRUE(link);
         EXPECT_EQ(link->customURL, " x.test ");
         EXPECT_EQ(link->customURLOpenIn, "_blank");
         EXPECT_EQ(link->presentationType, 2);
         EXPECT_EQ(link->trigger, 4);
       },
       "Created external link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setTp_isOverlay(artboard, c.sourceOnOverlay);
    // Title starts with a link to B. Each kind must replace it, leaving one action on every
    // source.
    setLink(title, tpScreenLink(b->objectID(), 2));
    notified.clear();
    auto opened = open({box, title}, c.type);
    ASSERT_TRUE(opened);
    // On an overlay artboard, the back button turns into a dismiss button.
    if (c.sourceOnOverlay) EXPECT_EQ(opened->backLinkButton()->title(), "DISMISS OVERLAY");
    c.press(*this, *opened);
    for (const auto& layer : {box, title}) {
      auto actions = actionsOf(layer);
      ASSERT_EQ(actions.size(), 1u) << layer->name();
      c.check(actions[0]);
    }
    // Even with two sources, a single notification is sent, with Box as its object.
    EXPECT_EQ(notified, (std::vector<rt::ObjectPtr>{box}));
    ASSERT_TRUE(shownPopup());
    EXPECT_EQ(shownPopup()->text(), c.popup);
    expectNothingLeft();
  }
}

// ---- the existing link ----

TEST_F(LinkOverlay, TheRemoveMenuNamesLinksToArtboardsOfThePageAndBackLinks) {
  struct Case {
    const char* name;
    std::function<ModelPtr(LinkOverlayTest&)> link;
    std::vector<std::string> menu;  // empty: no menu
  };
  // A menu appears only for a link to an artboard that still exists or for a back or dismiss link.
  // Anchor links, external links, and links to a deleted target open straight away.
  const Case cases[] = {
      {"to B", [](LinkOverlayTest& t) { return tpScreenLink(t.b->objectID(), 1); },
       {"Remove link to B", "", "Cancel"}},
      {"back", [](LinkOverlayTest&) { return tpBackLink(false); }, {"Remove link to Back", "", "Cancel"}},
      {"dismiss", [](LinkOverlayTest&) { return tpBackLink(true); }, {"Remove link to Back", "", "Cancel"}},
      {"anchor", [](LinkOverlayTest& t) { return tpAnchorLink(t.title->objectID()); }, {}},
      {"external", [](LinkOverlayTest&) { return tpURLLink("https://x.test", false); }, {}},
      {"deleted target", [](LinkOverlayTest&) { return tpScreenLink("gone", 2); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setLink(box, c.link(*this));
    // Taken before opening, so a shown menu adds exactly one entry.
    const std::size_t before = appkit::waitedMenus().size();
    auto opened = open({box});
    ASSERT_TRUE(opened);
    if (c.menu.empty()) {
      EXPECT_EQ(appkit::waitedMenus().size(), before);
    } else {
      ASSERT_EQ(appkit::waitedMenus().size(), before + 1);
      const auto& shown = appkit::waitedMenus().back();
      EXPECT_EQ(shown.menu->title(), "Remove Link");
      std::vector<std::string> titles;
      for (const auto& item : shown.menu->items()) titles.push_back(item->title());
      EXPECT_EQ(titles, c.menu);
      EXPECT_EQ(shown.positioningItem, shown.menu->items().front());
      // The menu is placed at the line's origin, in the overlay's coordinates.
      EXPECT_EQ(shown.location, opened->convertPoint(opened->lineView()->lineOrigin(), opened->lineView().get()));
      // Closed without a choice: nothing changed, still open.
      EXPECT_EQ(actionsOf(box).size(), 1u);
    }
    // Whatever the case, no menu is left up after opening.
    EXPECT_FALSE(appkit::menuUp());
    opened->cancel();
  }
}

TEST_F(LinkOverlay, RemovingKeepsTheOverlayOpenAndCancelTakesItAllDown) {
  setLink(box, tpScreenLink(b->objectID(), 2));
  // The scripted answer picks the remove item when the menu comes up during open.
  appkit::pushMenuAnswer(std::string("Remove link to B"));
  auto opened = open({box});
  ASSERT_TRUE(opened);
  // Removed, announced once, and the overlay stays open for a new link.
  EXPECT_TRUE(actionsOf(box).empty());
  EXPECT_EQ(notified, (std::vector<rt::ObjectPtr>{box}));
  opened->cancel();

  setLink(box, tpScreenLink(b->objectID(), 2));
  appkit::pushMenuAnswer(std::string("Cancel"));
  // Cancel in that menu closes the overlay and keeps the link.
  EXPECT_FALSE(open({box}));
  EXPECT_EQ(actionsOf(box).size(), 1u);
  expectNothingLeft();
}

// ---- anchors through the layer list ----

class LinkOverlayAnchor : public LinkOverlayTest {
 protected:
  void SetUp() override {
    LinkOverlayTest::SetUp();
    // Button is on A beside Title and Box; Other is on B.
    button = add<sketch::MSRectangleShape>(artboard, "Button", {10, 200, 80, 30});
    other = add<sketch::MSRectangleShape>(b, "Other", {5, 5, 10, 10});
    list = sketch::MSLayerList::inWindowOf(document);
  }
  // A click on the layer's row in the host's list, through the bar.
  void clickRow(const std::shared_ptr<sketch::MSLayer>& layer) {
    auto row = list->rowForLayer(layer);
    ASSERT_TRUE(row);
    const gfx::Point at = row->convertPointToView(row->bounds().center(), nullptr);
    auto window = document->window();
    window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, at, 0, 1, window));
    window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseUp, at, 0, 1, window));
    // Running the loop until idle lets handling after the click finish before the test checks
    // alerts.
    ns::RunLoop::main().runUntilIdle();
  }
  std::size_t anchorAlerts() const {
    std::size_t n = 0;
    for (const auto& alert : appkit::ScriptedResponder::shared().alerts())
      if (alert.messageText == "Create anchor link (#)") ++n;
    return n;
  }

  std::shared_ptr<sketch::MSLayer> button, other;
  std::shared_ptr<sketch::MSLayerList> list;
};

TEST_F(LinkOverlayAnchor, ASiblingPickedInTheLayerListIsOfferedAsAnAnchor) {
  auto opened = open({button});
  ASSERT_TRUE(opened);

  // Another artboard's layer: nothing offered.
  clickRow(other);
  // A layer of another artboard brings up no alert.
  EXPECT_EQ(anchorAlerts(), 0u);

  // The answer is queued before the click whose alert takes it.
  appkit::ScriptedResponder::shared().pushAnswer("Cancel");
  clickRow(title);
  ASSERT_EQ(anchorAlerts(), 1u);
  EXPECT_EQ(overlay(), opened);
  // After Cancel the overlay stays open and is ready for the next pick.
  EXPECT_FALSE(opened->isHandlingSelectedLayer());

  appkit::ScriptedResponder::shared().pushAnswer("OK");
  clickRow(box);
  ASSERT_EQ(anchorAlerts(), 2u);
  const auto alert = appkit::ScriptedResponder::shared().alerts().back();
  EXPECT_EQ(alert.informativeText, "\"Button\" to \"Box\"");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"OK", "Cancel"}));

  auto actions = actionsOf(button);
  ASSERT_EQ(actions.size(), 1u);
  auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(actions[0]);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->anchorTargetId, box->objectID());
  // The target is flagged as an anchor and gets a model ID equal to its object ID.
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("isAnchorTarget", box).boolValue());
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("modelID", box).string(), box->objectID());
  // The selection is back on the source, after the row click changed it.
  EXPECT_EQ(document->selectedLayers(), (std::vector<std::shared_ptr<sketch::MSLayer>>{button}));
  EXPECT_EQ(notified, (std::vector<rt::ObjectPtr>{button}));
  EXPECT_EQ(shownPopup()->text(), "Created anchor link");
  // After linking, the overlay stops observing selection and closes.
  EXPECT_FALSE(opened->observesSelection());
  expectNothingLeft();
}

TEST_F(LinkOverlayAnchor, AnAnchorButtonLinksAtOnce) {
  auto opened = open({button});
  ASSERT_TRUE(opened);
  // The anchor button stores the link directly, with no pick in the layer list.
  buttonFor(*opened, title)->performClick(nullptr);
  auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(actionsOf(button).at(0));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->anchorTargetId, title->objectID());
  EXPECT_EQ(link->presentationType, 2);
  // linkTargetArtboard holds the anchor layer itself here.
  EXPECT_EQ(opened->linkTargetArtboard(), title);
  EXPECT_EQ(document->selectedLayers(), (std::vector<std::shared_ptr<sketch::MSLayer>>{button}));
  EXPECT_EQ(notified.size(), 1u);
  expectNothingLeft();
}

// ---- keys and gestures ----

TEST_F(LinkOverlay, EscClosesOnlyFromItsOwnKeyWindowAndGesturesReachTheCanvas) {
  auto opened = open({box});
  ASSERT_TRUE(opened);
  // Runs the local monitors as Esc would. The result is true when the event is passed on and false
  // when a monitor swallows it.
  auto esc = [](const std::shared_ptr<appkit::NSWindow>& window) {
    return appkit::NSEventMonitor::runLocalMonitors(
        appkit::NSEvent::keyEvent(appkit::NSEventType::KeyDown, "\x1b", 53, 0, {}, window));
  };
  auto elsewhere = appkit::NSWindow::make({0, 0, 300, 200}, "Other");
  elsewhere->makeKeyAndOrderFront();
  EXPECT_TRUE(esc(elsewhere));
  EXPECT_TRUE(overlay());

  // Points in the overlay's superview, as hit tests take them.
  const gfx::Point inside = opened->frame().center();
  appkit::NSApplication::shared().setCurrentEvent(
      appkit::NSEvent::mouseEvent(appkit::NSEventType::Magnify, {}, 0, 1, document->window()));
  // Magnify gives no hit, so it reaches the canvas; a left click stays on the overlay.
  EXPECT_FALSE(opened->hitTest(inside));
  appkit::NSApplication::shared().setCurrentEvent(
      appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, {}, 0, 1, document->window()));
  EXPECT_TRUE(opened->hitTest(inside));
  appkit::NSApplication::shared().setCurrentEvent(nullptr);

  document->window()->makeKeyAndOrderFront();
  // Swallowed in its own key window, and the overlay closes with it.
  EXPECT_FALSE(esc(document->window()));
  expectNothingLeft();
  EXPECT_TRUE(esc(document->window()));  // closed: Esc passes again
}

TEST_F(LinkOverlay, AClosedOverlayLeavesNoListenerBehindOnceGone) {
  const std::size_t monitors = appkit::NSEventMonitor::count();
  std::weak_ptr<TPLinksContentOverlayView> weak;
  {
    auto opened = open({box});
    ASSERT_TRUE(opened);
    weak = opened;
    // An open overlay adds exactly one monitor and observes selection.
    EXPECT_EQ(appkit::NSEventMonitor::count(), monitors + 1);
    EXPECT_TRUE(opened->observesSelection());
    opened->cancel();
  }
  // Once the test lets go after cancelling, nothing else holds the overlay, and its monitor is
  // gone too.
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(appkit::NSEventMonitor::count(), monitors);
  expectNothingLeft();
  // Selection changes after it is gone reach nobody.
  select({title});
  // No anchor alert appears after the selection changes.
  EXPECT_EQ(appkit::ScriptedResponder::shared().alerts().size(), 0u);
}

}  // namespace
}  // namespace zelto::test
