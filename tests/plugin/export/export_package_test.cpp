/*
 * Covers package-level export: which artboards a run exports, how cached screens are merged back,
 * how unused images are removed, and how package paths are built. It also covers refusing a link
 * in the way of a package, the analytics post from clearing the cache, and a second export that
 * only processes what changed. names and screenNames turn artboards and screens back into layer
 * names. linkTo adds a flow link from one group to a layer. exportPage returns whatever the
 * completion stored before createPreviewWithCompletion returned, so it is null if the completion
 * has not run by then.
 */
#include <filesystem>

#include "platform/appkit/alert.h"
#include "platform/foundation/file_manager.h"
#include "platform/graphics/image_io.h"
#include "plugin/entry/tp_sketch.h"
#include "plugin/layout/linked_artboards.h"
#include "plugin/model/app_document.h"
#include "plugin/model/screen.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

class ExportPackageTest : public ExportTest {
 protected:
  std::vector<std::string> names(const std::vector<std::shared_ptr<sketch::MSArtboardGroup>>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a->name());
    return out;
  }
  std::vector<std::string> screenNames(const TDAppDocument& doc) {
    std::vector<std::string> out;
    for (const auto& s : doc.appModel->screens)
      out.push_back(page->layerWithID(s->modelID) ? page->layerWithID(s->modelID)->name() : s->modelID);
    return out;
  }
  void linkTo(const std::shared_ptr<sketch::MSLayerGroup>& from, const std::shared_ptr<sketch::MSLayer>& to) {
    auto button = add<sketch::MSRectangleShape>(from, "Link", {0, 0, 5, 5});
    sketch::setFlow(*button, sketch::Flow{to->objectID(), false});
  }
  std::shared_ptr<TDAppDocument> exportPage() {
    std::shared_ptr<TDAppDocument> result;
    TPExport::createPreviewWithCompletion(
        [&](const std::shared_ptr<TDAppDocument>& d, const std::optional<ns::Error>&) { result = d; });
    return result;
  }
};

// The links run A→B, B→C, A→D, B→D and C→A, and E has none.
TEST_F(ExportPackageTest, TheArtboardChoice) {
  auto a = artboard("A"), b = artboard("B", 300), c = artboard("C", 600), d = artboard("D", 900), e = artboard("E", 1200);
  linkTo(a, b);
  linkTo(b, c);
  linkTo(a, d);
  linkTo(b, d);
  linkTo(c, a);
  auto self = TPExport::sharedInstance();
  // No selection, no home: every artboard.
  EXPECT_EQ(names(self->artboardsForExport()), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  tp_setProperty(e, "isAppRoot", true);
  EXPECT_EQ(names(self->artboardsForExport()), (std::vector<std::string>{"E"}));
  // Selecting a layer in A starts the walk at A: A, then B, then C, whose link back to A is
  // skipped, then D from B. E is never reached.
  document->documentData()->changeSelectionTo(rt::Value(a->layers().front()));
  // Links followed depth first, each artboard once.
  EXPECT_EQ(names(self->artboardsForExport()), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(self->sortedArtboardIDs.size(), 4u);
}

// X and Z get cached screens whose keys equal their current hash, so only W and Y remain to
// export. The cached screens' image names are reported as taken.
TEST_F(ExportPackageTest, CachedScreensAreMergedBackInListOrder) {
  auto w = artboard("W"), x = artboard("X", 300), y = artboard("Y", 600), z = artboard("Z", 900);
  auto self = TPExport::sharedInstance();
  auto cached = std::make_shared<TDAppDocument>();
  for (const auto& a : {x, z}) {
    auto s = TDModel::create<TDModelScreen>();
    s->modelID = a->objectID();
    // The comma expression refreshes the nested key before hashing, the same order as keyOf in the
    // keys tests.
    s->exportCacheKey = (tpUpdateNestedSymbolsCacheKey(a), tpCacheHash(a));
    s->imageFilenames = rt::Value::arrayOf({a->name()});
    cached->appModel->screens.push_back(s);
  }
  cached->appModel->screens.erase(cached->appModel->screens.begin());  // drop the new app's own screen
  // A blank screen with no model ID goes first. It does not show up in the merged result.
  cached->appModel->screens.insert(cached->appModel->screens.begin(), TDModel::create<TDModelScreen>());
  self->cachedOldAppDoc = cached;
  auto list = self->artboardsForExport();
  EXPECT_EQ(names(list), (std::vector<std::string>{"W", "Y"}));
  EXPECT_EQ(self->takenImageNamesByCache(), (std::vector<std::string>{"X", "Z"}));

  // The script writes Y, then W.
  std::string path = tmp + "/new.quillon";
  TDAppDocument written;
  // Drops the document's default screen so only Y and W are written.
  written.appModel->screens.clear();
  for (const auto& a : {y, w}) {
    auto s = TDModel::create<TDModelScreen>();
    s->modelID = a->objectID();
    s->imageFilenames = rt::Value::arrayOf({a->name()});
    written.appModel->screens.push_back(s);
  }
  ASSERT_TRUE(written.saveToURL(path));
  auto merged = self->loadDocAndMergeCacheOnPath(path);
  ASSERT_TRUE(merged);
  // Cached screens go back at their index in the artboard order W, X, Y, Z. X is inserted at 1 and
  // Z at 3 into the written Y, W, giving Y, X, W, Z.
  EXPECT_EQ(screenNames(*merged), (std::vector<std::string>{"Y", "X", "W", "Z"}));
}

// An image no screen lists is deleted only when every screen has an imageFilenames list. One
// screen without a list keeps every file.
TEST_F(ExportPackageTest, UnusedImagesGoUnlessAScreenHasNoList) {
  for (bool everyScreenHasList : {true, false}) {
    std::string path = tmp + (everyScreenHasList ? "/a.quillon" : "/b.quillon");
    TDAppDocument doc;
    doc.appModel->screens.front()->imageFilenames = rt::Value::arrayOf({"kept"});
    if (!everyScreenHasList) doc.appModel->screens.push_back(TDModel::create<TDModelScreen>());
    ASSERT_TRUE(doc.saveToURL(path));
    std::string lib = *doc.pathToAssetsLibrary();
    for (auto name : {"kept.png", "gone.png"}) gfx::writePNG(gfx::Bitmap(2, 2), lib + "/" + name);
    doc.updateAssets();
    TPExport::removeUnusedImagesForDoc(doc);
    EXPECT_TRUE(fs::exists(lib + "/kept.png"));
    EXPECT_EQ(fs::exists(lib + "/gone.png"), !everyScreenHasList);
  }
}

// '/' becomes '_', an empty name becomes "_", and the exact names "." and ".." get a leading '_'.
// Other characters, non-ASCII included, are kept.
TEST_F(ExportPackageTest, PathsAreOnePackagePerPageAndSafe) {
  const std::vector<std::pair<std::string, std::string>> names = {
      {"Home", "Home"}, {"a/b", "a_b"}, {"", "_"}, {".", "_."}, {"..", "_.."}, {"Ünï", "Ünï"}};
  for (const auto& [name, safe] : names) EXPECT_EQ(TPExport::safePathComponent(name), safe) << name;
  std::string path = TPExport::exportPathForSelectedPageOf(document);
  // The page package path is built from the page's object ID with a -0 suffix, and the folder is
  // created.
  EXPECT_EQ(path, tmp + "/com.zeltoapp.ZeltoSketchPlugin/" + page->objectID() + "-0/Untitled.quillon");
  EXPECT_TRUE(fs::is_directory(path));
  // One layer exported twice: only the second package.
  std::string first = TPExport::exportPathForSelectedPageOf(document, std::string("../Card"));
  gfx::writePNG(gfx::Bitmap(1, 1), first + "/old.png");
  std::string second = TPExport::exportPathForSelectedPageOf(document, std::string("../Card"));
  // Asking again for the same layer gives the same folder, emptied of the first run's files. The
  // page package beside it is left in place.
  EXPECT_EQ(first, second);
  EXPECT_NE(first.find("/.._Card/"), std::string::npos);
  EXPECT_FALSE(fs::exists(first + "/old.png"));
  EXPECT_TRUE(fs::exists(path));
}

// A link planted where a layer's package goes: the delete refuses it, and
// the run is refused too, writing nothing where the link points.
TEST_F(ExportPackageTest, ALinkInTheWayOfALayersPackageRefusesTheRun) {
  auto a = artboard("A");
  auto card = add<sketch::MSRectangleShape>(a, "Card", {10, 10, 50, 30});
  document->documentData()->changeSelectionTo(rt::Value(card));
  const std::string pageFolder = tmp + "/com.zeltoapp.ZeltoSketchPlugin/" + page->objectID() + "-0";
  // The link is planted first at the layer's package folder, then at the page folder itself. Each
  // time the folder is cleared beforehand and the link's parent is created.
  for (const std::string& planted : {pageFolder + "/Card", pageFolder}) {
    fs::remove_all(pageFolder);
    fs::create_directories(fs::path(planted).parent_path());
    const std::string elsewhere = makeTempDir("elsewhere");
    fs::create_directory_symlink(elsewhere, planted);
    std::optional<ns::Error> error;
    std::string path = "unset";
    // A refused run passes an empty path and an error. Nothing lands in the link's target, and the
    // link itself stays.
    TPExport::exportSelectionForInteractionsWithCompletion(
        [&](const std::string& p, const std::optional<ns::Error>& e) {
          path = p;
          error = e;
        });
    EXPECT_TRUE(error) << planted;
    EXPECT_EQ(path, "") << planted;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << planted;
    EXPECT_TRUE(fs::is_symlink(planted)) << planted;
  }
  fs::remove_all(pageFolder);
  // Without the link the same layer exports into a real folder.
  std::string path = "unset";
  TPExport::exportSelectionForInteractionsWithCompletion(
      [&](const std::string& p, const std::optional<ns::Error>&) { path = p; });
  // The package path must start with the page folder's Card subfolder.
  EXPECT_EQ(path.rfind(pageFolder + "/Card/", 0), 0u) << path;
  EXPECT_TRUE(fs::exists(path + "/app.zeltoSketchExport"));
}

// The clear command posts a "Pressed 'Clear Export Cache'" event whose hasCache is true only when
// the package existed beforehand. The run loop is drained so the post is recorded. The package is
// gone in both cases.
TEST_F(ExportPackageTest, ClearingTellsWhetherThereWasACache) {
  std::string package = tmp + "/com.zeltoapp.ZeltoSketchPlugin/" + page->objectID() + "-0/Untitled.quillon";
  for (bool hadCache : {false, true}) {
    posts.clear();
    if (hadCache) TPExport::exportPathForSelectedPageOf(document);
    rt::NSClassFromString("TPSketch")->performClassSelector("clearExportCache");
    ns::RunLoop::main().runUntilIdle();
    std::vector<rt::Value> sent;
    for (const auto& p : posts)
      if (p.path == "/mixpanel" && p.body["event"].string() == "Pressed 'Clear Export Cache'")
        sent.push_back(p.body["hasCache"]);
    EXPECT_EQ(sent, std::vector<rt::Value>{rt::Value(hadCache)});
    EXPECT_FALSE(fs::exists(package));
  }
}

// Four artboards sharing a master: export, edit one text, export again.
TEST_F(ExportPackageTest, ExportingAgainExportsOnlyWhatChanged) {
  // The master sits at x 3000 on its own Symbols page, and each artboard is 300 points right of
  // the previous one.
  auto m = master("Card", 3000);
  add<sketch::MSRectangleShape>(m, "Dot", {5, 5, 10, 10});
  document->documentData()->addPage("Symbols")->addLayer(m);
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> boards;
  std::shared_ptr<sketch::MSTextLayer> xText;
  for (const char* name : {"W", "X", "Y", "Z"}) {
    auto a = artboard(name, 300.0 * double(boards.size()));
    instanceOf(a, m);
    auto text = add<sketch::MSTextLayer>(a, "Text", {10, 60, 40, 17});
    text->setStringValue(name);
    if (std::string(name) == "X") xText = text;
    boards.push_back(a);
  }
  std::string masterBefore = sketch::treeAsDictionaryDescription(*m);
  auto first = exportPage();
  ASSERT_TRUE(first);
  // The script writes its screens from the last artboard to the first.
  EXPECT_EQ(screenNames(*first), (std::vector<std::string>{"Z", "Y", "X", "W"}));
  // Exporting leaves the shared master exactly as it was.
  EXPECT_EQ(sketch::treeAsDictionaryDescription(*m), masterBefore);

  // The progress alert tells how many artboards the run processed; a run
  // with nothing to process shows none.
  auto progressAfterExport = [&] {
    appkit::ScriptedResponder::shared().reset();
    auto merged = exportPage();
    EXPECT_TRUE(merged);
    if (merged) EXPECT_EQ(screenNames(*merged), (std::vector<std::string>{"W", "X", "Y", "Z"}));
    std::vector<std::string> texts;
    for (const auto& alert : appkit::ScriptedResponder::shared().alerts()) texts.push_back(alert.informativeText);
    return texts;
  };
  // Nothing changed since the first export, so no artboard is processed and no progress alert
  // appears.
  EXPECT_EQ(progressAfterExport(), std::vector<std::string>{});
  xText->setStringValue("X2");
  // Editing X's text changes only X's key, so exactly one artboard is processed.
  EXPECT_EQ(progressAfterExport(), std::vector<std::string>{"Completed 1 out of 1 Artboards."});
  EXPECT_EQ(sketch::treeAsDictionaryDescription(*m), masterBefore);
}

}  // namespace
}  // namespace zelto::test
