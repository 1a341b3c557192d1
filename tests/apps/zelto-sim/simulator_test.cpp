#include <gtest/gtest.h>

#include <sstream>

#include "apps/zelto-sim/simulator.h"
#include "platform/foundation/json.h"

namespace {

std::vector<rt::Value> play(const std::string& scenario, int* status) {
  std::ostringstream out;
  std::string bundle = ZELTO_BUNDLE_PATH;
  zelto::sim::Simulator sim({bundle.substr(0, bundle.rfind('/')), scenario, ""}, out);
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
