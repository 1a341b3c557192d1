/*
 * Tests the panel's update button against a local HTTP server that serves a versions file and a
 * zip archive built per test. SetUp points the API and storage bucket URLs at that server through
 * environment variables. It then installs a 1.0.0 manifest in a temporary Plugins folder and
 * counts the updater's performed-update notifications. TearDown removes the observer, unsets the
 * variables and reloads the configuration. The download handler reads archive at request time, so
 * each test sets it before clicking.
 */
#include <zip.h>

#include <filesystem>
#include <fstream>

#include "plugin/cloud/plugin_updater.h"
#include "plugin/foundation/config.h"
#include "tests/plugin/panel/panel_fixture.h"
#include "tests/support/local_server.h"
#include "tests/support/plugin_release.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

// The update button downloads the new bundle from a local server and puts
// it in place of a bundle installed in a folder of the test's own.
class PluginUpdateTest : public PanelTest {
 protected:
  void SetUp() override {
    // Both handlers capture this and read archive when a request arrives, not when they are
    // registered.
    server.http.Get("/plugins/autolayout/download", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(archive, "application/zip");
    });
    server.http.Get("/sketchplugin/versions/versions.json", [this](const httplib::Request&, httplib::Response& res) {
      // The versions file advertises 2.0.0 and is built by key from whatever archive holds at the
      // moment of the request.
      res.set_content(key.versionsFile("Zelto", "2.0.0", archive), "application/json");
    });
    server.start();
    // These are set before PanelTest::SetUp and shownPanel, so any configuration read during setup
    // already points at the local server.
    setenv("ZELTO_API_URL", server.url("").c_str(), 1);
    setenv(config::kStorageBucketURL.env, server.url("").c_str(), 1);
    PanelTest::SetUp();
    panel = shownPanel();
    base = makeTempDir("update");
    plugins = base + "/Plugins/";
    writeManifest(plugins + "Zelto.sketchplugin", "1.0.0");
    // Points the plug-in bundle path at the temporary install, so pluginVersion reads the manifest
    // written just above.
    ns::Bundle::setPluginBundlePath(plugins + "Zelto.sketchplugin");
    observer = ns::NotificationCenter::defaultCenter().addObserver(
        kTPPluginUpdaterPerformedUpdate, nullptr, [this](const ns::Notification&) { ++performed; });
  }
  void TearDown() override {
    ns::NotificationCenter::defaultCenter().removeObserver(observer);
    PanelTest::TearDown();
    unsetenv("ZELTO_API_URL");
    unsetenv(config::kStorageBucketURL.env);
    config::reload();
  }
  // Creates Contents/Sketch inside the bundle as needed and writes a one-key manifest holding the
  // version.
  static void writeManifest(const std::string& bundle, const std::string& version) {
    fs::create_directories(bundle + "/Contents/Sketch");
    std::ofstream(bundle + "/Contents/Sketch/manifest.json") << "{\"version\": \"" + version + "\"}";
  }
  static std::string manifestOf(const std::string& version) { return "{\"version\": \"" + version + "\"}"; }
  // A zip archive of these entries (name, content), names taken as given.
  std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Each call writes into a fresh temporary folder and returns the archive's bytes. Entry names
    // are stored unchecked, so a name such as "../evil" reaches the updater as given.
    const std::string path = makeTempDir("zip") + "/plugin.zip";
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, content] : entries) {
      zipOpenNewFileInZip64(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                            Z_DEFAULT_COMPRESSION, 0);
      zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
      zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  LocalServer server;
  UpdateKey key;
  std::shared_ptr<TPPanelController> panel;
  std::string base, plugins, archive;
  int performed = 0;
  ns::NotificationCenter::Token observer = 0;
};

// Waits, up to a limit of 10, for the performed-update notification. It then expects version
// 2.0.0, the update button hidden, the restart button shown, and only the bundle left in Plugins.
TEST_F(PluginUpdateTest, TheNewBundleTakesThePlaceOfTheInstalledOneAndRestartIsOffered) {
  archive = zipOf({{"Zelto.sketchplugin/Contents/Sketch/manifest.json", manifestOf("2.0.0")}});
  panel->updateAvailable();
  panel->outlets().updateButton->performClick(nullptr);
  ns::RunLoop::main().runUntil([this] { return performed > 0; }, 10);
  EXPECT_EQ(performed, 1);
  EXPECT_EQ(TPPluginUpdater::pluginVersion(), "2.0.0");
  EXPECT_TRUE(panel->outlets().updateButton->isHidden());
  EXPECT_FALSE(panel->outlets().restartButton->isHidden());
  // Nothing of the staging is left beside the plug-in.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(plugins)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"Zelto.sketchplugin"});
}

// None of the cases may post the notification or change the installed version from 1.0.0. An entry
// "../evil" resolved against base/Plugins/ would land at base/evil, which must not exist
// afterwards.
TEST_F(PluginUpdateTest, ABadDownloadLeavesTheInstalledBundleAndOffersNoRestart) {
  const std::string manifest = "Zelto.sketchplugin/Contents/Sketch/manifest.json";
  struct Case {
    const char* name;
    std::string archive;
    const char* logged;
  };
  const Case cases[] = {
      {"not a zip", "not a zip", "not a zip archive"},
      {"entry leaving the folder", zipOf({{manifest, manifestOf("2.0.0")}, {"../evil", "escaped"}}),
       "would leave the plug-in folder"},
      {"no bundle inside", zipOf({{"x/evil", "escaped"}}), "holds no Zelto.sketchplugin"},
  };
  for (const auto& c : cases) {
    archive = c.archive;
    posts.clear();
    panel->outlets().updateButton->performClick(nullptr);
    // A failed update posts no notification, so the wait ends on the first log line instead, and
    // exactly one line must name the case's failure.
    ns::RunLoop::main().runUntil([&] { return !logLines().empty(); }, 10);
    EXPECT_EQ(performed, 0) << c.name;
    EXPECT_EQ(TPPluginUpdater::pluginVersion(), "1.0.0") << c.name;
    EXPECT_FALSE(fs::exists(base + "/evil")) << c.name;
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
}

}  // namespace
}  // namespace zelto::test
