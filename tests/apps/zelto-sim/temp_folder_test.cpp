#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "apps/zelto-sim/simulator.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/support/test_env.h"

namespace {

// The simulator's temporary folder takes the plug-in's files whatever
// $TMPDIR says.
TEST(SimulatorTempFolderTest, ThePackageLandsInTheGivenFolder) {
  std::string folder = zelto::test::makeTempDir("sim-temp-folder");
  std::string elsewhere = zelto::test::makeTempDir("sim-tmpdir");
  setenv("TMPDIR", elsewhere.c_str(), 1);
  std::string scenario = folder + "/export.json";
  ASSERT_TRUE(ns::writeFileAtomically(
      scenario, ns::toJSON(rt::Value::dictOf(
                    {{"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                     {"steps", rt::Value::arrayOf(
                                   {rt::Value::dictOf({{"do", "answer"}, {"button", "Disable"}}),
                                    rt::Value::dictOf({{"do", "open"},
                                                       {"path", ZELTO_SOURCE_DIR "/examples/export-cache-page.json"}}),
                                    // The first-run alert the answer is for comes after 2 s.
                                    rt::Value::dictOf({{"do", "advance"}, {"seconds", 2}}),
                                    rt::Value::dictOf({{"do", "export"}, {"entry", "preview"}})})}}))
                    .value()));
  std::ostringstream out;
  std::string bundle = ZELTO_BUNDLE_PATH;
  zelto::sim::Simulator sim({bundle.substr(0, bundle.rfind('/')), scenario, "", folder, folder + "/temp/"}, out);
  ASSERT_EQ(sim.run(), 0) << out.str();
  unsetenv("TMPDIR");
  std::string path;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);)
    if (auto entry = ns::parseJSON(line); entry && (*entry)["kind"] == rt::Value("export")) path = (*entry)["path"].string();
  EXPECT_EQ(path.rfind(folder + "/temp/com.zeltoapp.ZeltoSketchPlugin/", 0), 0u) << path;
  EXPECT_TRUE(ns::fileExists(path + "/app.zeltoSketchExport"));
  EXPECT_FALSE(ns::fileExists(elsewhere + "/com.zeltoapp.ZeltoSketchPlugin"));
}

}  // namespace
