#include "plugin/export/zelto_api.h"

#include "platform/sketch/co_script.h"
#include "plugin/entry/tp_sketch.h"
#include "tests/plugin/host/host_fixture.h"

namespace zelto::test {
namespace {

// Other plug-ins reach the API by class name only.
class ZeltoAPITest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    document = loadPluginWithContext();
  }

  rt::Value callByName(const std::string& selector, const std::vector<rt::Value>& arguments) {
    const rt::Class* api = rt::NSClassFromString("ZeltoAPI");
    EXPECT_TRUE(api && api->respondsToClassSelector(selector)) << selector;
    return api ? api->performClassSelector(selector, arguments) : rt::Value();
  }
  rt::Value hasZeltoProperties() { return callByName("doesDocumentHaveZeltoProperties:", {document}); }
  std::shared_ptr<sketch::MSLayer> artboardLayer(std::size_t index) {
    auto artboard = std::static_pointer_cast<sketch::MSLayerGroup>(document->currentPage()->layers().at(0));
    return artboard->layers().at(index);
  }

  std::shared_ptr<sketch::MSDocument> document;
};

TEST_F(ZeltoAPITest, ADocumentHasZeltoPropertiesWhenAPageIsMarkedOrAnArtboardLayerHoldsLayout) {
  EXPECT_EQ(hasZeltoProperties(), rt::Value(false));

  auto loose = std::make_shared<sketch::MSRectangleShape>();
  document->currentPage()->addLayer(loose);
  TPSketch::setValue(rt::Value::dictOf({{"padding", rt::Value::dictOf({{"top", 8}})}}), kModelPropertiesKey, loose);
  EXPECT_EQ(hasZeltoProperties(), rt::Value(false));

  TPSketch::setValue("TDModelStackView", kViewTypeKey, artboardLayer(1));
  EXPECT_EQ(hasZeltoProperties(), rt::Value(true));
  EXPECT_TRUE(TPSketch::isPageUsingAutolayout(document->currentPage()));

  TPSketch::setValue("", kViewTypeKey, artboardLayer(1));
  EXPECT_EQ(hasZeltoProperties(), rt::Value(true));  // the page keeps its mark
  TPSketch::removePageUsesAutolayout(document->currentPage());
  EXPECT_EQ(hasZeltoProperties(), rt::Value(false));
}

TEST_F(ZeltoAPITest, PreparingForExportAnswersNotAvailableThroughTheCompletion) {
  std::vector<rt::Value> answer;
  auto block = std::make_shared<sketch::ScriptBlock>([&](const std::vector<rt::Value>& arguments) {
    answer = arguments;
    return rt::Value();
  });
  callByName("prepareForExportWithInputDocument:outputPath:artboardIDs:completionBlock:",
             {document, "/tmp/1.sketch", rt::Value(), block});
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_TRUE(answer[0].isNull());
  EXPECT_EQ(answer[1], rt::Value::dictOf({{"domain", "ZeltoAPI"}, {"code", 1}, {"localizedDescription", "not available"}}));
}

}  // namespace
}  // namespace zelto::test
