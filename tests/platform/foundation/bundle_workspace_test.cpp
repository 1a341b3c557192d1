#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/bundle.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/process_info.h"
#include "platform/foundation/workspace.h"
#include "tests/support/test_env.h"

namespace {

TEST(BundleTest, MainBundleDefaultsToTheHost) {
  const ns::Bundle& main = ns::Bundle::mainBundle();
  EXPECT_EQ(main.bundlePath(), "/opt/zelto-host/Host.app");
  EXPECT_EQ(main.objectForInfoDictionaryKey("CFBundleShortVersionString"), rt::Value("99.0"));
  EXPECT_EQ(main.objectForInfoDictionaryKey("CFBundleVersion"), rt::Value("99000"));
  EXPECT_EQ(main.objectForInfoDictionaryKey("CFBundleIdentifier"), rt::Value("com.zeltoapp.host"));

  rt::Value defaults = main.infoDictionary();
  ns::Bundle::setMainBundle("/tmp/Other.app", rt::Value::dictOf({{"CFBundleVersion", "1"}}));
  EXPECT_EQ(ns::Bundle::mainBundle().bundlePath(), "/tmp/Other.app");
  EXPECT_EQ(main.bundlePath(), "/opt/zelto-host/Host.app");  // earlier references stay valid
  ns::Bundle::setMainBundle("/opt/zelto-host/Host.app", defaults);
}

TEST(BundleTest, PluginBundleResources) {
  const ns::Bundle& unset = ns::Bundle::pluginBundle();
  EXPECT_EQ(unset.bundlePath(), "");
  EXPECT_FALSE(unset.pathForResource("icon", "png"));

  std::string path = zelto::test::makeTempDir("bundle") + "/Zelto.sketchplugin";
  std::string res = path + "/Contents/Resources/";
  ASSERT_TRUE(ns::writeFileAtomically(path + "/Contents/Sketch/manifest.json", std::string(R"({"identifier":"com.zeltoapp.zelto"})")));
  for (const char* name : {"icon.svg", "icon.png", "logo.pdf", "config.json", "LICENSE"})
    ASSERT_TRUE(ns::writeFileAtomically(res + name, std::string("x")));
  ns::Bundle::setPluginBundlePath(path);
  const ns::Bundle& plugin = ns::Bundle::pluginBundle();
  EXPECT_EQ(plugin.bundlePath(), path);
  EXPECT_EQ(plugin.objectForInfoDictionaryKey("identifier"), rt::Value("com.zeltoapp.zelto"));

  struct Case {
    std::string name, ext;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      {"config", "json", res + "config.json"},
      {"config", ".json", res + "config.json"},
      {"icon", "", res + "icon.png"},  // .png before .svg
      {"logo", "", res + "logo.pdf"},
      {"LICENSE", "", res + "LICENSE"},
      {"icon.svg", "", res + "icon.svg"},
      {"icon", "jpg", std::nullopt},
      {"missing", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(plugin.pathForResource(c.name, c.ext), c.found) << c.name << "." << c.ext;

  ns::Bundle::setPluginBundlePath(path + "-nowhere");
  EXPECT_EQ(ns::Bundle::pluginBundle().infoDictionary(), rt::Value::dictOf());
}

TEST(ProcessInfoTest, InjectedAndEnvironmentFacts) {
  EXPECT_FALSE(ns::ProcessInfo::hardwareSerialNumber());
  ns::ProcessInfo::setHardwareSerialNumber("C02XYZ");
  EXPECT_EQ(ns::ProcessInfo::hardwareSerialNumber(), "C02XYZ");
  ns::ProcessInfo::setHardwareSerialNumber(std::nullopt);

  ns::ProcessInfo::setOperatingSystemVersion("14.2");
  EXPECT_EQ(ns::ProcessInfo::operatingSystemVersion(), "14.2");
  ns::ProcessInfo::setOperatingSystemVersion(std::nullopt);
  EXPECT_FALSE(ns::ProcessInfo::operatingSystemVersion());
  ns::ProcessInfo::resetOperatingSystemVersion();
  if (auto v = ns::ProcessInfo::operatingSystemVersion()) {
    EXPECT_EQ(v->find('"'), std::string::npos);
  }

  const char* saved = std::getenv("TMPDIR");
  std::string savedValue = saved ? saved : "";
  setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(ns::ProcessInfo::temporaryDirectory(), "/var/tmp/");
  unsetenv("TMPDIR");
  EXPECT_EQ(ns::ProcessInfo::temporaryDirectory(), "/tmp/");
  if (saved) setenv("TMPDIR", savedValue.c_str(), 1);
  if (const char* home = std::getenv("HOME")) {
    EXPECT_EQ(ns::ProcessInfo::homeDirectory(), home);
  }
}

TEST(ProcessInfoTest, SystemVersionComparesNumberByNumber) {
  struct Case {
    std::optional<std::string> running;
    long major, minor, patch;
    bool atLeast;
  } cases[] = {
      {std::nullopt, 10, 14, 0, true},  // unknown counts as current
      {"unknown", 10, 14, 0, true},
      {"10.12", 10, 12, 0, true},
      {"10.12", 10, 13, 0, false},
      {"10.12", 10, 12, 1, false},
      {"10.13.1", 10, 13, 0, true},
      {"10.13.1", 10, 13, 1, true},
      {"10.13.1", 10, 13, 2, false},
      {"10.11.6", 10, 12, 0, false},
      {"10.9", 10, 13, 0, false},  // numbers, not text: 9 < 13
      {"10", 10, 0, 0, true},
      {"11.0", 10, 14, 0, true},
      {"22.04", 10, 14, 0, true},
      {"9.99.99", 10, 0, 0, false},
      {"10.x", 10, 1, 0, false},  // what follows a number is not read
  };
  for (const auto& c : cases) {
    ns::ProcessInfo::setOperatingSystemVersion(c.running);
    EXPECT_EQ(ns::ProcessInfo::isOperatingSystemAtLeastVersion(c.major, c.minor, c.patch), c.atLeast)
        << c.running.value_or("none") << " >= " << c.major << "." << c.minor << "." << c.patch;
  }
  ns::ProcessInfo::resetOperatingSystemVersion();
}

TEST(WorkspaceTest, LaunchesThroughTheLauncherAndTerminatesThroughTheTerminator) {
  auto& ws = ns::Workspace::shared();
  std::vector<std::vector<std::string>> launched;
  std::vector<int> terminated;
  ws.setLauncher([&](const std::vector<std::string>& argv) {
    launched.push_back(argv);
    return true;
  });
  ws.setTerminator([&](int status) { terminated.push_back(status); });

  EXPECT_TRUE(ws.openURL("https://zelto.example/docs?a=1&b=2"));
  EXPECT_TRUE(ws.relaunchApplication("/opt/zelto-host/zelto-sim"));
  EXPECT_FALSE(ws.openURL(""));
  ws.terminate(3);
  EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"xdg-open", "https://zelto.example/docs?a=1&b=2"},
                                                             {"/opt/zelto-host/zelto-sim"}}));
  EXPECT_EQ(terminated, std::vector<int>{3});

  ws.setLauncher([](const std::vector<std::string>&) { return false; });
  EXPECT_FALSE(ws.openURL("https://zelto.example"));
  ws.setLauncher(nullptr);
  ws.setTerminator(nullptr);
}

TEST(WorkspaceTest, DefaultLauncherSpawnsWithoutAShell) {
  EXPECT_TRUE(ns::Workspace::spawnDetached({"true"}));
  EXPECT_FALSE(ns::Workspace::spawnDetached({"zelto-no-such-program-here"}));
  EXPECT_FALSE(ns::Workspace::spawnDetached({}));
}

}  // namespace
