// Whole-tree layout cases. Each file of tests/data/layout is one case:
//   {"document": {"pages": [...]},       a document of the stand-in host
//    "steps": [{"do": ...}, ...],        scenario steps, "frames" among them,
//                                        played once the document is open
//                                        with its side panel shown
//    "expect": [[{"layer", "frame", "hidden"?}, ...], ...]}
// "expect" holds, for each "frames" step in order, every frame it traced.
// A new case is written without "expect" and run once with
// ZELTO_UPDATE_LAYOUT_FIXTURES=1, which fills it in; check those frames by
// hand before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "apps/zelto-sim/simulator.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = ZELTO_TEST_DATA "/layout";

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kFixtures))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

rt::Value readJSON(const fs::path& path) {
  auto text = ns::readTextFile(path.string());
  auto value = text ? ns::parseJSON(*text) : std::nullopt;
  if (!value) throw std::runtime_error("cannot read " + path.string());
  return *value;
}

void writeJSON(const fs::path& path, const rt::Value& value) {
  auto text = ns::toJSON(value, true);
  if (!text || !ns::writeFileAtomically(path.string(), *text)) throw std::runtime_error("cannot write " + path.string());
}

class LayoutFixtureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(LayoutFixtureTest, FramesAreAsExpected) {
  const fs::path file = kFixtures / (GetParam() + ".json");
  rt::Value fixture = readJSON(file);
  fs::path folder = ::testing::TempDir() + "/layout-" + GetParam();
  fs::create_directories(folder);

  rt::Value document = fixture["document"];
  document.set("format", "zelto-standin-sketch");
  document.set("version", 1);
  writeJSON(folder / "document.json", document);
  // As a user would: the document open and its side panel shown, so the
  // document observer follows every edit.
  rt::Value::Array steps = {rt::Value::dictOf({{"do", "open"}, {"path", "document.json"}}),
                            rt::Value::dictOf({{"do", "menu"}, {"title", "Show / Hide Panel"}}),
                            rt::Value::dictOf({{"do", "advance"}, {"seconds", 2}})};
  for (const auto& step : fixture["steps"].array()) steps.push_back(step);
  writeJSON(folder / "scenario.json", rt::Value::dictOf({{"steps", rt::Value(std::move(steps))}}));

  std::ostringstream out;
  std::string bundle = ZELTO_BUNDLE_PATH;
  zelto::sim::Simulator sim({bundle.substr(0, bundle.rfind('/')), (folder / "scenario.json").string(), "", "", "", ""}, out);
  int status = sim.run();

  rt::Value::Array traced;
  std::string last;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    rt::Value event = ns::parseJSON(line).value();
    if (event["kind"] == rt::Value("frames")) traced.push_back(event["frames"]);
    last = line;
  }
  ASSERT_EQ(status, 0) << last;

  if (std::getenv("ZELTO_UPDATE_LAYOUT_FIXTURES")) {
    fixture.set("expect", rt::Value(traced));
    writeJSON(file, fixture);
    GTEST_SKIP() << "expected frames written to " << file;
  }
  const rt::Value::Array& expected = fixture["expect"].array();
  ASSERT_EQ(traced.size(), expected.size()) << "frames steps";
  for (std::size_t step = 0; step < traced.size(); ++step) {
    SCOPED_TRACE("frames step " + std::to_string(step));
    const auto& got = traced[step].array();
    const auto& want = expected[step].array();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << want[i]["layer"].string();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutFixtureTest, ::testing::ValuesIn(fixtureNames()),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
