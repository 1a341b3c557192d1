/*
 * Drives the TPExport start methods with every script entry replaced by a test body, and checks
 * how each start reaches its entry and how a run's outcome reaches the caller's completion.
 * ExportRunTest swaps the entries through onEntry. The Result records filled by docInto and
 * fileInto count completion calls and keep the last call's arguments. Later tests use the shared
 * TPExport instance directly to check the platform it keeps, its rectangle cache, trimmed layer
 * bounds, artboard pictures and JSON writing. They also check that a page run leaves masters, the
 * page and the undo stack as they were.
 */
#include <fstream>

#include "platform/appkit/alert.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/sketch/co_script.h"
#include "platform/sketch/layer_coding.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/text_layer.h"
#include "plugin/export/export_detach.h"
#include "plugin/host/flags.h"
#include "plugin/model/app_document.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto::test {
namespace {

// The five names a start can run; onEntry replaces every one, so whichever start a test calls
// lands in the test body.
constexpr const char* kRunEntries[] = {"previewInBrowser", "exportWebCode", "exportEmailCode", "exportHandoffCode",
                                       "exportSelectedLayer"};

class ExportRunTest : public ExportTest {
 protected:
  // Every entry runs `body` instead of the script.
  void onEntry(std::function<void(const std::string& entry)> body) {
    // The looped tests call onEntry again for each case, so each run calls only that case's body;
    // the entry name is passed so one body can tell the starts apart.
    for (const char* entry : kRunEntries)
      sketch::COScript::registerFunction(entry, [body, entry](const rt::Value&, sketch::ScriptState&) {
        body(entry);
        // The empty return value means the script side reports nothing unless body calls one of
        // the report methods itself.
        return rt::Value();
      });
  }
  // What one run delivered: calls shows a missing or repeated completion, and the other fields
  // keep the last call's arguments.
  struct Result {
    int calls = 0;
    bool document = false;
    std::string path;
    std::optional<ns::Error> error;
  };
  TPExport::DocCompletion docInto(Result& r) {
    // r is held by reference, so it must outlive the run; document only records whether a non-null
    // document came back.
    return [&r](const std::shared_ptr<TDAppDocument>& d, const std::optional<ns::Error>& e) {
      ++r.calls;
      r.document = d != nullptr;
      r.error = e;
    };
  }
  TPExport::FileCompletion fileInto(Result& r) {
    // The single-layer start completes with a path instead of a document, so it needs its own
    // recorder.
    return [&r](const std::string& p, const std::optional<ns::Error>& e) {
      ++r.calls;
      r.path = p;
      r.error = e;
    };
  }
};

TEST_F(ExportRunTest, EachStartRunsItsEntryAndItsCompletionOnce) {
  std::vector<std::string> called;
  onEntry([&](const std::string& entry) { called.push_back(entry); });
  // Each start is paired with the one entry it must run; the two email exports differ only by
  // their flag, which picks web or email code.
  struct Case {
    std::function<void(Result&)> start;
    const char* entry;
  };
  const std::vector<Case> cases = {
      {[&](Result& r) { TPExport::createPreviewWithCompletion(docInto(r)); }, "previewInBrowser"},
      {[&](Result& r) { TPExport::exportHTMLForEmail(false, docInto(r)); }, "exportWebCode"},
      {[&](Result& r) { TPExport::exportHTMLForEmail(true, docInto(r)); }, "exportEmailCode"},
      {[&](Result& r) { TPExport::exportSpecsWithCompletion(docInto(r)); }, "exportHandoffCode"},
      {[&](Result& r) { TPExport::exportSelectionForInteractionsWithCompletion(fileInto(r)); }, "exportSelectedLayer"},
  };
  for (const auto& c : cases) {
    called.clear();
    Result r;
    // With nothing reported, the run closes itself before the start returns, so r is read straight
    // away.
    c.start(r);
    EXPECT_EQ(called, std::vector<std::string>{c.entry});
    // The entry reported nothing: the caller still hears, once.
    EXPECT_EQ(r.calls, 1) << c.entry;
    ASSERT_TRUE(r.error) << c.entry;
    EXPECT_EQ(r.error->domain, "TPExport");
    EXPECT_EQ(r.error->code, kExportNoResultCode);
    EXPECT_FALSE(tp_isExporting);
  }
}

TEST_F(ExportRunTest, ResultsReachTheirCompletion) {
  struct Case {
    const char* what;
    std::function<void()> report;
    bool pageRun;
    const char* domain;
    long code;
    const char* text;
    std::string path;
  };
  // Four ways a run can end: a cancel, the single-layer run reporting an empty path or an error,
  // and an entry that throws. The throw becomes the same no-result error as an entry that reports
  // nothing.
  const std::vector<Case> cases = {
      {"cancel", [] { TPExport::exportCancelled(); }, true, "TPExport", -999, "Export Cancelled", ""},
      {"empty single-layer path", [] { TPExport::exportSingleLayerCompletedWithPath(""); }, false,
       "com.zeltoapp.Export", 1, "Export to Zelto failed", ""},
      {"single-layer failure", [] { TPExport::exportFailedWithError(ns::Error::withDescription("X", 7, "x")); }, false,
       "X", 7, "x", ""},
      {"entry throws", [] { throw rt::Exception("ScriptBroke", "broken"); }, true, "TPExport", kExportNoResultCode,
       kExportNoResultText, ""},
  };
  for (const auto& c : cases) {
    // c is captured by reference, and re-registering before each run swaps in that case's report.
    onEntry([&](const std::string&) { c.report(); });
    Result r;
    // pageRun picks the preview start, which completes with a document, or the single-layer start,
    // which completes with a path; in every case both stay empty.
    if (c.pageRun)
      TPExport::createPreviewWithCompletion(docInto(r));
    else
      TPExport::exportSelectionForInteractionsWithCompletion(fileInto(r));
    EXPECT_EQ(r.calls, 1) << c.what;
    EXPECT_FALSE(r.document) << c.what;
    ASSERT_TRUE(r.error) << c.what;
    EXPECT_EQ(r.error->domain, c.domain) << c.what;
    EXPECT_EQ(r.error->code, c.code) << c.what;
    EXPECT_EQ(r.error->localizedDescription(), c.text) << c.what;
    EXPECT_EQ(r.path, c.path) << c.what;
  }
}

TEST_F(ExportRunTest, AStartDuringARunIsRefusedAndLeavesTheRunAlone) {
  Result inner, outer;
  // A hand-off started inside the preview's entry is refused at once: its completion fires before
  // the start returns. The preview is then cancelled, so only the outer completion gets -999.
  onEntry([&](const std::string&) {
    TPExport::exportSpecsWithCompletion(docInto(inner));
    EXPECT_EQ(inner.calls, 1);
    TPExport::exportCancelled();
  });
  TPExport::createPreviewWithCompletion(docInto(outer));
  ASSERT_TRUE(inner.error);
  EXPECT_EQ(inner.error->code, kExportNoResultCode);
  EXPECT_EQ(outer.calls, 1);
  EXPECT_EQ(outer.error->code, -999);
  // The refused hand-off did not set its platform.
  EXPECT_EQ(TPExport::sharedInstance()->platform, 1);
}

TEST_F(ExportRunTest, PlatformAfterHandOffAndPreview) {
  // A hand-off with one artboard returns a document and leaves platform at 2; the following
  // preview sets it back to 1, so the value follows the last start that ran.
  artboard("A");
  Result r;
  TPExport::exportSpecsWithCompletion(docInto(r));
  EXPECT_TRUE(r.document);
  EXPECT_EQ(TPExport::sharedInstance()->platform, 2);
  TPExport::createPreviewWithCompletion(docInto(r));
  EXPECT_EQ(TPExport::sharedInstance()->platform, 1);
}

TEST_F(ExportRunTest, MastersAreRestoredWhateverTheResult) {
  auto a = artboard("A");
  auto m = master("Card");
  // The master holds a plain shape, a text layer and a shape with pinned constraints; before
  // records its tree as the reference.
  add<sketch::MSRectangleShape>(m, "Dot", {5, 5, 10, 10});
  auto text = add<sketch::MSTextLayer>(m, "Label", {5, 20, 40, 17});
  text->setStringValue("Hi");
  auto child = add<sketch::MSRectangleShape>(m, "Sized", {50, 5, 10, 10});
  setTp_constraints(child, pinned(true));
  instanceOf(a, m);
  std::string before = sketch::treeAsDictionaryDescription(*m);
  for (bool throws : {false, true}) {
    // The entry detaches copies of each instance, changing the master during the run. The second
    // pass throws after detaching, so the master must come back on both the normal and the
    // throwing exit.
    onEntry([&](const std::string&) {
      for (const auto& instance : sketch::allSymbolInstancesInChildren(*a))
        zeltoDetachSymbolForExport(tpDuplicateForExport(instance));
      if (throws) throw rt::Exception("ScriptBroke", "broken");
    });
    Result r;
    TPExport::createPreviewWithCompletion(docInto(r));
    EXPECT_EQ(r.calls, 1);
    EXPECT_EQ(sketch::treeAsDictionaryDescription(*m), before) << (throws ? "throws" : "returns");
  }
}

TEST_F(ExportRunTest, RectanglesAreCachedOnlyInPreviewAndHandOffRuns) {
  auto a = artboard("A");
  auto layer = add<sketch::MSRectangleShape>(a, "Shape", {10, 10, 20, 20});
  auto copy1 = tpDuplicateForExport(layer);
  auto copy2 = tpDuplicateForExport(layer);
  // copy2 is moved 10 right and 20 down from copy1's origin at 10,10.
  copy2->setOrigin({20, 30});
  std::vector<gfx::Rect> seen;
  onEntry([&](const std::string&) {
    auto self = TPExport::sharedInstance();
    // A rect cached for copy1 is looked up through copy2. In the preview it comes back shifted by
    // that offset: 5+10=15 and 6+20=26. The web export caches nothing and returns an empty rect.
    self->cacheRect({5, 6, 30, 40}, copy1, copy1->absoluteRect());
    seen.push_back(self->cachedRectForLayer(copy2, copy2->absoluteRect()));
  });
  Result r;
  TPExport::createPreviewWithCompletion(docInto(r));
  TPExport::exportHTMLForEmail(false, docInto(r));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (gfx::Rect{15, 26, 30, 40}));
  EXPECT_EQ(seen[1], gfx::Rect{});
  // The cache is dropped when the run ends.
  EXPECT_FALSE(TPExport::sharedInstance()->exportRectCache);
}

TEST_F(ExportRunTest, TheExportRectangleHoldsTheTrimmedBounds) {
  auto a = artboard("A", 100);
  auto layer = add<sketch::MSRectangleShape>(a, "Shape", {10, 10, 20, 20});
  // The artboard sits at x 100, so the layer at 10,10 exports at 110,10.
  EXPECT_EQ(TPExport::exportLRectForLayer(layer), (gfx::Rect{110, 10, 20, 20}));
  // A shadow offset 5 to the left widens the bounds leftwards: x goes from 110 to 105 and width
  // from 20 to 25, while the right edge stays at 130.
  sketch::addShadow(*layer, {true, -5, 0, 0, 0});
  EXPECT_EQ(TPExport::exportLRectForLayer(layer), (gfx::Rect{105, 10, 25, 20}));
  std::string path = tmp + "/layer.png";
  // At scale 2 the trimmed width of 25 gives a 50-pixel image. The artboard still holds one layer,
  // so no export copy is left behind.
  EXPECT_TRUE(TPExport::exportLayer(layer, path, 2));
  auto image = gfx::readImageFile(path);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 50);
  EXPECT_EQ(a->layers().size(), 1u);
}

TEST_F(ExportRunTest, AnArtboardsPictureIsDrawnAtTheAskedScale) {
  auto a = artboard("A", 100);  // 200 x 100
  struct Case {
    float scale;
    int width, height;
  };
  // Sizes are rounded to whole pixels: 0.333 turns 200 by 100 into 66.6 and 33.3, giving 67 and
  // 33. A scale of 0 draws at the artboard's own size, as scale 1 does.
  for (const auto& c : {Case{1, 200, 100}, Case{1.5f, 300, 150}, Case{0.333f, 67, 33}, Case{0, 200, 100}}) {
    auto path = TPExport::exportArtboard(a, c.scale);
    ASSERT_TRUE(path) << c.scale;
    auto image = gfx::readImageFile(*path);
    ASSERT_TRUE(image) << c.scale;
    EXPECT_EQ(image->width(), c.width) << c.scale;
    EXPECT_EQ(image->height(), c.height) << c.scale;
  }
}

TEST_F(ExportRunTest, ModelDataDropsBridgedObjectsAndReportsWhatCannotBeWritten) {
  auto self = TPExport::sharedInstance();
  // The layer is a bridged object and is dropped from the output, while a string that only starts
  // with "<MO" is kept as text.
  rt::Value model = rt::Value::dictOf({{"name", "<MO string stays"}, {"layer", rt::Value(page)}, {"n", 1}});
  auto json = self->dataWithJSONObject(model);
  ASSERT_TRUE(json);
  auto back = ns::parseJSON(*json);
  EXPECT_EQ((*back)["name"], rt::Value("<MO string stays"));
  EXPECT_FALSE(back->contains("layer"));

  // A byte value cannot be written, so the call returns nothing and shows one alert, answered by
  // the queued "OK".
  appkit::ScriptedResponder::shared().pushAnswer("OK");
  EXPECT_FALSE(self->dataWithJSONObject(rt::Value::dictOf({{"bad", rt::Value(rt::Value::Bytes{1, 2})}})));
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Unfourtnatly the export failed. Please send this to support@zeltoapp.com");
  // The failure also writes a debug file under the temporary folder and opens it; its text starts
  // with the failing key followed by " -> ".
  ASSERT_EQ(sketch::openedFiles().size(), 1u);
  const std::string& file = sketch::openedFiles()[0];
  EXPECT_EQ(file.rfind(tmp + "/com.zeltoapp.ZeltoSketchPlugin/zelto-debug-", 0), 0u) << file;
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.rfind("bad -> ", 0), 0u);
}

// The run copies layers, marks them and takes its changes back: none of it
// is a step the user can undo, and the page is left as it was.
TEST_F(ExportRunTest, APageRunAddsNoUndoStep) {
  auto home = artboard("Home");
  auto row = add<sketch::MSLayerGroup>(home, "Row", {0, 0, 200, 50});
  add<sketch::MSRectangleShape>(row, "Box", {10, 10, 40, 20});
  add<sketch::MSOvalShape>(row, "Photo", {60, 10, 20, 20});
  auto text = add<sketch::MSTextLayer>(home, "Title", {10, 60, 120, 20});
  text->setStringValue("Title");
  auto card = master("Card");
  add<sketch::MSRectangleShape>(card, "Part", {0, 0, 50, 40});
  instanceOf(home, card, {100, 60, 100, 40});
  // Setting up the fixture left undo steps; clearing them and encoding the page first means only
  // the run's own changes count.
  document->undoManager()->removeAllActions();
  const auto before = sketch::LayerCoding::encode(*page);

  Result r;
  TPExport::createPreviewWithCompletion(docInto(r));
  // Lets any work the run scheduled finish before the undo stack is checked.
  ns::RunLoop::main().advance(1);
  ASSERT_TRUE(r.document) << (r.error ? r.error->localizedDescription() : "no result");
  EXPECT_FALSE(document->undoManager()->canUndo()) << document->undoManager()->undoActionName();
  // The same number of top-level layers as before shows that the copies the run made were removed.
  EXPECT_EQ(sketch::LayerCoding::encode(*page)["layers"].array().size(), before["layers"].array().size());
}

}  // namespace
}  // namespace zelto::test
