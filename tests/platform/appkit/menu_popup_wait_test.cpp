/*
 * Tests popUpMenuAndWait, which takes the next answer queued by pushMenuAnswer. A title runs that
 * item's action after the menu has closed; nullopt, or an empty queue, closes it with nothing
 * chosen; a title naming no item throws rt::Exception, and the menu still closes and the answer is
 * still used up. Every call with a menu is recorded in waitedMenus with its menu, positioning item
 * and location. TearDown clears that record and any open menu, because both outlast a single test.
 */
#include <gtest/gtest.h>

#include "platform/appkit/menu_popup.h"
#include "platform/appkit/view.h"
#include "platform/runtime/exception.h"

namespace appkit {
namespace {

class MenuPopupWaitTest : public ::testing::Test {
 protected:
  void TearDown() override {
    resetWaitedMenus();
    closeMenuUp();
  }
  // "Remove" and "Cancel", each noting its choice and whether the menu was
  // still up while its action ran.
  std::shared_ptr<NSMenu> menu() {
    auto made = NSMenu::make("Choices");
    for (const char* title : {"Remove", "Cancel"})
      made->addItem(NSMenuItem::make(title, [this, title](NSMenuItem&) {
        chosen.push_back(title);
        // Starts true, so the later check fails if the action never ran as well as if it ran with
        // the menu still up.
        upWhileChosen = menuUp() != nullptr;
      }));
    return made;
  }
  std::vector<std::string> chosen;
  bool upWhileChosen = true;
  std::shared_ptr<NSView> view = NSView::make(gfx::Rect{0, 0, 100, 100});
};

TEST_F(MenuPopupWaitTest, TheQueuedChoiceRunsBeforeTheCallReturnsWithTheMenuClosed) {
  auto shown = menu();
  pushMenuAnswer(std::string("Cancel"));
  // The call returns only after the queued "Cancel" has been chosen and its action has run.
  EXPECT_TRUE(popUpMenuAndWait(shown, shown->items().front(), {10, 20}, view));
  EXPECT_EQ(chosen, std::vector<std::string>{"Cancel"});
  EXPECT_FALSE(upWhileChosen);
  EXPECT_FALSE(menuUp());
  EXPECT_EQ(pendingMenuAnswers(), 0u);
  ASSERT_EQ(waitedMenus().size(), 1u);
  EXPECT_EQ(waitedMenus()[0].menu, shown);
  EXPECT_EQ(waitedMenus()[0].positioningItem, shown->items().front());
  EXPECT_EQ(waitedMenus()[0].location, (gfx::Point{10, 20}));
}

TEST_F(MenuPopupWaitTest, WithoutAnAnswerTheMenuClosesUnchosen) {
  auto shown = menu();
  // Nothing is queued yet, so the menu still closes with nothing chosen and the call reports true.
  EXPECT_TRUE(popUpMenuAndWait(shown, nullptr, {}, view));
  pushMenuAnswer(std::nullopt);  // closing it is an answer too
  EXPECT_TRUE(popUpMenuAndWait(shown, nullptr, {}, view));
  EXPECT_TRUE(chosen.empty());
  EXPECT_FALSE(menuUp());
  EXPECT_EQ(waitedMenus().size(), 2u);
  // A null menu shows nothing and reports false.
  EXPECT_FALSE(popUpMenuAndWait(nullptr, nullptr, {}, view));
}

TEST_F(MenuPopupWaitTest, AnAnswerNamingNoItemIsAScriptMistake) {
  auto shown = menu();
  pushMenuAnswer(std::string("Rename"));
  // "Rename" names no item in the menu, so the call throws instead of returning.
  EXPECT_THROW(popUpMenuAndWait(shown, nullptr, {}, view), rt::Exception);
  EXPECT_FALSE(menuUp());
  EXPECT_EQ(pendingMenuAnswers(), 0u);
  EXPECT_TRUE(chosen.empty());
}

}  // namespace
}  // namespace appkit
