// A whole page exported by the simulator: the model file against a golden
// file, the images by size, format and a few pixels, and an unchanged second
// export served from the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "platform/foundation/json.h"
#include "platform/graphics/image_io.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/platform/graphics/pixels.h"

namespace {

using zelto::test::freshScenarioFolder;
using zelto::test::linesOf;
using zelto::test::playScenario;

rt::Value::Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::optional<rt::Value> readJSON(const std::string& path) {
  auto bytes = readBytes(path);
  return ns::parseJSON(std::string(bytes.begin(), bytes.end()));
}

// Every key of `expected` holds in `actual` (null: the key is absent);
// lists match item by item and have the same length.
void expectMatches(const rt::Value& actual, const rt::Value& expected, const std::string& where) {
  if (expected.isDictionary()) {
    ASSERT_TRUE(actual.isDictionary()) << where << ": " << actual.description();
    for (const auto& [key, value] : expected.dict()) {
      if (value.isNull())
        EXPECT_EQ(actual.find(key), nullptr) << where << "." << key << " should be absent";
      else if (const rt::Value* found = actual.find(key))
        expectMatches(*found, value, where + "." + key);
      else
        ADD_FAILURE() << where << "." << key << " is missing";
    }
  } else if (expected.isArray()) {
    ASSERT_TRUE(actual.isArray()) << where << ": " << actual.description();
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (std::size_t i = 0; i < expected.size(); ++i)
      expectMatches(actual.array()[i], expected.array()[i], where + "[" + std::to_string(i) + "]");
  } else if (expected.isNumber() && actual.isNumber()) {  // the coder picks booleans or numbers
    EXPECT_NEAR(actual.doubleValue(), expected.doubleValue(), 1e-4) << where;
  } else {
    EXPECT_EQ(actual, expected) << where;
  }
}

// The script's own keys never survive the re-save of the model file.
void expectNoExportKeys(const rt::Value& value, const std::string& where) {
  if (value.isDictionary()) {
    for (const char* key : {"sketch_id", "absolute_export_x", "absolute_export_y", "sketch_original_class"})
      EXPECT_EQ(value.find(key), nullptr) << where << " keeps " << key;
    for (const auto& [key, child] : value.dict()) expectNoExportKeys(child, where + "." + key);
  } else if (value.isArray()) {
    for (std::size_t i = 0; i < value.size(); ++i) expectNoExportKeys(value.array()[i], where + "[" + std::to_string(i) + "]");
  }
}

}  // namespace

TEST(GoldenExportTest, APageExportMatchesItsGoldenModelAndImagesAndIsKeptWhenUnchanged) {
  const std::string dir = freshScenarioFolder("export-golden");
  setenv("TMPDIR", dir.c_str(), 1);
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/export-golden.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();
  auto exports = linesOf(trace, "export");
  auto packages = linesOf(trace, "package");
  ASSERT_EQ(exports.size(), 2u);
  ASSERT_EQ(packages.size(), 2u);
  for (const auto& e : exports) {
    EXPECT_TRUE(e["error"].isNull()) << e.description();
    EXPECT_EQ(e["mastersAsBefore"], rt::Value(true));
  }
  // Only the first export shows its progress; the second finds every artboard cached.
  std::vector<int> progressAlerts;  // for each, the number of exports finished before it
  int finished = 0;
  for (const auto& line : trace) {
    if (line["kind"] == rt::Value("export")) ++finished;
    if (line["kind"] == rt::Value("alert") && line["message"] == rt::Value("Processing...")) progressAlerts.push_back(finished);
    if (finished == 1) EXPECT_NE(line["kind"], rt::Value("alert")) << line.description();
  }
  EXPECT_EQ(progressAlerts, std::vector<int>{0});

  // Named relative to the output folder, which holds the temporary one here.
  const std::string package = dir + "/" + exports[0]["path"].string();
  auto golden = readJSON(ZELTO_SOURCE_DIR "/tests/data/export/golden-page.model.json");
  ASSERT_TRUE(golden.has_value());

  // The packages are read after both runs: the first's screens come from
  // the first package trace, the model file itself is the second's.
  const auto& first = packages[0]["screens"].array();
  const auto& second = packages[1]["screens"].array();
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // Written from the last artboard to the first, then kept in list order.
  EXPECT_EQ(first[0]["modelID"], rt::Value("AB-WIDE"));
  EXPECT_EQ(first[1]["modelID"], rt::Value("AB-HOME"));
  EXPECT_EQ(second[0]["modelID"], rt::Value("AB-HOME"));
  EXPECT_EQ(second[1]["modelID"], rt::Value("AB-WIDE"));
  EXPECT_EQ(second[0]["exportCacheKey"], first[1]["exportCacheKey"]);
  EXPECT_EQ(second[1]["exportCacheKey"], first[0]["exportCacheKey"]);
  std::map<std::string, rt::Value> before, after;
  for (const auto& file : packages[0]["files"].array()) before[file["name"].string()] = file;
  for (const auto& file : packages[1]["files"].array()) after[file["name"].string()] = file;
  for (const auto& [name, file] : before) {
    if (name == "app.zeltoSketchExport") continue;
    ASSERT_TRUE(after.count(name)) << name << " was lost";
    EXPECT_EQ(after[name]["md5"], file["md5"]) << name;
  }

  // The model file now holds the cached screens in list order: the golden's
  // screens reversed.
  auto model = readJSON(package + "/app.zeltoSketchExport");
  ASSERT_TRUE(model.has_value());
  rt::Value expected = rt::Value::dictOf(
      {{"screens", rt::Value::arrayOf({(*golden)["screens"].array()[1], (*golden)["screens"].array()[0]})}});
  expectMatches(*model, expected, "model");
  expectNoExportKeys(*model, "model");
  for (const auto& screen : (*model)["screens"].array()) {
    EXPECT_TRUE(screen["exportCacheKey"].isString() && !screen["exportCacheKey"].string().empty());
    ASSERT_TRUE(screen["thumbLocalPath"].isString());
    const std::filesystem::path thumb = screen["thumbLocalPath"].string();
    EXPECT_TRUE(std::filesystem::exists(thumb) && std::filesystem::equivalent(thumb.parent_path(), package + "/thumbs"))
        << thumb;
  }

  struct Image {
    const char* name;
    const char* format;
    int width, height;
    int x, y;  // a pixel inside a shape
    gfx::Color color;
    int clearX, clearY;  // a pixel nothing covers (-1: none)
  };
  const gfx::Color orange{1, 0.5, 0, 1}, purple{0.5, 0, 0.5, 1};
  const Image images[] = {
      {"app.zeltoSketchExport.assets/home-dots@2x.png", "png", 210, 190, 4, 4, orange, 15, 15},
      {"app.zeltoSketchExport.assets/home-hero-image@2x.png", "png", 400, 200, 200, 100, purple, 3, 3},
      {"thumbs/home.jpg", "jpeg", 750, 1334, 140, 220, gfx::testing::kRed, -1, -1},
      {"thumbs/wide.jpg", "jpeg", 1440, 900, 720, 100, gfx::testing::kBlue, -1, -1},
      {"thumb.jpg", "jpeg", 1334, 834, 667, 90, gfx::testing::kBlue, -1, -1},
  };
  for (const auto& image : images) {
    SCOPED_TRACE(image.name);
    ASSERT_TRUE(before.count(image.name));
    EXPECT_EQ(before[image.name]["format"], rt::Value(image.format));
    auto bitmap = gfx::readImageData(readBytes(package + "/" + image.name));
    ASSERT_TRUE(bitmap.has_value());
    ASSERT_EQ(bitmap->width(), image.width);
    ASSERT_EQ(bitmap->height(), image.height);
    EXPECT_TRUE(gfx::testing::near(bitmap->pixel(image.x, image.y), image.color, 0.08));
    if (image.clearX >= 0) EXPECT_TRUE(gfx::testing::near(bitmap->pixel(image.clearX, image.clearY), gfx::testing::kClear));
  }
  std::size_t assets = 0, thumbs = 0;
  for (const auto& [name, file] : before) {
    assets += name.starts_with("app.zeltoSketchExport.assets/");
    thumbs += name.starts_with("thumbs/");
  }
  EXPECT_EQ(assets, 2u);
  EXPECT_EQ(thumbs, 2u);
}
