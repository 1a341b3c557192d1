/*
 * Checks that an export package lands under the temporary folder given to `playScenario` and not
 * under `$TMPDIR`. The scenario file is written first: answer the first-run alert, open an example
 * page, wait, then export the preview. It is played with `folder` as the output folder and `folder
 * + "/temp/"` as the temporary folder. The path on the first "export" trace line is then checked
 * on disk.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/support/test_env.h"

namespace {

// The simulator's temporary folder takes the plug-in's files whatever
// $TMPDIR says.
TEST(SimulatorTempFolderTest, ThePackageLandsInTheGivenFolder) {
  std::string folder = zelto::test::makeTempDir("sim-temp-folder");
  std::string elsewhere = zelto::test::makeTempDir("sim-tmpdir");
  // The third argument 1 replaces any existing `TMPDIR`, so anything written to the environment's
  // temporary folder would land in `elsewhere` and be caught by the last check.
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
  int status = 0;
  auto trace = zelto::test::playScenario(scenario, &status, folder, folder + "/temp/");
  // This runs before any assertion can return early, so `TMPDIR` never stays pointed at this
  // test's folder for the tests that follow.
  unsetenv("TMPDIR");
  ASSERT_EQ(status, 0);
  auto exports = zelto::test::linesOf(trace, "export");
  ASSERT_FALSE(exports.empty());
  // Named relative to the output folder, which holds the temporary one.
  std::string path = exports.front()["path"].string();
  // `rfind` from position 0 can only match at the start, so a result of 0 means the relative path
  // begins with the temporary subfolder and the plug-in's folder.
  EXPECT_EQ(path.rfind("temp/com.zeltoapp.ZeltoSketchPlugin/", 0), 0u) << path;
  EXPECT_TRUE(ns::fileExists(folder + "/" + path + "/app.zeltoSketchExport"));
  // The plug-in's folder must not appear in the `$TMPDIR` folder at all.
  EXPECT_FALSE(ns::fileExists(elsewhere + "/com.zeltoapp.ZeltoSketchPlugin"));
}

}  // namespace
