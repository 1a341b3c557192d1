/*
 * Checks how a layer's constraint sets are stored, cached and looked up, both at the base layout
 * and at width breakpoints. Each test builds an artboard and a layer. It writes stored values
 * either straight through TPHostAccess or through setTp_constraints, then reads them back through
 * tp_constraintsIfExist, tp_constraints and tp_constraintsIfExistAndIsCurrentBp. Sets are told
 * apart only by their left constant, so leftOf turns each lookup into one number. Whether a set is
 * cached is seen through object identity and through tp_shouldCopyConstraintsOnChange, which reads
 * false only while a set for the current breakpoint is cached.
 */
#include "plugin/layout/layer_constraints.h"

#include <functional>

#include "platform/runtime/exception.h"
#include "platform/sketch/document_file.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/layer_breakpoints.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/model/view_constraints.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/plugin/layout/layout_fixture.h"

namespace zelto::test {
namespace {

// A set told apart by its left pin.
std::shared_ptr<Set> leftAt(float constant) { return setOf({{&Set::left, 0, constant}}); }

// A missing set reads as -1, which no stored set in these tests uses: their left constants are 1,
// a breakpoint width or a small positive number.
float leftOf(const std::shared_ptr<Set>& set) { return set ? set->left->constant : -1; }

// Builds on the stored-values fixture, which supplies the page, the document, the log lines, and
// the recorded host writes and posts.
class LayerConstraintsTest : public StoredValuesTest {
 protected:
  // A layer on a new artboard of `width` with these breakpoints enabled.
  std::shared_ptr<sketch::MSLayer> layerOn(double width, rt::Value enabled = rt::Value()) {
    // With `enabled` left null, the artboard gets no enabled-breakpoints value at all, so the
    // layer sits at the base layout.
    auto screen = artboardOfWidth(width);
    if (!enabled.isNull()) TPHostAccess::setZeltoModelProperty("enabledBreakpoints", enabled, screen);
    return add(screen, "Layer");
  }
};

// Breakpoint widths are stored as strings; the lookup tests below trace which of these widths fits
// the artboard.
const rt::Value kBothWidths = rt::Value::arrayOf({"1024", "768"});
const rt::Value kWidth768 = rt::Value::arrayOf({"768"});

// The rule the cases trace is this. The override in force is the widest stored set whose width
// fits the artboard, otherwise the base set. It is current only when it belongs to the breakpoint
// that the enabled widths select.
TEST_F(LayerConstraintsTest, TheSetInForceAndWhetherItBelongsToTheCurrentBreakpoint) {
  // Stored sets: the base one has left 1, an override at width w has left w.
  struct Case {
    const char* name;
    double artboardWidth;
    rt::Value enabled;
    std::vector<int> setsAt;      // widths holding a set; 0 is the base
    std::vector<int> framesOnlyAt;  // override widths holding only a frame
    float expectedLeft;           // -1: none
    bool isCurrent;
  };
  // Worked case: an artboard 800 wide with 768 and 1024 enabled selects 768. But 768 holds only a
  // frame, so the base set (left 1) is in force and is not current. At 1100 with only 768 enabled,
  // the stored 1024 set still wins, but it is not current.
  for (const auto& c : {
           Case{"only a base set, at the base layout", 800, rt::Value(), {0}, {}, 1, true},
           Case{"only a base set, at a breakpoint", 800, kWidth768, {0}, {}, 1, false},
           Case{"a set at 1024 only, artboard 800 at 768", 800, kBothWidths, {0, 1024}, {768}, 1, false},
           Case{"a set at 1024 only, artboard 800 without breakpoints", 800, rt::Value(), {0, 1024}, {768}, 1, true},
           Case{"an artboard as wide as the override", 768, kBothWidths, {0, 768, 1024}, {}, 768, true},
           Case{"an artboard one point narrower", 767, kBothWidths, {0, 768}, {}, 1, true},
           Case{"the widest override that fits", 1024, kBothWidths, {0, 768, 1024}, {}, 1024, true},
           Case{"an override in force at a width no longer enabled", 1100, kWidth768, {0, 1024}, {}, 1024, false},
           Case{"nothing stored", 800, kBothWidths, {}, {768}, -1, true},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = layerOn(c.artboardWidth, c.enabled);
    rt::Value breakpoints = rt::Value::dictOf();
    // Width 0 writes the base key "constraints"; any other width goes into the "breakpoints"
    // dictionary, keyed by its width as a string.
    for (int width : c.setsAt) {
      if (width == 0)
        TPHostAccess::setZeltoModelProperty("constraints", leftAt(1)->toDictionary(), layer);
      else
        breakpoints.set(std::to_string(width), rt::Value::dictOf({{"constraints", leftAt(width)->toDictionary()}}));
    }
    // A breakpoint entry without a "constraints" key must be skipped, and the lookup falls back to
    // a narrower entry or to the base.
    for (int width : c.framesOnlyAt)
      breakpoints.set(std::to_string(width), rt::Value::dictOf({{"frameAsArray", rt::Value::arrayOf({0, 0, 10, 10})}}));
    TPHostAccess::setZeltoModelProperty("breakpoints", breakpoints, layer);

    for (int read = 0; read < 2; ++read) {  // the first read fills the cache, the second uses it
      ConstraintsLookup found = tp_constraintsIfExistAndIsCurrentBp(layer);
      EXPECT_EQ(leftOf(found.constraints), c.expectedLeft);
      EXPECT_EQ(found.isCurrentBreakpoint, c.isCurrent);
    }
  }
}

// A decoded set is cached, so later readers get the very same object. Any change to the stored
// value drops that object and decodes anew.
TEST_F(LayerConstraintsTest, ReadersShareOneObjectUntilTheStoredValueChanges) {
  auto layer = layerOn(800);
  TPHostAccess::setZeltoModelProperty("constraints", leftAt(16)->toDictionary(), layer);
  auto first = tp_constraintsIfExist(layer);
  EXPECT_EQ(tp_constraints(layer), first);
  // The next read returns this edited object rather than decoding again. The cached set belongs to
  // the current (base) layout, so editors need not copy it.
  first->right->enabled = true;  // an in-place edit, not stored yet
  EXPECT_TRUE(tp_constraintsIfExist(layer)->right->enabled);
  EXPECT_FALSE(tp_shouldCopyConstraintsOnChange(layer));

  // Another writer replaces the stored set: the next read sees it.
  rt::Value before = layer->userInfo();
  TPHostAccess::setZeltoModelProperty("constraints", leftAt(40)->toDictionary(), layer);
  EXPECT_EQ(leftOf(tp_constraintsIfExist(layer)), 40);
  // Undoing it restores the stored dictionary: decoded afresh, the edit is gone.
  layer->setUserInfo(before);
  // Setting userInfo back counts as a change, so this is a new decode of the dictionary as it was
  // stored before the edit.
  auto restored = tp_constraintsIfExist(layer);
  EXPECT_EQ(leftOf(restored), 16);
  EXPECT_FALSE(restored->right->enabled);
  // Removed by another writer: nothing.
  TPHostAccess::setZeltoModelProperty("constraints", rt::Value(), layer);
  EXPECT_FALSE(tp_constraintsIfExist(layer));
}

// Sets no caller holds may be released and rebuilt from what is stored, with nothing lost. A set
// edited in place but never stored must stay alive, or the edit would vanish.
TEST_F(LayerConstraintsTest, ASetNoCallerHoldsIsKeptAsItsRulesAndMadeAgainFromWhatIsStored) {
  auto screen = artboardOfWidth(800);
  auto stored = add(screen, "Stored");
  auto edited = add(screen, "Edited in place");
  auto locked = add(screen, "Locked", {10, 10, 40, 20});
  locked->setConstrainProportions(true);
  // Weak pointers let the test see whether the store still keeps each set alive without keeping it
  // alive itself.
  std::weak_ptr<Set> storedSet, editedSet, lockedSet;
  rt::Value storedDictionary;
  {
    auto set = leftAt(16);
    setTp_constraints(stored, set);
    storedSet = set;
    storedDictionary = set->toDictionary();
    setTp_constraints(edited, leftAt(8));
    auto edit = tp_constraintsIfExist(edited);
    edit->right->enabled = true;  // in place, never stored
    editedSet = edit;
    auto lockedRules = leftAt(4);
    setTp_constraints(locked, lockedRules);
    lockedSet = lockedRules;
  }
  // Sets of other layers handed out and dropped, as a long edit does.
  for (int i = 0; i < 40; ++i) setTp_constraints(add(screen, "Other"), leftAt(static_cast<float>(i)));
  EXPECT_TRUE(storedSet.expired() && lockedSet.expired()) << "kept as rules alone";
  // The layout reads rules only; its ratio bookkeeping stays in memory.
  tp_applyModelConstraints(locked);

  // The rebuilt set serialises to the same dictionary as the original, IDs included, so a rebuild
  // is not a change.
  EXPECT_EQ(tp_constraintsIfExist(stored)->toDictionary(), storedDictionary) << "the same IDs and numbers";
  EXPECT_FALSE(editedSet.expired()) << "an edit not stored keeps its set";
  EXPECT_TRUE(tp_constraintsIfExist(edited)->right->enabled);
  // Locked keeps its proportions at 40 by 20, so the layout records a ratio with multiplier 40 and
  // constant 20. That ratio survives in memory but is never written to the stored dictionary.
  auto ratio = tp_constraintsIfExist(locked)->aspectRatio;
  EXPECT_TRUE(ratio->enabled);
  EXPECT_EQ(ratio->multiplier, 40);
  EXPECT_EQ(ratio->constant, 20);
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", locked)["aspectRatio"].isNull());
}

// With 768 enabled on an 800-wide artboard, storing writes under breakpoints["768"], leaves the
// base key empty, and caches the passed object itself.
TEST_F(LayerConstraintsTest, AStoredSetIsCachedAsTheSameObject) {
  auto layer = layerOn(800, kWidth768);
  auto set = leftAt(24);
  setTp_constraints(layer, set);
  EXPECT_EQ(tp_viewBreakpoints(layer)["768"]["constraints"], set->toDictionary());
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", layer).isNull());
  ConstraintsLookup found = tp_constraintsIfExistAndIsCurrentBp(layer);
  EXPECT_EQ(found.constraints, set);
  EXPECT_TRUE(found.isCurrentBreakpoint);
}

// Storing an empty set at a breakpoint deletes that breakpoint's entry instead of writing an empty
// one. The base set (left 1) then applies again, and it is not current.
TEST_F(LayerConstraintsTest, StoringAnEmptySetAtABreakpointFallsBackToTheStoredOnes) {
  auto layer = layerOn(800, kWidth768);
  TPHostAccess::setZeltoModelProperty("constraints", leftAt(1)->toDictionary(), layer);
  setTp_constraints(layer, leftAt(768));
  EXPECT_EQ(leftOf(tp_constraintsIfExist(layer)), 768);

  setTp_constraints(layer, TDModel::create<Set>());
  EXPECT_TRUE(tp_viewBreakpoints(layer)["768"].isNull());
  ConstraintsLookup found = tp_constraintsIfExistAndIsCurrentBp(layer);
  EXPECT_EQ(leftOf(found.constraints), 1);
  EXPECT_FALSE(found.isCurrentBreakpoint);
  EXPECT_TRUE(tp_shouldCopyConstraintsOnChange(layer));
}

// At the base, an empty set clears the stored key, yet the empty object stays cached and is handed
// back. Storing null clears both.
TEST_F(LayerConstraintsTest, StoringAnEmptySetAtTheBaseKeepsItCached) {
  auto layer = layerOn(800);
  setTp_constraints(layer, leftAt(8));
  auto empty = TDModel::create<Set>();
  setTp_constraints(layer, empty);
  EXPECT_TRUE(TPHostAccess::getZeltoModelProperty("constraints", layer).isNull());
  EXPECT_EQ(tp_constraintsIfExist(layer), empty);
  setTp_constraints(layer, nullptr);
  EXPECT_FALSE(tp_constraintsIfExist(layer));
}

// Without a parent artboard there is no breakpoint, so the set goes to the base key and counts as
// current.
TEST_F(LayerConstraintsTest, ALayerOutsideAnyArtboardStoresAndCachesUnderTheBase) {
  auto layer = add(page, "On the page");
  auto set = leftAt(5);
  setTp_constraints(layer, set);
  EXPECT_EQ(TPHostAccess::getZeltoModelProperty("constraints", layer), set->toDictionary());
  ConstraintsLookup found = tp_constraintsIfExistAndIsCurrentBp(layer);
  EXPECT_EQ(found.constraints, set);
  EXPECT_TRUE(found.isCurrentBreakpoint);
}

// tp_constraints on a layer with nothing stored makes a fresh empty set per call. It neither
// caches nor writes anything, so the lookup still finds none, and an empty lookup reads as
// current.
TEST_F(LayerConstraintsTest, ANewSetIsTheCallersOwnUntilItIsStored) {
  struct Case {
    const char* name;
    rt::Value enabled;
  };
  for (const auto& c : {Case{"at the base layout", rt::Value()}, Case{"at a breakpoint", kWidth768}}) {
    SCOPED_TRACE(c.name);
    auto layer = layerOn(800, c.enabled);
    writes.clear();
    auto made = tp_constraints(layer);
    EXPECT_TRUE(made->isEmpty());
    EXPECT_NE(tp_constraints(layer), made) << "every caller gets its own";
    ConstraintsLookup found = tp_constraintsIfExistAndIsCurrentBp(layer);
    EXPECT_FALSE(found.constraints);
    EXPECT_TRUE(found.isCurrentBreakpoint);
    EXPECT_TRUE(tp_shouldCopyConstraintsOnChange(layer));
    EXPECT_TRUE(writes.empty());
    // Stored, it is the set in force.
    setTp_constraints(layer, leftAt(3));
    EXPECT_EQ(leftOf(tp_constraints(layer)), 3);
  }
}

// Case order is breakpoint first, then base; both must leave the frame at 10,20,30,40.
TEST_F(LayerConstraintsTest, ASetNotStoredNeverDrivesLayout) {
  // Laid out from a set an editor holds but never stored, the document
  // would lay out otherwise once reopened.
  struct Case {
    const char* name;
    rt::Value enabled;
  };
  for (const auto& c : {Case{"at a breakpoint", kWidth768}, Case{"at the base layout", rt::Value()}}) {
    SCOPED_TRACE(c.name);
    auto layer = layerOn(800, c.enabled);
    layer->setFrame({10, 20, 30, 40});
    auto edited = tp_constraints(layer);
    edited->left->enabled = true;
    edited->left->constant = 50;
    EXPECT_FALSE(tp_constraintsIfExist(layer));
    // The edited set was never stored, so tp_constraintsIfExist is null and applying constraints
    // must leave the frame untouched.
    tp_applyModelConstraints(layer);
    EXPECT_EQ(layer->frame(), gfx::Rect(10, 20, 30, 40));

    // An encode-decode round trip of the whole document stands for reopening it; the layer is
    // found again by its object ID.
    auto reopened = sketch::DocumentFile::decode(sketch::DocumentFile::encode(*document->documentData()));
    auto again = reopened->layerWithID(layer->objectID());
    ASSERT_TRUE(again);
    tp_applyModelConstraints(again);
    EXPECT_EQ(again->frame(), layer->frame()) << "the same layout after a reopen";
  }
}

// A failing host read yields no set and not current, so an editor always copies rather than edits
// in place. The failure must not be cached.
TEST_F(LayerConstraintsTest, AHostFailureAnswersNoSetAndNotCurrent) {
  using Layer = std::shared_ptr<sketch::MSLayer>;
  struct Case {
    const char* name;
    // The layer whose stored values the host cannot read.
    std::function<Layer(const Layer& layer)> failing;
  };
  for (const auto& c : {
           Case{"the layer's", [](const Layer& layer) { return layer; }},
           Case{"its artboard's, which decide the breakpoint",
                [](const Layer& layer) -> Layer { return layer->parentArtboard(); }},
       }) {
    SCOPED_TRACE(c.name);
    // At 768 the base set is not the current breakpoint's: an editor must
    // copy it. Both layers were just written, so both are read.
    auto layer = layerOn(800, kWidth768);
    TPHostAccess::setZeltoModelProperty("constraints", leftAt(1)->toDictionary(), layer);
    Layer failing = c.failing(layer);
    // The hook throws only when the layer argument is the failing one. Every other call goes on to
    // the original implementation.
    auto hook = sketch::MSPluginCommand::staticClass().hookSelector(
        "valueForKey:onLayer:", rt::HookPosition::Instead, [&](rt::HookInfo& info) {
          if (info.arguments.at(1).object() == failing) throw rt::Exception(rt::kInternalInconsistencyException, "unreadable");
          info.originalInvocation->invoke();
        });
    posts.clear();
    ConstraintsLookup found = tp_constraintsIfExistAndIsCurrentBp(layer);
    EXPECT_FALSE(found.constraints);
    EXPECT_FALSE(found.isCurrentBreakpoint) << "never \"edit in place\" on a failure";
    EXPECT_TRUE(tp_shouldCopyConstraintsOnChange(layer));
    ASSERT_FALSE(logLines().empty());
    // rfind(prefix, 0) == 0 checks that the first log line starts with the error prefix that names
    // the lookup method.
    EXPECT_EQ(logLines()[0].rfind("[ERROR] -[NSObject(MSLayerZelto) tp_constraintsIfExistAndIsCurrentBp:] [Line ", 0),
              0u);
    EXPECT_NE(logLines()[0].find("Exception: unreadable"), std::string::npos);
    rt::Class::removeHook(hook);

    // The failure was not kept: the host answers, the set is read.
    found = tp_constraintsIfExistAndIsCurrentBp(layer);
    EXPECT_EQ(leftOf(found.constraints), 1);
    EXPECT_FALSE(found.isCurrentBreakpoint);
  }
}

// An undecodable override at 768 must give the base set (left 1), whatever the cache held before.
// The warning must appear once over two reads, not once per read.
TEST_F(LayerConstraintsTest, AnUndecodableOverrideIsLoggedOnceAndInheritsWhateverTheCacheHeld) {
  using Layer = std::shared_ptr<sketch::MSLayer>;
  // A dictionary whose model_class the decoder cannot resolve, so decoding it yields nothing.
  const rt::Value unreadable = rt::Value::dictOf({{"model_class", "NoSuchClass"}});
  struct Case {
    const char* name;
    // Runs `spoil`, which stores the undecodable set at 768, when it likes.
    std::function<void(const Layer&, const std::function<void()>& spoil)> history;
  };
  for (const auto& c : {
           Case{"nothing read before", [](const Layer&, const auto& spoil) { spoil(); }},
           Case{"a set decoded there before",
                [](const Layer& layer, const auto& spoil) {
                  // An edited, cached set at 768 must not outlive the spoiled stored value.
                  setTp_constraints(layer, leftAt(768));
                  tp_constraintsIfExist(layer)->right->enabled = true;
                  spoil();
                }},
           Case{"a set handed out to an editor",
                [](const Layer& layer, const auto& spoil) {
                  spoil();
                  tp_constraints(layer);
                }},
           Case{"a set cached there",
                [](const Layer& layer, const auto& spoil) {
                  spoil();
                  tp_cacheConstraints(layer, leftAt(7), false);
                }},
           Case{"a cache cleared",
                [](const Layer& layer, const auto& spoil) {
                  tp_constraintsIfExist(layer);
                  tp_clearConstraintsCache(layer);
                  spoil();
                }},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = layerOn(800, kWidth768);
    TPHostAccess::setZeltoModelProperty("constraints", leftAt(1)->toDictionary(), layer);
    posts.clear();
    // Spoiling replaces the whole breakpoints dictionary, leaving only the undecodable 768 entry.
    c.history(layer, [&] {
      setTp_viewBreakpoints(layer, rt::Value::dictOf({{"768", rt::Value::dictOf({{"constraints", unreadable}})}}));
    });
    for (int read = 0; read < 2; ++read) {
      ConstraintsLookup found = tp_constraintsIfExistAndIsCurrentBp(layer);
      EXPECT_EQ(leftOf(found.constraints), 1) << "the base set, which 768 inherits";
      EXPECT_FALSE(found.isCurrentBreakpoint);
    }
    // A line counts only if it names both the lookup method and this layer's width-768 decode
    // failure; one line means the second read did not warn again.
    int warnings = 0;
    for (const auto& line : logLines())
      if (line.find("Warning -[NSObject(MSLayerZelto) tp_constraintsIfExistAndIsCurrentBp:]") != std::string::npos &&
          line.find("width 768 on layer " + layer->objectID() + " cannot be decoded") != std::string::npos)
        ++warnings;
    EXPECT_EQ(warnings, 1);
  }
}

// Clearing the cache drops the shared object: the next read decodes a new one that is equal in
// content but not identical.
TEST_F(LayerConstraintsTest, ACacheIsRebuiltAfterItIsCleared) {
  auto layer = layerOn(800);
  EXPECT_TRUE(tp_shouldCopyConstraintsOnChange(layer));  // never read: no cache
  TPHostAccess::setZeltoModelProperty("constraints", leftAt(2)->toDictionary(), layer);
  auto first = tp_constraintsIfExist(layer);
  tp_clearConstraintsCache(layer);
  EXPECT_TRUE(tp_shouldCopyConstraintsOnChange(layer));
  auto second = tp_constraintsIfExist(layer);
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->isEqual(*first));
}

// Caching with the third argument true leaves no cache entry. With false it makes one, but a
// cached set that was never stored is still not in force.
TEST_F(LayerConstraintsTest, CachingAtABreakpointWithRemovalLeavesNoEntry) {
  auto layer = layerOn(800, kWidth768);
  tp_cacheConstraints(layer, leftAt(7), true);
  EXPECT_TRUE(tp_shouldCopyConstraintsOnChange(layer));
  tp_cacheConstraints(layer, leftAt(7), false);
  EXPECT_FALSE(tp_shouldCopyConstraintsOnChange(layer));
  EXPECT_FALSE(tp_constraintsIfExist(layer)) << "cached, never stored: not in force";
  tp_cacheConstraints(layer, nullptr, false);
  EXPECT_TRUE(tp_shouldCopyConstraintsOnChange(layer));
}

// A null layer gives no set, a lookup that counts as current, and a fresh set from tp_constraints;
// storing on null does nothing.
TEST_F(LayerConstraintsTest, UnreadableOrMissingLayersHaveNoConstraints) {
  auto layer = layerOn(800);
  TPHostAccess::setZeltoModelProperty("constraints", rt::Value::dictOf({{"model_class", "NoSuchClass"}}), layer);
  EXPECT_FALSE(tp_constraintsIfExist(layer));
  EXPECT_FALSE(tp_constraintsIfExist(nullptr));
  EXPECT_TRUE(tp_constraintsIfExistAndIsCurrentBp(nullptr).isCurrentBreakpoint);
  ASSERT_TRUE(tp_constraints(nullptr));
  setTp_constraints(nullptr, leftAt(1));  // nothing happens
}

// Each flag reads false until set and false again once cleared. Setting one never sets the other,
// and a null layer reads false.
TEST_F(LayerConstraintsTest, ApplyFlagsAreAbsentUntilSet) {
  using Get = bool (*)(const std::shared_ptr<sketch::MSLayer>&);
  using Put = void (*)(const std::shared_ptr<sketch::MSLayer>&, bool);
  for (auto [get, put] : {std::pair<Get, Put>{tp_isApplyingConstraints, setTp_isApplyingConstraints},
                          std::pair<Get, Put>{tp_isApplyingSublayersConstraints, setTp_isApplyingSublayersConstraints}}) {
    auto layer = layerOn(800);
    EXPECT_FALSE(get(layer));
    put(layer, true);
    EXPECT_TRUE(get(layer));
    EXPECT_FALSE(tp_isApplyingConstraints(layer) && tp_isApplyingSublayersConstraints(layer));
    put(layer, false);
    EXPECT_FALSE(get(layer));
    EXPECT_FALSE(get(nullptr));
  }
}

}  // namespace
}  // namespace zelto::test
