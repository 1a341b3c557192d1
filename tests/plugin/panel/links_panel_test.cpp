/*
 * Tests the links section of the panel, which shows and edits the link actions of the selected
 * layers. The fixture shows a panel, takes its links section, and adds Home and Menu artboards
 * beside the fixture's own. Tests set actions with link() or setTp_actions, select layers, and
 * read the section's drop-down, overlay checkbox, header buttons and sheets. stored() flattens a
 * layer's actions to text, so writes made by a drop-down choice, the checkbox, the URL sheet or
 * the trash button compare as plain strings. posts is cleared right before an action so that
 * events() lists just the events of that action.
 */
#include "platform/appkit/menu.h"
#include "platform/appkit/window.h"
#include "platform/sketch/document.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/model/action.h"
#include "plugin/panel/links_panel.h"
#include "plugin/panel/panel_sheets.h"
#include "plugin/website/animation_controller.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {
namespace {

using FlowSectionLayers = std::vector<std::shared_ptr<sketch::MSLayer>>;

class FlowSectionTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    ASSERT_TRUE(panel);
    section = panel->outlets().linksPanel;
    ASSERT_TRUE(section);
    // title is the first layer of the fixture's artboard and b is its second artboard; Home and
    // Menu are added as further targets.
    title = artboard->layers().at(0);
    b = page->artboards().at(1);
    home = add<sketch::MSArtboardGroup>(page, "Home");
    menu = add<sketch::MSArtboardGroup>(page, "Menu");
  }
  void TearDown() override {
    if (auto presenter = panel ? panel->sheetPresenter() : nullptr)
      for (const auto& sheet : std::vector(presenter->presentedViewControllers())) sheet->dismissController(nullptr);
    PanelTest::TearDown();
  }

  static std::shared_ptr<TDModelActionPresentScreen> screenLink(const std::shared_ptr<sketch::MSLayer>& to,
                                                                bool overlay = false) {
    // Builds a link with presentation type 2, optionally an overlay, pointing at the target
    // artboard's object ID.
    return tpScreenLink(to->objectID(), 2, overlay);
  }
  static std::shared_ptr<TDModelActionPresentScreen> urlLink(const std::string& url) { return tpURLLink(url, false); }
  static std::shared_ptr<TDModelActionPresentScreen> anchorLink() { return tpAnchorLink("SOME-LAYER"); }
  static void link(const std::shared_ptr<sketch::MSLayer>& layer, const ModelPtr& action) {
    // A null action clears the layer's actions; otherwise the layer holds just that one action.
    setTp_actions(layer, action ? std::vector<ModelPtr>{action} : std::vector<ModelPtr>{});
  }
  // The layer's actions as their classes and the link fields the section writes.
  static std::vector<std::string> stored(const std::shared_ptr<sketch::MSLayer>& layer) {
    std::vector<std::string> out;
    for (const auto& action : tp_actions(layer).value_or(std::vector<ModelPtr>{})) {
      // Each line holds the class name. An open link adds its URL or screen ID, "type" with its
      // presentation type, then "overlay" and "in" with the target when these are set. A dismiss
      // action adds "overlay" or "back", and any action adds its trigger. For example, a chosen
      // artboard reads as the class, the artboard's ID, type 1 and trigger 4.
      std::string line = action->model().name();
      if (auto open = std::dynamic_pointer_cast<TDModelActionPresentScreen>(action))
        line += " " + (open->customURL ? *open->customURL : open->screenId) + " type " +
                std::to_string(open->presentationType) + (open->isOverlay ? " overlay" : "") +
                (open->customURLOpenIn ? " in " + *open->customURLOpenIn : "");
      if (auto close = std::dynamic_pointer_cast<TDModelActionDismissScreen>(action))
        line += close->isOverlay ? " overlay" : " back";
      if (auto linkAction = std::dynamic_pointer_cast<TDModelAction>(action))
        line += " trigger " + std::to_string(linkAction->trigger);
      out.push_back(line);
    }
    return out;
  }

  std::string shownTitle() const { return section->artboardsDropDown()->title(); }
  std::vector<std::string> items() const {
    std::vector<std::string> out;
    for (const auto& item : section->artboardsDropDown()->itemArray())
      out.push_back(item->isSeparatorItem() ? "-" : item->title());
    return out;
  }
  int checkbox() const { return section->overlayCheckbox()->state(); }
  bool checkboxEnabled() const { return section->overlayCheckbox()->isEnabled(); }
  bool editTransitionShown() const { return !section->editTransitionButton()->isHidden(); }
  bool headerShows(const std::shared_ptr<appkit::NSButton>& button) const { return button && !button->isHidden(); }

  // Picks the item of that title below the drop-down's own title, as a user would.
  void choose(const std::string& itemTitle) {
    auto dropDown = section->artboardsDropDown();
    // Index 0 is the drop-down's own title item, which has no represented object and no action, so
    // the search starts at 1.
    for (long i = 1; i < dropDown->numberOfItems(); ++i)
      if (dropDown->itemAtIndex(i)->title() == itemTitle) {
        posts.clear();
        // Selects the item and fires its action, then idles the run loop so deferred refreshes
        // finish before the checks.
        dropDown->selectItemAtIndexAndSendAction(i);
        ns::RunLoop::main().runUntilIdle();
        return;
      }
    FAIL() << "no item " << itemTitle;
  }
  void clickCheckbox() {
    posts.clear();
    section->overlayCheckbox()->performClick(nullptr);
  }
  std::shared_ptr<appkit::NSViewController> sheet() const {
    auto window = document->window()->attachedSheet();
    return window ? window->contentViewController() : nullptr;
  }
  static std::string popup() {
    auto shown = shownPopup();
    // A popup removed from its superview counts as gone and gives the empty string.
    return shown && shown->superview() ? shown->text() : "";
  }

  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<TPLinksPanel> section;
  std::shared_ptr<sketch::MSLayer> title;
  std::shared_ptr<sketch::MSArtboardGroup> b, home, menu;
};

// ---- refresh ----

TEST_F(FlowSectionTest, TheSelectionsLinksDecideTitleCheckboxAndTransitionButton) {
  auto otherMenu = add<sketch::MSArtboardGroup>(page, "Menu");
  auto elsewhere = document->documentData()->addPage("Elsewhere");
  auto away = add<sketch::MSArtboardGroup>(elsewhere, "Away");
  using A = ModelPtr;
  struct Case {
    const char* name;
    A boxLink, titleLink;
    const char* title;
    bool enabled;
    int state;
    bool editTransition;
  };
  const int off = appkit::NSControlStateValueOff, on = appkit::NSControlStateValueOn,
            mixed = appkit::NSControlStateValueMixed;
  // A link beside a back link or a URL link shows Multiple Values and disables the checkbox.
  // Overlay links to one target check the box and show Edit Transition, while an overlay mixed
  // with a plain link gives the mixed state and hides that button. A URL link shows the URL and an
  // anchor link shows Anchor link, both with the box disabled. Dismiss Overlay keeps the box
  // enabled and on. Two artboards sharing the name Menu give one title, and a target on another
  // page shows Broken Link.
  const Case cases[] = {
      {"one link to Home", screenLink(home), nullptr, "Home", true, off, false},
      {"a link and a back link", screenLink(home), tpBackLink(false), "Multiple Values", false, off, false},
      {"two overlay links to Menu", screenLink(menu, true), screenLink(menu, true), "Menu", true, on, true},
      {"overlay and plain links to Menu", screenLink(menu, true), screenLink(menu), "Menu", true, mixed, false},
      {"a URL link", urlLink("https://x.test"), nullptr, "https://x.test", false, off, false},
      {"an anchor link", anchorLink(), nullptr, "Anchor link", false, off, false},
      {"a Dismiss Overlay link", tpBackLink(true), nullptr, "Dismiss Overlay", true, on, false},
      {"two artboards of one name", screenLink(menu), screenLink(otherMenu), "Menu", true, off, false},
      {"an artboard link beside a URL link", screenLink(home), urlLink("https://x.test"), "Multiple Values", false,
       off, false},
      {"a target on another page", screenLink(away), nullptr, "Broken Link", true, off, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    link(box, c.boxLink);
    link(title, c.titleLink);
    select({box, title});
    EXPECT_TRUE(section->hasContent());
    EXPECT_FALSE(section->isHidden());
    EXPECT_EQ(shownTitle(), c.title);
    EXPECT_EQ(checkboxEnabled(), c.enabled);
    EXPECT_EQ(checkbox(), c.state);
    EXPECT_EQ(editTransitionShown(), c.editTransition);
    // Whenever a link is shown, the header offers trash and hides add.
    EXPECT_TRUE(headerShows(section->header()->trashButton()));
    EXPECT_FALSE(headerShows(section->header()->addButton()));
  }
}

TEST_F(FlowSectionTest, WithoutLinksTheSectionHidesAndTheHeaderOffersToAdd) {
  auto submit = TDModel::create<TDModelSubmitAction>();
  struct Case {
    const char* name;
    FlowSectionLayers selection;
    ModelPtr boxAction;
  };
  // Each case first shows the section with a Home link, so the hiding shows up as a change of
  // state. The cases are no selection, no actions, and only a submit action, which is not a link.
  for (const auto& c : {Case{"nothing selected", {}, screenLink(home)}, Case{"no actions", {box}, nullptr},
                        Case{"only a submit action", {box}, submit}}) {
    SCOPED_TRACE(c.name);
    link(box, screenLink(home));
    select({box});
    ASSERT_TRUE(section->hasContent());
    link(box, c.boxAction);
    select(c.selection);
    if (c.selection.empty()) section->setSelectedLayers({});
    EXPECT_FALSE(section->hasContent());
    EXPECT_TRUE(section->isHidden());
    EXPECT_TRUE(headerShows(section->header()->addButton()));
    EXPECT_FALSE(headerShows(section->header()->trashButton()));
  }
}

TEST_F(FlowSectionTest, HidingOrShowingRefitsThePanelOnlyWhenTheStateChanges) {
  int refits = 0;
  section->setExpantionDelegate([&] { ++refits; });
  link(box, screenLink(home));
  select({box});
  // The expansion delegate fires once on showing, not again for a refresh in the same state, and
  // once more on hiding for a selection without links.
  EXPECT_EQ(refits, 1);
  section->updateForLayers();
  EXPECT_EQ(refits, 1);
  select({title});
  EXPECT_EQ(refits, 2);
  auto stack = section->superview();
  ASSERT_TRUE(stack);
  // After the refit, the enclosing stack is as tall as its fitting size.
  EXPECT_DOUBLE_EQ(stack->frame().height, std::static_pointer_cast<appkit::NSStackView>(stack)->fittingSize().height);
}

TEST_F(FlowSectionTest, TheDropDownListsThePagesOtherArtboardsByPlainOrderThenTheSpecialTargets) {
  add<sketch::MSArtboardGroup>(page, "about");
  link(box, screenLink(home));
  select({box});
  // The list is the title item, a separator, the page's artboards in plain string order with
  // uppercase before lowercase (B, Home, Menu, about), a separator, then External Link, Back Link
  // and Dismiss Overlay. The entries at indexes 2, 7, 8 and 9 are keyed by their represented
  // objects, as checked below.
  EXPECT_EQ(items(), (std::vector<std::string>{"Home", "-", "B", "Home", "Menu", "about", "-", "External Link",
                                               "Back Link", "Dismiss Overlay"}));
  const auto& all = section->artboardsDropDown()->itemArray();
  EXPECT_TRUE(all[0]->representedObject().isNull());
  EXPECT_FALSE(all[0]->hasAction());
  EXPECT_EQ(all[2]->representedObject(), rt::Value(b->objectID()));
  EXPECT_EQ(all[7]->representedObject(), rt::Value(kExternalLinkID));
  EXPECT_EQ(all[8]->representedObject(), rt::Value(kBackLinkID));
  EXPECT_EQ(all[9]->representedObject(), rt::Value(kDismissOverlayID));
  EXPECT_EQ(section->artboardsDropDown()->indexOfSelectedItem(), 0);

  // A URL link is edited in place of being made.
  link(box, urlLink("https://x.test"));
  section->updateForLayers();
  // With a URL link the title is the URL itself, and Edit Link replaces External Link and sits
  // right under the title.
  EXPECT_EQ(items(), (std::vector<std::string>{"https://x.test", "Edit Link", "-", "B", "Home", "Menu", "about", "-",
                                               "Back Link", "Dismiss Overlay"}));

  // A selected artboard leaves itself out; several layers leave out nothing.
  link(home, screenLink(menu));
  select({home});
  // With Home selected, Home leaves the list and the fixture's artboard A takes index 2; with two
  // plain layers selected, A is listed once.
  auto listed = items();
  EXPECT_EQ(listed[2], "A");
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "Home"), 0);
  link(title, screenLink(menu));
  select({box, title});
  listed = items();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), "A"), 1);
}

TEST_F(FlowSectionTest, ALinkStoredElsewhereRefreshesTheSectionWhateverTheObject) {
  select({box});
  ASSERT_TRUE(section->isHidden());
  link(box, screenLink(home));
  // The notification's object is title, not the edited box, yet the section still refreshes.
  ns::NotificationCenter::defaultCenter().post(kTPLinksContentOverlayViewUpdatedActions, title);
  EXPECT_FALSE(section->isHidden());
  EXPECT_EQ(shownTitle(), "Home");
}

// ---- choices ----

TEST_F(FlowSectionTest, EachChoiceGivesEverySelectedLayerItsOwnNewLinkAfterItsOtherActions) {
  auto tab = TDModel::create<TDModelActionSelectTab>();
  // box holds a screen link, a select-tab and a submit action; title holds a back link.
  setTp_actions(box, {screenLink(menu), tab, TDModel::create<TDModelSubmitAction>()});
  link(title, tpBackLink(false));
  struct Case {
    const char* item;
    const char* event;
    const char* boxLink;
  };
  const std::string menuID = menu->objectID();
  const Case cases[] = {
      {"Home", "Prototype.Flow.Link.Dropdown.artboard", ""},
      {"Back Link", "Prototype.Flow.Link.Dropdown.back-link", "TDModelActionDismissScreen back trigger 4"},
      {"Dismiss Overlay", "Prototype.Flow.Link.Dropdown.dismiss-overlay",
       "TDModelActionDismissScreen overlay trigger 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    select({box, title});
    choose(c.item);
    // An empty boxLink marks the Home case, whose new link is a plain type 1 present-screen link
    // to Home with trigger 4.
    const std::string expected =
        *c.boxLink ? c.boxLink : "TDModelActionPresentScreen " + home->objectID() + " type 1 trigger 4";
    // Afterwards box holds its select-tab followed by the new link, with the old link and the
    // submit action gone, and title holds just the new link.
    EXPECT_EQ(stored(box), (std::vector<std::string>{"TDModelActionSelectTab trigger 0", expected}));
    EXPECT_EQ(stored(title), std::vector<std::string>{expected});
    // Each layer gets its own action object with its own model ID; the two layers do not share
    // one.
    EXPECT_NE(tp_actions(box)->back().get(), tp_actions(title)->back().get());
    EXPECT_NE(tp_actions(box)->back()->modelID, tp_actions(title)->back()->modelID);
    EXPECT_EQ(events(), std::vector<std::string>{c.event});
    // The title follows the new link: the artboard name for Home, otherwise the chosen item's
    // title.
    EXPECT_EQ(shownTitle(), *c.boxLink ? (std::string(c.item)) : "Home");
  }
}

TEST_F(FlowSectionTest, AClickOnAMixedCheckboxMarksBothLinksAndTheirTargets) {
  link(box, screenLink(menu, true));
  link(title, screenLink(home));
  select({box, title});
  ASSERT_EQ(checkbox(), appkit::NSControlStateValueMixed);
  // From mixed, one click turns the box on, makes both links overlays, and marks both targets,
  // Menu and Home, as overlays; Edit Transition then appears.
  clickCheckbox();
  EXPECT_EQ(checkbox(), appkit::NSControlStateValueOn);
  EXPECT_EQ(stored(box), std::vector<std::string>{"TDModelActionPresentScreen " + menu->objectID() +
                                                  " type 2 overlay trigger 4"});
  EXPECT_EQ(stored(title), std::vector<std::string>{"TDModelActionPresentScreen " + home->objectID() +
                                                    " type 2 overlay trigger 4"});
  EXPECT_TRUE(tp_isOverlay(menu));
  EXPECT_TRUE(tp_isOverlay(home));
  EXPECT_TRUE(editTransitionShown());
  EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Flow.Link.Overlay-checkbox-pressed"});

  // Off again: both links plain, both marks gone.
  clickCheckbox();
  EXPECT_EQ(checkbox(), appkit::NSControlStateValueOff);
  EXPECT_FALSE(std::dynamic_pointer_cast<TDModelActionPresentScreen>(tp_actions(box)->front())->isOverlay);
  EXPECT_FALSE(tp_isOverlay(menu));
  EXPECT_FALSE(tp_isOverlay(home));
}

TEST_F(FlowSectionTest, TheCheckboxKeepsEveryOtherActionAndLeavesLayersWithoutAnOpenLink) {
  auto tab = TDModel::create<TDModelActionSelectTab>();
  setTp_actions(box, {tab, screenLink(menu)});
  link(title, tpBackLink(true));
  select({box});
  clickCheckbox();
  EXPECT_EQ(stored(box), (std::vector<std::string>{"TDModelActionSelectTab trigger 0",
                                                   "TDModelActionPresentScreen " + menu->objectID() +
                                                       " type 2 overlay trigger 4"}));
  select({title});
  const auto before = writes.size();
  // title's only link dismisses an overlay and is not an open link, so the click adds nothing to
  // writes and leaves title's actions as they were.
  clickCheckbox();
  EXPECT_EQ(writes.size(), before);
  EXPECT_EQ(stored(title), std::vector<std::string>{"TDModelActionDismissScreen overlay trigger 4"});
  EXPECT_EQ(checkbox(), appkit::NSControlStateValueOn);  // the refresh put it back
}

TEST_F(FlowSectionTest, AnArtboardChosenWhileMixedMakesAPlainLinkAndUnmarksTheTarget) {
  setTp_isOverlay(menu, true);
  link(box, screenLink(menu, true));
  link(title, screenLink(home));
  select({box, title});
  ASSERT_EQ(checkbox(), appkit::NSControlStateValueMixed);
  // Choosing an artboard while mixed writes plain type 1 links to every selected layer and unmarks
  // Menu, which was marked beforehand.
  choose("Menu");
  const std::vector<std::string> plain{"TDModelActionPresentScreen " + menu->objectID() + " type 1 trigger 4"};
  EXPECT_EQ(stored(box), plain);
  EXPECT_EQ(stored(title), plain);
  EXPECT_FALSE(tp_isOverlay(menu));

  // With the box on, the new links are overlays and the target is marked.
  clickCheckbox();
  choose("Home");
  EXPECT_EQ(stored(box), std::vector<std::string>{"TDModelActionPresentScreen " + home->objectID() +
                                                  " type 1 overlay trigger 4"});
  EXPECT_TRUE(tp_isOverlay(home));
}

TEST_F(FlowSectionTest, TheExternalLinkSheetFillsFromTheFirstLayerAndItsURLGoesToEveryLayer) {
  link(box, urlLink("https://old.test"));
  link(title, urlLink("https://old.test"));
  select({box, title});
  // Edit Link opens the custom link sheet with the section as its delegate, filled from the first
  // selected layer, box.
  choose("Edit Link");
  EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Flow.Link.Dropdown.external-link"});
  auto links = std::dynamic_pointer_cast<TPCustomLinkController>(sheet());
  ASSERT_TRUE(links);
  EXPECT_EQ(links->delegate().get(), static_cast<TPCustomLinkControllerDelegate*>(section.get()));
  EXPECT_EQ(links->selectedLayer(), box);
  EXPECT_EQ(links->textField()->stringValue(), "https://old.test");

  std::vector<rt::ObjectPtr> notified;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      kTPLinksContentOverlayViewUpdatedActions, nullptr,
      [&](const ns::Notification& n) { notified.push_back(n.object); });
  posts.clear();
  // Stands in for the sheet handing back new.test with the _blank target. Both layers get a type 2
  // link opening in _blank with trigger 4, and the update notification is posted once, with the
  // first layer as its object.
  section->controllerDidEnterURLAsString(*links, "new.test", std::string("_blank"));
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  const std::vector<std::string> expected{"TDModelActionPresentScreen new.test type 2 in _blank trigger 4"};
  EXPECT_EQ(stored(box), expected);
  EXPECT_EQ(stored(title), expected);
  EXPECT_EQ(notified, std::vector<rt::ObjectPtr>{box});
  EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Flow.Link.Custo-Url-entered"});
  EXPECT_EQ(shownTitle(), "new.test");
  EXPECT_EQ(popup(), "Created external link");
  // The confirmation popup is gone once the run loop advances 3.
  ns::RunLoop::main().advance(3);
  EXPECT_EQ(popup(), "");
}

TEST_F(FlowSectionTest, EditTransitionOpensTheOverlayAnimationSheetOnThePanel) {
  link(box, screenLink(menu, true));
  select({box});
  posts.clear();
  section->editTransitionButton()->performClick(nullptr);
  auto animation = std::dynamic_pointer_cast<TPAnimationController>(sheet());
  ASSERT_TRUE(animation);
  // The sheet is the animation controller set up for the overlay's web animation, titled Overlay
  // Animation and presented by the panel's sheet presenter.
  EXPECT_TRUE(animation->updateActionWebAnimation());
  EXPECT_EQ(animation->title(), "Overlay Animation");
  EXPECT_EQ(animation->presentingViewController(), panel->sheetPresenter());
  EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Flow.Link.Edit-Transition-pressed"});
}

// ---- open target ----

TEST_F(FlowSectionTest, OpenTargetHandsOnlyWebAddressesToTheBrowser) {
  struct Case {
    const char* url;
    bool opened;
  };
  // Only http and https, with the scheme in any letter case, reach the launcher; a leading space,
  // a missing scheme, file and javascript do not.
  for (const auto& c : {Case{"https://x.test", true}, Case{"HTTP://x.test/a", true}, Case{"file:///etc/hosts", false},
                        Case{"javascript://x", false}, Case{"x.test", false}, Case{" https://x.test", false}}) {
    SCOPED_TRACE(c.url);
    link(box, urlLink(c.url));
    select({box});
    launched.clear();
    posts.clear();
    section->openTargetButton()->performClick(nullptr);
    ns::RunLoop::main().runUntilIdle();
    const bool opened = launched.size() == 1 && launched[0].back() == c.url;
    EXPECT_EQ(opened, c.opened);
    if (!c.opened) EXPECT_TRUE(launched.empty());
    EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Flow.Link.Open-target-pressed"});
    EXPECT_EQ(document->selectedLayers(), FlowSectionLayers{box});
    // A refused address leaves a warning naming its scheme, not the address.
    std::vector<std::string> warnings;
    for (const auto& line : logLines())
      if (line.find("Warning -[TPLinksPanel openTargetPressed:]") != std::string::npos) warnings.push_back(line);
    // A warning is expected only for refused text containing ://, and the warning must not include
    // the text itself; x.test gives no warning.
    const bool refused = !c.opened && std::string(c.url).find("://") != std::string::npos;
    ASSERT_EQ(warnings.size(), refused ? 1u : 0u);
    if (refused) EXPECT_EQ(warnings[0].find(c.url), std::string::npos) << warnings[0];
  }
}

TEST_F(FlowSectionTest, OpenTargetOnAnArtboardLinkMakesTheTargetTheOnlySelection) {
  link(box, screenLink(menu));
  select({box, title});
  // The link is on box while title is also selected; afterwards only Menu is selected.
  section->openTargetButton()->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(document->selectedLayers(), FlowSectionLayers{menu});

  // A broken link selects nothing new.
  link(box, tpScreenLink("GONE", 1));
  select({box});
  section->openTargetButton()->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(document->selectedLayers(), FlowSectionLayers{box});
}

// ---- header ----

TEST_F(FlowSectionTest, TheHeaderAddsThroughTheCanvasOverlayOrAsksForALayer) {
  std::vector<long> opened;
  linkOverlayOpener().set([&](long type) { opened.push_back(type); });
  // With nothing selected, add opens no overlay, posts no event, and shows a popup that is gone
  // after the run loop advances 3.
  select({});
  section->setSelectedLayers({});
  posts.clear();
  section->header()->addButton()->performClick(nullptr);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(popup(), "Select a layer to add link");
  ns::RunLoop::main().advance(3);
  EXPECT_EQ(popup(), "");

  select({box});
  section->header()->addButton()->performClick(nullptr);
  // With box selected, the canvas overlay opener gets the plain link type and one event is posted.
  EXPECT_EQ(opened, std::vector<long>{kLinkTypePlain});
  EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Flow.Link.Add-link-pressed"});
}

TEST_F(FlowSectionTest, TrashRemovesTheLinksOfEverySelectedLayerAndKeepsTheMarks) {
  auto tab = TDModel::create<TDModelActionSelectTab>();
  setTp_actions(box, {tab, screenLink(menu, true)});
  link(title, screenLink(menu, true));
  setTp_isOverlay(menu, true);
  select({box, title});
  std::vector<rt::ObjectPtr> notified;
  auto token = ns::NotificationCenter::defaultCenter().addObserver(
      kTPLinksContentOverlayViewUpdatedActions, nullptr,
      [&](const ns::Notification& n) { notified.push_back(n.object); });
  posts.clear();
  // Trash drops the open links of both layers but keeps box's select-tab. title ends with no
  // stored actions at all, Menu stays marked, and no update notification is posted.
  section->header()->trashButton()->performClick(nullptr);
  ns::NotificationCenter::defaultCenter().removeObserver(token);
  EXPECT_EQ(stored(box), std::vector<std::string>{"TDModelActionSelectTab trigger 0"});
  EXPECT_FALSE(tp_actions(title));
  EXPECT_TRUE(tp_isOverlay(menu));
  EXPECT_TRUE(notified.empty());
  EXPECT_EQ(events(), std::vector<std::string>{"Prototype.Flow.Link.Remove-link-pressed"});
  EXPECT_TRUE(section->isHidden());
  EXPECT_FALSE(section->hasContent());
}

}  // namespace
}  // namespace zelto::test
