#include "platform/appkit/menu_popup.h"

#include <gtest/gtest.h>

#include "platform/appkit/event.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"

namespace appkit {
namespace {

class MenuPopupTest : public ::testing::Test {
 protected:
  void TearDown() override { closeMenuUp(); }
  // "Edit" holds "Copy", a disabled "Paste" and a submenu "More" with "Paste".
  std::shared_ptr<NSMenu> editMenu() {
    auto menu = NSMenu::make("Edit");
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
  auto down = NSEvent::mouseEvent(NSEventType::LeftMouseDown, {110, 60}, 0, 1, window);
  popUpContextMenu(menu, *down, view);
  const MenuUp* up = menuUp();
  ASSERT_TRUE(up);
  EXPECT_EQ(up->menu, menu);
  EXPECT_EQ(up->location, view->convertPoint({110, 60}, nullptr));
  EXPECT_EQ(up->view.lock(), view);
  EXPECT_FALSE(up->positioningItem);
}

TEST_F(MenuPopupTest, ChoosingByTitleSkipsDisabledItemsAndClosesTheMenu) {
  struct Case {
    const char* title;
    bool found;
    std::vector<std::string> chosen;
  };
  for (const Case& c : {Case{"Copy", true, {"Copy"}}, Case{"Paste", true, {"More > Paste"}},
                        Case{"Cut", false, {}}}) {
    SCOPED_TRACE(c.title);
    chosen.clear();
    auto menu = editMenu();
    ASSERT_TRUE(popUpMenu(menu, menu->itemAtIndex(0), {5, 5}, nullptr));
    EXPECT_EQ(chooseFromMenuUp(c.title), c.found);
    EXPECT_EQ(chosen, c.chosen);
    // An unknown title leaves the menu up for another try.
    EXPECT_EQ(menuUp() != nullptr, !c.found);
    closeMenuUp();
  }
}

TEST_F(MenuPopupTest, OneMenuIsUpAtATime) {
  auto first = editMenu();
  auto second = NSMenu::make("Second");
  popUpMenu(first, nullptr, {0, 0}, nullptr);
  popUpMenu(second, nullptr, {1, 1}, nullptr);
  ASSERT_TRUE(menuUp());
  EXPECT_EQ(menuUp()->menu, second);
  EXPECT_FALSE(chooseFromMenuUp("Copy"));
  EXPECT_FALSE(popUpMenu(nullptr, nullptr, {0, 0}, nullptr));
  EXPECT_EQ(menuUp()->menu, second);
  closeMenuUp();
  EXPECT_FALSE(menuUp());
  EXPECT_FALSE(chooseFromMenuUp("Copy"));
}

}  // namespace
}  // namespace appkit
