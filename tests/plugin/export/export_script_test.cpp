/*
 * Runs the export script's page run and single-layer run end to end on the fixture's document
 * through the shared TPExport. It checks what they write, which alerts they show, how long they
 * take on the test clock and what they leave on the page. ExportScriptTest's helpers read a run's
 * outcome, screen names, alert texts, page layers with frames and master trees, so each test
 * compares state before and after a run. Alert answers are queued on ScriptedResponder ahead of a
 * run. The last tests call the script's parts directly: writeJson, the bundled script text and
 * MochaJSDelegate.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/appkit/alert.h"
#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"
#include "plugin/export/script/export/utils.h"
#include "plugin/export/script/lib/mocha_js_delegate.h"
#include "plugin/export/script/send_to_zelto.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/model/app_document.h"
#include "plugin/model/screen.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;
using appkit::ScriptedResponder;

class ExportScriptTest : public ExportTest {
 protected:
  struct Outcome {
    int calls = 0;
    std::shared_ptr<TDAppDocument> document;
    std::optional<ns::Error> error;
  };
  Outcome preview() {
    // The tests rely on the run finishing inside the start call: out is read as soon as it
    // returns, and the completion holds it by reference.
    Outcome out;
    TPExport::createPreviewWithCompletion([&](const std::shared_ptr<TDAppDocument>& d, const std::optional<ns::Error>& e) {
      ++out.calls;
      out.document = d;
      out.error = e;
    });
    return out;
  }
  std::vector<std::string> screenNames(const TDAppDocument& doc) {
    std::vector<std::string> out;
    // Each screen keeps the object ID of the artboard it came from, which is looked up on the page
    // to get back a readable name.
    for (const auto& s : doc.appModel->screens) out.push_back(page->layerWithID(s->modelID)->name());
    return out;
  }
  std::vector<std::string> alertMessages() {
    std::vector<std::string> out;
    for (const auto& alert : ScriptedResponder::shared().alerts()) out.push_back(alert.messageText);
    return out;
  }
  // Every layer of the page with its frame: a copy left behind, or a layer
  // moved, shows here (stored values the run keeps do not).
  std::vector<std::string> pageLayers() {
    std::vector<std::string> out;
    for (const auto& l : page->allDescendants()) {
      const gfx::Rect& f = l->frame();
      out.push_back(l->objectID() + " " + std::to_string(f.x) + "," + std::to_string(f.y) + "," + std::to_string(f.width) +
                    "," + std::to_string(f.height));
    }
    return out;
  }
  // The folder a page's package is written to; a cancelled run must leave no model file in it.
  std::string packagePath() { return TPExport::exportPathForSelectedPageOf(document); }
  std::string masters() {
    std::string out;
    // The tree descriptions of every master are joined, so a change to any one of them shows as a
    // different string.
    for (const auto& m : document->documentData()->allSymbols()) out += sketch::treeAsDictionaryDescription(*m);
    return out;
  }
  // Three artboards, the middle one using a master on a page of its own.
  void threeArtboards() {
    // The master sits at x 3000 on its own "Symbols" page, away from the artboards at 0, 300 and
    // 600.
    auto m = master("Card", 3000);
    add<sketch::MSRectangleShape>(m, "Dot", {5, 5, 10, 10});
    document->documentData()->addPage("Symbols")->addLayer(m);
    artboard("A");
    instanceOf(artboard("B", 300), m);
    artboard("C", 600);
  }
};

TEST_F(ExportScriptTest, APageRunWritesItsScreensFromTheLastArtboardOneTickEach) {
  threeArtboards();
  // The walk takes one tick per artboard, 0.05 each on the test clock, so three artboards take
  // 0.15. Screens come out last artboard first.
  double start = ns::Clock::now();
  auto out = preview();
  ASSERT_TRUE(out.document);
  EXPECT_FALSE(out.error);
  EXPECT_EQ(screenNames(*out.document), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_NEAR(ns::Clock::now() - start, 0.15, 1e-6);
  // There is one progress alert, with only a Cancel button, showing the final count, and stopCode
  // is set on it.
  auto alerts = ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Processing...");
  EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"Cancel"});
  EXPECT_EQ(alerts[0].informativeText, "Completed 3 out of 3 Artboards.");
  EXPECT_TRUE(alerts[0].stopCode);
  // No copy of the walk is left on the page.
  EXPECT_EQ(page->layers().size(), 3u);
}

TEST_F(ExportScriptTest, OneArtboardCompletesOneOutOfOneAndAnUnchangedPageShowsNoAlert) {
  artboard("Only");
  auto first = preview();
  ASSERT_TRUE(first.document);
  ASSERT_EQ(ScriptedResponder::shared().alerts().size(), 1u);
  EXPECT_EQ(ScriptedResponder::shared().alerts()[0].informativeText, "Completed 1 out of 1 Artboards.");
  // Once the log is reset, a second run on the unchanged page shows no progress alert but still
  // writes its one screen.
  ScriptedResponder::shared().reset();
  auto again = preview();
  ASSERT_TRUE(again.document);
  EXPECT_EQ(screenNames(*again.document), std::vector<std::string>{"Only"});
  EXPECT_TRUE(ScriptedResponder::shared().alerts().empty());
}

TEST_F(ExportScriptTest, CancellingWritesNothingLeavesNoCopyAndRestoresTheMasters) {
  threeArtboards();
  artboard("D", 900);
  auto pageBefore = pageLayers();
  std::string mastersBefore = masters();
  struct Case {
    const char* what;
    std::optional<std::string> cancellingAnswer;
    double seconds;  // three ticks when the timer ends "Cancelling...", two when "Abort" does
  };
  for (const Case& c : {Case{"timer ends it", std::nullopt, 0.15}, Case{"Abort", "Abort", 0.10}}) {
    ScriptedResponder::shared().reset();
    // Each case queues a Cancel for the progress alert. Then either no answer is queued for
    // "Cancelling...", so the timer ends the run, or "Abort" is queued.
    ScriptedResponder::shared().pushAnswer(std::string("Cancel"), "Processing...", 2);
    if (c.cancellingAnswer) ScriptedResponder::shared().pushAnswer(*c.cancellingAnswer, "Cancelling...", 0);
    double start = ns::Clock::now();
    auto out = preview();
    EXPECT_EQ(out.calls, 1) << c.what;
    EXPECT_FALSE(out.document) << c.what;
    ASSERT_TRUE(out.error) << c.what;
    EXPECT_EQ(out.error->code, -999) << c.what;
    EXPECT_NEAR(ns::Clock::now() - start, c.seconds, 1e-6) << c.what;
    EXPECT_EQ(alertMessages(), (std::vector<std::string>{"Processing...", "Cancelling..."})) << c.what;
    // A cancelled run writes no model file and puts back every layer frame and master tree it
    // touched.
    EXPECT_FALSE(fs::exists(packagePath() + "/app.zeltoSketchExport")) << c.what;
    EXPECT_EQ(pageLayers(), pageBefore) << c.what;
    EXPECT_EQ(masters(), mastersBefore) << c.what;
    // No tick comes after the run.
    ns::RunLoop::main().advance(1);
    EXPECT_EQ(pageLayers(), pageBefore) << c.what;
  }
}

TEST_F(ExportScriptTest, AFailedPageRunShowsItsAlertAndTheCallerHearsNoResult) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> alerts;
  };
  // A NaN stored as a page property cannot be written as JSON, so the run fails after the progress
  // alert. It shows the JSON debug alert and then the general failure alert.
  auto brokenModel = [&] {
    artboard("A");
    TPHostAccess::setZeltoModelProperty("broken", std::numeric_limits<double>::quiet_NaN(), page);
  };
  // The inner group fails while the outer group's copy is on the page.
  auto brokenWalk = [&] {
    auto a = artboard("A");
    auto outer = add<sketch::MSLayerGroup>(a, "Group", {10, 10, 20, 20});
    auto inner = add<sketch::MSLayerGroup>(outer, "Inner", {0, 0, 20, 20});
    add<sketch::MSRectangleShape>(inner, "Shape", {0, 0, 20, 20});
    sketch::MSLayerGroup::staticClass().hookSelector(
        "resizeToFitChildrenWithOption:", rt::HookPosition::Instead, [calls = 0](rt::HookInfo&) mutable {
          if (++calls == 2) throw rt::Exception("Broken", "no fit");
        });
  };
  // Each failure shows its own alerts, but the completion always gets the no-result code, and the
  // page ends with the layers and frames it started with.
  const std::vector<Case> cases = {
      {"no artboards", [] {}, {"Page has no artboards"}},
      {"model not serialisable", brokenModel,
       {"Processing...", "Unfourtnatly the export failed. Please send this to support@zeltoapp.com",
        "Unfortunately the export failed. Contact us support@zeltoapp.com"}},
      {"script error", brokenWalk, {"Something went wrong"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // TearDown then SetUp gives each case a fresh document, page and alert log, since arrange adds
    // layers and a hook.
    TearDown();
    SetUp();
    c.arrange();
    auto before = pageLayers();
    auto out = preview();
    EXPECT_EQ(out.calls, 1);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->code, kExportNoResultCode);
    EXPECT_EQ(alertMessages(), c.alerts);
    EXPECT_EQ(pageLayers(), before);
  }
}

TEST_F(ExportScriptTest, TheSingleLayerRunWritesOneComponentOrReportsAnEmptyPath) {
  auto a = artboard("A");
  auto group = add<sketch::MSLayerGroup>(a, "Card", {10, 10, 50, 20});
  add<sketch::MSRectangleShape>(group, "Shape", {0, 0, 50, 20});
  struct Result {
    std::string path;
    std::optional<ns::Error> error;
  } none, one;
  auto run = [](Result& r) {
    TPExport::exportSelectionForInteractionsWithCompletion([&r](const std::string& p, const std::optional<ns::Error>& e) {
      r.path = p;
      r.error = e;
    });
  };
  // With nothing selected the run fails with an empty path, the export error domain and a general
  // alert.
  run(none);
  EXPECT_EQ(none.path, "");
  ASSERT_TRUE(none.error);
  EXPECT_EQ(none.error->domain, "com.zeltoapp.Export");
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"Something went wrong"});

  // With the group selected it becomes the one component. The model file has no screens and an
  // empty theme, and the component keeps the group's name and its single child as a subview.
  document->documentData()->changeSelectionTo(rt::Value(std::shared_ptr<sketch::MSLayer>(group)));
  run(one);
  EXPECT_FALSE(one.error);
  std::ifstream in(one.path + "/app.zeltoSketchExport");
  auto model = ns::parseJSON(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(model);
  EXPECT_EQ((*model)["screens"], rt::Value(rt::Value::Array{}));
  EXPECT_EQ((*model)["theme"], rt::Value(rt::Value::Dictionary{}));
  ASSERT_EQ((*model)["components"].size(), 1u);
  EXPECT_EQ((*model)["components"].at(0)["name"], "Card");
  EXPECT_EQ((*model)["components"].at(0)["subviews"].size(), 1u);
}

TEST_F(ExportScriptTest, TheModelFileHasThePagesPropertiesOnTop) {
  // A model property set on the page ends up among the file's top-level keys, next to the fixed
  // app keys.
  TPHostAccess::setZeltoModelProperty("name", "Custom", page);
  script::ExportScriptState s;
  s.doc = document;
  TPExport::sharedInstance()->exportedDocument = document;
  // updatePaths runs once the document is set on both the state and the shared export; writeJson
  // then writes the one screen given and returns the file's path.
  script::updatePaths(s);
  auto path = script::writeJson(s, {rt::Value::dictOf({{"model_class", "TDModelScreen"}})}, {});
  ASSERT_TRUE(path);
  std::ifstream in(*path);
  auto model = ns::parseJSON(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(model);
  // The page carries an ID under kZeltoPageIDKey, which the file repeats as sketchPageID.
  std::string pageID = TPHostAccess::valueForKey(script::kZeltoPageIDKey, page).string();
  EXPECT_FALSE(pageID.empty());
  rt::Value expected = rt::Value::dictOf(
      {{"name", "Custom"},
       {"model_class", "TDModelApp"},
       {"sketchPageID", pageID},
       {"screens", rt::Value::arrayOf({rt::Value::dictOf({{"model_class", "TDModelScreen"}})})},
       {"sketch_plugin_version", "1.09.09"},
       {"model_version", 0.1},
       {"uniqueVarsPerScreen", false},
       {"theme", rt::Value::dictOf({{"model_class", "TDModelTheme"}, {"fonts", rt::Value::Array{}}})}});
  EXPECT_EQ(*model, expected);
}

TEST_F(ExportScriptTest, TheScriptTextListsItsFilesMainFirst) {
  std::vector<std::string> files;
  std::istringstream text(tp_exportScript);
  for (std::string line; std::getline(text, line);)
    if (line.rfind("// JS File: ", 0) == 0) files.push_back(line.substr(12));
  EXPECT_EQ(files, (std::vector<std::string>{"send_to_zelto", "lib/MochaJSDelegate", "export/ScreenTemplate",
                                             "export/predicates", "export/dialog", "export/utils", "export/export",
                                             "export/color", "export/text", "export/fonts"}));
}

TEST_F(ExportScriptTest, EachDelegateHasAClassOfItsOwnAnsweringItsSelectors) {
  int calls = 0;
  // Both delegates answer the same selector. calls adds 1 and then 10, so a total of 11 shows each
  // perform reached only its own handler, once.
  auto first = script::MochaJSDelegate::make({{"processItems:", [&](const rt::Value&) { ++calls; }}});
  auto second = script::MochaJSDelegate::make({{"processItems:", [&](const rt::Value&) { calls += 10; }}});
  // Distinct registered class names keep the two delegates' handler tables apart.
  EXPECT_NE(first->objcClass().name(), second->objcClass().name());
  EXPECT_TRUE(rt::NSClassFromString(first->objcClass().name()));
  EXPECT_TRUE(first->respondsToSelector("processItems:"));
  EXPECT_FALSE(first->respondsToSelector("other:"));
  first->perform("processItems:", rt::Value());
  second->perform("processItems:", rt::Value());
  EXPECT_EQ(calls, 11);
}

}  // namespace
}  // namespace zelto::test
