/*
 * Tests how documents are written to disk and read back, and how layers are copied. The round trip
 * builds a tree with DocumentBuilder, saves it with saveToPath, reopens it through
 * DocumentController and compares encodings, IDs and individual fields. The malformed-file test
 * writes each bad input into the temp directory, opens it, and checks the Cocoa-domain error code
 * and message. Each test gets its own temp directory in SetUp, and TearDown resets the host before
 * it deletes that directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/sketch/document_file.h"
#include "platform/sketch/layer_coding.h"
#include "platform/sketch/shapes.h"
#include "tests/platform/sketch/document_builder.h"
#include "tests/support/test_env.h"

namespace {

using namespace sketch;
namespace fs = std::filesystem;

class DocumentFileTest : public zelto::test::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // A fresh directory per test keeps file names like "bad0.json" from colliding between tests.
    dir_ = zelto::test::makeTempDir("sketch-doc");
  }
  void TearDown() override {
    // The host is reset first, so documents opened from files in dir_ are dropped before those
    // files are deleted.
    HostTest::TearDown();
    fs::remove_all(dir_);
  }
  std::string write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned.
    std::ofstream(dir_ + "/" + name) << text;
    return dir_ + "/" + name;
  }
  std::string dir_;
};

// Two artboards with a group, a text, a hidden and locked shape and a
// symbol instance, and the symbol's master.
struct SampleTree {
  // Members are initialized in declaration order, which here matches the initializer list, so
  // group can use home and title can use group. Reordering the member declarations would read
  // members before they are constructed.
  explicit SampleTree(zelto::test::DocumentBuilder& b)
      : home(b.artboard("Home", {0, 0, 375, 667})),
        about(b.artboard("About", {400, 0, 375, 667})),
        group(b.add<MSLayerGroup>("Header", {0, 0, 375, 60}, home)),
        title(b.text("Title", "Hello “world”", {10, 10.5, 200, 20}, group)),
        hidden(b.add<MSRectangleShape>("Hidden", {1, 2, 3, 4}, group)),
        master(b.add<MSSymbolMaster>("Button", {800, 0, 100, 40})) {
    // Set so the reopened text layer can be checked for the same behaviour value.
    title->setTextBehaviour(1);
    hidden->setIsVisible(false);
    hidden->setIsLocked(true);
    // This shape has no member of its own; the round trip finds it again as the first layer of
    // about.
    b.add<MSShapeGroup>("Shape", {5, 5, 5, 5}, about);
    b.add<MSRectangleShape>("Bg", {0, 0, 100, 40}, master);
    instance = b.instance(master, {20, 100, 100, 40}, home);
    // The current artboard is about, not home, so a restored value of home would fail the
    // round-trip check.
    b.page()->setCurrentArtboard(about);
  }
  std::shared_ptr<MSArtboardGroup> home, about;
  std::shared_ptr<MSLayerGroup> group;
  std::shared_ptr<MSTextLayer> title;
  std::shared_ptr<MSRectangleShape> hidden;
  std::shared_ptr<MSSymbolMaster> master;
  std::shared_ptr<MSSymbolInstance> instance;
};

TEST_F(DocumentFileTest, RoundTripKeepsEverything) {
  zelto::test::DocumentBuilder b;
  SampleTree tree(b);
  // Copies the struct; the bound pointers share the same layers as tree.
  auto [home, about, group, title, hidden, master, instance] = tree;
  // Nested userInfo mixes an int, a double, a bool and an array holding a null Value, so the round
  // trip has to keep every value and its type.
  rt::Value stored = rt::Value::dictOf({{"com.zeltoapp.zelto", rt::Value::dictOf({{"n", 3}, {"d", 2.5}, {"b", false},
                                                                                  {"a", rt::Value::arrayOf({"x", rt::Value()})}})}});
  title->setUserInfo(stored);
  b.page()->setUserInfo(rt::Value::dictOf({{"p", rt::Value::dictOf({{"k", "v"}})}}));
  // A second page is made current so the reopened document must restore "Second" rather than
  // default to the first page.
  auto second = b.doc()->documentData()->addPage("Second");
  b.doc()->setCurrentPage(second);
  // Clears undo and the edited flag, so a reopened document can be compared as unedited.
  auto doc = b.finish();

  std::string path = dir_ + "/design.sketch.json";
  ns::Error error;
  ASSERT_TRUE(doc->saveToPath(path, &error)) << error.localizedDescription();
  EXPECT_FALSE(doc->isDraft());
  EXPECT_EQ(doc->fileURL(), "file://" + path);

  // The builder registered doc with the controller, so opening its saved path returns the open
  // document instead of reading the file.
  auto opened = DocumentController::shared().openDocument(path, &error);
  ASSERT_NE(opened, nullptr) << error.localizedDescription();
  EXPECT_EQ(opened, doc);  // already open: the same document
  // Forgetting the open documents forces the next open to decode the file.
  DocumentController::shared().reset();
  opened = DocumentController::shared().openDocument(path, &error);
  ASSERT_NE(opened, nullptr);
  EXPECT_NE(opened, doc);
  EXPECT_FALSE(opened->isDocumentEdited());
  // The title drops the last extension: "design.sketch.json" becomes "design.sketch".
  EXPECT_EQ(opened->window()->title(), "design.sketch");

  // Same tree, same encoding.
  EXPECT_EQ(DocumentFile::encode(*opened->documentData()), DocumentFile::encode(*doc->documentData()));
  auto data = opened->documentData();
  // The document data keeps its objectID across save and reopen, like each layer looked up below.
  EXPECT_EQ(data->objectID(), doc->documentData()->objectID());
  EXPECT_EQ(opened->currentPage()->name(), "Second");
  auto page = opened->pages().at(0);
  EXPECT_EQ(page->currentArtboard()->objectID(), about->objectID());
  auto t = std::dynamic_pointer_cast<MSTextLayer>(data->layerWithID(title->objectID()));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->stringValue(), "Hello “world”");
  EXPECT_EQ(t->textBehaviour(), 1);
  // The fractional 10.5 checks that frames are not rounded.
  EXPECT_EQ(t->frame(), (gfx::Rect{10, 10.5, 200, 20}));
  EXPECT_EQ(t->userInfo(), stored);
  EXPECT_TRUE(t->userInfo()["com.zeltoapp.zelto"]["n"].isInt());
  EXPECT_EQ(t->parentGroup()->name(), "Header");
  auto h = data->layerWithID(hidden->objectID());
  EXPECT_FALSE(h->isVisible());
  EXPECT_TRUE(h->isLocked());
  auto i = std::dynamic_pointer_cast<MSSymbolInstance>(data->layerWithID(instance->objectID()));
  ASSERT_NE(i, nullptr);
  ASSERT_NE(i->symbolMaster(), nullptr);
  EXPECT_EQ(i->symbolMaster()->symbolID(), master->symbolID());
  // about's first layer is the "Shape" added in SampleTree; its exact class must come back, not
  // just MSLayer.
  EXPECT_TRUE(data->layerWithID(about->layers().at(0)->objectID())->isKindOfClass("MSShapeGroup"));
}

TEST_F(DocumentFileTest, MalformedFilesAreRejectedWithAClearError) {
  struct Case {
    std::string text;
    long code;
    const char* reason;
  };
  // A valid format and version header, spliced into later cases so each one fails at the check
  // under test rather than at the header.
  const std::string ok = R"("format": "zelto-standin-sketch", "version": 1)";
  // 300 nested groups go past the 256-level layer limit, while their JSON depth (2 per group, 600
  // in all plus the page wrapper) stays under 1024. So the layer check fires, not the JSON depth
  // check.
  const std::string deep = [] {
    std::string open, close;
    for (int i = 0; i < 300; ++i) {
      open += R"({"class": "MSLayerGroup", "layers": [)";
      close += "]}";
    }
    return open + close;
  }();
  const std::vector<Case> cases = {
      {"{\"pages\": [", kFileReadCorruptFileError, nullptr},
      {"[]", kFileReadCorruptFileError, "the document is not a JSON object"},
      {R"({"format": "other", "version": 1, "pages": []})", kFileReadCorruptFileError, "\"format\" is not \"zelto-standin-sketch\""},
      {R"({"format": "zelto-standin-sketch", "version": 7, "pages": []})", kFileReadCorruptFileError, "unsupported \"version\" 7"},
      {"{" + ok + R"(, "pages": []})", kFileReadCorruptFileError, "\"pages\" must be a non-empty array"},
      {"{" + ok + R"(, "pages": [{"class": "MSLayerGroup"}]})", kFileReadCorruptFileError,
       "every entry of \"pages\" must be of class \"MSPage\""},
      {"{" + ok + R"(, "pages": [{"class": "MSPage", "layers": [{"class": "MSWidget"}]}]})",
       kFileReadCorruptFileError, "unknown layer class \"MSWidget\""},
      {"{" + ok + R"(, "pages": [{"class": "MSPage", "objectID": "P", "layers": [{"class": "MSLayer", "objectID": "L", "frame": {"x": "1"}}]}]})",
       kFileReadCorruptFileError, "layer L: \"frame\" needs a number \"x\""},
      {"{" + ok + R"(, "pages": [{"class": "MSPage", "objectID": "P", "currentArtboard": "nope"}]})",
       kFileReadCorruptFileError, "layer P: \"currentArtboard\" names no artboard of the page: nope"},
      {"{" + ok + R"(, "pages": [{"class": "MSPage", "layers": [{"class": "MSPage"}]}]})",
       kFileReadCorruptFileError, nullptr},
      {"{" + ok + R"(, "pages": [{"class": "MSPage", "layers": [)" + deep + "]}]}", kFileReadCorruptFileError,
       "layers are nested deeper than 256"},
  };
  // The counter gives each case its own file name.
  int n = 0;
  for (const auto& c : cases) {
    std::string path = write("bad" + std::to_string(n++) + ".json", c.text);
    ns::Error error;
    EXPECT_EQ(DocumentController::shared().openDocument(path, &error), nullptr) << c.text;
    EXPECT_EQ(error.domain, "NSCocoaErrorDomain");
    EXPECT_EQ(error.code, c.code) << c.text;
    std::string prefix = "The file “" + fs::path(path).filename().string() +
                         "” couldn’t be opened because it isn’t in the correct format. (";
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(error.localizedDescription().rfind(prefix, 0), 0u) << error.localizedDescription();
    if (c.reason) {
      EXPECT_EQ(error.localizedDescription(), prefix + c.reason + ")");
    }
  }
  ns::Error error;
  // 100000 nested arrays exceed the parser's 1024-level depth limit, so the file is rejected
  // before any document field is read.
  std::string hostile = write("hostile.json", std::string(100000, '[') + std::string(100000, ']'));
  EXPECT_EQ(DocumentController::shared().openDocument(hostile, &error), nullptr);
  EXPECT_EQ(error.localizedDescription(),
            "The file “hostile.json” couldn’t be opened because it isn’t in the correct format. (JSON nested deeper "
            "than 1024 levels)");
  EXPECT_EQ(DocumentController::shared().openDocument(dir_ + "/none.json", &error), nullptr);
  EXPECT_EQ(error.code, kFileReadNoSuchFileError);
  EXPECT_EQ(error.localizedDescription(), "The file “none.json” couldn’t be opened because there is no such file.");
  // A directory path fails with the unknown-read code, not the no-such-file code.
  EXPECT_EQ(DocumentController::shared().openDocument(dir_, &error), nullptr);
  EXPECT_EQ(error.code, kFileReadUnknownError);
  // None of the failed opens may leave a document registered.
  EXPECT_TRUE(DocumentController::shared().documents().empty());
}

TEST_F(DocumentFileTest, ValuesJSONCannotCarryFailTheSave) {
  zelto::test::DocumentBuilder b;
  auto rect = b.add<MSRectangleShape>("Box", {0, 0, 1, 1});
  // A layer object inside userInfo is a value the JSON file cannot hold, so saving must fail.
  rect->setUserInfo(rt::Value::dictOf({{"obj", rt::Value(rect->copy())}}));
  ns::Error error;
  EXPECT_FALSE(b.doc()->saveToPath(dir_ + "/x.json", &error));
  EXPECT_EQ(error.code, kFileWriteUnknownError);
  EXPECT_EQ(error.localizedDescription().rfind("The document “x.json” could not be saved: ", 0), 0u);
  // A failed save leaves the document a draft with no file.
  EXPECT_TRUE(b.doc()->isDraft());
  // Because the failed saveToPath did not give the document a file, save() has nowhere to write.
  EXPECT_FALSE(b.doc()->save(&error));
  EXPECT_EQ(error.localizedDescription(), "The document “Untitled” has no file to save to.");
}

TEST_F(DocumentFileTest, CopiesGetNewIDsAndKeepContent) {
  auto group = std::make_shared<MSLayerGroup>();
  auto text = std::make_shared<MSTextLayer>();
  text->setStringValue("T");
  group->addLayer(text);
  auto copy = std::dynamic_pointer_cast<MSLayerGroup>(group->copy());
  ASSERT_NE(copy, nullptr);
  // The copied group and its child both get new IDs, while the child's content and its parent link
  // move to the copy.
  EXPECT_NE(copy->objectID(), group->objectID());
  auto t = std::dynamic_pointer_cast<MSTextLayer>(copy->layers().at(0));
  EXPECT_NE(t->objectID(), text->objectID());
  EXPECT_EQ(t->stringValue(), "T");
  EXPECT_EQ(t->parentGroup(), copy);
}

}  // namespace

// A copy is what decoding the source's encoding makes: every class and
// field, children and the fields read once they are in place.
TEST_F(DocumentFileTest, ACopyEncodesAsItsSource) {
  // The builder registers this document with the controller.
  zelto::test::DocumentBuilder b;
  SampleTree tree(b);
  tree.title->setUserInfo(rt::Value::dictOf({{"p", rt::Value::dictOf({{"n", 3}, {"a", rt::Value::arrayOf({"x"})}})}}));
  b.finish();

  // Covers a page, a plain group, a text layer and a symbol master, so class-specific fields of
  // each kind are compared.
  for (const std::shared_ptr<MSLayer>& layer : {std::shared_ptr<MSLayer>(b.page()), std::shared_ptr<MSLayer>(tree.group),
                                                std::shared_ptr<MSLayer>(tree.title), std::shared_ptr<MSLayer>(tree.master)}) {
    auto copy = LayerCoding::copy(*layer, false);
    // Equal encodings require the copy to carry every field the encoder writes, children included.
    EXPECT_EQ(LayerCoding::encode(*copy), LayerCoding::encode(*layer)) << layer->name();
    // Compares class objects by address, so the copy must be an instance of the very same class,
    // not just share its name.
    EXPECT_EQ(&copy->objcClass(), &layer->objcClass()) << layer->name();
  }
}
