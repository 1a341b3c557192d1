// Key equivalents and the shown enabled state of a menu bar's items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"

namespace {

using namespace appkit;

TEST(MenuBarTest, ShiftedLettersMatchLowerCaseKeysAndItemsWithoutActionPassTheKeyOn) {
  std::vector<std::string> ran;
  auto note = [&](const char* name) { return [&ran, name](NSMenuItem&) { ran.push_back(name); }; };
  auto edit = NSMenu::make("Edit");
  edit->addItem(NSMenuItem::make("Undo", note("undo"), "z"));
  auto redo = NSMenuItem::make("Redo", note("redo"), "z");
  redo->setKeyEquivalentModifierMask(NSEventModifierFlagShift | NSEventModifierFlagCommand);
  edit->addItem(redo);
  edit->addItem(NSMenuItem::make("Inert", {}, "i"));
  auto bar = NSMenu::make("Main");
  auto top = NSMenuItem::make("Edit");
  top->setSubmenu(edit);
  bar->addItem(top);

  struct Row {
    const char* characters;
    NSEventModifierFlags flags;
    bool taken;
    const char* ran;
  };
  const NSEventModifierFlags cmd = NSEventModifierFlagCommand, shiftCmd = NSEventModifierFlagShift | cmd;
  for (const Row& row : {Row{"z", cmd, true, "undo"}, Row{"Z", shiftCmd, true, "redo"}, Row{"z", shiftCmd, true, "redo"},
                         Row{"Z", cmd, false, ""}, Row{"i", cmd, false, ""}}) {
    SCOPED_TRACE(std::string(row.characters) + " " + std::to_string(row.flags));
    ran.clear();
    auto event = NSEvent::keyEvent(NSEventType::KeyDown, row.characters, 0, row.flags);
    EXPECT_EQ(bar->performKeyEquivalent(*event), row.taken);
    EXPECT_EQ(ran, *row.ran ? std::vector<std::string>{row.ran} : std::vector<std::string>{});
  }
}

TEST(MenuBarTest, AnItemShowsEnabledOnlyWithAnActionOrASubmenu) {
  auto withAction = NSMenuItem::make("Copy", [](NSMenuItem&) {});
  auto withSelector = NSMenuItem::make("Paste");
  withSelector->setActionSelector("paste:");
  auto withSubmenu = NSMenuItem::make("View");
  withSubmenu->setSubmenu(NSMenu::make("View"));
  auto bare = NSMenuItem::make("Documentation");
  auto turnedOff = NSMenuItem::make("Cut", [](NSMenuItem&) {});
  turnedOff->setEnabled(false);
  EXPECT_TRUE(withAction->showsEnabled());
  EXPECT_TRUE(withSelector->showsEnabled());
  EXPECT_TRUE(withSubmenu->showsEnabled());
  EXPECT_FALSE(bare->showsEnabled());
  EXPECT_FALSE(turnedOff->showsEnabled());
  EXPECT_FALSE(NSMenuItem::separatorItem()->showsEnabled());
}

}  // namespace
