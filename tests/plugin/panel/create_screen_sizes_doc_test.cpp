/*
 * Drives the Generate Screen Sizes Overview command from start to finish. Each test shapes the
 * fixture's source page, fires the command through the shortcut, the plugin menu or the generator
 * object, lets the main run loop go idle, and then inspects the document that became current.
 * copy() tells that new document apart from the source. placed() flattens a page into name and
 * frame pairs in top-left reading order, so layouts compare as plain vectors. The tests cover
 * preset rows, scaling and orientation, empty inputs, undo, and the generator's lifetime and
 * failed duplication.
 */
#include "platform/appkit/hot_keys.h"
#include "platform/sketch/application.h"
#include "platform/sketch/export_host.h"
#include "plugin/entry/host_menu.h"
#include "plugin/panel/create_screen_sizes_doc.h"
#include "tests/plugin/panel/screen_tools_fixture.h"

namespace zelto::test {
namespace {

// Control plus Command is the modifier pair of the command's default shortcut; the first test
// presses it with key code 5.
constexpr appkit::NSEventModifierFlags kControlCommand = appkit::NSEventModifierFlagControl | appkit::NSEventModifierFlagCommand;

class OverviewTest : public ScreenToolsTest {
 protected:
  // The source page holds just these artboards.
  void onlyArtboards(const std::vector<gfx::Rect>& frames) {
    // The current artboard is reset before every artboard is removed, so none of the removed ones
    // stays current; the artboards added afterwards are all named Screen.
    page->setCurrentArtboard(nullptr);
    for (const auto& a : page->artboards()) a->removeFromParent();
    for (const auto& frame : frames) add<sketch::MSArtboardGroup>(page, "Screen", frame);
  }
  void chooseMenuCommand() {
    auto submenu = pluginSubmenu("Zelto");
    ASSERT_TRUE(submenu);
    submenu->performActionForItemAtIndex(submenu->indexOfItemWithTitle("Generate Screen Sizes Overview"));
    // The command finishes on later turns of the run loop, so results are read only after it goes
    // idle.
    ns::RunLoop::main().runUntilIdle();
  }
  std::shared_ptr<sketch::MSDocument> copy() const {
    auto current = sketch::DocumentController::shared().currentDocument();
    // Null while the fixture's source is still current, meaning no new document was made current.
    return current == document ? nullptr : current;
  }
  struct Placed {
    std::string name;
    gfx::Rect frame;
    bool operator==(const Placed&) const = default;
  };
  static std::vector<Placed> placed(const std::shared_ptr<sketch::MSPage>& p) {
    std::vector<Placed> out;
    for (const auto& a : p->artboards()) out.push_back({a->name(), a->frame()});
    // Sorts by y, then by x when y is equal, so rows read top-left first and comparisons ignore
    // the page's own layer order.
    std::sort(out.begin(), out.end(), [](const Placed& l, const Placed& r) {
      return l.frame.y != r.frame.y ? l.frame.y < r.frame.y : l.frame.x < r.frame.x;
    });
    return out;
  }
};

TEST_F(OverviewTest, TheDefaultShortcutMakesARowOfEveryPresetPerArtboardInANewDocument) {
  onlyArtboards({{0, 0, 375, 667}, {500, 0, 375, 667}});
  const auto source = placed(page);
  TPSettingsPanel::sharedInstance()->restoreDefaults(nullptr);
  appkit::NSApplication::shared().activate();
  appkit::ShortcutBinder::shared().pressKey(5, kControlCommand);  // G
  ns::RunLoop::main().runUntilIdle();

  auto overview = copy();
  ASSERT_TRUE(overview);
  EXPECT_TRUE(overview->isDraft());
  const auto rows = placed(overview->currentPage());
  // Two source artboards times nine presets gives 18 copies.
  ASSERT_EQ(rows.size(), 18u);
  const std::vector<std::pair<const char*, gfx::Size>> row = {
      {"iPhone 4S", {320, 480}}, {"iPhone SE", {320, 568}}, {"iPhone 7", {375, 667}},
      {"iPhone 7+", {414, 736}}, {"iPhone 8", {375, 736}},  {"iPhone 8+", {540, 960}},
      {"iPhone X", {375, 812}},  {"iPad Air", {768, 1024}}, {"iPad Pro", {1024, 1366}}};
  // Copies in one row sit 100 apart: iPhone 4S at x 0, iPhone SE at 0 + 320 + 100 = 420, iPhone 7
  // at 420 + 320 + 100 = 840. Row r starts at y r * 1466, which is the 1366 of the tallest preset
  // plus 100.
  for (std::size_t r = 0; r < 2; ++r) {
    double x = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const auto& [name, size] = row[i];
      EXPECT_EQ(rows[r * 9 + i], (Placed{name, {x, r * 1466.0, size.width, size.height}}));
      x += size.width + 100;
    }
  }
  // The source page must be left exactly as it was, only the new document is centred, and the
  // menu-press event is logged once.
  EXPECT_EQ(placed(page), source);
  EXPECT_EQ(sketch::Application::shared().centeredCanvases(), std::vector<std::shared_ptr<sketch::MSDocument>>{overview});
  const auto sent = events();
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Pressed 'Generate Screen Sizes Overview' in Sketch top menu"), 1);
}

TEST_F(OverviewTest, CopiesKeepTheArtboardsScaleOrientationAndTopLeftOrder) {
  struct Case {
    const char* name;
    std::vector<gfx::Rect> artboards;
    std::vector<gfx::Rect> firstColumn;  // the "iPhone 4S" copy of each row
  };
  // A 750-wide artboard is the 375-wide base at 2x, so the 320x480 iPhone 4S copy becomes 640x960.
  // A landscape source turns each preset landscape and starts at the artboard's own origin, 10,20.
  // In the order case the artboard at y -50 leads, then the two at y 0 from x 0 to 500. Every row
  // starts at the leading artboard's x, 900, and rows follow at -50, then 1074 (-50 + 1024 + 100),
  // then 3174 (1074 + 2000 + 100).
  const Case cases[] = {
      {"2x", {{0, 0, 750, 1334}}, {{0, 0, 640, 960}}},
      {"landscape", {{10, 20, 667, 375}}, {{10, 20, 480, 320}}},
      // Equal y left to right; the higher one first whatever its x.
      {"order", {{500, 0, 375, 667}, {0, 0, 375, 2000}, {900, -50, 667, 375}},
       {{900, -50, 480, 320}, {900, 1074, 320, 480}, {900, 3174, 320, 480}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the source document current again, so copy() finds the copy made in this case and not
    // the previous one.
    sketch::DocumentController::shared().addDocument(document, true);
    ns::RunLoop::main().runUntilIdle();
    onlyArtboards(c.artboards);
    chooseMenuCommand();
    auto overview = copy();
    ASSERT_TRUE(overview);
    std::vector<gfx::Rect> firstColumn;
    for (const auto& p : placed(overview->currentPage()))
      if (p.name == "iPhone 4S") firstColumn.push_back(p.frame);
    EXPECT_EQ(firstColumn, c.firstColumn);
  }
}

TEST_F(OverviewTest, NothingIsArrangedWithoutArtboardsOrPresets) {
  // With no artboards a copy is still made, yet nothing is centred and the log's last line names
  // the arranging step.
  onlyArtboards({});
  chooseMenuCommand();
  ASSERT_TRUE(copy());
  EXPECT_TRUE(sketch::Application::shared().centeredCanvases().empty());
  EXPECT_NE(logLines().back().find("arrangeAndDuplicateArtboards"), std::string::npos);

  sketch::DocumentController::shared().addDocument(document, true);
  ns::RunLoop::main().runUntilIdle();
  onlyArtboards({{0, 0, 375, 667}, {500, 0, 375, 667}});
  // A selected platform with an unknown name offers no presets, so the copy keeps the source
  // layout unchanged.
  TPHostAccess::setValue("Gone", kSelectedPlatformKey, page);
  chooseMenuCommand();
  ASSERT_TRUE(copy());
  EXPECT_EQ(placed(copy()->currentPage()), placed(page));
}

// The copy opens as the source was; one undo in the copy takes the whole
// arrangement back, sizes and names included, and redo lays it out again.
TEST_F(OverviewTest, OneUndoInTheCopyTakesTheArrangementBack) {
  onlyArtboards({{0, 0, 375, 667}, {500, 0, 375, 667}});
  // Snapshot of the stored source tree; the undone copy must match it, and the source must still
  // equal it at the end.
  const std::string source = storedTree(document);
  chooseMenuCommand();
  auto overview = copy();
  ASSERT_TRUE(overview);
  ASSERT_EQ(placed(overview->currentPage()).size(), 18u);
  // After one undo the copy must equal the snapshot; the count of 18 that follows shows that redo
  // laid the rows out again.
  EXPECT_TRUE(oneUndoBringsBack(overview, source));
  EXPECT_EQ(placed(overview->currentPage()).size(), 18u);
  EXPECT_EQ(storedTree(document), source);
}

TEST_F(OverviewTest, TheGeneratorLivesUntilTheCopyIsMadeAndNeedsTheCopyToBeCurrent) {
  onlyArtboards({{0, 0, 375, 667}});
  auto generator = std::make_shared<TPCreateScreenSizesDoc>();
  std::weak_ptr<TPCreateScreenSizesDoc> weak = generator;
  generator->run();
  // Dropping the only visible reference does not free the generator; it lives until the run loop
  // goes idle after the copy is made.
  generator.reset();
  EXPECT_FALSE(weak.expired());
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(weak.expired());
  ASSERT_TRUE(copy());
  EXPECT_EQ(placed(copy()->currentPage()).size(), 9u);

  // A copy that never became current: nothing is laid out anywhere.
  sketch::DocumentController::shared().addDocument(document, true);
  ns::RunLoop::main().runUntilIdle();
  const auto documents = sketch::DocumentController::shared().documents().size();
  // Makes duplication fail: no document is added, the log records the failure, and the source page
  // keeps its single Screen artboard.
  sketch::setFailsToDuplicate(true);
  chooseMenuCommand();
  EXPECT_EQ(sketch::DocumentController::shared().documents().size(), documents);
  EXPECT_NE(logLines().back().find("Failed to get duplicated doc"), std::string::npos);
  EXPECT_EQ(placed(page), (std::vector<Placed>{{"Screen", {0, 0, 375, 667}}}));
}

}  // namespace
}  // namespace zelto::test
