/*
 * Tests how TPCOScript runs the export script. Each entry method passes tp_exportScript plus a
 * call to the matching script function to the COScript bridge. It keeps tp_isExporting raised for
 * the run and sends script errors to the log. The fixture registers native functions under the
 * entry names, so a call from the script records what the entry saw and then sets a script global.
 * Later runs can then show whether globals were reset. TearDown removes every registered function
 * so no entry outlives its test.
 */
#include "platform/sketch/co_script.h"
#include "platform/sketch/plugin_context.h"
#include "plugin/export/tp_co_script.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto::test {
namespace {

// Error-callback name that the runner's error log lines carry; tests search the log for it.
constexpr const char* kErrorCallback = "-[TPCOScript coscript:hadError:onLineNumber:atSourceURL:]";

// What one call of a script entry saw.
struct EntryRun {
  rt::Value context;
  // The full source the engine was given, compared against the script plus its call line.
  std::string source;
  // tp_isExporting as it stood while the entry ran.
  bool exporting = false;
  // The "runs" global as found on entry. It is null when the run began with fresh globals.
  rt::Value globalBefore;
};

class COScriptRunnerTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    document = loadPluginWithContext();
  }
  void TearDown() override {
    // Functions are removed before the base teardown so an entry defined here cannot answer a call
    // in a later test.
    for (const auto& name : defined) sketch::COScript::removeFunction(name);
    HostTest::TearDown();
  }

  // Defines `name` for the script; each call is recorded, then `body` runs.
  void define(const std::string& name, std::function<void()> body = {}) {
    defined.push_back(name);
    // Each call records context, source, flag and the prior "runs" global, then sets "runs" to 1.
    // A run that reused globals would therefore see 1. The native function returns a null value to
    // the script.
    sketch::COScript::registerFunction(name, [this, body](const rt::Value& context, sketch::ScriptState& state) {
      runs.push_back({context, state.source, tp_isExporting, state.globals["runs"]});
      state.globals.set("runs", 1);
      if (body) body();
      return rt::Value();
    });
  }

  static std::string callLine(const std::string& entry) {
    // The leading newline puts the call on a line of its own after the script, which is the line
    // that unknown-entry errors report.
    return "\n" + entry + "([TPSketch staticJSContextWithCurrentDoc]);";
  }

  std::vector<std::string> linesContaining(const std::string& text) const {
    // Keeps the log lines containing `text`, in log order.
    std::vector<std::string> out;
    for (const auto& line : logLines())
      if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
  }

  std::shared_ptr<sketch::MSDocument> document;
  std::vector<std::string> defined;
  std::vector<EntryRun> runs;
};

TEST_F(COScriptRunnerTest, EachEntryMethodCallsItsScriptEntryWhileExporting) {
  using Method = void (TPCOScript::*)();
  struct Case {
    Method method;
    const char* entry;
  };
  // Each TPCOScript method must call exactly one script entry, the one paired with it. The flag
  // must be up during that call and down after it, and the source must be the export script plus
  // that entry's call line.
  for (const auto& c : {Case{&TPCOScript::previewStarlane, "previewInBrowser"},
                        Case{&TPCOScript::exportWebCode, "exportWebCode"},
                        Case{&TPCOScript::exportEmailCode, "exportEmailCode"},
                        Case{&TPCOScript::exportHandoffCode, "exportHandoffCode"},
                        Case{&TPCOScript::exportSelectedLayer, "exportSelectedLayer"}}) {
    // Runs are cleared per method, while each defined entry stays registered until TearDown.
    runs.clear();
    define(c.entry);
    (TPCOScript::sharedInstance().get()->*c.method)();
    ASSERT_EQ(runs.size(), 1u) << c.entry;
    EXPECT_TRUE(runs[0].exporting) << c.entry;
    EXPECT_EQ(runs[0].source, tp_exportScript + callLine(c.entry));
    EXPECT_FALSE(tp_isExporting);
  }
  EXPECT_NE(tp_exportScript.find("// JS File: send_to_zelto\n"), std::string::npos);
  // Successful runs write nothing to the log.
  EXPECT_TRUE(logLines().empty());
}

// The context passed to the entry holds the document, the selection at call time, the command and
// the plugin. The second call, made after clearing the selection, sees it empty, so the context is
// rebuilt for each call.
TEST_F(COScriptRunnerTest, TheEntryGetsTheContextWithTheSelectionAtTheTimeOfTheCall) {
  auto artboard = std::static_pointer_cast<sketch::MSLayerGroup>(document->currentPage()->layers().at(0));
  auto box = artboard->layers().at(1);
  define("previewInBrowser");
  document->documentData()->changeSelectionTo(rt::Value::arrayOf({box}));
  TPCOScript::sharedInstance()->previewStarlane();
  ASSERT_EQ(runs.size(), 1u);
  const rt::Value& context = runs[0].context;
  EXPECT_EQ(context["document"], rt::Value(document));
  EXPECT_EQ(context["selection"], rt::Value::arrayOf({box}));
  EXPECT_TRUE(context["command"].as<sketch::MSPluginCommand>());
  EXPECT_TRUE(context["plugin"].as<sketch::MSPluginBundle>());

  document->documentData()->changeSelectionTo(rt::Value());
  TPCOScript::sharedInstance()->previewStarlane();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].context["selection"].size(), 0u);
}

// The first run sets "runs", yet the second still finds it null, so each run gets new script
// globals.
TEST_F(COScriptRunnerTest, EveryRunStartsWithFreshScriptGlobals) {
  define("exportWebCode");
  TPCOScript::sharedInstance()->exportWebCode();
  TPCOScript::sharedInstance()->exportWebCode();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].globalBefore.isNull());
  EXPECT_TRUE(runs[1].globalBefore.isNull());
}

// Two failure paths are covered: the entry throwing, and executeString: itself throwing through a
// hook that replaces it. In both, the flag was up during the run, is down afterwards, and exactly
// one log line names the matching failure.
TEST_F(COScriptRunnerTest, ExportingIsLoweredHoweverTheRunEnds) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"script error", [this] { define("exportHandoffCode", [] { throw rt::Exception("boom"); }); },
       "] - JS Exception: boom (script line "},
      {"host raises",
       [this] {
         define("exportHandoffCode");
         sketch::COScript::staticClass().hookSelector("executeString:", rt::HookPosition::Instead, [this](rt::HookInfo&) {
           // The hook records a run itself, because with executeString: replaced the entry never
           // runs.
           runs.push_back({rt::Value(), "", tp_isExporting, rt::Value()});
           throw rt::Exception("engine failed");
         });
       },
       "-[TPCOScript call:] [Line "},
  };
  for (const auto& c : cases) {
    // Each case gets its own SetUp and TearDown so its registration and hook are undone. The
    // fixture's posts and runs are then cleared by hand.
    SetUp();
    c.arrange();
    TPCOScript::sharedInstance()->exportHandoffCode();
    ASSERT_EQ(runs.size(), 1u) << c.name;
    EXPECT_TRUE(runs[0].exporting) << c.name;
    EXPECT_FALSE(tp_isExporting) << c.name;
    ASSERT_EQ(logLines().size(), 1u) << c.name;
    EXPECT_NE(logLines()[0].find(c.logged), std::string::npos) << logLines()[0];
    TearDown();
    posts.clear();
    runs.clear();
  }
}

TEST_F(COScriptRunnerTest, ScriptErrorsAreLoggedWithTheirScriptLine) {
  define("exportSelectedLayer", [] { throw sketch::ScriptError("TypeError: layer is null", 12); });
  TPCOScript::sharedInstance()->exportSelectedLayer();
  auto lines = linesContaining(kErrorCallback);
  ASSERT_EQ(lines.size(), 1u);
  // rfind at position 0 checks that the line begins with the error prefix and the callback name.
  EXPECT_EQ(lines[0].rfind(std::string("[ERROR] Error ") + kErrorCallback + " [Line ", 0), 0u);
  EXPECT_NE(lines[0].find("] - JS Exception: TypeError: layer is null (script line 12)"), std::string::npos);
}

TEST_F(COScriptRunnerTest, AnUnknownEntryIsReportedOnTheCallLine) {
  sketch::COScript::removeFunction("previewInBrowser");  // the script as if it lacked the entry
  TPCOScript::sharedInstance()->previewStarlane();
  const auto lastLine = std::count(tp_exportScript.begin(), tp_exportScript.end(), '\n') + 2;
  auto lines = linesContaining(kErrorCallback);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("JS Exception: ReferenceError: Can't find variable: previewInBrowser (script line " +
                          std::to_string(lastLine) + ")"),
            std::string::npos)
      << lines[0];
  EXPECT_FALSE(tp_isExporting);
}

TEST_F(COScriptRunnerTest, WithoutTheBridgeNothingRunsAndNothingIsLogged) {
  define("previewInBrowser");
  // With the COScript class hidden the runner finds no bridge. No entry runs, nothing is logged
  // and the flag stays down.
  rt::setClassHidden("COScript", true);
  TPCOScript::sharedInstance()->previewStarlane();
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(logLines().empty());
  EXPECT_FALSE(tp_isExporting);
}

TEST_F(COScriptRunnerTest, AnEngineWithoutErrorControllerStillRuns) {
  define("previewInBrowser");
  // staticClass answers a const class, hence the cast. Without setErrorController: the entry still
  // runs once and nothing is logged.
  const_cast<rt::Class&>(sketch::COScript::staticClass()).removeInstanceSelector("setErrorController:");
  TPCOScript::sharedInstance()->previewStarlane();
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_TRUE(logLines().empty());
}

}  // namespace
}  // namespace zelto::test
