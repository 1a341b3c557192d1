/*
 * Checks the transitions button in the panel's flow header: which layer it follows, the menu a
 * click pops up for each kind of link stored on that layer, what each menu item does to the
 * layer's actions, and how its highlighted look tracks link changes. SetUp selects box and takes
 * the page's second artboard as the link target b. It also routes canvas-overlay requests into
 * overlayRequests and records every object posted with the links-updated notification. Clicks go
 * through performClick and a menu stub (menuUp, chooseFromMenuUp), and presented sheets are looked
 * up on the panel's sheet presenter. TearDown removes the observer, closes any menu and dismisses
 * any sheet before the base fixture runs.
 */
#include "plugin/panel/transitions_button.h"

#include "platform/appkit/event.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/responder.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/model/action.h"
#include "plugin/model/timeline.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/website/animation_controller.h"
#include "plugin/panel/section_headers.h"
#include "plugin/ui/text_fields.h"
#include "tests/plugin/panel/panel_fixture.h"
#include "tests/support/typing.h"

namespace zelto::test {
namespace {

class TransitionsButtonTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    ASSERT_TRUE(panel);
    button = panel->outlets().transitionsButton;
    ASSERT_TRUE(button);
    b = page->artboards().at(1);
    // Replacing the opener lets a click with no link record the requested overlay type instead of
    // opening anything.
    linkOverlayOpener().set([this](long type) { overlayRequests.push_back(type); });
    posted = ns::NotificationCenter::defaultCenter().addObserver(
        kTPLinksContentOverlayViewUpdatedActions, nullptr,
        [this](const ns::Notification& n) { postedWith.push_back(n.object); });
    select({box});
  }
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(posted);
    appkit::closeMenuUp();
    // A sheet left up holds its window and the document's to each other.
    if (auto presenter = panel ? panel->sheetPresenter() : nullptr)
      for (const auto& sheet : std::vector(presenter->presentedViewControllers())) sheet->dismissController(nullptr);
    PanelTest::TearDown();
  }

  // Clicks the button as the user does; answers the menu it popped up.
  std::shared_ptr<appkit::NSMenu> click() {
    // Closing any earlier menu first means menuUp reports only a menu from this click.
    appkit::closeMenuUp();
    button->performClick(nullptr);
    const appkit::MenuUp* up = appkit::menuUp();
    // Null when the click popped up no menu.
    return up ? up->menu : nullptr;
  }
  void clickAndChoose(const std::string& title) {
    ASSERT_TRUE(click());
    ASSERT_TRUE(appkit::chooseFromMenuUp(title)) << title;
    ns::RunLoop::main().runUntilIdle();
  }
  template <class T>
  std::shared_ptr<T> presented() const {
    for (const auto& sheet : panel->sheetPresenter()->presentedViewControllers())
      if (auto typed = std::dynamic_pointer_cast<T>(sheet)) return typed;
    return nullptr;
  }
  // A layer with no stored actions reads as an empty list.
  std::vector<ModelPtr> actions() const { return tp_actions(box).value_or(std::vector<ModelPtr>{}); }

  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<TPTransitionsButton> button;
  std::shared_ptr<sketch::MSArtboardGroup> b;
  std::vector<long> overlayRequests;
  std::vector<rt::ObjectPtr> postedWith;
  ns::NotificationCenter::Token posted = 0;
};

// A non-link action, used wherever some other action must survive a link change.
ModelPtr transition() { return TDModel::create<TDModelActionScriptAnimation>(); }

std::shared_ptr<TDModelActionPresentScreen> anchorLink() { return tpAnchorLink("TITLE-ID"); }

TEST_F(TransitionsButtonTest, ItStandsInTheFlowHeaderAndFollowsTheSingleSelectedLayer) {
  EXPECT_TRUE(std::dynamic_pointer_cast<TPFlowPanelHeader>(button->superview()));
  // The button is its own target, so the menu items it builds can also target it.
  EXPECT_EQ(button->target(), button);
  EXPECT_EQ(button->action(), "transitionPressed");
  EXPECT_EQ(button->selectedLayer(), box);
  // Two layers selected leave the button with no layer; a lone artboard is still followed.
  select({box, artboard->layers().at(0)});
  EXPECT_FALSE(button->selectedLayer());
  select({artboard});
  EXPECT_EQ(button->selectedLayer(), artboard);
  select({});
  EXPECT_FALSE(button->selectedLayer());
}

struct TransitionsButtonMenuCase {
  const char* name;
  std::function<std::vector<ModelPtr>(const std::string& bID)> links;
  const char* menuTitle;  // null: no menu, the canvas overlay is asked for
  std::vector<std::pair<std::string, std::string>> items;  // title, image
};

TEST_F(TransitionsButtonTest, AClickPopsUpTheMenuOfTheLinkOrStartsANewOne) {
  const std::string overlayImage = kTransitionsOverlayMenuImage, removeImage = kTransitionsRemoveMenuImage,
                    linkImage = kTransitionsLinkMenuImage;
  // Overlay links give "Edit Overlay" with edit and remove items, and a transition ahead of the
  // link does not change that. A dismiss-overlay link offers only removal. Back, anchor and screen
  // links give "Remove Link" with one item, and a URL link adds "Edit link" first. With two
  // overlay links the menu names the first one's artboard under "Remove Link". No link, only
  // transitions, or a screen id on no page here all give no menu and an overlay request of
  // kLinkTypePlain.
  const TransitionsButtonMenuCase cases[] = {
      {"an overlay link", [](auto& id) { return std::vector<ModelPtr>{tpScreenLink(id, 2, true)}; }, "Edit Overlay",
       {{"Edit Overlay Animation", overlayImage}, {"Remove Overlay Link", removeImage}}},
      {"an overlay link after a transition",
       [](auto& id) { return std::vector<ModelPtr>{transition(), tpScreenLink(id, 2, true)}; }, "Edit Overlay",
       {{"Edit Overlay Animation", overlayImage}, {"Remove Overlay Link", removeImage}}},
      {"a dismiss-overlay link", [](auto&) { return std::vector<ModelPtr>{tpBackLink(true)}; }, "Edit Overlay",
       {{"Remove Dismiss-Overlay", removeImage}}},
      {"a back link", [](auto&) { return std::vector<ModelPtr>{tpBackLink(false)}; }, "Remove Link",
       {{"Remove link to Back", removeImage}}},
      {"a URL link", [](auto&) { return std::vector<ModelPtr>{tpURLLink("https://x.test", true)}; }, "Remove Link",
       {{"Edit link", linkImage}, {"Remove link to https://x.test", removeImage}}},
      {"an anchor link", [](auto&) { return std::vector<ModelPtr>{anchorLink()}; }, "Remove Link",
       {{"Remove link to Anchor", removeImage}}},
      {"a screen link", [](auto& id) { return std::vector<ModelPtr>{tpScreenLink(id, 2)}; }, "Remove Link",
       {{"Remove link to B", removeImage}}},
      {"two overlay links name the first one's artboard",
       [](auto& id) { return std::vector<ModelPtr>{tpScreenLink(id, 2, true), tpScreenLink(id, 1, true)}; },
       "Remove Link", {{"Remove link to B", removeImage}}},
      {"no link", [](auto&) { return std::vector<ModelPtr>{}; }, nullptr, {}},
      {"only other actions", [](auto&) { return std::vector<ModelPtr>{transition()}; }, nullptr, {}},
      {"a link to an artboard on no page here",
       [](auto&) { return std::vector<ModelPtr>{tpScreenLink("ELSEWHERE", 2)}; }, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    overlayRequests.clear();
    // Links are built from b's object id each round, so screen links point at an artboard on this
    // page.
    setTp_actions(box, c.links(b->objectID()));
    auto menu = click();
    if (!c.menuTitle) {
      EXPECT_FALSE(menu);
      EXPECT_EQ(overlayRequests, std::vector<long>{kLinkTypePlain});
      continue;
    }
    ASSERT_TRUE(menu);
    EXPECT_TRUE(overlayRequests.empty());
    EXPECT_EQ(menu->title(), c.menuTitle);
    const appkit::MenuUp* up = appkit::menuUp();
    EXPECT_EQ(up->view.lock(), button);
    // The menu is anchored to the button at x 0 and y equal to the button's height, in the
    // button's own coordinates, with no item positioned under the pointer.
    EXPECT_EQ(up->location, (gfx::Point{0, button->frame().height}));
    EXPECT_FALSE(up->positioningItem);
    ASSERT_EQ(menu->items().size(), c.items.size());
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const auto& item = menu->items()[i];
      EXPECT_EQ(item->title(), c.items[i].first);
      EXPECT_EQ(item->target(), button);
      ASSERT_TRUE(item->image());
      EXPECT_EQ(item->image(), TPHostAccess::imageWithName(c.items[i].second));
    }
  }
}

TEST_F(TransitionsButtonTest, WithoutALayerAClickDoesNothing) {
  button->setSelectedLayer(nullptr);
  EXPECT_FALSE(click());
  EXPECT_TRUE(overlayRequests.empty());
}

struct TransitionsButtonRemoveCase {
  const char* name;
  std::function<ModelPtr(const std::string& bID)> link;
  const char* item;
  bool refreshes;  // "Remove Overlay Link" leaves the look as it was
};

TEST_F(TransitionsButtonTest, RemovingDropsOnlyTheLink) {
  const TransitionsButtonRemoveCase cases[] = {
      {"a screen link", [](auto& id) { return tpScreenLink(id, 2); }, "Remove link to B", true},
      {"a back link", [](auto&) { return tpBackLink(false); }, "Remove link to Back", true},
      {"a dismiss-overlay link", [](auto&) { return tpBackLink(true); }, "Remove Dismiss-Overlay", true},
      {"an overlay link", [](auto& id) { return tpScreenLink(id, 2, true); }, "Remove Overlay Link", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto kept = transition();
    setTp_actions(box, {kept, c.link(b->objectID())});
    // Updating first makes the button start from its linked, highlighted look.
    button->updateForLayer();
    ASSERT_TRUE(button->isHighlighted());
    postedWith.clear();
    clickAndChoose(c.item);
    ASSERT_EQ(actions().size(), 1u);
    EXPECT_EQ(actions()[0]->toDictionary(), kept->toDictionary());
    // Removing a screen, back or dismiss-overlay link drops the highlight and posts box once.
    // Removing an overlay link leaves the highlight on and posts nothing.
    EXPECT_EQ(button->isHighlighted(), !c.refreshes);
    EXPECT_EQ(postedWith, c.refreshes ? std::vector<rt::ObjectPtr>{box} : std::vector<rt::ObjectPtr>{});
  }
}

TEST_F(TransitionsButtonTest, EditOverlayAnimationOpensTheEditorOnTheOverlayLink) {
  setTp_actions(box, {tpScreenLink(b->objectID(), 2, true)});
  clickAndChoose("Edit Overlay Animation");
  auto editor = presented<TPAnimationController>();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->updateActionWebAnimation());
  // The editor works on the selection itself; the link stays as it was.
  EXPECT_EQ(actions().size(), 1u);
}

TEST_F(TransitionsButtonTest, EditLinkOpensTheSheetFilledFromTheURLLink) {
  setTp_actions(box, {tpURLLink("https://x.test", false)});
  clickAndChoose("Edit link");
  auto sheet = presented<TPCustomLinkController>();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->delegate(), button);
  EXPECT_EQ(sheet->selectedLayer(), box);
  EXPECT_EQ(sheet->textField()->stringValue(), "https://x.test");
  // The link was stored without a new tab, so the sheet's checkbox starts off.
  EXPECT_EQ(sheet->openInNewTab()->state(), appkit::NSControlStateValueOff);
}

struct TransitionsButtonStoreCase {
  const char* typed;
  bool newTab;
  std::optional<std::string> openIn;
};

TEST_F(TransitionsButtonTest, ASheetURLReplacesTheLinkAsTypedAndIsAnnounced) {
  // "x" with a new tab stores openIn "_blank". The spaced URL without a new tab stores no openIn.
  // Both keep the typed text unchanged.
  const TransitionsButtonStoreCase cases[] = {
      {"x", true, "_blank"},
      {"https://x.test/a b", false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    auto kept = transition();
    setTp_actions(box, {kept, tpURLLink("https://old.test", !c.newTab)});
    clickAndChoose("Edit link");
    auto sheet = presented<TPCustomLinkController>();
    ASSERT_TRUE(sheet);
    zelto::test::typeAndLeave(sheet->textField(), c.typed);
    // The old link was stored with the opposite new-tab setting, so the checkbox is toggled only
    // when it does not already match the case.
    if ((sheet->openInNewTab()->state() == appkit::NSControlStateValueOn) != c.newTab)
      sheet->openInNewTab()->performClick(nullptr);
    postedWith.clear();
    sheet->performButton()->performClick(nullptr);

    ASSERT_EQ(actions().size(), 2u);
    EXPECT_EQ(actions()[0]->toDictionary(), kept->toDictionary());
    auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(actions()[1]);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->customURL, c.typed);
    EXPECT_EQ(link->customURLOpenIn, c.openIn);
    EXPECT_EQ(link->presentationType, 2);
    EXPECT_EQ(link->trigger, 4);
    EXPECT_EQ(postedWith, std::vector<rt::ObjectPtr>{box});
    EXPECT_TRUE(button->isHighlighted());
    ASSERT_TRUE(shownPopup());
    EXPECT_EQ(shownPopup()->text(), "Created external link");
    EXPECT_TRUE(shownPopup()->superview());
    // The popup is still shown at 2.9 s and gone by 3.1 s.
    ns::RunLoop::main().advance(2.9);
    EXPECT_TRUE(shownPopup()->superview());
    ns::RunLoop::main().advance(0.2);
    EXPECT_FALSE(shownPopup()->superview());
  }
}

TEST_F(TransitionsButtonTest, AScreenLinkGivesWayToTheURLAndOtherActionsStay) {
  auto submit = TDModel::create<TDModelSubmitAction>();
  auto kept = transition();
  setTp_actions(box, {tpScreenLink(b->objectID(), 2), kept, submit});
  // The sheet is opened directly here, without going through the button's menu.
  auto sheet = presentCustomLinkSheet(button, box);
  ASSERT_TRUE(sheet);
  zelto::test::typeAndLeave(sheet->textField(), "https://x.test");
  sheet->performButton()->performClick(nullptr);
  ASSERT_EQ(actions().size(), 2u);
  // The kept transition stays first, and the URL link comes after it with its screen id cleared.
  EXPECT_EQ(actions()[0]->toDictionary(), kept->toDictionary());
  auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(actions()[1]);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->customURL, "https://x.test");
  EXPECT_EQ(link->screenId, "");
}

TEST_F(TransitionsButtonTest, AnEmptySheetBeepsAndStoresNothing) {
  setTp_actions(box, {tpURLLink("https://x.test", true)});
  clickAndChoose("Edit link");
  auto sheet = presented<TPCustomLinkController>();
  ASSERT_TRUE(sheet);
  sheet->textField()->setStringValue("");
  const int beeps = appkit::beepCount();
  sheet->performButton()->performClick(nullptr);
  // An empty URL beeps once; the old URL stays and nothing is posted.
  EXPECT_EQ(appkit::beepCount() - beeps, 1);
  auto link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(actions().at(0));
  EXPECT_EQ(link->customURL, "https://x.test");
  EXPECT_TRUE(postedWith.empty());
}

TEST_F(TransitionsButtonTest, TheLookFollowsTheLayersLinkOnEveryLinkChange) {
  struct Look {
    const char* name;
    std::vector<ModelPtr> links;
    bool highlighted;
  };
  const Look looks[] = {
      {"no link", {}, false},
      {"a screen link", {tpScreenLink(b->objectID(), 2)}, true},
      {"a URL link", {tpURLLink("https://x.test", false)}, true},
      {"an overlay link", {tpScreenLink(b->objectID(), 2, true)}, true},
      {"only a transition", {transition()}, false},
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    setTp_actions(box, look.links);
    // Whoever changed the link, and whichever layer it names.
    ns::NotificationCenter::defaultCenter().post(kTPLinksContentOverlayViewUpdatedActions, b);
    EXPECT_EQ(button->isHighlighted(), look.highlighted);
    // The button stays enabled whether or not the layer has a link.
    EXPECT_TRUE(button->isEnabled());
  }
  setTp_actions(box, {tpScreenLink(b->objectID(), 2)});
  button->setSelectedLayer(nullptr);
  // With no layer the highlight goes, even though box still holds a screen link.
  EXPECT_FALSE(button->isHighlighted());
}

TEST_F(TransitionsButtonTest, AMouseClickKeepsTheLinkedLook) {
  setTp_actions(box, {tpScreenLink(b->objectID(), 2)});
  button->updateForLayer();
  // The centre is converted to window coordinates, since the mouse events are built in the
  // window's space.
  const gfx::Point centre = button->convertPointToView(button->bounds().center(), nullptr);
  auto window = button->window();
  button->mouseDown(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseDown, centre, 0, 1, window));
  button->mouseUp(*appkit::NSEvent::mouseEvent(appkit::NSEventType::LeftMouseUp, centre, 0, 1, window));
  ASSERT_TRUE(appkit::menuUp());
  EXPECT_EQ(appkit::menuUp()->menu->title(), "Remove Link");
  // After the down and up pair, the menu is up and the linked highlight remains.
  EXPECT_TRUE(button->isHighlighted());
}

TEST_F(TransitionsButtonTest, AButtonThatWentHearsNoMore) {
  auto loose = std::make_shared<TPTransitionsButton>();
  // Awakening the built button as a nib would lets it take part in notifications like a
  // panel-loaded one.
  appkit::awakeBuiltObjects({loose});
  std::weak_ptr<TPTransitionsButton> weak = loose;
  loose.reset();
  EXPECT_TRUE(weak.expired());
  // The post after release must reach no freed button; the test passes as long as this returns.
  ns::NotificationCenter::defaultCenter().post(kTPLinksContentOverlayViewUpdatedActions, box);
}

}  // namespace
}  // namespace zelto::test
