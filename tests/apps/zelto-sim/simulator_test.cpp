/*
 * Plays example scenarios and small scenarios written on the fly through the simulator, then
 * checks their traces. The checks cover undo balance and host calls on first run, responsive
 * layout at each width, pictures of the panel controls, the export cache, cancelling an export,
 * the image metadata of a package, a failing step, pins, same-page rows and keyboard shortcuts.
 * countOf, framesAt, frameOf and rect select or build the values that the assertions compare. The
 * export tests point TMPDIR at a fresh folder first; setenv changes the whole process's
 * environment, so later tests in the same process still see the last folder set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "apps/zelto-sim/simulator.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "platform/graphics/image_io.h"
#include "tests/apps/zelto-sim/play_scenario.h"
#include "tests/platform/graphics/pixels.h"
#include "tests/support/test_env.h"

namespace {

using zelto::test::freshScenarioFolder;
using zelto::test::linesOf;
using zelto::test::playScenario;
using zelto::test::writeScenario;

// countOf counts the trace lines that equal match on every key match has, ignoring the line's
// other keys; an empty match counts every line. For example, {kind: alert, message: X} counts only
// alert lines carrying that message.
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
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/first-run.json", &status);
  ASSERT_EQ(status, 0);
  // A run that succeeds ends with an "end" line; the failing-step test below ends with "error"
  // instead.
  EXPECT_EQ(trace.back()["kind"], rt::Value("end"));
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "alert"}, {"message", "Zelto Padding - Nested Symbols"}})), 1);
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "notification"}, {"name", "kTPNotificationEventTypeLeftMouseUp"}})), 1);
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "listener"}, {"call", "layerVisabillityUpdated:"}})), 2);
  int opened = countOf(trace, rt::Value::dictOf({{"kind", "undo"}, {"event", "groupOpened"}}));
  EXPECT_GT(opened, 0);
  // Only the counts are compared: every groupOpened needs some groupClosed, but nesting order is
  // not checked.
  EXPECT_EQ(opened, countOf(trace, rt::Value::dictOf({{"kind", "undo"}, {"event", "groupClosed"}})));
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "post"}, {"path", "/mixpanel"}})), 2);
}

// The frames a "frames" step traced, by layer name.
std::map<std::string, rt::Value> framesAt(const std::vector<rt::Value>& trace, int index) {
  // framesAt counts index down over "frames" lines only, so the zero-based index-th such line is
  // read; if there are fewer lines the map stays empty.
  std::map<std::string, rt::Value> frames;
  for (const auto& line : trace)
    if (line["kind"] == rt::Value("frames") && index-- == 0)
      for (const auto& f : line["frames"].array()) frames[f["layer"].string()] = f["frame"];
  return frames;
}

// rect builds a frame in the x, y, width, height order the trace prints.
rt::Value rect(double x, double y, double w, double h) { return rt::Value::arrayOf({x, y, w, h}); }

TEST(SimulatorTest, TheResponsiveScenarioLaysThePageOutAtEachWidth) {
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/responsive.json", &status);
  ASSERT_EQ(status, 0) << trace.back().description();
  // The four "frames" lines are taken at the narrow width, the wide width, narrow again, and wide
  // again.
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
  // Back at the narrow width every frame, the badge included, matches the first narrow layout.
  EXPECT_EQ(back, narrow);
}

TEST(SimulatorTest, TheControlsScenarioPicturesThePanelControlsInBothLooks) {
  // The pictures are written to the test's temporary folder, which is passed as the output folder.
  std::string dir = ::testing::TempDir();
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/controls.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "controls"}, {"theme", 0}})), 1);
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "controls"}, {"theme", 1}})), 1);
  struct Look {
    const char* file;
    gfx::Color background, field;
  };
  // Colors use 0-1 channels, so 122 / 255.0 is the green of the selected segment.
  const gfx::Color selected{0, 122 / 255.0, 1, 1};
  // Each look is one theme's picture; the trace must hold one controls line for theme 0 and one
  // for theme 1.
  for (const Look& look : {Look{"controls-light.png", {242 / 255.0, 242 / 255.0, 242 / 255.0, 1}, {1, 1, 1, 1}},
                           Look{"controls-dark.png", {47 / 255.0, 47 / 255.0, 47 / 255.0, 1}, {69 / 255.0, 69 / 255.0, 69 / 255.0, 1}}}) {
    SCOPED_TRACE(look.file);
    auto picture = gfx::readImageFile(dir + "/" + look.file);
    ASSERT_TRUE(picture);
    // Both pictures must be 260 × 140, so the fixed sample points below land inside the controls.
    ASSERT_EQ(picture->width(), 260);
    ASSERT_EQ(picture->height(), 140);
    // Window pixels have y down: the segmented control spans y 52-76, the field 98-120.
    EXPECT_TRUE(gfx::testing::near(picture->pixel(200, 90), look.background));
    EXPECT_TRUE(gfx::testing::near(picture->pixel(16, 64), selected));
    // The field is checked only for differing from the window background, not for matching
    // look.field.
    EXPECT_FALSE(gfx::testing::near(picture->pixel(140, 109), look.background));
  }
}

TEST(SimulatorTest, ASecondExportRenewsOnlyTheEditedScreenAndLeavesTheMastersAsTheyWere) {
  std::string dir = freshScenarioFolder("export-scenario");  // no package of an earlier run to reuse
  setenv("TMPDIR", dir.c_str(), 1);  // the package lands in the test's own folder
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/export-cache.json", &status, dir);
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
    // Neither export may change the master symbols.
    EXPECT_EQ(e["mastersAsBefore"], rt::Value(true));
  }
  const auto& before = packages[0]["screens"].array();
  const auto& after = packages[1]["screens"].array();
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 4u);
  // The first export writes its screens from the last artboard to the
  // first; the second merges the cached ones back in list order.
  const char* ids[] = {"AB-W", "AB-X", "AB-Y", "AB-Z"};
  // Screens pair in reverse: AB-W is before[3] and after[0]. Cache keys must match for i 1 to 3
  // and differ only for i 0, so AB-W is the screen whose text was edited.
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(ids[i]);
    EXPECT_EQ(before[3 - i]["modelID"], rt::Value(ids[i]));
    EXPECT_EQ(after[i]["modelID"], rt::Value(ids[i]));
    // Only the screen whose text was edited is exported again.
    EXPECT_EQ(before[3 - i]["exportCacheKey"] == after[i]["exportCacheKey"], i != 0);
  }
  // Preparing for other tools is traced with prepared true exactly once across the run.
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "prepare-for-other-tools"}, {"prepared", true}})), 1);
}

TEST(SimulatorTest, ACancelAfterTwoTicksEndsTheExportWithoutAModelFile) {
  std::string dir = freshScenarioFolder("export-cancel");
  setenv("TMPDIR", dir.c_str(), 1);
  std::string path = dir + "/cancel-scenario.json";
  // The answer step comes before the export and names the alert, the Cancel button and a two-tick
  // delay, so it is already waiting when the export raises Processing....
  rt::Value scenario = rt::Value::dictOf(
      {{"hostVersion", "99.0"},
       {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
       {"steps", rt::Value::arrayOf({rt::Value::dictOf({{"do", "open"}, {"path", ZELTO_SOURCE_DIR "/examples/export-cache-page.json"}}),
                                     rt::Value::dictOf({{"do", "answer"}, {"alert", "Processing..."}, {"button", "Cancel"}, {"afterTicks", 2}}),
                                     rt::Value::dictOf({{"do", "export"}, {"entry", "preview"}}),
                                     rt::Value::dictOf({{"do", "package"}})})}});
  ASSERT_TRUE(ns::writeFileAtomically(path, *ns::toJSON(scenario, true)));
  int status = -1;
  auto trace = playScenario(path, &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();
  std::vector<rt::Value> alerts;
  rt::Value exported, package;
  // exported and package keep the last line of each kind; an earlier one would be overwritten.
  for (const auto& line : trace) {
    if (line["kind"] == rt::Value("alert")) alerts.push_back(line);
    if (line["kind"] == rt::Value("export")) exported = line;
    if (line["kind"] == rt::Value("package")) package = line;
  }
  // The Cancel answer is followed by a second alert, Cancelling..., before the export ends with an
  // error.
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0]["message"], rt::Value("Processing..."));
  EXPECT_EQ(alerts[0]["answer"], rt::Value("Cancel"));
  EXPECT_EQ(alerts[1]["message"], rt::Value("Cancelling..."));
  EXPECT_EQ(exported["error"]["code"], rt::Value(-999));
  EXPECT_EQ(exported["mastersAsBefore"], rt::Value(true));
  // The cancelled package lists no screens.
  EXPECT_EQ(package["screens"].size(), 0u);
  // Images and thumbnails written before the cancel stay; the model file is
  // never written.
  for (const auto& file : package["files"].array()) {
    const std::string& name = file["name"].string();
    EXPECT_TRUE(name == "thumb.jpg" || name.starts_with("thumbs/") || name.starts_with("app.zeltoSketchExport.assets/"))
        << name;
  }
}

TEST(SimulatorTest, ThePackageStepGivesItsImagesFormatsAndPixelSizes) {
  std::string dir = freshScenarioFolder("export-package");
  setenv("TMPDIR", dir.c_str(), 1);
  // play prepends the open step, writes a scenario with the same host version and defaults, plays
  // it into dir and returns the trace. It uses EXPECT rather than ASSERT because ASSERT cannot
  // return from a lambda that returns a value.
  auto play = [&](const char* name, std::vector<rt::Value> steps) {
    steps.insert(steps.begin(), rt::Value::dictOf({{"do", "open"}, {"path", ZELTO_SOURCE_DIR "/examples/export-cache-page.json"}}));
    std::string path = dir + "/" + name;
    rt::Value scenario = rt::Value::dictOf({{"hostVersion", "99.0"},
                                            {"defaults", rt::Value::dictOf({{"com.zeltoapp.last-zelto-version", "0.9.0"}})},
                                            {"steps", rt::Value(rt::Value::Array(steps.begin(), steps.end()))}});
    EXPECT_TRUE(ns::writeFileAtomically(path, *ns::toJSON(scenario, true)));
    int status = -1;
    auto trace = playScenario(path, &status, dir);
    EXPECT_EQ(status, 0) << trace.back().description();
    return trace;
  };
  // The first run only exports, which creates the package that the images are then added to.
  auto exported = linesOf(play("export.json", {rt::Value::dictOf({{"do", "export"}, {"entry", "preview"}})}), "export");
  ASSERT_EQ(exported.size(), 1u);
  ASSERT_TRUE(exported[0]["path"].isString());
  // The package is in the output folder, which the trace names paths from.
  std::string assets = dir + "/" + exported[0]["path"].string() + "/app.zeltoSketchExport.assets/";
  // Files of known size go into the assets folder: a 40 × 20 PNG, a 10 × 30 JPEG, an SVG that
  // declares 12 × 8, and broken.png, which holds too little to be read as an image.
  gfx::Bitmap wide(40, 20), tall(10, 30);
  // The @2x name does not halve the reported size: the package gives 40 × 20, the bitmap's pixel
  // size.
  ASSERT_TRUE(gfx::writePNG(wide, assets + "wide@2x.png"));
  ASSERT_TRUE(ns::writeFileAtomically(assets + "tall.jpg", gfx::encodeJPEG(tall)));
  ASSERT_TRUE(ns::writeFileAtomically(assets + "icon.svg", std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="12" height="8"/>)")));
  ASSERT_TRUE(ns::writeFileAtomically(assets + "broken.png", std::string("\x89PNG\r\n\x1a\n")));

  // The second run reuses dir, so its package step sees the package the first run made, with the
  // files written above.
  auto packages = linesOf(play("package.json", {rt::Value::dictOf({{"do", "package"}})}), "package");
  ASSERT_EQ(packages.size(), 1u);
  std::map<std::string, rt::Value> files;
  for (const auto& file : packages[0]["files"].array()) files[file["name"].string()] = file;
  struct Case {
    const char* name;
    rt::Value format, width, height;
  };
  const std::string a = "app.zeltoSketchExport.assets/";
  // broken.png is still reported as png, but its width and height are null values.
  for (const Case& c : {Case{"wide@2x.png", "png", 40.0, 20.0}, Case{"tall.jpg", "jpeg", 10.0, 30.0},
                        Case{"icon.svg", "svg", 12.0, 8.0}, Case{"broken.png", "png", {}, {}}}) {
    SCOPED_TRACE(c.name);
    // files[...] inserts an empty value for a name that is not listed, so the isDictionary check
    // is what catches a missing file.
    const rt::Value& file = files[a + c.name];
    ASSERT_TRUE(file.isDictionary());
    EXPECT_EQ(file["format"], c.format);
    EXPECT_EQ(file["width"], c.width);
    EXPECT_EQ(file["height"], c.height);
  }
  // The model file is no image.
  ASSERT_TRUE(files.count("app.zeltoSketchExport"));
  EXPECT_FALSE(files["app.zeltoSketchExport"].contains("format"));
}

TEST(SimulatorTest, AFailingStepEndsTheRunWithAnError) {
  // The scenario selects a layer before any open step, so the first step fails.
  std::string path = writeScenario("bad-scenario.json", R"({"steps": [{"do": "select", "layers": ["Nothing"]}]})");
  int status = -1;
  auto trace = playScenario(path, &status);
  // A failed step ends the run with status 1, and the last line is an error carrying the step's
  // message.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(trace.back()["kind"], rt::Value("error"));
  EXPECT_EQ(trace.back()["message"], rt::Value("no document is open"));
}

// ---- the pin and same-page verbs ----

// The frame of the layer in the n-th "frames" line.
rt::Value frameOf(const std::vector<rt::Value>& trace, int n, const std::string& layer) {
  // frameOf throws through at() if there are fewer than n + 1 "frames" lines, and returns a null
  // value when the layer is absent, which equals no rect.
  const auto lines = linesOf(trace, "frames");
  for (const auto& f : lines.at(n)["frames"].array())
    if (f["layer"] == rt::Value(layer)) return f["frame"];
  return {};
}

TEST(SimulatorTest, APinClickAtAPendingBreakpointEnablesItAndPinsOnlyThere) {
  std::string dir = ::testing::TempDir();
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/breakpoints-bar.json", &status, dir);
  ASSERT_EQ(status, 0) << trace.back().description();
  auto bars = linesOf(trace, "bar");
  auto pins = linesOf(trace, "pins");
  // 1024 chosen: the banner follows the wider screen and 1024 waits.
  EXPECT_EQ(frameOf(trace, 0, "Banner"), rect(16, 40, 992, 60));
  EXPECT_EQ(bars.at(1)["pending"], rt::Value(1024));
  // The top pin enables it and is stored in its entry only.
  auto stored = linesOf(trace, "stored");
  // The first stored line holds the document's enabled breakpoints as strings. The second holds
  // Banner's values, where the top constraint is enabled under breakpoints/1024 but not in the
  // base constraints.
  EXPECT_EQ(stored.at(0)["values"]["enabledBreakpoints"], rt::Value::arrayOf({"1024"}));
  const auto& banner = stored.at(1)["values"];
  EXPECT_EQ(banner["breakpoints"]["1024"]["constraints"]["top"]["enabled"], rt::Value(true));
  EXPECT_NE(banner["constraints"]["top"]["enabled"], rt::Value(true));
  EXPECT_EQ(pins.at(1)["states"]["top"], rt::Value(1));
  // After the pin click, no breakpoint is pending any more.
  EXPECT_TRUE(bars.at(2)["pending"].isNull());
  // Back at the default layout the pin is off and 1024 stays enabled.
  EXPECT_EQ(frameOf(trace, 1, "Banner"), rect(16, 40, 343, 60));
  EXPECT_EQ(pins.at(2)["states"]["top"], rt::Value(0));
  // lit takes the LED of the last segment 1024 wide, and stays false if there is no such segment.
  bool lit = false;
  for (const auto& s : bars.at(3)["segments"].array())
    if (s["width"] == rt::Value(1024)) lit = s["led"] == rt::Value(1);
  EXPECT_TRUE(lit);
  // 1024 again brings its layout back.
  EXPECT_EQ(frameOf(trace, 2, "Banner"), rect(16, 40, 992, 60));
  EXPECT_EQ(pins.at(3)["states"]["top"], rt::Value(1));
  // The picture at 1024 is written into dir, which the run uses as its output folder.
  auto picture = gfx::readImageFile(dir + "/breakpoints-1024.png");
  ASSERT_TRUE(picture);
}

TEST(SimulatorTest, ShiftClickSnapsAPinAndSamePageRowsReadTheGroup) {
  // ZELTO_SOURCE_DIR is spliced into the scenario by joining adjacent string literals between the
  // two raw literals.
  std::string path = writeScenario("pins-scenario.json", R"({"hostVersion": "99.0", "steps": [
    {"do": "answer", "button": "Disable"},
    {"do": "open", "path": ")" ZELTO_SOURCE_DIR R"(/examples/breakpoints-page.json"},
    {"do": "hostVersion", "version": 52},
    {"do": "menu", "title": "Show / Hide Panel"},
    {"do": "pin", "layer": "Banner", "top": 40, "width": 100, "height": 60},
    {"do": "select", "layers": ["Banner"]},
    {"do": "pinClick", "outlet": "leftCheckbox", "shift": true},
    {"do": "frames", "layer": "Banner"},
    {"do": "printPins"},
    {"do": "select", "layers": []},
    {"do": "printPins"},
    {"do": "select", "layers": ["Screen"]},
    {"do": "printSamePage"},
    {"do": "samePageClick", "row": "Screen"},
    {"do": "printSamePage"}
  ]})");
  int status = -1;
  auto trace = playScenario(path, &status);
  ASSERT_EQ(status, 0) << trace.back().description();
  // Shift-clicking the left checkbox moves Banner to x 0 and keeps the pinned top 40 and the 100 ×
  // 60 size.
  EXPECT_EQ(frameOf(trace, 0, "Banner"), rect(0, 40, 100, 60));
  auto pins = linesOf(trace, "pins");
  EXPECT_EQ(pins.at(0)["states"]["left"], rt::Value(1));
  // With nothing selected, the left pin reads 0 and the pins are drawn at alpha 0.3.
  EXPECT_EQ(pins.at(1)["states"]["left"], rt::Value(0));
  EXPECT_EQ(pins.at(1)["alpha"], rt::Value(0.3));
  auto rows = linesOf(trace, "samePage");
  // Screen's same-page list has a single row, 375px and highlighted; after the row is clicked it
  // reads unchecked and its trash button stays shown.
  ASSERT_EQ(rows.at(0)["rows"].array().size(), 1u);
  EXPECT_EQ(rows.at(0)["rows"].array()[0]["width"], rt::Value("375px"));
  EXPECT_EQ(rows.at(0)["rows"].array()[0]["highlighted"], rt::Value(true));
  EXPECT_EQ(rows.at(1)["rows"].array()[0]["checked"], rt::Value(false));
  EXPECT_EQ(rows.at(1)["trashHidden"], rt::Value(false));
}

}  // namespace

TEST(SimulatorTest, TheShortcutsScenarioPostsOnlyForAStoredShortcutWhileTheHostIsInFront) {
  int status = -1;
  auto trace = playScenario(ZELTO_SOURCE_DIR "/examples/shortcuts.json", &status, zelto::test::makeTempDir("sim-keys"));
  ASSERT_EQ(status, 0) << trace.back().description();
  std::vector<rt::Value> keys;
  for (const auto& line : trace)
    if (line["kind"] == rt::Value("key")) keys.push_back(line);
  // Three key lines are expected: one for a stored shortcut while the host is in front, one with
  // no stored shortcut, and one while another application is in front.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0]["keyCode"], rt::Value(30));
  EXPECT_EQ(keys[0]["modifierFlags"], rt::Value(1310720));
  EXPECT_EQ(keys[0]["hotKey"], rt::Value(true));
  EXPECT_EQ(keys[1]["hotKey"], rt::Value(false));  // arrange has no stored shortcut
  EXPECT_EQ(keys[1]["window"], rt::Value(true));
  EXPECT_EQ(keys[2]["hotKey"], rt::Value(false));  // another application is in front
  EXPECT_EQ(keys[2]["window"], rt::Value(false));
  // The single shortcut notification matches the one key traced as a hot key.
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "notification"}, {"name", "kNotificationKeyboardShortCutPressed"}})), 1);
  // The theme turns dark once, its update notification is posted once, and exactly one screenshot
  // is saved, as shortcuts.png.
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "theme"}, {"theme", "dark"}})), 1);
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "notification"}, {"name", "com.zeltoapp.TPUIThemeUpdatedNotification"}})), 1);
  EXPECT_EQ(countOf(trace, rt::Value::dictOf({{"kind", "screenshot"}, {"path", "shortcuts.png"}})), 1);
}
