/*
 * Tests keyDocumentWindow. It answers the key window, except when the key window is a sheet, in
 * which case it answers the window the sheet is attached to. It answers null when no window is
 * key. The shared application is reset at the start and the end, so key-window state does not
 * carry into other tests.
 */
#include "plugin/foundation/key_window.h"

#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/window.h"

namespace {

using appkit::NSWindow;

TEST(KeyWindowTest, ASheetAnswersForTheWindowItIsAttachedTo) {
  // After the reset no window is key, which is why the first answer is null.
  appkit::NSApplication::shared().reset();
  EXPECT_EQ(zelto::keyDocumentWindow(), nullptr);
  auto document = NSWindow::make({0, 0, 400, 300});
  auto other = NSWindow::make({0, 0, 400, 300});
  document->makeKeyAndOrderFront();
  EXPECT_EQ(zelto::keyDocumentWindow(), document);

  auto sheet = NSWindow::make({0, 0, 200, 100});
  // The sheet becomes key, as the next line asserts, yet the helper answers the document it
  // belongs to.
  document->beginSheet(sheet, nullptr);
  ASSERT_EQ(appkit::NSApplication::shared().keyWindow(), sheet);
  EXPECT_EQ(zelto::keyDocumentWindow(), document);

  // The answer follows the new key window even though the sheet is still attached to the document.
  other->makeKeyAndOrderFront();
  EXPECT_EQ(zelto::keyDocumentWindow(), other);
  // The sheet is ended and the application reset, so later tests start with no windows.
  document->endSheet(sheet, appkit::NSModalResponseOK);
  appkit::NSApplication::shared().reset();
}

}  // namespace
