/*
 * Checks how installed plug-ins reach the host. installPlugin on the shared AppController puts a
 * submenu under the plug-in's name into the application's plug-ins menu, with one item per command
 * in the order given. Choosing an item, or calling runPluginCommandWithIdentifier, passes the
 * command's identifier and a context to the plug-in's handler and records the run in
 * controller->runs(). The fixture launches the application and resets the controller before each
 * test, then resets both afterwards.
 */
#include "platform/sketch/installed_plugins.h"

#include "platform/appkit/menu.h"
#include "tests/platform/sketch/document_builder.h"

namespace zelto::test {
namespace {

class InstalledPluginsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The application is launched before the controller is reset, and TearDown resets both again,
    // so menus and runs from one test do not carry into the next.
    sketch::Application::shared().launch("99.0");
    controller->reset();
  }
  void TearDown() override {
    controller->reset();
    sketch::Application::shared().reset();
    HostTest::TearDown();
  }
  std::shared_ptr<sketch::AppController> controller = sketch::AppController::shared();
};

TEST_F(InstalledPluginsTest, ItsSubmenuRunsItsCommandsWithTheCurrentDocument) {
  std::vector<std::string> handled;
  controller->installPlugin("file:///plugins/Other.sketchplugin", "Other",
                            {{"Export Selected…", "export"}, {"Export Colors…", "colors"}},
                            [&](const std::string& id, const rt::Value&) { handled.push_back(id); });
  auto item = sketch::Application::shared().pluginsMenu()->itemWithTitle("Other");
  ASSERT_TRUE(item && item->submenu());
  ASSERT_EQ(item->submenu()->numberOfItems(), 2);
  EXPECT_EQ(item->submenu()->itemAtIndex(0)->title(), "Export Selected…");

  item->submenu()->performActionForItemAtIndex(1);  // no document open
  DocumentBuilder builder;
  item->submenu()->performActionForItemAtIndex(0);
  // handled follows the order of the clicks, not the menu's order: item 1 ("colors") ran first
  // with no document, then item 0 ("export") ran with the builder's document.
  EXPECT_EQ(handled, (std::vector<std::string>{"colors", "export"}));
  ASSERT_EQ(controller->runs().size(), 2u);
  EXPECT_FALSE(controller->runs()[0].context.contains("document"));
  EXPECT_EQ(controller->runs()[1].context["document"].as<sketch::MSDocument>(), builder.doc());
  EXPECT_EQ(controller->runs()[1].bundleURL, "file:///plugins/Other.sketchplugin");
}

TEST_F(InstalledPluginsTest, RunningByIdentifierAndBundleAnswersWhetherItRan) {
  rt::Value seen;
  controller->installPlugin("file:///a.sketchplugin", "A", {{"Go", "go"}},
                            [&](const std::string&, const rt::Value& context) { seen = context; });
  rt::Value context = rt::Value::dictOf({{"selection", rt::Value::arrayOf({1})}});
  // A run succeeds only when the identifier names a command of the bundle at that URL. The unknown
  // identifier and the other bundle both answer false and record nothing, which leaves exactly one
  // run.
  EXPECT_TRUE(controller->runPluginCommandWithIdentifier("go", "file:///a.sketchplugin", context));
  EXPECT_EQ(seen, context);
  EXPECT_FALSE(controller->runPluginCommandWithIdentifier("stop", "file:///a.sketchplugin", context));
  EXPECT_FALSE(controller->runPluginCommandWithIdentifier("go", "file:///b.sketchplugin", context));
  EXPECT_EQ(controller->runs().size(), 1u);
  // The same entry point must also be reachable by its selector name on the class.
  EXPECT_TRUE(sketch::AppController::staticClass().instancesRespondToSelector(
      "runPluginCommandWithIdentifier:fromBundleAtURL:context:"));
}

}  // namespace
}  // namespace zelto::test
