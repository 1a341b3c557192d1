/*
 * Tests the platform's AppKit-style classes: name lookup, the view tree, key windows and their
 * notifications, activation, menus, scripted alerts, mouse state, bundle images and SVG drawing,
 * plus one rectangle test. `AppKitTest` resets the shared application, notification center, alert
 * responder and pressed buttons after each test. This stops observers, windows and queued answers
 * from leaking into the next test. The Geometry test does not use the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appkit/alert.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/image.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/register_classes.h"
#include "platform/appkit/view.h"
#include "platform/foundation/bundle.h"
#include "platform/graphics/context.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/exception.h"
#include "tests/support/test_env.h"

namespace {

using namespace appkit;

class AppKitTest : public ::testing::Test {
 protected:
  void TearDown() override {
    NSApplication::shared().reset();
    ns::NotificationCenter::defaultCenter().reset();
    ScriptedResponder::shared().reset();
    NSEvent::setPressedMouseButtons(0);
  }
};

TEST_F(AppKitTest, RegisteredClassesAreFoundByName) {
  // Classes must be registered before `NSClassFromString` can find any of them by name.
  registerClasses();
  for (const char* name : {"NSView", "NSWindow", "NSApplication", "NSMenu", "NSMenuItem", "NSAlert", "NSEvent", "NSImage",
                           "NSButton", "NSPopUpButton", "NSSegmentedControl", "NSTextField", "NSStackView",
                           "NSScrollView", "NSCollectionView", "NSPopover", "NSViewController", "NSTableCellView"})
    EXPECT_NE(rt::NSClassFromString(name), nullptr) << name;
  // Selectors are looked up as strings that include the trailing colon.
  EXPECT_TRUE(std::make_shared<NSMenu>()->respondsToSelector("performActionForItemAtIndex:"));
}

TEST_F(AppKitTest, ViewsOwnSubviewsAndKnowTheirWindow) {
  auto window = NSWindow::make({0, 0, 400, 300}, "W");
  auto a = std::make_shared<NSView>(gfx::Rect{0, 0, 10, 10});
  auto b = std::make_shared<NSView>();
  b->setIdentifier("b");
  window->contentView()->addSubview(a);
  a->addSubview(b);
  EXPECT_EQ(b->window(), window);
  EXPECT_EQ(b->superview(), a);
  EXPECT_EQ(window->contentView()->viewWithIdentifier("b"), b);

  // A view has one superview, so adding `b` here detaches it from `a`.
  window->contentView()->addSubview(b);  // moves, not copies
  EXPECT_TRUE(a->subviews().empty());
  EXPECT_EQ(b->superview(), window->contentView());
  b->removeFromSuperview();
  EXPECT_EQ(b->superview(), nullptr);
  // A view's window comes through its superview chain, so a detached view has none.
  EXPECT_EQ(b->window(), nullptr);
  EXPECT_EQ(window->contentView()->subviews().size(), 1u);
}

TEST_F(AppKitTest, KeyWindowAndCloseNotification) {
  auto& app = NSApplication::shared();
  auto w1 = NSWindow::make({}, "one");
  auto w2 = NSWindow::make({}, "two");
  std::vector<std::string> seen;
  // The observer uses an empty name and a null object, and the expected list shows it receives
  // every notification. Each entry records the name, the window's title and the window count at
  // posting time.
  ns::NotificationCenter::defaultCenter().addObserver("", nullptr, [&](const ns::Notification& n) {
    auto w = std::dynamic_pointer_cast<NSWindow>(n.object);
    seen.push_back(n.name + ":" + (w ? w->title() : "?") + ":" + std::to_string(app.windows().size()));
  });
  w1->makeKeyAndOrderFront();
  w2->makeKeyAndOrderFront();
  w2->makeKeyAndOrderFront();  // already key: no second notification
  EXPECT_TRUE(w2->isKeyWindow());
  EXPECT_FALSE(w1->isKeyWindow());
  EXPECT_EQ(app.keyWindow(), w2);
  EXPECT_EQ(app.windows().size(), 2u);

  w2->close();
  EXPECT_EQ(app.keyWindow(), nullptr);
  EXPECT_EQ(app.windows(), std::vector<std::shared_ptr<NSWindow>>{w1});
  // The counts show that `w1` joins the window list only on ordering front, not on `make`. `w1`
  // resigns after `w2` has joined, and "WillClose" is posted while `w2` is still listed.
  EXPECT_EQ(seen, (std::vector<std::string>{"NSWindowDidBecomeKeyNotification:one:1",
                                            "NSWindowDidResignKeyNotification:one:2",
                                            "NSWindowDidBecomeKeyNotification:two:2",
                                            "NSWindowWillCloseNotification:two:2"}));
}

TEST_F(AppKitTest, ApplicationActivationPostsOnEveryCall) {
  std::vector<std::string> seen;
  ns::NotificationCenter::defaultCenter().addObserver("", nullptr, [&](const ns::Notification& n) { seen.push_back(n.name); });
  auto& app = NSApplication::shared();
  app.activate();
  EXPECT_TRUE(app.isActive());
  app.activate();
  app.resignActive();
  EXPECT_FALSE(app.isActive());
  // Activation posts on every call, even when already active. Resigning posts a "Will" then a
  // "Did" notification.
  EXPECT_EQ(seen, (std::vector<std::string>{NSApplicationDidBecomeActiveNotification,
                                            NSApplicationDidBecomeActiveNotification,
                                            NSApplicationWillResignActiveNotification,
                                            NSApplicationDidResignActiveNotification}));
}

TEST_F(AppKitTest, MenuItemsAndActions) {
  auto menu = NSMenu::make("Main");
  std::vector<std::string> ran;
  auto action = [&](NSMenuItem& item) { ran.push_back(item.title()); };
  auto a = NSMenuItem::make("A", action);
  auto c = NSMenuItem::make("C", action);
  menu->addItem(a);
  menu->addItem(NSMenuItem::separatorItem());
  menu->addItem(c);
  auto b = NSMenuItem::make("B", action);
  // Inserting at index 1 shifts the separator to index 2 and C to index 3.
  menu->insertItem(b, 1);
  EXPECT_EQ(menu->numberOfItems(), 4);
  EXPECT_EQ(menu->indexOfItem(b), 1);
  EXPECT_EQ(menu->itemWithTitle("C"), c);
  EXPECT_EQ(menu->itemWithTitle("nope"), nullptr);
  EXPECT_TRUE(menu->itemAtIndex(2)->isSeparatorItem());
  EXPECT_EQ(menu->itemAtIndex(9), nullptr);
  EXPECT_EQ(b->menu(), menu);

  menu->performActionForItemAtIndex(0);
  menu->performActionForItemAtIndex(3);
  menu->performActionForItemAtIndex(2);   // separator: no action
  menu->performActionForItemAtIndex(17);  // out of range
  menu->performActionForItemAtIndex(-1);
  // Only index 0 (A) and index 3 (C) run. The separator and the out-of-range indexes 17 and -1 do
  // nothing and do not throw.
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "C"}));

  menu->removeItem(b);
  EXPECT_EQ(b->menu(), nullptr);
  EXPECT_EQ(menu->indexOfItem(b), -1);

  auto sub = NSMenu::make("Sub");
  a->setSubmenu(sub);
  EXPECT_EQ(sub->supermenu(), menu);
  auto target = std::make_shared<NSView>();
  a->setTarget(target);
  target.reset();
  // The target is held weakly, so dropping the only strong reference makes it null.
  EXPECT_EQ(a->target(), nullptr);  // weak
}

TEST_F(AppKitTest, AlertsTakeScriptedAnswersAndAreRecorded) {
  auto& responder = ScriptedResponder::shared();
  std::vector<std::string> observed;
  responder.setObserver([&](const AlertRecord& r) { observed.push_back(r.messageText + "=" + r.answerTitle()); });
  auto make = [] {
    auto alert = std::make_shared<NSAlert>();
    alert->setMessageText("Delete?");
    alert->setInformativeText("Cannot be undone");
    alert->setAlertStyle(NSAlertStyle::Critical);
    alert->addButtonWithTitle("Delete");
    alert->addButtonWithTitle("Cancel");
    return alert;
  };
  // Answers are consumed in order. Index 1 picks the second button, Cancel; a title picks the
  // matching button.
  responder.pushAnswer(std::size_t{1});
  responder.pushAnswer("Delete");
  EXPECT_EQ(make()->runModal(), NSAlertSecondButtonReturn);
  EXPECT_EQ(make()->runModal(), NSAlertFirstButtonReturn);
  EXPECT_EQ(make()->runModal(), NSAlertFirstButtonReturn);  // nothing queued: default button

  auto plain = std::make_shared<NSAlert>();
  plain->setMessageText("Done");
  EXPECT_EQ(plain->runModal(), NSAlertFirstButtonReturn);
  // An alert given no buttons gets a single OK button.
  EXPECT_EQ(plain->buttons(), std::vector<std::string>{"OK"});

  responder.pushAnswer("Maybe");
  // A title that matches no button throws, and the answer is still consumed.
  EXPECT_THROW(make()->runModal(), rt::Exception);
  EXPECT_EQ(responder.pendingAnswers(), 0u);

  auto records = responder.alerts();
  // The alert that threw leaves no record, so four alerts were recorded and observed.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].informativeText, "Cannot be undone");
  EXPECT_EQ(records[0].buttons, (std::vector<std::string>{"Delete", "Cancel"}));
  EXPECT_EQ(records[0].answer, 1u);
  EXPECT_EQ(observed, (std::vector<std::string>{"Delete?=Cancel", "Delete?=Delete", "Delete?=Delete", "Done=OK"}));
}

TEST_F(AppKitTest, PressedMouseButtons) {
  EXPECT_EQ(NSEvent::pressedMouseButtons(), 0u);
  NSEvent::setPressedMouseButtons(1);
  EXPECT_EQ(NSEvent::pressedMouseButtons(), 1u);
}

TEST_F(AppKitTest, ImagesFromFilesAndBundles) {
  std::string dir = zelto::test::makeTempDir("appkit-image");
  std::filesystem::create_directories(dir + "/Contents/Resources");
  // The seven bytes are not a real PNG, so the image keeps its raw data but reports a 0 × 0 size.
  // It is found by name with or without the extension.
  std::ofstream(dir + "/Contents/Resources/logo.png", std::ios::binary) << "PNGDATA";
  ns::Bundle bundle(dir, rt::Value::dictOf());

  auto image = NSImage::fromBundle(bundle, "logo");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->path(), dir + "/Contents/Resources/logo.png");
  EXPECT_EQ(image->data().size(), 7u);
  EXPECT_EQ(image->size(), (gfx::Size{0, 0}));
  EXPECT_NE(NSImage::fromBundle(bundle, "logo.png"), nullptr);
  EXPECT_EQ(NSImage::fromBundle(bundle, "missing"), nullptr);
  EXPECT_EQ(NSImage::imageWithContentsOfFile(dir + "/nothing.png"), nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(AppKitTest, SVGDrawsAtTheDestinationsResolutionWhateverSizeItDeclares) {
  // Left half red, top right quarter blue, declared far larger than drawn.
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20000" height="20000" viewBox="0 0 2 2">)"
                    R"(<rect width="1" height="2" fill="#f00"/><rect x="1" width="1" height="1" fill="#00f"/></svg>)";
  NSImage image("big.svg", rt::Value::Bytes(svg.begin(), svg.end()));
  // The declared width and height give the size, not the view box.
  EXPECT_EQ(image.size(), (gfx::Size{20000, 20000}));
  enum Expected { Red, Blue, Clear };
  struct Probe {
    int x, y;
    Expected colour;
  };
  struct Case {
    const char* name;
    int scale;  // of a 64 x 64 point bitmap
    gfx::Rect dest, source;
    std::vector<Probe> probes;  // in pixels
  } cases[] = {
      {"whole", 1, {0, 0, 64, 64}, {}, {{16, 32, Red}, {48, 16, Blue}, {48, 48, Clear}}},
      {"stretched", 1, {0, 0, 64, 32}, {}, {{16, 16, Red}, {48, 8, Blue}, {48, 24, Clear}, {16, 48, Clear}}},
      {"2x", 2, {0, 0, 64, 64}, {}, {{32, 64, Red}, {96, 32, Blue}, {96, 96, Clear}, {40, 120, Red}}},
      {"a part", 1, {0, 0, 64, 64}, {5000, 0, 10000, 10000}, {{8, 32, Red}, {56, 32, Blue}}},
  };
  for (const Case& c : cases) {
    // The bitmap is 64 × 64 points at `c.scale`, and probes are in pixels, so the 2x probes double
    // the 1x positions.
    gfx::Bitmap bitmap(64 * c.scale, 64 * c.scale, c.scale);
    gfx::Context context(bitmap);
    // In the "a part" case the source spans x 5000 to 15000 and y 0 to 10000 of 20000, which is
    // view-box x 0.5 to 1.5 over the top half. The left half of the destination is therefore red
    // and the right half entirely blue.
    image.drawInRect(context, c.dest, c.source, gfx::CompositeOp::SourceOver, 1);
    for (const Probe& p : c.probes) {
      gfx::Color got = bitmap.pixel(p.x, p.y);
      // Clear means alpha 0, and colour channels are compared only where the expected alpha is
      // above 0.
      gfx::Color want = p.colour == Red ? gfx::Color{1, 0, 0, 1} : p.colour == Blue ? gfx::Color{0, 0, 1, 1} : gfx::Color{0, 0, 0, 0};
      EXPECT_NEAR(got.alpha, want.alpha, 0.02) << c.name << " at " << p.x << "," << p.y;
      if (want.alpha > 0) {
        EXPECT_NEAR(got.red, want.red, 0.02) << c.name << " at " << p.x << "," << p.y;
        EXPECT_NEAR(got.blue, want.blue, 0.02) << c.name << " at " << p.x << "," << p.y;
      }
    }
  }
  // Its own size is beyond what a picture may take: nothing, not gigabytes.
  EXPECT_TRUE(image.bitmapRepresentation().isEmpty());
}

TEST(Geometry, RectBasics) {
  gfx::Rect r{10, 20, 30, 40};
  // `maxX` is 10 + 30 = 40, and `midY` is 20 + 40 / 2 = 40. `contains` excludes the max edge, so
  // (40, 20) is outside. The union with {0, 0, 5, 5} spans 0 to 40 by 0 to 60, and an empty
  // rectangle's union returns `r` unchanged.
  EXPECT_EQ(r.maxX(), 40);
  EXPECT_EQ(r.midY(), 40);
  EXPECT_TRUE(r.contains(gfx::Point{10, 20}));
  EXPECT_FALSE(r.contains(gfx::Point{40, 20}));
  EXPECT_EQ(r.unionWith({0, 0, 5, 5}), (gfx::Rect{0, 0, 40, 60}));
  EXPECT_EQ(gfx::Rect{}.unionWith(r), r);
  EXPECT_TRUE(r.contains(gfx::Rect{15, 25, 5, 5}));
}

}  // namespace
