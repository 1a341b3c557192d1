/*
 * Fixture for the link overlay. SetUp records the object of every updated-actions notification in
 * notified, and the tests compare that list against the layers they expect. open selects layers
 * and then opens the overlay: through the menu item for plain links, through the opener for every
 * other type. overlay() counts an overlay as open only while it has a superview. TearDown cancels
 * any overlay that is still open and dismisses any sheets left on the panel.
 */
#pragma once
// The link overlay's tests: a document with artboards A (Title, Box), B and
// C, its panel shown (its document observer announces selection changes),
// and helpers to open the overlay as the user does.
#include <gtest/gtest.h>

#include "platform/appkit/alert.h"
#include "platform/appkit/event_monitor.h"
#include "platform/appkit/key_value_observing.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/sketch/layer_list.h"
#include "plugin/entry/host_menu.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/links/links_content_overlay.h"
#include "plugin/model/action.h"
#include "plugin/ui/link_layer_button.h"
#include "plugin/ui/link_line_view.h"
#include "tests/plugin/panel/panel_fixture.h"

namespace zelto::test {

// Public: the tables of cases reach into it.
class LinkOverlayTest : public PanelTest {
 public:
  void SetUp() override {
    PanelTest::SetUp();
    panel = shownPanel();
    title = artboard->layers().at(0);
    b = page->artboards().at(1);
    c = add<sketch::MSArtboardGroup>(page, "C", {900, 0, 300, 300});
    // Each notification's object is recorded, so a test can check both how often it was sent and
    // for which source.
    token = ns::NotificationCenter::defaultCenter().addObserver(
        kTPLinksContentOverlayViewUpdatedActions, nullptr,
        [this](const ns::Notification& n) { notified.push_back(n.object); });
  }
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(token);
    // An overlay left open by a failed test is closed here.
    if (auto open = overlay()) open->cancel();
    if (auto presenter = panel ? panel->sheetPresenter() : nullptr)
      for (const auto& sheet : std::vector(presenter->presentedViewControllers())) sheet->dismissController(nullptr);
    PanelTest::TearDown();
  }

  // Chooses "Create Link" in the plug-in's menu, as the user does.
  void chooseCreateLink() {
    auto submenu = pluginSubmenu("Zelto");
    ASSERT_TRUE(submenu);
    // A negative index means the item is missing; that fails the test before anything is
    // performed.
    const long index = submenu->indexOfItemWithTitle("Create Link");
    ASSERT_GE(index, 0);
    submenu->performActionForItemAtIndex(index);
  }
  // Plain links go through the menu as the user picks them; other types go through the opener with
  // that type. The result is null when nothing opened.
  std::shared_ptr<TPLinksContentOverlayView> open(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers,
                                                  long type = kLinkTypePlain) {
    select(layers);
    if (type == kLinkTypePlain)
      chooseCreateLink();
    else
      linkOverlayOpener()(type);
    return overlay();
  }
  std::shared_ptr<TPLinksContentOverlayView> overlay() const {
    auto made = TPLinksContentOverlayView::overlayOfWindow(document->window());
    // An overlay the window still names but which has been detached counts as closed.
    return made && made->superview() ? made : nullptr;
  }
  static std::shared_ptr<TPLinkLayerButton> buttonFor(const TPLinksContentOverlayView& overlay,
                                                      const std::shared_ptr<sketch::MSLayer>& layer) {
    for (const auto& button : overlay.artboardButtons())
      if (button->representedLayer() == layer) return button;
    return nullptr;
  }
  // Each entry reads name=title, with # after the name for anchor buttons. For example "Title#="
  // is an anchor to Title with an empty title.
  static std::vector<std::string> buttonTitles(const TPLinksContentOverlayView& overlay) {
    std::vector<std::string> titles;
    for (const auto& button : overlay.artboardButtons())
      titles.push_back(button->representedLayer()->name() + (button->action() == "addAnchorLinkPressed:" ? "#" : "") +
                       "=" + button->title());
    return titles;
  }
  // Nothing of a closed overlay stays over the canvas or the layer list,
  // and nothing of it still listens.
  void expectNothingLeft() const {
    EXPECT_FALSE(overlay());
    EXPECT_FALSE(TPLinksContentOverlayView::overlayOfWindow(document->window()));
    auto list = sketch::MSLayerList::inWindowOf(document);
    for (const auto& view : list->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<TPLayerListOverlay>(view));
    EXPECT_EQ(appkit::observationCount(*page, "zoomValue"), 0u);
    EXPECT_EQ(appkit::observationCount(*page, "scrollOrigin"), 0u);
  }
  static std::vector<ModelPtr> actionsOf(const std::shared_ptr<sketch::MSLayer>& layer) {
    // An empty list when the layer stores no actions.
    return tp_actions(layer).value_or(std::vector<ModelPtr>{});
  }
  void setLink(const std::shared_ptr<sketch::MSLayer>& layer, const ModelPtr& link) {
    // Transition actions are removed first, so the layer keeps the given link alone.
    tp_removeTransitionActions(layer);
    tp_addAction(layer, link);
  }

  std::shared_ptr<TPPanelController> panel;
  std::shared_ptr<sketch::MSLayer> title;
  std::shared_ptr<sketch::MSArtboardGroup> b, c;
  std::vector<rt::ObjectPtr> notified;
  // Zero until SetUp registers the observer.
  ns::NotificationCenter::Token token = 0;
};

}  // namespace zelto::test
