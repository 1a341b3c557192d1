/*
 * Tests how the host handles Sketch-style plug-ins. It covers per-command values kept in a layer's
 * user info, loading a bundle folder whose manifest becomes a submenu of the plug-ins menu, and
 * running a registered script when a menu item is chosen. It also checks that malformed manifests
 * are rejected. The fixture gives each test its own temporary directory, writes manifest files
 * into bundle folders there, and deletes the directory after the base teardown. Tests that load a
 * plug-in first call Application::shared().launch.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/foundation/bundle.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/plugin_context.h"
#include "tests/platform/sketch/document_builder.h"
#include "tests/support/test_env.h"

namespace {

using namespace sketch;
namespace fs = std::filesystem;

class PluginTest : public zelto::test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Every bundle a test writes goes under this directory, so removing it in TearDown removes
    // them all.
    dir_ = zelto::test::makeTempDir("sketch-plugin");
  }
  void TearDown() override {
    HostTest::TearDown();
    fs::remove_all(dir_);
  }
  // A bundle folder with this manifest text.
  std::string bundle(const std::string& manifest, const std::string& name = "Test.sketchplugin") {
    std::string path = dir_ + "/" + name;
    fs::create_directories(path + "/Contents/Sketch");
    // The temporary ofstream is flushed and closed at the end of this statement, so the manifest
    // is on disk before the path is returned.
    std::ofstream(path + "/Contents/Sketch/manifest.json") << manifest;
    return path;
  }
  std::string zeltoBundle() {
    // Reads the project's real manifest from the source tree, so ZELTO_SOURCE_DIR must be defined
    // when the test is built.
    std::ifstream in(std::string(ZELTO_SOURCE_DIR) + "/resources/manifest.json");
    // The istreambuf_iterator pair copies the whole file unchanged, whitespace included.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bundle(text, "Zelto.sketchplugin");
  }
  std::string dir_;
};

TEST_F(PluginTest, CommandValuesLiveInUserInfoUnderThePluginIdentifier) {
  zelto::test::DocumentBuilder b;
  auto rect = b.add<MSRectangleShape>("Box", {0, 0, 10, 10});
  auto doc = b.finish();
  auto plugin = std::make_shared<MSPluginBundle>("/p", rt::Value::dictOf({{"identifier", "com.example.p"}}));
  MSPluginCommand command(plugin, "run", "Run");
  auto page = doc->currentPage();

  // Values are nested first under the plug-in identifier and then under the key, as the expected
  // userInfo on the next lines shows.
  command.setValue(rt::Value::dictOf({{"w", 320}}), "layout", rect);
  command.setValue(true, "flag", page);
  EXPECT_EQ(command.valueForKey("layout", rect)["w"].intValue(), 320);
  // The expected userInfo holds only the identifier "com.example.p", which maps to {"layout":
  // {"w": 320}}; the "flag" written to the page does not appear here.
  EXPECT_EQ(rect->userInfo(), rt::Value::dictOf({{"com.example.p", rt::Value::dictOf({{"layout", rt::Value::dictOf({{"w", 320}})}})}}));
  EXPECT_EQ(command.valueForKey("flag", page), rt::Value(true));
  EXPECT_TRUE(command.valueForKey("missing", page).isNull());
  EXPECT_TRUE(doc->isDocumentEdited());

  // Reset the change count so the next step can show that writing an equal value does not mark the
  // document edited.
  doc->clearChangeCount();
  command.setValue(true, "flag", page);  // equal: no change
  EXPECT_FALSE(doc->isDocumentEdited());

  // Setting a null value removes the key, and the page's user info then holds nothing, not even an
  // empty entry for the plug-in.
  command.setValue(rt::Value(), "flag", page);
  EXPECT_TRUE(page->userInfo().dict().empty());
  command.setValue(1, "x", nullptr);  // ignored
  EXPECT_TRUE(command.valueForKey("x", nullptr).isNull());
}

// Menu items name command identifiers, "-" is a separator, and an object with its own title and
// items becomes a nested submenu.
constexpr const char* kManifest = R"({
  "name": "Sample", "identifier": "com.example.sample",
  "menu": {"title": "Sample", "items": ["toggle", "-", "link", {"title": "More", "items": ["docs"]}]},
  "commands": [
    {"name": "Show / Hide Panel", "identifier": "toggle", "script": "main.js", "handler": "togglePanel"},
    {"name": "Create Link", "identifier": "link", "script": "main.js", "handler": "createLink:"},
    {"name": "Docs", "identifier": "docs", "script": "other.js", "handler": "openDocs"}
  ]
})";

TEST_F(PluginTest, LoadingBuildsThePluginsSubmenuFromTheManifest) {
  auto& app = Application::shared();
  // The two launch arguments become the main bundle's short version string and build version, as
  // the next two checks show.
  app.launch("96.1", "180000");
  EXPECT_EQ(ns::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleShortVersionString"), rt::Value("96.1"));
  EXPECT_EQ(ns::Bundle::mainBundle().objectForInfoDictionaryKey("CFBundleVersion"), rt::Value("180000"));
  EXPECT_NE(rt::NSClassFromString("MSDocument"), nullptr);

  int classLoads = 0;
  std::string path = bundle(kManifest);
  // The callback runs exactly once, and while it runs pluginBundle() reports the bundle being
  // loaded.
  auto plugin = app.loadPlugin(path, [&] {
    ++classLoads;
    EXPECT_EQ(ns::Bundle::pluginBundle().bundlePath(), path);
  });
  EXPECT_EQ(classLoads, 1);
  EXPECT_EQ(plugin->identifier(), "com.example.sample");
  EXPECT_EQ(plugin->url(), "file://" + path);

  auto plugins = app.pluginsMenu();
  ASSERT_NE(plugins, nullptr);
  auto item = plugins->itemWithTitle("Sample");
  ASSERT_NE(item, nullptr);
  auto menu = item->submenu();
  ASSERT_NE(menu, nullptr);
  // Four items, in manifest order: "toggle", the separator, "link" and the "More" submenu.
  ASSERT_EQ(menu->numberOfItems(), 4);
  EXPECT_EQ(menu->itemAtIndex(0)->title(), "Show / Hide Panel");
  EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());
  EXPECT_EQ(menu->itemAtIndex(2)->title(), "Create Link");
  ASSERT_NE(menu->itemAtIndex(3)->submenu(), nullptr);
  EXPECT_EQ(menu->itemAtIndex(3)->submenu()->itemAtIndex(0)->title(), "Docs");

  // Choosing an item runs the script registered for the command's file.
  std::vector<std::string> ran;
  rt::Value lastContext;
  // Scripts are registered by file name; the command's handler string and a context value are
  // passed to the callback.
  app.registerScript("main.js", [&](const rt::Value& context, const std::string& handler) {
    ran.push_back(handler);
    lastContext = context;
  });
  menu->performActionForItemAtIndex(0);
  ASSERT_EQ(ran, std::vector<std::string>{"togglePanel"});
  EXPECT_EQ(lastContext["plugin"].object(), plugin);
  EXPECT_FALSE(lastContext.contains("document"));  // no document open
  auto command = lastContext["command"].as<MSPluginCommand>();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->identifier(), "toggle");
  EXPECT_EQ(command->name(), "Show / Hide Panel");
  EXPECT_EQ(command->pluginBundle(), plugin);

  // Once a document exists, the context handed to the script gains a "document" entry pointing to
  // it.
  auto doc = DocumentController::shared().newDocument();
  menu->performActionForItemAtIndex(2);
  EXPECT_EQ(ran.back(), "createLink:");
  EXPECT_EQ(lastContext["document"].object(), doc);
  // An identifier that no loaded manifest declares makes runCommand throw.
  EXPECT_THROW(app.runCommand("noSuchCommand"), rt::Exception);
  try {
    // "docs" uses other.js, which has no registered script, so choosing it must throw with the
    // reason below.
    menu->itemAtIndex(3)->submenu()->performActionForItemAtIndex(0);
    ADD_FAILURE();
  } catch (const rt::Exception& e) {
    EXPECT_EQ(e.reason(), "No script is registered for \"other.js\" (command \"docs\")");
  }
}

TEST_F(PluginTest, TheProjectManifestLoads) {
  Application::shared().launch("96.1");
  std::string path = zeltoBundle();
  auto plugin = Application::shared().loadPlugin(path);
  // The submenu is found by the title the project's manifest gives its menu.
  auto item = Application::shared().pluginsMenu()->itemWithTitle(plugin->manifest()["menu"]["title"].string());
  ASSERT_NE(item, nullptr);
  const auto& items = plugin->manifest()["menu"]["items"].array();
  ASSERT_EQ(item->submenu()->numberOfItems(), static_cast<long>(items.size()));
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto menuItem = item->submenu()->itemAtIndex(static_cast<long>(i));
    // A "-" entry must appear as a separator; any other entry must show the "name" of the command
    // it identifies.
    if (items[i].string() == "-")
      EXPECT_TRUE(menuItem->isSeparatorItem());
    else
      EXPECT_EQ(menuItem->title(), plugin->command(items[i].string())["name"].string());
  }
}

TEST_F(PluginTest, BadManifestsAreRejectedBeforeTheClassLoad) {
  Application::shared().launch("96.1");
  struct Case {
    const char* manifest;
    const char* problem;
  };
  // Each case pairs a manifest with the text that must follow the manifest path in the reason.
  const Case cases[] = {
      {"{not json", "is not JSON"},
      {"[1]", "is not a JSON object"},
      {R"({"commands": []})", "has no \"identifier\""},
      {R"({"identifier": "x", "commands": [{"identifier": "a", "script": "s.js"}], "menu": {"title": "X", "items": ["b"]}})",
       "names an unknown command \"b\" in its menu"},
      {R"({"identifier": "x", "commands": [{"name": "a"}]})", "has a command without"},
  };
  int classLoads = 0;
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own folder name, so an earlier bad bundle is never read again.
    std::string path = bundle(c.manifest, "Bad" + std::to_string(n++) + ".sketchplugin");
    try {
      Application::shared().loadPlugin(path, [&] { ++classLoads; });
      ADD_FAILURE() << c.manifest;
    } catch (const rt::Exception& e) {
      // The reason must contain the manifest's full path, a space, and then the expected problem
      // text.
      EXPECT_NE(e.reason().find(path + "/Contents/Sketch/manifest.json " + c.problem), std::string::npos) << e.reason();
    }
  }
  // A bundle folder that does not exist also throws.
  EXPECT_THROW(Application::shared().loadPlugin(dir_ + "/Missing.sketchplugin"), rt::Exception);
  // Every rejection happens before the class-load callback runs, and no menu entry is added.
  EXPECT_EQ(classLoads, 0);
  EXPECT_EQ(Application::shared().pluginsMenu()->numberOfItems(), 0);
}

}  // namespace
