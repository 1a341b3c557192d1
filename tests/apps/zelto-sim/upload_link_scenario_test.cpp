// The demo's upload flow against the simulator's own cloud: a page
// previewed in the browser, its link shown, then its code downloaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "platform/foundation/digest.h"
#include "platform/foundation/json.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/plugin/cloud_publish/zip_reader.h"

namespace {

using zelto::test::freshScenarioFolder;
using zelto::test::linesOf;
using zelto::test::playScenario;

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Collecting into a set makes comparisons ignore order and duplicates.
std::set<std::string> strings(const rt::Value& list) {
  std::set<std::string> out;
  for (const auto& item : list.array()) out.insert(item.string());
  return out;
}

// Where the first line of that kind (and message) is in the trace; -1 when none is.
long indexOf(const std::vector<rt::Value>& trace, const char* kind, const char* message = nullptr) {
  // This is a linear scan, so the lowest index wins when several lines match.
  for (std::size_t i = 0; i < trace.size(); ++i)
    if (trace[i]["kind"] == rt::Value(kind) && (!message || trace[i]["message"] == rt::Value(message)))
      return static_cast<long>(i);
  return -1;
}

TEST(UploadLinkScenarioTest, APreviewUploadsThePageAndShowsItsLinkThenTheCodeDownloadSavesTheServersPackage) {
  const std::string dir = freshScenarioFolder("upload-link");
  int status = -1;
  // `dir` serves as both the output folder and the temporary folder.
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/upload-link.json", &status, dir, dir);
  ASSERT_EQ(status, 0) << trace.back().description();

  // The first run shows the script's progress alert; the second finds every
  // artboard cached and shows none.
  auto processing = std::count_if(trace.begin(), trace.end(), [](const rt::Value& line) {
    return line["kind"] == rt::Value("alert") && line["message"] == rt::Value("Processing...");
  });
  // Across both runs the progress alert appears exactly once.
  EXPECT_EQ(processing, 1);
  // The alert must come before the wait bar's line.
  EXPECT_LT(indexOf(trace, "alert", "Processing..."), indexOf(trace, "wait-bar"));

  auto waits = linesOf(trace, "wait-bar");
  ASSERT_EQ(waits.size(), 1u);
  auto labels = waits[0]["labels"].array();
  auto designAt = std::find(labels.begin(), labels.end(), rt::Value("Uploading design..."));
  ASSERT_NE(designAt, labels.end()) << waits[0].description();
  EXPECT_EQ(labels.back(), rt::Value("Upload finished"));

  // No sheet until the 2 s after the release have passed.
  auto sheets = linesOf(trace, "sheet");
  // Three sheet lines are expected: hidden first, then shown, then a third that is not checked
  // here.
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0]["shown"], rt::Value(false));
  const rt::Value& shown = sheets[1];
  EXPECT_EQ(shown["shown"], rt::Value(true));
  EXPECT_EQ(shown["title"], rt::Value("Prototype Draft v1 Ready"));
  EXPECT_EQ(shown["thumbnails"], rt::Value(2));
  EXPECT_EQ(shown["error"], rt::Value(""));

  auto releases = linesOf(trace, "cloud-release");
  ASSERT_EQ(releases.size(), 2u);
  const rt::Value& first = releases[0];
  EXPECT_EQ(first["count"], rt::Value(1));
  // The first-time user's project is named after the app, itself after the document.
  EXPECT_EQ(first["project"], rt::Value("golden-page"));
  const std::string link = shown["link"].string();
  // The link must point at the simulator's local server and contain "/preview/". The release's
  // draft and last-preview fields must then equal it.
  EXPECT_TRUE(link.starts_with("http://127.0.0.1:") && link.find("/preview/") != std::string::npos) << link;
  EXPECT_EQ(first["pageDraft"], rt::Value(link));
  EXPECT_EQ(first["lastPreviewURL"], rt::Value(link));
  // The re-saved package keeps the addresses the server gave its thumbnails.
  EXPECT_EQ(strings(first["packageThumbnails"]), strings(first["thumbnails"]));

  auto packages = linesOf(trace, "package");
  ASSERT_EQ(packages.size(), 1u);
  // Maps each package file name to its MD5. The server's thumbnail digests must match the two
  // thumbnail files, in any order.
  std::map<std::string, std::string> local;  // package file → MD5
  for (const auto& file : packages[0]["files"].array()) local[file["name"].string()] = file["md5"].string();
  EXPECT_EQ(strings(first["thumbnailMD5s"]), (std::set<std::string>{local["thumbs/home.jpg"], local["thumbs/wide.jpg"]}));

  auto model = ns::parseJSON(readFile(dir + "/upload-link-preview-model.json"));
  ASSERT_TRUE(model.has_value());
  std::vector<rt::Value> served, exported;
  // The screens the server stored must match the exported package's screens, in the same order, by
  // model ID.
  for (const auto& screen : (*model)["screens"].array()) served.push_back(screen["modelID"]);
  for (const auto& screen : packages[0]["screens"].array()) exported.push_back(screen["modelID"]);
  EXPECT_EQ(served, exported);
  EXPECT_EQ(served.size(), 2u);

  // Every image of the package reached the server, by content.
  std::map<std::string, std::string> uploaded;
  // The uploaded assets archive is keyed by entry name, with each value the MD5 of that entry's
  // contents.
  for (const auto& entry : zelto::test::readZip(dir + "/upload-link-preview-assets.zip"))
    uploaded[entry.name] = ns::md5Hex(std::string_view(entry.contents));
  int images = 0;
  for (const auto& file : packages[0]["files"].array()) {
    // Only files with a string "format" under the package's assets folder count as images. They
    // are matched by bare file name, as the archive stores them.
    if (!file["format"].isString() || !file["name"].string().starts_with("app.zeltoSketchExport.assets/")) continue;
    ++images;
    const std::string name = std::filesystem::path(file["name"].string()).filename();
    // `operator[]` yields an empty string for a name that was never uploaded, so a missing image
    // fails here.
    EXPECT_EQ(uploaded[name], file["md5"].string()) << name;
  }
  EXPECT_GE(images, 2);

  // The code download makes a second release and saves its package as served.
  EXPECT_EQ(releases[1]["count"], rt::Value(2));
  EXPECT_GE(indexOf(trace, "alert", "Code download completed"), 0);
  const std::string saved = readFile(dir + "/upload-link-code.zip");
  EXPECT_FALSE(saved.empty());
  // The saved code archive must be byte for byte what the server exported.
  EXPECT_EQ(saved, readFile(dir + "/upload-link-export-code.zip"));
}

TEST(UploadLinkScenarioTest, TheChooserAsksForANewProjectWhoseNameTheHandOffUploadThenCarries) {
  const std::string dir = freshScenarioFolder("upload-chooser");
  const std::string scenario = dir + "/scenario.json";
  // Adjacent string literals join with the source-folder macro into one path. The temporary stream
  // closes at the end of the statement, so the file is complete before it is played.
  std::ofstream(scenario) << R"({"defaults": {"com.zeltoapp.last-zelto-version": "0.9.0"}, "steps": [
    {"do": "answer", "button": "Disable"},
    {"do": "open", "path": ")" ZELTO_SOURCE_DIR R"(/tests/data/export/golden-page.json"},
    {"do": "menu", "title": "Show / Hide Panel"},
    {"do": "advance", "seconds": 2},
    {"do": "sign-up", "email": "ann@example.com", "password": "secret-words"},
    {"do": "press", "button": "syncSpecsButton"},
    {"do": "choose-project", "new": true},
    {"do": "new-project", "name": "Shop"},
    {"do": "choose-project", "project": "Shop"},
    {"do": "wait-bar", "label": "Syncing to Project..."}]})";
  int status = -1;
  auto trace = playScenario(scenario, &status, dir, dir);
  ASSERT_EQ(status, 0) << trace.back().description();
  auto created = linesOf(trace, "new-project");
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0]["closed"], rt::Value(true));
  auto waits = linesOf(trace, "wait-bar");
  ASSERT_EQ(waits.size(), 1u);
  // Every wait-bar label carries the chosen project's name in brackets, from the first upload
  // label to the last sync label.
  EXPECT_EQ(waits[0]["labels"].array().front(), rt::Value("[Shop] Uploading design..."));
  EXPECT_EQ(waits[0]["labels"].array().back(), rt::Value("[Shop] Syncing to Project..."));
}

}  // namespace
