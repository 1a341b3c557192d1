/*
 * Tests how TPSketch keeps plugin values in the host's per-layer user info. Identical repeated
 * writes are filtered, and nulls are treated differently for plain keys and for the model property
 * dictionary. Layout data marks a page as using autolayout, stored values survive a save and
 * reopen, and host failures or a missing plugin context leave data unchanged. StoredValuesTest
 * provides the box and artboard layers, their page and document, and records host writes per key
 * (writes, writesOf), notification posts and log lines. Tests clear writes or posts between phases
 * so each count covers only the step under test.
 */
#include "plugin/entry/tp_sketch.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

using ValueStorageTest = StoredValuesTest;

// Each call pair stores the same value twice. The second call is expected to reach the host not at
// all, so each key sees exactly one write. The read through TPSketch and the raw user info under
// the plugin's namespace agree.
TEST_F(ValueStorageTest, TheSameValueTwiceReachesTheHostOnce) {
  TPSketch::setValue("TDModelWidget", kViewTypeKey, box);
  TPSketch::setValue("TDModelWidget", kViewTypeKey, box);
  TPSketch::setZeltoModelProperty("variableID", "hero", box);
  TPSketch::setZeltoModelProperty("variableID", "hero", box);
  EXPECT_EQ(writesOf(kViewTypeKey).size(), 1u);
  EXPECT_EQ(writesOf(kModelPropertiesKey).size(), 1u);
  EXPECT_EQ(TPSketch::valueForKey(kViewTypeKey, box), rt::Value("TDModelWidget"));
  EXPECT_EQ(box->userInfo()["com.zeltoapp.zelto"][kModelPropertiesKey], rt::Value::dictOf({{"variableID", "hero"}}));
}

TEST_F(ValueStorageTest, NullForAnUnstoredKeyReachesTheHostExceptForThePropertyDictionary) {
  struct Case {
    const char* key;
    rt::Value value;
    std::size_t writes;
  };
  // A null for an ordinary unstored key still reaches the host once. A null or an empty dictionary
  // for the model property key writes nothing, because that dictionary is never created empty.
  for (const auto& c : {Case{"isOverlay", rt::Value(), 1}, Case{kModelPropertiesKey, rt::Value(), 0},
                        Case{kModelPropertiesKey, rt::Value::dictOf(), 0}}) {
    // Clearing writes for each case keeps the expected count from including earlier cases.
    writes.clear();
    TPSketch::setValue(c.value, c.key, box);
    EXPECT_EQ(writesOf(c.key).size(), c.writes) << c.key << " " << c.value;
  }
}

TEST_F(ValueStorageTest, ThePropertyDictionaryIsWrittenWholeAndEmptiedButNeverCreatedEmpty) {
  auto properties = [&] { return TPSketch::valueForKey(kModelPropertiesKey, box); };
  // Clearing a property on a layer with no dictionary writes nothing and leaves the read null.
  TPSketch::setZeltoModelProperty("variableID", rt::Value(), box);
  EXPECT_TRUE(writes.empty());
  EXPECT_TRUE(properties().isNull());

  TPSketch::setZeltoModelProperty("variableID", "hero", box);
  TPSketch::setZeltoModelProperty("isFixedPosition", true, box);
  EXPECT_EQ(properties(), rt::Value::dictOf({{"variableID", "hero"}, {"isFixedPosition", true}}));
  // Single entries are read out of the stored dictionary, and an absent name reads as null rather
  // than failing.
  EXPECT_EQ(TPSketch::getZeltoModelProperty("isFixedPosition", box), rt::Value(true));
  EXPECT_TRUE(TPSketch::getZeltoModelProperty("missing", box).isNull());

  TPSketch::setZeltoModelProperty("variableID", rt::Value(), box);
  TPSketch::setZeltoModelProperty("isFixedPosition", rt::Value(), box);
  // Something was stored, so the empty dictionary is written, not removed.
  ASSERT_EQ(writesOf(kModelPropertiesKey).size(), 4u);
  // The dictionary is written whole on each change, so the four writes are the two sets and the
  // two clears, and the last one carries the empty dictionary.
  EXPECT_EQ(writesOf(kModelPropertiesKey).back().value, rt::Value::dictOf());
  EXPECT_EQ(properties(), rt::Value::dictOf());
}

TEST_F(ValueStorageTest, AStoredStringKeepsItsValueWhenTheCallersStringChanges) {
  std::string name = "hero";
  // The stored value must not follow later changes to the caller's std::string.
  TPSketch::setZeltoModelProperty("variableID", name, box);
  name += "-changed";
  EXPECT_EQ(TPSketch::getZeltoModelProperty("variableID", box), rt::Value("hero"));
}

TEST_F(ValueStorageTest, ANullLayerIsNeverWrittenButItsReadReachesTheHost) {
  int reads = 0;
  // The hook runs after each host read and counts those whose second argument, the layer, is null.
  auto hook = sketch::MSPluginCommand::staticClass().hookSelector(
      "valueForKey:onLayer:", rt::HookPosition::After, [&](rt::HookInfo& info) { reads += info.arguments[1].isNull(); });
  // The write is refused for a null layer, but its read of the current value still happens, giving
  // one of the three counted reads.
  TPSketch::setValue("x", "key", nullptr);                         // one read
  TPSketch::setZeltoModelProperty("variableID", "hero", nullptr);  // the dictionary's
  EXPECT_TRUE(TPSketch::valueForKey("key", nullptr).isNull());
  rt::Class::removeHook(hook);
  EXPECT_TRUE(writes.empty());
  // Three reads: one from setValue, one from the dictionary read in setZeltoModelProperty and one
  // from valueForKey, with no writes at all.
  EXPECT_EQ(reads, 3);
}

TEST_F(ValueStorageTest, LayoutDataMarksThePageAndNothingUnmarksIt) {
  auto constraints = TDModel::create<TDModelViewConstraints>();
  auto pinned = TDModel::create<TDModelViewConstraints>();
  pinned->left->enabled = true;
  pinned->left->constant = 16;
  auto padding = TDModel::create<TDModelViewPadding>();
  padding->top = 8;
  struct Case {
    const char* name;
    const char* viewType;  // stored first, or null
    const char* key;
    rt::Value value;
    bool marks;
  };
  // Non-empty constraints or padding mark the page, and empty constraints do not. An unrelated
  // property marks it only on a layer whose stored view type is TDModelStackView.
  for (const auto& c : {
           Case{"pinned constraints", nullptr, "constraints", pinned->toDictionary(), true},
           Case{"empty constraints", nullptr, "constraints", constraints->toDictionary(), false},
           Case{"padding", nullptr, "padding", padding->toDictionary(), true},
           Case{"unrelated property", nullptr, "variableID", "hero", false},
           Case{"unrelated property on a stack", "TDModelStackView", "variableID", "hero", true},
           Case{"unrelated property on a widget", "TDModelWidget", "variableID", "hero", false},
       }) {
    auto layer = add(artboard, c.name);
    // The mark is removed before each case so the result depends only on that case's write.
    TPSketch::removePageUsesAutolayout(page);
    if (c.viewType) TPSketch::setValue(c.viewType, kViewTypeKey, layer);
    TPSketch::setZeltoModelProperty(c.key, c.value, layer);
    EXPECT_EQ(TPSketch::isPageUsingAutolayout(page), c.marks) << c.name;
  }

  auto layer = add(artboard, "marked twice");
  TPSketch::setZeltoModelProperty("constraints", pinned->toDictionary(), layer);
  writes.clear();
  // With the page already marked, later layout writes and clears leave the page key untouched, and
  // clearing the properties never removes the mark.
  TPSketch::setZeltoModelProperty("padding", padding->toDictionary(), layer);
  TPSketch::setZeltoModelProperty("constraints", rt::Value(), layer);
  TPSketch::setZeltoModelProperty("padding", rt::Value(), layer);
  EXPECT_TRUE(writesOf(kPageUsesZeltoKey).empty());  // already marked: the host is not touched
  EXPECT_TRUE(TPSketch::isPageUsingAutolayout(page));
  EXPECT_EQ(page->userInfo()["com.zeltoapp.zelto"][kPageUsesZeltoKey], rt::Value(true));
}

TEST_F(ValueStorageTest, ValuesTravelWithTheDocumentFile) {
  TPSketch::setValue("TDModelStackView", kViewTypeKey, box);
  TPSketch::setZeltoModelProperty("variableID", "hero", box);
  TPSketch::setZeltoModelProperty("enabledBreakpoints", rt::Value::arrayOf({"320"}), artboard);
  // tp_setProperty stores "hidden" for a breakpoint; the existing comment gives the width that
  // selects 320.
  ASSERT_TRUE(tp_setProperty(box, "hidden", 1));  // the artboard is 400 wide: stored at 320
  ASSERT_TRUE(TPSketch::isPageUsingAutolayout(page));

  std::string path = makeTempDir("stored-values") + "/doc.sketch";
  ASSERT_TRUE(document->saveToPath(path));
  auto reopened = sketch::DocumentController::shared().openDocument(path);
  ASSERT_TRUE(reopened);
  // The reopened document has its own layer objects, so the copy is looked up by the original's
  // objectID.
  auto copy = reopened->documentData()->layerWithID(box->objectID());
  ASSERT_TRUE(copy);
  EXPECT_EQ(TPSketch::valueForKey(kViewTypeKey, copy), rt::Value("TDModelStackView"));
  EXPECT_EQ(TPSketch::getZeltoModelProperty("variableID", copy), rt::Value("hero"));
  EXPECT_EQ(tp_getProperty(copy, "hidden"), rt::Value(1));
  // The breakpoint value reads back through tp_getProperty, while the plain model property
  // "hidden" is null, so it is not kept as an ordinary dictionary entry.
  EXPECT_TRUE(TPSketch::getZeltoModelProperty("hidden", copy).isNull());
  EXPECT_TRUE(TPSketch::isPageUsingAutolayout(reopened->currentPage()));
}

TEST_F(ValueStorageTest, AHostFailureIsLoggedAndTheReadAnswersNull) {
  TPSketch::setZeltoModelProperty("variableID", "hero", box);
  sketch::setRaiseOnCall("valueForKey:onLayer:", true);
  // With host reads raising, the read answers null and logs one ERROR line. rfind with position 0
  // checks that the line starts with the method name and the "[Line " prefix.
  EXPECT_TRUE(TPSketch::getZeltoModelProperty("variableID", box).isNull());
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_EQ(logLines()[0].rfind("[ERROR] +[TPSketch valueForKey:onLayer:] [Line ", 0), 0u);
  EXPECT_NE(logLines()[0].find("] Exception: valueForKey:onLayer: failed in the host"), std::string::npos);

  sketch::setRaiseOnCall("valueForKey:onLayer:", false);
  sketch::setRaiseOnCall("setValue:forKey:onLayer:", true);
  posts.clear();
  TPSketch::setValue("TDModelWidget", kViewTypeKey, box);
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_EQ(logLines()[0].rfind("[ERROR] +[TPSketch setValue:forKey:onLayer:] [Line ", 0), 0u);
  // The failed write stored nothing, so the view type still reads null.
  EXPECT_TRUE(TPSketch::valueForKey(kViewTypeKey, box).isNull());
}

TEST_F(ValueStorageTest, AnEntryIsNotWrittenIntoADictionaryTheHostCannotRead) {
  TPSketch::setZeltoModelProperty("variableID", "hero", box);
  TPSketch::setZeltoModelProperty("hidden", 1, box);
  writes.clear();
  posts.clear();
  sketch::setRaiseOnCall("valueForKey:onLayer:", true);
  // With the host read failing, the existing dictionary cannot be known. The test expects no write
  // at all, only one logged error, and both earlier entries intact once reads work again.
  TPHostAccess::setZeltoModelProperty("hidden", 0, box);
  sketch::setRaiseOnCall("valueForKey:onLayer:", false);
  EXPECT_TRUE(writes.empty()) << "read as empty, the write would have dropped the other entries";
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_EQ(logLines()[0].rfind("[ERROR] +[TPSketch setZeltoModelProperty:value:layer:] [Line ", 0), 0u);
  EXPECT_EQ(TPSketch::valueForKey(kModelPropertiesKey, box), rt::Value::dictOf({{"variableID", "hero"}, {"hidden", 1}}));
}

TEST_F(ValueStorageTest, WithoutAPluginContextReadsAnswerNullAndWritesDoNothing) {
  // resetForTesting leaves TPSketch without a plugin context. Writes must leave both user infos
  // null, the page unmarked, and every logged line about the failed context lookup.
  TPSketch::resetForTesting();
  posts.clear();
  TPSketch::setZeltoModelProperty("variableID", "hero", box);
  TPSketch::setPageUsesAutolayout(page);
  EXPECT_TRUE(box->userInfo().isNull());
  EXPECT_TRUE(page->userInfo().isNull());
  EXPECT_FALSE(TPSketch::isPageUsingAutolayout(page));
  ASSERT_FALSE(logLines().empty());
  for (const auto& line : logLines()) EXPECT_NE(line.find("Failed to get context"), std::string::npos);
}

}  // namespace
}  // namespace zelto::test
