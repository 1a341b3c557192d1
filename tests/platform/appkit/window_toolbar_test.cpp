// A window's toolbar: replaced, given back or none, each toolbar knowing the
// window that shows it; items pressed as a click would, only when enabled.
#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/toolbar.h"
#include "platform/appkit/toolbar_item.h"
#include "platform/appkit/window.h"

namespace {

using namespace appkit;

TEST(WindowToolbarTest, AWindowShowsOneToolbarAtATimeAndEachKnowsItsWindow) {
  auto window = NSWindow::make();
  auto host = std::make_shared<NSToolbar>("host");
  auto editor = std::make_shared<NSToolbar>("editor");
  EXPECT_FALSE(window->toolbar());
  window->setToolbar(host);
  EXPECT_EQ(host->window(), window);
  window->setToolbar(editor);
  EXPECT_EQ(window->toolbar(), editor);
  EXPECT_FALSE(host->window());
  EXPECT_EQ(editor->window(), window);
  window->setToolbar(nullptr);
  EXPECT_FALSE(editor->window());

  // Moved to another window, a toolbar leaves the first one bare.
  auto other = NSWindow::make();
  window->setToolbar(host);
  other->setToolbar(host);
  EXPECT_FALSE(window->toolbar());
  EXPECT_EQ(host->window(), other);
}

TEST(WindowToolbarTest, ItemsKeepTheirOrderAndAreFoundByIdentifier) {
  NSToolbar toolbar;
  toolbar.addItem(std::make_shared<NSToolbarItem>("b"));
  toolbar.insertItem(std::make_shared<NSToolbarItem>("a"), 0);
  toolbar.insertItem(std::make_shared<NSToolbarItem>("c"), 99);
  ASSERT_EQ(toolbar.items().size(), 3u);
  EXPECT_EQ(toolbar.items()[0]->itemIdentifier(), "a");
  EXPECT_EQ(toolbar.items()[2]->itemIdentifier(), "c");
  EXPECT_EQ(toolbar.itemWithIdentifier("b"), toolbar.items()[1]);
  EXPECT_FALSE(toolbar.itemWithIdentifier("d"));
  toolbar.removeItemAtIndex(0);
  EXPECT_EQ(toolbar.items().front()->itemIdentifier(), "b");
  EXPECT_EQ(toolbar.sizeMode(), NSToolbarSizeMode::Default);
}

TEST(WindowToolbarTest, AnItemSendsItsActionToItsTargetOnlyWhileEnabled) {
  auto target = std::make_shared<NSToolbar>();
  int pressed = 0;
  rt::ObjectPtr sender;
  target->setActionHandler("pressed:", [&](const rt::ObjectPtr& s) {
    ++pressed;
    sender = s;
  });
  auto item = std::make_shared<NSToolbarItem>("item");
  EXPECT_FALSE(item->sendAction());  // no action yet
  item->setTarget(target);
  item->setAction("pressed:");
  EXPECT_TRUE(item->sendAction());
  EXPECT_EQ(sender, item);
  item->setEnabled(false);
  EXPECT_FALSE(item->sendAction());
  EXPECT_EQ(pressed, 1);
}

}  // namespace
