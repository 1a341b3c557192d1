// The plug-in's self-update against the local cloud: throttled checks,
// version comparison, the verified install into a plug-in folder of the
// test's own, the update and change-log windows and the restart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/appkit/alert.h"
#include "plugin/cloud/plugin_updater.h"
#include "tests/apps/zelto-cloud/zip_bytes.h"
#include "tests/plugin/cloud/sheet_fixture.h"
#include "tests/support/cloud_server.h"
#include "tests/support/plugin_release.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

// Virtual clock start; throttle and mute expectations below are stated as offsets from it, e.g.
// kStart + 18000.
constexpr double kStart = 1'700'000'000;
const std::string kBundle = "Zelto.sketchplugin";
// Also used as a zip entry name, so archives carry the bundle folder at their top level, as the
// installed tree does.
const std::string kManifest = kBundle + "/Contents/Sketch/manifest.json";

// The version is pasted in unescaped, so only plain version strings may be passed.
std::string manifestOf(const std::string& version) { return "{\"version\": \"" + version + "\"}"; }

class UpdaterTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // The real clock value is kept so TearDown can put it back after the virtual clock is used.
    clockBefore = ns::Clock::now();
    ns::Clock::useVirtual(kStart);
    setenv("ZELTO_API_URL", local.baseURL().c_str(), 1);
    root = makeTempDir("updater");
    oldCaches = std::getenv("XDG_CACHE_HOME");
    setenv("XDG_CACHE_HOME", (root + "/caches").c_str(), 1);
    fs::create_directories(root + "/caches");
    // A single reload picks up both the API address and the cache folder set just above.
    config::reload();
    plugins = root + "/Plugins";
    fs::create_directories(plugins + "/" + kBundle + "/Contents/Sketch");
    // The installed plug-in is version 1.4.9 with code.js reading "old code"; refusals are checked
    // against exactly this tree.
    std::ofstream(plugins + "/" + kManifest) << manifestOf("1.4.9");
    std::ofstream(plugins + "/" + kBundle + "/Contents/code.js") << "old code";
    // Points the updater at the test's own plug-in folder, so installs replace files under root
    // only.
    ns::Bundle::setPluginBundlePath(plugins + "/" + kBundle);
    release = local.dataFolder() + "/plugin-release";
    fs::create_directories(release);
    const auto& seed = key.seed();
    // The release folder receives the 32-byte seed of the test's key as signing.key.
    std::ofstream(release + "/signing.key", std::ios::binary).write(reinterpret_cast<const char*>(seed.data()), 32);
    // Clears recorded alerts so each test counts only its own.
    appkit::ScriptedResponder::shared().reset();
    auto& center = ns::NotificationCenter::defaultCenter();
    for (const char* name : {kTPPluginUpdaterUpdateAvailable, kTPPluginUpdaterPerformedUpdate})
      center.addObserver(name, nullptr, [this](const ns::Notification& n) {
        notices.push_back(n.name);
        infos.push_back(n.userInfo);
      });
  }

  void TearDown() override {
    SheetTest::TearDown();
    setenv("XDG_CACHE_HOME", oldCaches.c_str(), 1);
    config::reload();
    ns::Clock::useVirtual(clockBefore);
    ns::Workspace::shared().setTerminator(nullptr);
  }

  // Rewrites release.json and plugin.zip, replacing any earlier offer; the default config turns on
  // shouldShowWhatsNew, which reaches the notice's user info.
  void offer(const std::string& version, const std::string& archive, const char* config = R"({"shouldShowWhatsNew": true})") {
    std::ofstream(release + "/release.json")
        << R"({"name": "Zelto", "version": ")" + version + R"(", "config": )" + config + "}";
    std::ofstream(release + "/plugin.zip", std::ios::binary) << archive;
  }
  // Each call writes into a new temporary folder, so archives never overwrite one another.
  std::string zip(const std::vector<ZipEntry>& entries) { return zipBytes(makeTempDir("zip") + "/p.zip", entries); }
  std::string goodArchive(const std::string& version = "1.4.10") {
    // The 04755 tool has set-id bits for the install to strip, and "current" is a link to code.js,
    // so reading it after install must give "new code".
    return zip({{kManifest, manifestOf(version)},
                {kBundle + "/Contents/code.js", "new code"},
                {kBundle + "/Contents/tool", "#!/bin/sh\n", 1, S_IFREG | 04755},
                {kBundle + "/Contents/current", "code.js", 1, S_IFLNK | 0777}});
  }
  int versionRequests() {
    int n = 0;
    // Counts the requests that reached versions.json, i.e. checks that were actually sent rather
    // than throttled.
    for (const auto& r : local->requests()) n += r.path == "/sketchplugin/versions/versions.json";
    return n;
  }

  // Every file, folder and link under the test's folder, with contents.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    // Links are tested first because is_regular_file follows them; a link is recorded as its
    // target, not descended, and a folder as "/".
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
      const auto rel = fs::relative(it->path(), root).string();
      if (it->is_symlink())
        out[rel] = "-> " + fs::read_symlink(it->path()).string();
      else if (it->is_regular_file())
        out[rel] = *ns::readTextFile(it->path().string());
      else
        out[rel] = "/";
    }
    return out;
  }

  // Runs the update as the Update button does and waits for its outcome.
  void update() {
    // Both counts are taken before the call so earlier log lines or notices cannot end the wait:
    // success posts a notice, and a refusal logs a line.
    const auto logged = cloud.count("POST /log/events/");
    const auto posted = notices.size();
    TPPluginUpdater::performUpdate();
    waitFor([&] { return cloud.count("POST /log/events/") > logged || notices.size() > posted; });
  }

  double clockBefore = 0;
  LocalCloud local;
  UpdateKey key;
  std::string root, plugins, release, oldCaches;
  std::vector<std::string> notices;
  std::vector<rt::Value> infos;
};

TEST_F(UpdaterTest, ChecksAreThrottledAndCompareSemanticVersions) {
  offer("1.4.10", goodArchive());
  TPPluginUpdater::checkForUpdate();
  settle();
  // Trace: a check at kStart is sent, one at kStart + 17999 is not, and one at kStart + 18000 is,
  // so lastCheckTime becomes kStart + 18000.
  ns::RunLoop::main().advance(17999);
  TPPluginUpdater::checkForUpdate();
  settle();
  EXPECT_EQ(versionRequests(), 1);
  ns::RunLoop::main().advance(1);
  TPPluginUpdater::checkForUpdate();
  settle();
  EXPECT_EQ(versionRequests(), 2);
  EXPECT_EQ(TPPluginUpdater::lastCheckTime(), static_cast<std::int64_t>(kStart + 18000));
  ASSERT_EQ(notices, (std::vector<std::string>{kTPPluginUpdaterUpdateAvailable, kTPPluginUpdaterUpdateAvailable}));
  EXPECT_TRUE(infos[0]["shouldShowWhatsNew"].boolValue());

  // The same version, forced: no notice, the alert instead.
  offer("1.4.9", goodArchive("1.4.9"));
  notices.clear();
  TPPluginUpdater::checkForUpdateAndShowIfNone();
  settle();
  EXPECT_TRUE(notices.empty());
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Zelto");
  EXPECT_EQ(alerts[0].informativeText, "You are up to date!");

  // Sign of compare(a, b). Missing parts count as zero, parts compare as numbers (2 before 10,
  // beta.2 before beta.10), a pre-release sorts before its release, and rc sorts after beta.
  const std::tuple<const char*, const char*, int> versions[] = {
      {"1.4.10", "1.4.9", 1}, {"1.4.9", "1.4.9", 0}, {"1.4", "1.4.0", 0},  {"2.0.0", "10.0.0", -1},
      {"1.5.0-beta", "1.5.0", -1}, {"1.5.0-beta.2", "1.5.0-beta.10", -1}, {"1.5.0-rc", "1.5.0-beta", 1},
  };
  for (const auto& [a, b, sign] : versions) {
    int c = compareSemanticVersions(a, b);
    // Normalises any magnitude to -1, 0 or 1 before comparing with the expected sign.
    EXPECT_EQ((c > 0) - (c < 0), sign) << a << " vs " << b;
  }
}

TEST_F(UpdaterTest, AGoodArchiveInstallsOnceWithoutSetIdBits) {
  offer("1.4.10", goodArchive());
  update();
  ASSERT_EQ(notices, std::vector<std::string>{kTPPluginUpdaterPerformedUpdate});
  EXPECT_EQ(TPPluginUpdater::pluginVersion(), "1.4.10");
  const std::string contents = plugins + "/" + kBundle + "/Contents/";
  EXPECT_EQ(*ns::readTextFile(contents + "current"), "new code");
  // Set-id bits are cleared while the owner's execute bit from 04755 survives.
  EXPECT_EQ(fs::status(contents + "tool").permissions() & (fs::perms::set_uid | fs::perms::set_gid), fs::perms::none);
  EXPECT_EQ(fs::status(contents + "tool").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
  // Nothing left beside the bundle, nothing in the caches.
  std::vector<std::string> left;
  // Only the bundle may remain beside it: no staging or backup folder is left.
  for (const auto& e : fs::directory_iterator(plugins)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{kBundle});
  EXPECT_FALSE(fs::exists(TPPluginUpdater::tempPluginFolder()));
  // The download carried no credentials.
  for (const auto& r : local->requests())
    if (r.path == "/plugins/autolayout/download") EXPECT_EQ(r.headers.count("authorization"), 0u);
}

// Each case must be refused; its log line must contain the text in why, and the whole tree under
// root must match the snapshot taken before the cases ran.
TEST_F(UpdaterTest, ARefusedUpdateLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    std::string archive;
    const char* why;  // in the logged line
    std::function<void()> arrange = nullptr;
    const char* version = "1.4.10";  // offered
  };
  const std::string good = goodArchive();
  const std::string outside = root + "/abs";
  // The first cases hold entries or links whose paths lead outside the bundle or pass through a
  // link.
  const std::vector<Case> cases = {
      {"parent folder", zip({{kManifest, manifestOf("1.4.10")}, {"../x", "escaped"}}), "would leave"},
      {"absolute path", zip({{kManifest, manifestOf("1.4.10")}, {outside, "escaped"}}), "would leave"},
      {"backslash", zip({{kManifest, manifestOf("1.4.10")}, {"..\\..\\x", "escaped"}}), "would leave"},
      {"link out and a file through it",
       zip({{kManifest, manifestOf("1.4.10")},
            {kBundle + "/Contents/up", "../../..", 1, S_IFLNK | 0777},
            {kBundle + "/Contents/up/escaped", "escaped"}}),
       "leads out"},
      {"file through a link inside",
       zip({{kManifest, manifestOf("1.4.10")},
            {kBundle + "/Contents/side", "Sketch", 1, S_IFLNK | 0777},
            {kBundle + "/Contents/side/manifest.json", manifestOf("6.6.6")}}),
       "goes through a link"},
      {"links leading out together",
       zip({{kManifest, manifestOf("1.4.10")},
            {kBundle + "/Contents/up", "..", 1, S_IFLNK | 0777},
            {kBundle + "/Contents/out", "up/../..", 1, S_IFLNK | 0777}}),
       "leads out"},
      {"a link to nothing", zip({{kManifest, manifestOf("1.4.10")}, {kBundle + "/Contents/gone", "missing", 1, S_IFLNK | 0777}}),
       "leads out"},
      {"an older version, signed", goodArchive("1.0.0"), "downgrade is refused", nullptr, "1.0.0"},
      {"the installed version again", goodArchive("1.4.9"), "downgrade is refused", nullptr, "1.4.9"},
      {"download over plain http", good, "https",
       [&] {
         setenv("ZELTO_API_URL", "http://api.zelto.invalid", 1);
         config::reload();
       }},
      {"another version inside", goodArchive("1.4.11"), "is not version 1.4.10"},
      {"no bundle inside", zip({{"Other.sketchplugin/Contents/Sketch/manifest.json", manifestOf("1.4.10")}}), "holds no"},
      {"truncated", good.substr(0, good.size() / 2), "not a zip"},
      {"wrong digest", good, "SHA-256",
       [&] {
         // The download route answers with the archive plus one trailing space, so the bytes
         // received differ from the offered archive.
         local->failRoute({.method = "GET", .path = "/plugins/autolayout/download", .status = 200,
                           .body = goodArchive("1.4.10") + " ", .contentType = "application/zip"});
       }},
      {"wrong signature", good, "signature",
       [&] {
         // Replaces the trusted public key with a fresh key's, so the release's signature no
         // longer verifies.
         setenv(config::kUpdatePublicKey.env, ns::base64Encode(ns::ed25519Generate()->publicKey).c_str(), 1);
         config::reload();
       }},
      {"failure at the swap", good, "cannot be put in place",
       [&] {
         const std::string installed = plugins + "/" + kBundle;
         TPPluginUpdater::setRenameForTesting([installed](const std::string& from, const std::string& to) {
           // Only the move of the unpacked folder onto the installed bundle fails, so the snapshot
           // check shows that any earlier moves were undone.
           if (to == installed && from.find("unpacked") != std::string::npos) return false;
           return ::rename(from.c_str(), to.c_str()) == 0;
         });
       }},
  };
  const auto before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    offer(c.version, c.archive);
    if (c.arrange) c.arrange();
    const auto logged = cloud.count("POST /log/events/");
    update();
    auto lines = cloud.requests("POST /log/events/");
    // Exactly one new log line per refused update.
    ASSERT_EQ(lines.size(), logged + 1);
    EXPECT_NE(lines.back().body.find(c.why), std::string::npos) << lines.back().body;
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(TPPluginUpdater::pluginVersion(), "1.4.9");
    // Undoes every arrangement and restores the public key from the test's seed, so each case
    // starts from the working setup.
    local->clearFailures();
    TPPluginUpdater::setRenameForTesting(nullptr);
    setenv("ZELTO_API_URL", local.baseURL().c_str(), 1);
    setenv(config::kUpdatePublicKey.env, ns::base64Encode(*ns::ed25519PublicKey(key.seed())).c_str(), 1);
    config::reload();
  }
}

TEST_F(UpdaterTest, OnlyASignedNewerVersionRaisesTheNotice) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no archive announced", [&] { fs::remove(release + "/plugin.zip"); }},
      {"signed with another key",
       [&] {
         setenv(config::kUpdatePublicKey.env, ns::base64Encode(ns::ed25519Generate()->publicKey).c_str(), 1);
         config::reload();
       }},
      {"the default key", [&] {
         unsetenv(config::kUpdatePublicKey.env);
         config::reload();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    offer("1.4.10", goodArchive());
    c.arrange();
    const auto asked = versionRequests();
    TPPluginUpdater::checkForUpdateAndShowIfNone();
    settle();
    // The forced check is sent every time without advancing the clock, so a missing notice comes
    // from verification, not throttling.
    EXPECT_EQ(versionRequests(), asked + 1);
    EXPECT_TRUE(notices.empty());
    setenv(config::kUpdatePublicKey.env, ns::base64Encode(*ns::ed25519PublicKey(key.seed())).c_str(), 1);
    config::reload();
  }
  // With the matching key restored, the same offer does raise the notice.
  offer("1.4.10", goodArchive());
  TPPluginUpdater::checkForUpdateAndShowIfNone();
  settle();
  EXPECT_EQ(notices, std::vector<std::string>{kTPPluginUpdaterUpdateAvailable});
}

TEST_F(UpdaterTest, TheUpdateWindowHonoursTheMuteAndFollowsTheUpdate) {
  auto panel = TPUpdatePanel::sharedInstance();
  const double day = 24 * 3600;
  // A mute stamped 13 days before the clock keeps the panel closed; one stamped 15 days before
  // lets it show.
  ns::UserDefaults::standard().setObject(kTPMuteUpdatePanelKey, kStart - 13 * day);
  panel->showIfNeeded();
  EXPECT_FALSE(panel->isShown());
  ns::UserDefaults::standard().setObject(kTPMuteUpdatePanelKey, kStart - 15 * day);
  panel->showIfNeeded();
  ASSERT_TRUE(panel->isShown());
  EXPECT_EQ(panel->window()->title(), "Update Zelto Responsive Design");
  ASSERT_EQ(panel->webView()->requests().size(), 1u);
  EXPECT_EQ(panel->webView()->requests()[0].url, local.url("/autolayout/WhatsNew.html"));
  EXPECT_TRUE(panel->restartButton()->isHidden());

  offer("1.4.10", goodArchive());
  panel->updatePressed();
  // The button is disabled while the update runs; once the notice arrives, the restart button and
  // info label replace it.
  EXPECT_FALSE(panel->updateButton()->isEnabled());
  waitFor([&] { return !notices.empty(); });
  EXPECT_TRUE(panel->updateButton()->isHidden());
  EXPECT_FALSE(panel->restartButton()->isHidden());
  EXPECT_FALSE(panel->infoLabel()->isHidden());

  panel->closePressed();
  EXPECT_FALSE(panel->isShown());
  // Stays closed after closing, although the mute stamp is still 15 days old.
  panel->showIfNeeded();
  EXPECT_FALSE(panel->isShown());
  panel->muteFor2WeeksClicked();
  // Muting stores the current virtual time.
  EXPECT_EQ(ns::UserDefaults::standard().objectForKey(kTPMuteUpdatePanelKey).doubleValue(), kStart);
}

TEST_F(UpdaterTest, TheChangeLogShowsTheVersionAndSharesByMail) {
  auto panel = TPChangeLogPanel::sharedInstance();
  panel->showWindow();
  ASSERT_TRUE(panel->isShown());
  EXPECT_EQ(panel->window()->title(), "Zelto Change Log");
  // The version comes from the installed 1.4.9 manifest.
  EXPECT_EQ(panel->yourVersionLabel()->stringValue(), "Your version: 1.4.9");
  panel->shareViaEmail();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("mailto:?SUBJECT=Zelto%20Responsive%20Design&BODY=http")) << opened[0];
  EXPECT_EQ(eventCount("Pressed 'Share' in Change Log Panel"), 1);
  panel->closePressed();
  EXPECT_FALSE(panel->isShown());
}

TEST_F(UpdaterTest, RestartRefusesWithUnsavedDocumentsElseRelaunchesByArgumentVector) {
  std::vector<std::vector<std::string>> launched;
  std::vector<int> exits;
  ns::Workspace::shared().setLauncher([&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });
  ns::Workspace::shared().setTerminator([&](int status) { exits.push_back(status); });
  // The path contains a space and must still reach the launcher as a single argument.
  ns::Bundle::setMainBundle("/Applications/Design Host.app", rt::Value::dictOf({{"CFBundleVersion", "99"}}));
  // Marks the document as edited, so the restart must refuse with an alert and neither launch nor
  // exit.
  document->updateChangeCount();
  TPPluginUpdater::performRestart();
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Unsaved documents");
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(exits.empty());

  sketch::DocumentController::shared().closeDocument(document);
  TPPluginUpdater::performRestart();
  EXPECT_EQ(launched, std::vector<std::vector<std::string>>{{"/Applications/Design Host.app"}});
  EXPECT_EQ(exits, std::vector<int>{0});
  // The output shows the arguments reach printf unchanged: "a b" stays one argument, and $HOME and
  // ; are not expanded or interpreted.
  EXPECT_EQ(TPPluginUpdater::runCommand({"printf", "%s|", "a b", "$HOME;x"}), "a b|$HOME;x|");
}

}  // namespace
}  // namespace zelto::test
