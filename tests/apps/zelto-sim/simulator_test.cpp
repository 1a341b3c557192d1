#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "apps/zelto-sim/simulator.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/graphics/image_io.h"
#include "tests/platform/graphics/pixels.h"

namespace {

std::vector<rt::Value> play(const std::string& scenario, int* status, const std::string& outputFolder = "") {
  std::ostringstream out;
  std::string bundle = ZELTO_BUNDLE_PATH;
  zelto::sim::Simulator sim({bundle.substr(0, bundle.rfind('/')), scenario, "", outputFolder}, out);
  *status = sim.run();
  std::vector<rt::Value> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(ns::parseJSON(line).value());
  return lines;
}

int countOf(const std::vector<rt::Value>& trace, const rt::Value& match) {
  int n = 0;
  for (const auto& line : trace) {
    bool all = true;
    for (const auto& [k, v] : match.dict()) all = all && line[k] == v;
    n += all;
  }
  return n;
}

TEST(SimulatorTest, TheExampleScenarioPlaysThroughWithBalancedUndoGroups) {
  int status = -1;
  auto trace = play(ZELTO_SOURCE_DIR "/examples/first-run.json", &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(trace.back()["kind"], rt::Value("end"));
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "alert"}, {"message", "Zelto Padding - Nested Symbols"}})), 1);
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "notification"}, {"name", "kTPNotificationEventTypeLeftMouseUp"}})), 1);
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "listener"}, {"call", "layerVisabillityUpdated:"}})), 2);
  int opened = countOf(trace, rt::Value::dictOf({{"kind", "undo"}, {"event", "groupOpened"}}));
  EXPECT_GT(opened, 0);
  EXPECT_EQ(opened, countOf(trace, rt::Value::dictOf({{"kind", "undo"}, {"event", "groupClosed"}})));
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "post"}, {"path", "/mixpanel"}})), 2);
}

// The frames a "frames" step traced, by layer name.
std::map<std::string, rt::Value> framesAt(const std::vector<rt::Value>& trace, int index) {
  std::map<std::string, rt::Value> frames;
  for (const auto& line : trace)
    if (line["kind"] == rt::Value("frames") && index-- == 0)
      for (const auto& f : line["frames"].array()) frames[f["layer"].string()] = f["frame"];
  return frames;
}

rt::Value rect(double x, double y, double w, double h) { return rt::Value::arrayOf({x, y, w, h}); }

TEST(SimulatorTest, TheResponsiveScenarioLaysThePageOutAtEachWidth) {
  int status = -1;
  auto trace = play(ZELTO_SOURCE_DIR "/examples/responsive.json", &status);
  ASSERT_EQ(status, 0) << trace.back().description();
  auto narrow = framesAt(trace, 0), wide = framesAt(trace, 1), back = framesAt(trace, 2), again = framesAt(trace, 3);
  EXPECT_EQ(narrow["Header"], rect(0, 0, 375, 64));
  EXPECT_EQ(wide["Header"], rect(0, 0, 1024, 64));
  EXPECT_EQ(wide["Title"], rect(16, 80, 992, 17));
  // Equal weights share the stack's free width; the leftover point goes to the first.
  EXPECT_EQ(narrow["Card 1"], rect(0, 0, 105, 100));
  EXPECT_EQ(narrow["Card 3"], rect(240, 0, 103, 100));
  EXPECT_EQ(wide["Card 2"], rect(336, 0, 320, 100));
  // The padded button keeps its padding and stays centred at the bottom.
  EXPECT_EQ(narrow["Button"], rect(128, 635, 118, 41));
  EXPECT_EQ(wide["Button"], rect(453, 635, 118, 41));
  EXPECT_EQ(narrow["Label"], rect(24, 12, 70, 17));
  // The badge moved at 1024 keeps that place only there.
  EXPECT_EQ(back["Badge"], rect(300, 16, 32, 32));
  EXPECT_EQ(again["Badge"], rect(900, 16, 32, 32));
  EXPECT_EQ(back, narrow);
}

TEST(SimulatorTest, TheControlsScenarioPicturesThePanelControlsInBothLooks) {
  std::string dir = ::testing::TempDir();
  int status = -1;
  auto trace = play(ZELTO_SOURCE_DIR "/examples/controls.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "controls"}, {"theme", 0}})), 1);
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "controls"}, {"theme", 1}})), 1);
  struct Look {
    const char* file;
    gfx::Color background, field;
  };
  const gfx::Color selected{0, 122 / 255.0, 1, 1};
  for (const Look& look : {Look{"controls-light.png", {242 / 255.0, 242 / 255.0, 242 / 255.0, 1}, {1, 1, 1, 1}},
                           Look{"controls-dark.png", {47 / 255.0, 47 / 255.0, 47 / 255.0, 1}, {69 / 255.0, 69 / 255.0, 69 / 255.0, 1}}}) {
    SCOPED_TRACE(look.file);
    auto picture = gfx::readImageFile(dir + "/" + look.file);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width(), 260);
    ASSERT_EQ(picture->height(), 140);
    // Window pixels have y down: the segmented control spans y 52-76, the field 98-120.
    EXPECT_TRUE(gfx::testing::near(picture->pixel(200, 90), look.background));
    EXPECT_TRUE(gfx::testing::near(picture->pixel(16, 64), selected));
    EXPECT_FALSE(gfx::testing::near(picture->pixel(140, 109), look.background));
  }
}

TEST(SimulatorTest, ASecondExportRenewsOnlyTheEditedScreenAndLeavesTheMastersAsTheyWere) {
  std::string dir = ::testing::TempDir() + "/export-scenario";
  std::filesystem::remove_all(dir);  // no package of an earlier run to reuse
  ns::createDirectory(dir, true);
  setenv("TMPDIR", dir.c_str(), 1);  // the package lands in the test's own folder
  int status = -1;
  auto trace = play(ZELTO_SOURCE_DIR "/examples/export-cache.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();
  std::vector<rt::Value> exports, packages;
  for (const auto& line : trace) {
    if (line["kind"] == rt::Value("export")) exports.push_back(line);
    if (line["kind"] == rt::Value("package")) packages.push_back(line);
  }
  ASSERT_EQ(exports.size(), 2u);
  ASSERT_EQ(packages.size(), 2u);
  for (const auto& e : exports) {
    EXPECT_TRUE(e["path"].isString()) << e.description();
    EXPECT_EQ(e["mastersAsBefore"], rt::Value(true));
  }
  const auto& before = packages[0]["screens"].array();
  const auto& after = packages[1]["screens"].array();
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 4u);
  // The first export writes its screens from the last artboard to the
  // first; the second merges the cached ones back in list order.
  const char* ids[] = {"AB-W", "AB-X", "AB-Y", "AB-Z"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(before[3 - i]["modelID"], rt::Value(ids[i]));
    EXPECT_EQ(after[i]["modelID"], rt::Value(ids[i]));
    // Only the screen whose text was edited is exported again.
    EXPECT_EQ(before[3 - i]["exportCacheKey"] == after[i]["exportCacheKey"], i != 0);
  }
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "prepare-for-other-tools"}, {"prepared", true}})), 1);
}

TEST(SimulatorTest, ACancelAfterTwoTicksEndsTheExportWithoutAModelFile) {
  std::string dir = ::testing::TempDir() + "/export-cancel";
  std::filesystem::remove_all(dir);
  ns::createDirectory(dir, true);
  setenv("TMPDIR", dir.c_str(), 1);
  std::string path = dir + "/cancel-scenario.json";
  rt::Value scenario = rt::Value::dictOf(
      {{"hostVersion", "99.0"},
       {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
       {"steps", rt::Value::arrayOf({rt::Value::dictOf({{"do", "open"}, {"path", ZELTO_SOURCE_DIR "/examples/export-cache-page.json"}}),
                                     rt::Value::dictOf({{"do", "answer"}, {"alert", "Processing..."}, {"button", "Cancel"}, {"afterTicks", 2}}),
                                     rt::Value::dictOf({{"do", "export"}, {"entry", "preview"}}),
                                     rt::Value::dictOf({{"do", "package"}})})}});
  ASSERT_TRUE(ns::writeFileAtomically(path, *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = play(path, &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();
  std::vector<rt::Value> alerts;
  rt::Value exported, package;
  for (const auto& line : trace) {
    if (line["kind"] == rt::Value("alert")) alerts.push_back(line);
    if (line["kind"] == rt::Value("export")) exported = line;
    if (line["kind"] == rt::Value("package")) package = line;
  }
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0]["message"], rt::Value("Processing..."));
  EXPECT_EQ(alerts[0]["answer"], rt::Value("Cancel"));
  EXPECT_EQ(alerts[1]["message"], rt::Value("Cancelling..."));
  EXPECT_EQ(exported["error"]["code"], rt::Value(-999));
  EXPECT_EQ(exported["mastersAsBefore"], rt::Value(true));
  EXPECT_EQ(package["screens"].size(), 0u);
  EXPECT_EQ(package["files"].size(), 0u);
}

TEST(SimulatorTest, AFailingStepEndsTheRunWithAnError) {
  std::string dir = ::testing::TempDir();
  std::string path = dir + "/bad-scenario.json";
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs(R"({"steps": [{"do": "select", "layers": ["Nothing"]}]})", f);
  std::fclose(f);
  int status = -1;
  auto trace = play(path, &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(trace.back()["kind"], rt::Value("error"));
  EXPECT_EQ(trace.back()["message"], rt::Value("no document is open"));
}

}  // namespace
