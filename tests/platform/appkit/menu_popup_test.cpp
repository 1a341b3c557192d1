/*
 * Tests the single popped-up menu that popUpContextMenu and popUpMenu record as a MenuUp, which
 * menuUp() reads back and closeMenuUp() clears. chooseFromMenuUp runs an enabled item by title,
 * searching submenus too, and closes the menu; an unknown title leaves it up. When a menu that
 * enables automatically pops up, each item with a selector is enabled if its target, or else the
 * key window's responder chain, answers the action, and a target that answers and validates is
 * asked too. A second pop-up replaces the first, and a null menu is refused.
 */
#include "platform/appkit/menu_popup.h"

#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

class MenuPopupTest : public ::testing::Test {
 protected:
  // The menu that is up outlives a single test, so each test closes whatever it left open.
  void TearDown() override { closeMenuUp(); }
  // "Edit" holds "Copy", a disabled "Paste" and a submenu "More" with
  // "Paste"; it keeps the enabled states it was given.
  std::shared_ptr<NSMenu> editMenu() {
    auto menu = NSMenu::make("Edit");
    // Without this, popping up would recompute enabled states and the disabled "Paste" could come
    // back on.
    menu->setAutoenablesItems(false);
    // Each action records a label in `chosen`, so a test can tell the top-level "Paste" from the
    // one under "More".
    menu->addItem(NSMenuItem::make("Copy", [this](NSMenuItem&) { chosen.push_back("Copy"); }));
    auto paste = NSMenuItem::make("Paste", [this](NSMenuItem&) { chosen.push_back("Paste"); });
    paste->setEnabled(false);
    menu->addItem(paste);
    auto more = NSMenuItem::make("More");
    more->setSubmenu(NSMenu::make("More"));
    more->submenu()->addItem(NSMenuItem::make("Paste", [this](NSMenuItem&) { chosen.push_back("More > Paste"); }));
    menu->addItem(more);
    return menu;
  }
  std::vector<std::string> chosen;
};

TEST_F(MenuPopupTest, AMouseDownPopsTheMenuUpAtItsPointInTheView) {
  auto window = NSWindow::make({0, 0, 300, 200});
  auto view = std::make_shared<NSView>(gfx::Rect{100, 50, 80, 40});
  window->contentView()->addSubview(view);
  auto menu = editMenu();
  // (110, 60) in the window lies inside the view's frame {100, 50, 80, 40}.
  auto down = NSEvent::mouseEvent(NSEventType::LeftMouseDown, {110, 60}, 0, 1, window);
  popUpContextMenu(menu, *down, view);
  const MenuUp* up = menuUp();
  ASSERT_TRUE(up);
  EXPECT_EQ(up->menu, menu);
  // The recorded location is in the view's own coordinates, converted from the window (nullptr),
  // not the raw event point.
  EXPECT_EQ(up->location, view->convertPoint({110, 60}, nullptr));
  EXPECT_EQ(up->view.lock(), view);
  // A context menu opened from an event has no item to line up with.
  EXPECT_FALSE(up->positioningItem);
}

TEST_F(MenuPopupTest, ChoosingByTitleSkipsDisabledItemsAndClosesTheMenu) {
  struct Case {
    const char* title;
    bool found;
    std::vector<std::string> chosen;
  };
  // "Paste" first meets the disabled top-level item, skips it and runs the one inside "More";
  // "Cut" matches nothing, so nothing runs.
  for (const Case& c : {Case{"Copy", true, {"Copy"}}, Case{"Paste", true, {"More > Paste"}},
                        Case{"Cut", false, {}}}) {
    SCOPED_TRACE(c.title);
    chosen.clear();
    auto menu = editMenu();
    // Each case pops up a fresh menu, lined up on its first item.
    ASSERT_TRUE(popUpMenu(menu, menu->itemAtIndex(0), {5, 5}, nullptr));
    EXPECT_EQ(chooseFromMenuUp(c.title), c.found);
    EXPECT_EQ(chosen, c.chosen);
    // An unknown title leaves the menu up for another try.
    EXPECT_EQ(menuUp() != nullptr, !c.found);
    closeMenuUp();
  }
}

// A target that answers "known:" and validates its items by their tag.
class Validating : public NSResponder, public NSMenuItemValidation {
 public:
  // The handler makes this responder answer "known:"; validateMenuItem records every item it is
  // asked about and enables only items with a nonzero tag.
  Validating() { setActionHandler("known:", [](const rt::ObjectPtr&) {}); }
  std::vector<std::string> asked;
  bool validateMenuItem(NSMenuItem& item) override {
    asked.push_back(item.title());
    return item.tag() != 0;
  }
};

TEST_F(MenuPopupTest, AMenuThatShowsEnablesTheItemsSomeoneAnswers) {
  auto window = NSWindow::make({0, 0, 300, 200});
  // Made key so that items without a target can reach inChain, the window's next responder, which
  // answers "chained:".
  window->makeKeyAndOrderFront();
  auto inChain = std::make_shared<NSResponder>();
  inChain->setActionHandler("chained:", [](const rt::ObjectPtr&) {});
  window->setNextResponder(inChain);
  auto validating = std::make_shared<Validating>();
  auto plain = std::make_shared<NSResponder>();
  struct Case {
    const char* title;
    const char* selector;
    rt::ObjectPtr target;
    long tag;
    bool enabled;
  } cases[] = {
      {"target answers, validates yes", "known:", validating, 1, true},
      {"target answers, validates no", "known:", validating, 0, false},
      {"target does not answer", "unknown:", validating, 1, false},
      {"a target without the action", "known:", plain, 1, false},
      {"no target, the chain answers", "chained:", nullptr, 0, true},
      {"no target, nobody answers", "nobody:", nullptr, 0, false},
      {"no action", "", nullptr, 0, false},
  };
  auto menu = NSMenu::make("M");
  for (const auto& c : cases) {
    auto item = NSMenuItem::make(c.title);
    item->setActionSelector(c.selector);
    item->setTarget(c.target);
    item->setTag(c.tag);
    menu->addItem(item);
  }
  // An item with an action closure but no selector stays enabled.
  auto block = NSMenuItem::make("block", [](NSMenuItem&) {});
  menu->addItem(block);
  auto holder = NSMenuItem::make("submenu");
  // An item holding a submenu is enabled, and autoenabling reaches into the submenu, where "inner"
  // ("nobody:") turns off.
  holder->setSubmenu(NSMenu::make("S"));
  auto inner = NSMenuItem::make("inner");
  inner->setActionSelector("nobody:");
  holder->submenu()->addItem(inner);
  menu->addItem(holder);

  // Popping up is what runs the autoenabling checked below.
  popUpMenu(menu, nullptr, {0, 0}, nullptr);
  for (const auto& c : cases) EXPECT_EQ(menu->itemWithTitle(c.title)->isEnabled(), c.enabled) << c.title;
  EXPECT_TRUE(block->isEnabled());
  EXPECT_TRUE(holder->isEnabled());
  EXPECT_FALSE(inner->isEnabled());
  // Only a target that answers the action is asked.
  EXPECT_EQ(validating->asked,
            (std::vector<std::string>{"target answers, validates yes", "target answers, validates no"}));
  // Choosing by title skips disabled items, and no other item carries this title.
  EXPECT_FALSE(chooseFromMenuUp("no target, nobody answers"));

  // A menu that does not enable automatically keeps what it was given.
  closeMenuUp();
  menu->setAutoenablesItems(false);
  menu->itemWithTitle("no action")->setEnabled(true);
  popUpMenu(menu, nullptr, {0, 0}, nullptr);
  EXPECT_TRUE(menu->itemWithTitle("no action")->isEnabled());
  // Clears the key window and responder state this test set up.
  NSApplication::shared().reset();
}

TEST_F(MenuPopupTest, OneMenuIsUpAtATime) {
  auto first = editMenu();
  auto second = NSMenu::make("Second");
  popUpMenu(first, nullptr, {0, 0}, nullptr);
  // The second pop-up replaces the first rather than stacking on it.
  popUpMenu(second, nullptr, {1, 1}, nullptr);
  ASSERT_TRUE(menuUp());
  EXPECT_EQ(menuUp()->menu, second);
  // "Copy" lives only in the first menu, which is no longer up.
  EXPECT_FALSE(chooseFromMenuUp("Copy"));
  // A null menu is refused and leaves the menu that is up in place.
  EXPECT_FALSE(popUpMenu(nullptr, nullptr, {0, 0}, nullptr));
  EXPECT_EQ(menuUp()->menu, second);
  closeMenuUp();
  EXPECT_FALSE(menuUp());
  EXPECT_FALSE(chooseFromMenuUp("Copy"));
}

}  // namespace
}  // namespace appkit
