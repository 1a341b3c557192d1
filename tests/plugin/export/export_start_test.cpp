/*
 * Checks that each TPExport start runs only its own script entry and keeps its completion on the
 * shared instance instead of calling it. SetUp loads the plugin, opens a document and registers
 * all five entries so they record their names in called. TearDown removes them before the host
 * fixture tears down. The test then fires the kept completion through docCompletionBlock or
 * fileCompletionBlock and checks that it reaches the caller.
 */
#include "platform/sketch/co_script.h"
#include "plugin/export/tp_export.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto::test {
namespace {

constexpr const char* kEntries[] = {"previewInBrowser", "exportWebCode", "exportEmailCode", "exportHandoffCode",
                                    "exportSelectedLayer"};

class ExportStartTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    loadPlugin();
    openDocument();
    for (const char* entry : kEntries)
      sketch::COScript::registerFunction(entry, [this, entry](const rt::Value&, sketch::ScriptState&) {
        called.push_back(entry);
        return rt::Value();
      });
  }
  void TearDown() override {
    for (const char* entry : kEntries) sketch::COScript::removeFunction(entry);
    HostTest::TearDown();
  }

  std::vector<std::string> called;
};

TEST_F(ExportStartTest, EachStartRunsItsScriptEntryAndKeepsItsCompletion) {
  std::string answered;
  auto onDocument = [&answered](std::string tag) {
    return [&answered, tag](const rt::ObjectPtr&, const std::optional<ns::Error>&) { answered = tag; };
  };
  struct Case {
    std::function<void()> start;
    const char* entry;
    bool pageRun;
  };
  const std::vector<Case> cases = {
      {[&] { TPExport::createPreviewWithCompletion(onDocument("previewInBrowser")); }, "previewInBrowser", true},
      {[&] { TPExport::exportHTMLForEmail(false, onDocument("exportWebCode")); }, "exportWebCode", true},
      {[&] { TPExport::exportHTMLForEmail(true, onDocument("exportEmailCode")); }, "exportEmailCode", true},
      {[&] { TPExport::exportSpecsWithCompletion(onDocument("exportHandoffCode")); }, "exportHandoffCode", true},
      {[&] {
         TPExport::exportSelectionForInteractionsWithCompletion(
             [&answered](const std::string&, const std::optional<ns::Error>&) { answered = "exportSelectedLayer"; });
       },
       "exportSelectedLayer", false},
  };
  for (const auto& c : cases) {
    called.clear();
    answered.clear();
    c.start();
    EXPECT_EQ(called, std::vector<std::string>{c.entry});
    // Kept for the run's result, which the script reports later.
    EXPECT_EQ(answered, "");
    auto shared = TPExport::sharedInstance();
    if (c.pageRun)
      shared->docCompletionBlock()(nullptr, std::nullopt);
    else
      shared->fileCompletionBlock()("", std::nullopt);
    EXPECT_EQ(answered, c.entry);
  }
  // After every start has been completed, the exporting flag is clear.
  EXPECT_FALSE(tp_isExporting);
}

}  // namespace
}  // namespace zelto::test
