// The simulator program as the demo runs it: standard output holds the
// trace alone, one JSON object a line, opened by the scenario's name and
// closed by the files it wrote; the console's lines go to the log file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DemoOutputTest, StandardOutputIsTheTraceAloneWithNoFolderOfTheMachine) {
  const std::string dir = std::filesystem::absolute(zelto::test::freshScenarioFolder("demo-output")).string();
  const std::string io = zelto::test::freshScenarioFolder("demo-output-streams");
  const std::string scenario = zelto::test::writeScenario(
      "demo-output.json",
      zelto::test::openingScenario(ZELTO_SOURCE_DIR "/examples/export-cache-page.json",
                                   R"({"do": "advance", "seconds": 2},
                                      {"do": "export", "entry": "preview"},
                                      {"do": "screenshot", "path": "pictures/shot.png"})"));
  std::filesystem::create_directories(dir + "/pictures");
  std::ofstream(dir + "/pictures/older.png") << "made by another scenario";
  const std::string command = std::string(ZELTO_SIM_BINARY) + " --plugins '" +
                              std::filesystem::path(ZELTO_BUNDLE_PATH).parent_path().string() + "' --out '" + dir +
                              "' --temp-folder '" + dir + "/plugin-temp' --log '" + dir + "/plugin.log' '" + scenario +
                              "' >'" + io + "/out.txt' 2>'" + io + "/err.txt'";
  ASSERT_EQ(std::system(command.c_str()), 0) << readAll(io + "/out.txt") << readAll(io + "/err.txt");

  std::vector<rt::Value> lines;
  std::istringstream out(readAll(io + "/out.txt"));
  for (std::string line; std::getline(out, line);) {
    auto value = ns::parseJSON(line);
    ASSERT_TRUE(value && value->isDictionary()) << line;
    EXPECT_EQ(line.find(dir), std::string::npos) << line;
    lines.push_back(*value);
  }
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front()["kind"], rt::Value("scenario"));
  EXPECT_EQ(lines.front()["name"], rt::Value("demo-output"));
  EXPECT_EQ(lines.back()["kind"], rt::Value("end"));
  // Only what this run wrote, relative to the output folder: not the other
  // scenario's picture, the plug-in's temporary package or the log.
  EXPECT_EQ(lines.back()["files"], rt::Value::arrayOf({"pictures/shot.png"}));
  auto exports = zelto::test::linesOf(lines, "export");
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports[0]["path"].string().rfind("plugin-temp/com.zeltoapp.ZeltoSketchPlugin/", 0), 0u)
      << exports[0].description();

  // The export script's notes are the console's, kept in the log.
  EXPECT_NE(readAll(dir + "/plugin.log").find("pageID: "), std::string::npos);
  EXPECT_EQ(readAll(io + "/err.txt").find("pageID"), std::string::npos);
}

}  // namespace
