/*
 * Tests the export host's helpers: duplicating layers, writing text descriptions of layer trees,
 * rendering a rectangle to image files, and duplicating, saving and closing documents on the main
 * run loop. The fixture registers a document whose current page holds a group at (10,20,100,50)
 * with one child rectangle at (5,5,10,10). The description tests pin exact text, because its
 * digests are used as cache keys.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/sketch/document_file.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer_coding.h"
#include "tests/platform/sketch/document_builder.h"
#include "tests/support/test_env.h"

namespace {

using namespace sketch;

class ExportHostTest : public zelto::test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    document = MSDocument::make();
    DocumentController::shared().addDocument(document);
    group = std::make_shared<MSLayerGroup>();
    group->setFrame({10, 20, 100, 50});
    document->currentPage()->addLayer(group);
    child = std::make_shared<MSRectangleShape>();
    child->setFrame({5, 5, 10, 10});
    group->addLayer(child);
  }
  std::shared_ptr<MSDocument> document;
  std::shared_ptr<MSLayerGroup> group;
  std::shared_ptr<MSRectangleShape> child;
};

TEST_F(ExportHostTest, DuplicatesCopyEverythingWithNewIdsBesideTheOriginal) {
  group->setUserInfo(rt::Value::dictOf({{"plugin", rt::Value::dictOf({{"k", 1}})}}));
  addShadow(*child, {true, 1, 2, 3, 4});
  setRotation(*group, 30);
  // The copy lands in the same parent directly after the original. Every layer in it gets a new
  // ID, while userInfo, rotation and shadows are carried over.
  auto copy = std::static_pointer_cast<MSLayerGroup>(duplicate(group));
  EXPECT_EQ(copy->parentGroup(), group->parentGroup());
  EXPECT_EQ(document->currentPage()->indexOfLayer(*copy), document->currentPage()->indexOfLayer(*group) + 1);
  EXPECT_NE(copy->objectID(), group->objectID());
  EXPECT_NE(copy->layers().at(0)->objectID(), child->objectID());
  EXPECT_EQ(copy->userInfo(), group->userInfo());
  EXPECT_EQ(rotation(*copy), 30);
  EXPECT_EQ(shadows(*copy->layers().at(0)).at(0).spread, 4);
}

TEST_F(ExportHostTest, DescriptionsAreEqualForEqualTreesAndChangeWithAnyStoredValue) {
  std::string before = treeAsDictionaryDescription(*group);
  EXPECT_EQ(treeAsDictionaryDescription(*group), before);
  child->setName("Ünï");
  std::string named = treeAsDictionaryDescription(*group);
  EXPECT_NE(named, before);
  // Non-ASCII name bytes must be escaped, so every output byte is below 0x80.
  for (unsigned char c : named) EXPECT_LT(c, 0x80);
  child->setUserInfo(rt::Value::dictOf({{"p", rt::Value::dictOf({{"v", 2}})}}));
  EXPECT_NE(treeAsDictionaryDescription(*group), named);
}

TEST_F(ExportHostTest, DescriptionsWriteNumbersWithSeventeenDigitsAndEscapeText) {
  // Each number must appear as printf's %.17g writes it, for example 0.1 as 0.10000000000000001.
  // The list covers tiny, huge, subnormal and maximal doubles.
  for (double value : {0.1, 1e-7, 1e21, 123.456, -2.5, 1.0 / 3, 5e-324, 1.7976931348623157e308, 100.0}) {
    child->setFrame({value, 0, 10, 10});
    char expected[40];
    std::snprintf(expected, sizeof expected, "%.17g", value);
    EXPECT_NE(treeAsDictionaryDescription(*child).find(std::string("\"x\"=") + expected + ";"), std::string::npos)
        << expected << " in " << treeAsDictionaryDescription(*child);
  }
  child->setName("a\"b\\c\x01\xc3\xa9 d");
  // Quotes and backslashes are escaped with a backslash, and the control byte and each UTF-8 byte
  // are written as \x escapes.
  EXPECT_NE(treeAsDictionaryDescription(*child).find(R"("name"="a\"b\\c\x01\xc3\xa9 d";)"), std::string::npos)
      << treeAsDictionaryDescription(*child);
}

// The whole text, pinned: cache keys are digests of it, kept in packages.
TEST_F(ExportHostTest, ADescriptionIsTheEncodingsText) {
  auto empty = std::make_shared<MSLayerGroup>();
  group->addLayer(empty);
  child->setUserInfo(rt::Value::dictOf({{"p", rt::Value::dictOf({{"n", 2}, {"a", rt::Value::arrayOf({"x", 1.5})}})}}));
  child->setIsVisible(false);
  // Fixed IDs make the text reproducible. Keys appear sorted, booleans as 0 or 1, and every entry
  // keeps a trailing separator, down to the empty "layers"=() of the new group.
  LayerCoding::setObjectID(*group, "G");
  LayerCoding::setObjectID(*child, "C");
  LayerCoding::setObjectID(*empty, "E");
  EXPECT_EQ(treeAsDictionaryDescription(*group),
            R"({"class"="MSLayerGroup";"frame"={"height"=50;"width"=100;"x"=10;"y"=20;};"isLocked"=0;"isVisible"=1;)"
            R"("layers"=({"class"="MSRectangleShape";"frame"={"height"=10;"width"=10;"x"=5;"y"=5;};"isLocked"=0;)"
            R"("isVisible"=0;"name"="";"objectID"="C";"userInfo"={"p"={"a"=("x",1.5,);"n"=2;};};},)"
            R"({"class"="MSLayerGroup";"frame"={"height"=0;"width"=0;"x"=0;"y"=0;};"isLocked"=0;"isVisible"=1;)"
            R"("layers"=();"name"="";"objectID"="E";},);"name"="";"objectID"="G";})");
}

TEST_F(ExportHostTest, RenderedFilesHaveTheScaledSizeInTheirFormat) {
  std::string dir = zelto::test::makeTempDir("render");
  struct Case {
    const char* file;
    double scale;
    int width, height;
  };
  // The pixel size is the rect times the scale, rounded up: 10.5×2=21 by 5×2=10, 10.5×1 gives 11
  // by 5, and 10.5×3=31.5 gives 32 by 15.
  for (const Case& c : {Case{"a.png", 2, 21, 10}, Case{"b.jpg", 1, 11, 5}, Case{"c.svg", 3, 32, 15}}) {
    ASSERT_TRUE(saveArtboardOrSlice({0, 0, 10.5, 5}, c.scale, dir + "/" + c.file)) << c.file;
    std::ifstream in(dir + "/" + c.file, std::ios::binary);
    gfx::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    // An SVG is checked only through its width attribute, since it is not decoded as an image.
    if (std::string(c.file).ends_with(".svg")) {
      std::string text(bytes.begin(), bytes.end());
      EXPECT_NE(text.find("width=\"" + std::to_string(c.width) + "\""), std::string::npos);
      continue;
    }
    auto image = gfx::readImageData(bytes);
    ASSERT_TRUE(image) << c.file;
    EXPECT_EQ(image->width(), c.width) << c.file;
    EXPECT_EQ(image->height(), c.height) << c.file;
  }
  // A zero-width rect renders nothing, and the call reports failure.
  EXPECT_FALSE(saveArtboardOrSlice({0, 0, 0, 5}, 1, dir + "/empty.png"));
}

TEST_F(ExportHostTest, DocumentsDuplicateAndSaveOnALaterTurn) {
  std::shared_ptr<MSDocument> duplicated;
  bool called = false;
  duplicateDocumentWithDelegate(document, [&](const std::shared_ptr<MSDocument>& d) {
    called = true;
    duplicated = d;
  });
  // The delegate does not run during the call; it runs on a later turn of the main run loop.
  EXPECT_FALSE(called);
  ns::RunLoop::main().runUntilIdle();
  ASSERT_TRUE(duplicated);
  EXPECT_EQ(DocumentController::shared().currentDocument(), duplicated);

  std::string dir = zelto::test::makeTempDir("save");
  // Starts as a non-empty optional so that a success callback, which passes an empty one, shows as
  // a change.
  std::optional<ns::Error> saved = ns::Error();
  saveToURL(duplicated, dir + "/to.sketch", SaveOperation::SaveTo, [&](const std::optional<ns::Error>& e) { saved = e; });
  ns::RunLoop::main().runUntilIdle();
  EXPECT_FALSE(saved);
  // SaveTo writes the file but leaves the document a draft; SaveAs below moves the document to the
  // new path.
  EXPECT_TRUE(duplicated->isDraft());
  EXPECT_TRUE(std::filesystem::exists(dir + "/to.sketch"));
  saveToURL(duplicated, dir + "/as.sketch", SaveOperation::SaveAs, [&](const std::optional<ns::Error>& e) { saved = e; });
  ns::RunLoop::main().runUntilIdle();
  EXPECT_EQ(duplicated->path(), dir + "/as.sketch");
  // Closed before its save ran: the save fails.
  saveToURL(duplicated, dir + "/late.sketch", SaveOperation::SaveTo, [&](const std::optional<ns::Error>& e) { saved = e; });
  // Closing before the run loop turns makes the queued save report an error and write nothing.
  close(duplicated);
  ns::RunLoop::main().runUntilIdle();
  EXPECT_TRUE(saved);
  EXPECT_FALSE(std::filesystem::exists(dir + "/late.sketch"));

  setFailsToDuplicate(true);
  ns::Error error;
  EXPECT_FALSE(duplicateAndReturnError(document, &error));
  EXPECT_FALSE(error.localizedDescription().empty());
}

}  // namespace
