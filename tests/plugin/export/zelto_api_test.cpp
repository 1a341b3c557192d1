/*
 * Tests ZeltoAPI's entry points. Two of them answer whether a document or layer holds plug-in
 * layout data, and prepareForExportWithInputDocument saves a copy of a document stripped of
 * plug-in data. ZeltoAPITest calls selectors by name through the runtime, so each call also checks
 * that the class answers that selector. PrepareTest builds one page with two artboards, a stack
 * group and masters with and without layout, and records the document's encoded form. After each
 * run it compares that form to show the input is unchanged. The menu flow for third-party export
 * and the storyboard's e-mail preview sheet are tested here too.
 */
#include "plugin/export/zelto_api.h"

#include <filesystem>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "platform/sketch/co_script.h"
#include "platform/sketch/document_file.h"
#include "platform/sketch/host_faults.h"
#include "plugin/export/prepare_third_party.h"
#include "plugin/host/flags.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/model/view_padding.h"
#include "tests/plugin/export/export_fixture.h"

namespace zelto::test {
namespace {

class ZeltoAPITest : public ExportTest {
 protected:
  // Looks the class up by name and fails the test if the class or selector is missing; in that
  // case it returns an empty value instead of calling.
  rt::Value callByName(const std::string& selector, const std::vector<rt::Value>& arguments) {
    const rt::Class* api = rt::NSClassFromString("ZeltoAPI");
    EXPECT_TRUE(api && api->respondsToClassSelector(selector)) << selector;
    return api ? api->performClassSelector(selector, arguments) : rt::Value();
  }
  // Asks about the fixture's document through the selector.
  bool hasZeltoProperties() { return callByName("doesDocumentHaveZeltoProperties:", {document}).boolValue(); }
  // A padding with top 10; setting it on a group inside an artboard is enough for the document to
  // count.
  static std::shared_ptr<TDModelViewPadding> padding() {
    auto p = TDModel::create<TDModelViewPadding>();
    p->top = 10;
    return p;
  }
};

// Builds the answer step by step. A shape's constraints count only when automatic is off. Padding
// counts inside an artboard but not directly on the page. A symbol instance counts through a stack
// in its master.
TEST_F(ZeltoAPITest, TheDocumentAndLayerTests) {
  auto a = artboard("A");
  auto group = add<sketch::MSLayerGroup>(a, "Group", {0, 0, 100, 50});
  auto shape = add<sketch::MSRectangleShape>(group, "Shape", {0, 0, 10, 10});
  EXPECT_FALSE(hasZeltoProperties());

  struct Case {
    const char* what;
    std::function<void()> build;
    bool answer;
  };
  const std::vector<Case> cases = {
      {"automatic empty set", [&] { setTp_constraints(shape, TDModel::create<TDModelViewConstraints>()); }, false},
      {"automatic off",
       [&] {
         auto constraints = TDModel::create<TDModelViewConstraints>();
         constraints->automatic = false;
         setTp_constraints(shape, constraints);
       },
       true},
  };
  // Cases run in order on the same shape, each replacing its constraints. The group is asked, so
  // the answer covers data on its descendant.
  for (const auto& c : cases) {
    c.build();
    EXPECT_EQ(callByName("doesLayerHaveZeltoProperties:", {group}).boolValue(), c.answer) << c.what;
  }
  // Cleared so the checks below depend on padding alone.
  setTp_constraints(shape, nullptr);

  // Layout data directly on the page does not count.
  auto loose = add<sketch::MSLayerGroup>(page, "Loose", {0, 500, 10, 10});
  // This group sits directly on the page, outside every artboard.
  setTp_padding(loose, padding());
  // Without the page mark, the answer has to come from reading layers.
  TPHostAccess::removePageUsesAutolayout(page);  // as a document made elsewhere would be
  EXPECT_FALSE(hasZeltoProperties());
  // A padded group in an artboard marks its page.
  setTp_padding(group, padding());
  // Finding the padded group inside artboard "A" makes the answer true and also sets the page's
  // autolayout mark.
  EXPECT_TRUE(hasZeltoProperties());
  EXPECT_TRUE(TPHostAccess::isPageUsingAutolayout(page));

  // A symbol instance whose master holds a stack passes.
  auto m = master("Stacked");
  auto stack = add<sketch::MSLayerGroup>(m, "Stack", {0, 0, 100, 40});
  // The stack is in the master only; the instance placed in "A" is what gets asked.
  tp_setAsStackGroup(stack);
  EXPECT_TRUE(ZeltoAPI::doesLayerHaveZeltoProperties(instanceOf(a, m)));
}

// If any page already carries the autolayout mark, the document answers true from that mark alone.
// The first page's padded group would have been found and marked by a read, yet it stays unmarked.
TEST_F(ZeltoAPITest, ASecondPagesMarkAnswersWithoutReadingLayers) {
  auto padded = add<sketch::MSLayerGroup>(artboard("A"), "Padded", {0, 0, 10, 10});
  setTp_padding(padded, padding());
  TPHostAccess::removePageUsesAutolayout(page);
  auto second = document->documentData()->addPage("Two");
  TPHostAccess::setPageUsesAutolayout(second);
  EXPECT_TRUE(ZeltoAPI::doesDocumentHaveZeltoProperties(document));
  // Had a layer been read, the first page would carry the mark now.
  EXPECT_FALSE(TPHostAccess::isPageUsingAutolayout(page));
}

// ---- preparing copies ----

class PrepareTest : public ExportTest {
 protected:
  // Page: artboard "A" with a stacked group holding text and an instance
  // of a master with layout; artboard "B" with an instance of a plain master.
  void SetUp() override {
    // Runs the base fixture first so document, page and tmp exist before building.
    ExportTest::SetUp();
    a = artboard("A");
    auto outer = add<sketch::MSLayerGroup>(a, "Outer", {0, 0, 150, 90});
    stack = add<sketch::MSLayerGroup>(outer, "Stack", {0, 0, 150, 60});
    text = add<sketch::MSTextLayer>(stack, "Text", {0, 0, 40, 17});
    text->setStringValue("Hello");
    add<sketch::MSRectangleShape>(stack, "Box", {0, 20, 40, 10});
    tp_setAsStackGroup(stack);
    laidOut = master("Laid out");
    auto inner = add<sketch::MSRectangleShape>(laidOut, "Inner", {0, 0, 50, 20});
    // Pinned constraints give the "Laid out" master layout data of its own.
    setTp_constraints(inner, pinned());
    // Placed below the stack's outer group in "A" with an explicit frame.
    instanceOf(a, laidOut, {0, 60, 100, 40});
    b = artboard("B", 400);
    plain = master("Plain", 2400);
    add<sketch::MSRectangleShape>(plain, "Dot", {0, 0, 10, 10});
    instanceOf(b, plain);
    // Encoded once after building, so every test can compare the input's encoded form afterwards.
    inputBefore = sketch::DocumentFile::encode(*document->documentData());
  }

  // Saves the prepared copy to tmp/out.sketch and drives the main run loop until idle so the
  // completion runs. It expects exactly one completion call. On success it reopens the saved file.
  // When the completion passes no document it returns nullptr, and it stores the error if asked.
  std::shared_ptr<sketch::MSDocument> prepared(const rt::Value& ids, std::optional<ns::Error>* error = nullptr) {
    std::string path = tmp + "/out.sketch";
    std::shared_ptr<sketch::MSDocument> result;
    int calls = 0;
    ZeltoAPI::prepareForExportWithInputDocument(document, path, ids,
                                                [&](const std::shared_ptr<sketch::MSDocument>& d,
                                                    const std::optional<ns::Error>& e) {
                                                  ++calls;
                                                  result = d;
                                                  if (error) *error = e;
                                                });
    ns::RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, 1);
    return result ? sketch::DocumentController::shared().openDocument(path) : nullptr;
  }
  // True when any layer under the group has model properties or a view type stored.
  static bool anyPluginValue(const std::shared_ptr<sketch::MSLayerGroup>& group) {
    for (const auto& layer : group->allDescendants())
      if (!TPHostAccess::valueForKey(kModelPropertiesKey, layer).isNull() ||
          !TPHostAccess::valueForKey(kViewTypeKey, layer).isNull())
        return true;
    return false;
  }

  std::shared_ptr<sketch::MSArtboardGroup> a, b;
  std::shared_ptr<sketch::MSLayerGroup> stack;
  std::shared_ptr<sketch::MSTextLayer> text;
  std::shared_ptr<sketch::MSSymbolMaster> laidOut, plain;
  rt::Value inputBefore;
};

// A null id list processes artboard "A": its copy has no plug-in values left, while the input's
// encoded form matches the one taken in SetUp.
TEST_F(PrepareTest, TheSavedCopyHasNoLayoutLeftAndTheInputIsUntouched) {
  auto copy = prepared(rt::Value());
  ASSERT_TRUE(copy);
  EXPECT_EQ(sketch::DocumentFile::encode(*document->documentData()), inputBefore);
  auto copyPage = copy->currentPage();
  // Layers keep their object IDs in the copy, so the input's IDs find their counterparts.
  auto copyA = std::static_pointer_cast<sketch::MSLayerGroup>(copyPage->layerWithID(a->objectID()));
  auto copyB = std::static_pointer_cast<sketch::MSLayerGroup>(copyPage->layerWithID(b->objectID()));
  EXPECT_FALSE(anyPluginValue(copyA));
  // The copy's page has either no user info or no model properties in it.
  EXPECT_TRUE(copyPage->userInfo().size() == 0 || TPHostAccess::valueForKey(kModelPropertiesKey, copyPage).isNull());
  // The instance with layout became a group; the plain one stayed.
  EXPECT_TRUE(sketch::allSymbolInstancesInChildren(*copyA).empty());
  EXPECT_EQ(sketch::allSymbolInstancesInChildren(*copyB).size(), 1u);
  // The copy kept no file of its own and was closed after its save.
  for (const auto& open : sketch::DocumentController::shared().documents())
    EXPECT_TRUE(open == document || open == copy);
}

TEST_F(PrepareTest, OnlyTheGivenArtboardsAreProcessed) {
  // Only "B" is listed, so "A" in the copy keeps its plug-in values and its one instance.
  auto copy = prepared(rt::Value::arrayOf({b->objectID()}));
  ASSERT_TRUE(copy);
  auto copyA = std::static_pointer_cast<sketch::MSLayerGroup>(copy->currentPage()->layerWithID(a->objectID()));
  EXPECT_TRUE(anyPluginValue(copyA));
  EXPECT_EQ(sketch::allSymbolInstancesInChildren(*copyA).size(), 1u);
}

TEST_F(PrepareTest, AFailedDuplicateIsReported) {
  // Makes duplicating the document fail, so the completion gets an error and no document, and the
  // detaching flag is expected down.
  sketch::setFailsToDuplicate(true);
  std::optional<ns::Error> error;
  EXPECT_FALSE(prepared(rt::Value(), &error));
  ASSERT_TRUE(error);
  EXPECT_FALSE(tp_isDetachingForThirdParty);

  // The menu flow tells the user.
  appkit::ScriptedResponder::shared().pushAnswer(std::size_t{0});
  TPPrepareForThirdPartyExport::prepareForThirdPartyExport();
  ns::RunLoop::main().runUntilIdle();
  auto alerts = appkit::ScriptedResponder::shared().alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Something went wrong :\\");
  EXPECT_EQ(sketch::DocumentFile::encode(*document->documentData()), inputBefore);
}

// Through the menu, the prepared copy becomes the current document and "Ready for export!" is
// shown. The copy's stack is no longer a stack group, and the detaching flag is down.
TEST_F(PrepareTest, TheMenuFlowLeavesThePreparedCopyOpen) {
  appkit::ScriptedResponder::shared().pushAnswer(std::size_t{0});
  TPPrepareForThirdPartyExport::prepareForThirdPartyExport();
  ns::RunLoop::main().runUntilIdle();
  auto copy = sketch::DocumentController::shared().currentDocument();
  ASSERT_NE(copy, document);
  EXPECT_EQ(appkit::ScriptedResponder::shared().alerts().at(0).messageText, "Ready for export!");
  auto copyStack = copy->currentPage()->layerWithID(stack->objectID());
  ASSERT_TRUE(copyStack);
  EXPECT_FALSE(tp_isStackGroup(copyStack));
  EXPECT_FALSE(tp_isDetachingForThirdParty);
  EXPECT_FALSE(TPHostAccess::documentForSymbolDetach() != document && TPHostAccess::documentForSymbolDetach() == copy);
}

// A raise from setValue:forKey:onLayer: in the middle of detaching must still leave
// tp_isDetachingForThirdParty lowered.
TEST_F(PrepareTest, TheFlagIsLoweredWhenThePreparationFails) {
  sketch::setRaiseOnCall("setValue:forKey:onLayer:", true);
  TPPrepareForThirdPartyExport::detachAllSymbols(document, true, std::nullopt);
  sketch::setRaiseOnCall("setValue:forKey:onLayer:", false);
  EXPECT_FALSE(tp_isDetachingForThirdParty);
}

// With the page marked as using autolayout, the TPSketch command is expected to save a "1.sketch"
// somewhere under tmp. The input document is left unchanged.
TEST_F(PrepareTest, TheExportWithFeaturesSupportCommandSavesAPreparedCopy) {
  TPHostAccess::setPageUsesAutolayout(page);
  std::vector<std::string> before;
  for (const auto& e : std::filesystem::directory_iterator(tmp)) before.push_back(e.path().string());
  rt::NSClassFromString("TPSketch")->performClassSelector("prepareForExportIfNeeded:", {rt::Value()});
  ns::RunLoop::main().runUntilIdle();
  bool found = false;
  for (const auto& e : std::filesystem::recursive_directory_iterator(tmp))
    if (e.path().filename() == "1.sketch") found = true;
  EXPECT_TRUE(found);
  EXPECT_EQ(sketch::DocumentFile::encode(*document->documentData()), inputBefore);
}

// ---- e-mail preview sheet ----

// The sheet as the upload sheet opens it: from the plug-in's storyboard.
TEST_F(ZeltoAPITest, TheEmailPreviewSceneShowsItsTextsAndSendSendsNothing) {
  auto sheet = std::dynamic_pointer_cast<TDEmailPreviewController>(
      appkit::NSStoryboard::storyboardWithName("ZeltoPlugin")->instantiateControllerWithIdentifier("TDEmailPreviewController"));
  ASSERT_TRUE(sheet);
  auto root = sheet->view();
  ASSERT_TRUE(root);
  auto label = sheet->label();
  auto field = sheet->textField();
  auto send = sheet->sendButton();
  ASSERT_TRUE(label && field && send);
  // All four controls must sit inside the sheet's root view.
  const std::shared_ptr<appkit::NSView> controls[] = {label, field, send, sheet->dismissButton()};
  for (const auto& control : controls) EXPECT_TRUE(control && control->isDescendantOf(*root));
  EXPECT_EQ(label->stringValue(),
            "Please use our Zelto Viewer iOS app to preview a live version of your exported code");
  std::string linked;
  // Collects the label text covered by runs linked to the viewer's App Store address; only the
  // app's name is expected linked.
  for (const auto& run : label->attributedStringValue()->runs())
    if (run.attributes.link == kViewerAppStoreAddress) linked += label->stringValue().substr(run.location, run.length);
  EXPECT_EQ(linked, "Zelto Viewer iOS app");
  EXPECT_EQ(field->stringValue(), "");
  EXPECT_TRUE(field->isEditable());
  EXPECT_EQ(send->title(), "Send");

  int requests = 0;
  // The tap counts every request the shared session sends until it is removed.
  ns::URLSession::shared().setRequestTap([&](const ns::URLRequest&) { ++requests; });
  field->setStringValue("me@example.com");
  // Pressing Send with an address is expected to send no request. It starts and shows the spinner,
  // disables Send, and leaves dismiss enabled.
  send->performClick(nullptr);
  ns::RunLoop::main().runUntilIdle();
  ns::URLSession::shared().setRequestTap(nullptr);
  EXPECT_EQ(requests, 0);
  EXPECT_TRUE(sheet->activityIndicator()->isAnimating());
  EXPECT_FALSE(sheet->activityIndicator()->isHidden());
  EXPECT_FALSE(send->isEnabled());
  EXPECT_TRUE(sheet->dismissButton()->isEnabled());
}

}  // namespace
}  // namespace zelto::test
