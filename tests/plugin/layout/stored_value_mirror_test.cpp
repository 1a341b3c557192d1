/*
 * Checks when the per-layer mirror of one stored model entry goes back to the host and when it
 * rebuilds its value. The fixture hooks the host's stored-value read to count reads, and note()
 * counts decodes in its decode callback. noted() gives each test a layer whose mirror already
 * holds "a", with both counters at zero. The tests then change stored data, make host calls raise,
 * or hand the mirror a value through keep() before reading again. The last two tests go through
 * the layout accessors to check mirrors made together and prefetching.
 */
#include "plugin/layout/stored_value_mirror.h"

#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/exception.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/layout/view_type.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {
namespace {

using Mirror = StoredValueMirror<rt::Value, std::string>;
// Only its address is used: every tpLayerMirror call here passes &kNoteMirror, so all of them
// reach the same mirror.
const char kNoteMirror = 0;

// The layer's "note" entry, mirrored as its text; every host read of stored
// values and every decode is counted.
class StoredValueMirrorTest : public StoredValuesTest {
 protected:
  void SetUp() override {
    StoredValuesTest::SetUp();
    // The hook only counts, once after each valueForKey:onLayer: call, so reads is the number of
    // host round trips.
    readHook = sketch::MSPluginCommand::staticClass().hookSelector(
        "valueForKey:onLayer:", rt::HookPosition::After, [this](rt::HookInfo&) { ++reads; });
  }
  void TearDown() override {
    // The hook's lambda captures this, so it is removed before the base tear-down.
    rt::Class::removeHook(readHook);
    StoredValuesTest::TearDown();
  }

  std::string note(const std::shared_ptr<sketch::MSLayer>& layer) {
    // The read lambda fetches the raw "note" entry from the host's model properties, and the
    // decode lambda turns it into text; the mirror decides whether either of them runs.
    return tpLayerMirror<Mirror>(layer, &kNoteMirror)
        ->value(
            layer, [&] { return TPHostAccess::valueForKeyUnprotected(kModelPropertiesKey, layer)["note"]; },
            [&](const rt::Value& stored) {
              ++decodes;
              return stored.string();
            });
  }
  // A layer holding the note "a", its mirror made.
  std::shared_ptr<sketch::MSLayer> noted() {
    auto layer = add(artboard, "Noted");
    TPHostAccess::setZeltoModelProperty("note", "a", layer);
    // This first read makes the mirror and fills it; zeroing afterwards leaves each test only its
    // own counts.
    EXPECT_EQ(note(layer), "a");
    reads = decodes = 0;
    return layer;
  }

  int reads = 0;
  int decodes = 0;
  rt::HookToken readHook = 0;
};

TEST_F(StoredValueMirrorTest, ReadsOnlyAfterTheStoredDataChangedAndDecodesOnlyADifferentValue) {
  using Layer = std::shared_ptr<sketch::MSLayer>;
  // reads and decodes are the counts expected from the first note() after act.
  struct Case {
    const char* name;
    std::function<void(const Layer&)> act;
    int reads;
    int decodes;
    const char* expected;
  };
  for (const auto& c : {
           Case{"nothing changed", [](const Layer&) {}, 0, 0, "a"},
           Case{"the same value stored again", [](const Layer& l) { TPHostAccess::setZeltoModelProperty("note", "a", l); },
                0, 0, "a"},
           Case{"another entry stored", [](const Layer& l) { TPHostAccess::setZeltoModelProperty("other", 1, l); }, 1,
                0, "a"},
           Case{"the entry stored", [](const Layer& l) { TPHostAccess::setZeltoModelProperty("note", "b", l); }, 1, 1,
                "b"},
           Case{"changed, then undone",
                [](const Layer& l) {
                  // Putting the old userInfo back leaves the same stored value, so the mirror
                  // reads once but decodes nothing and still returns "a".
                  rt::Value before = l->userInfo();
                  TPHostAccess::setZeltoModelProperty("note", "b", l);
                  l->setUserInfo(before);
                },
                1, 0, "a"},
           Case{"a new plug-in context",
                [](const Layer&) { TPHostAccess::setPluginContextDictionary(TPHostAccess::staticJSContext()); }, 1, 0,
                "a"},
       }) {
    SCOPED_TRACE(c.name);
    auto layer = noted();
    c.act(layer);
    reads = decodes = 0;
    EXPECT_EQ(note(layer), c.expected);
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(decodes, c.decodes);
    // A second note() with nothing changed in between must not reach the host in any case.
    reads = 0;
    EXPECT_EQ(note(layer), c.expected);
    EXPECT_EQ(reads, 0) << "in line again";
  }
}

TEST_F(StoredValueMirrorTest, AFailedReadPassesThroughAndIsNeverKept) {
  auto layer = noted();
  TPHostAccess::setZeltoModelProperty("note", "b", layer);
  sketch::setRaiseOnCall("valueForKey:onLayer:", true);
  EXPECT_THROW(note(layer), rt::Exception) << "the stored data changed: the read happens and fails";
  sketch::setRaiseOnCall("valueForKey:onLayer:", false);
  EXPECT_EQ(note(layer), "b") << "read again once the host answers";

  // In line with the host, nothing is read, so a failing host is not met.
  sketch::setRaiseOnCall("valueForKey:onLayer:", true);
  EXPECT_EQ(note(layer), "b");
  sketch::setRaiseOnCall("valueForKey:onLayer:", false);
}

TEST_F(StoredValueMirrorTest, WhatTheOwnerKeepsIsCheckedAgainstTheHostOnce) {
  auto layer = noted();
  auto mirror = tpLayerMirror<Mirror>(layer, &kNoteMirror);
  TPHostAccess::setZeltoModelProperty("note", "c", layer);
  // keep() hands the mirror a stored value with text built from it; the next note() reads once,
  // finds that the host holds "c" too, and returns the kept text without decoding.
  mirror->keep("c", "c, as the owner made it");
  reads = 0;
  EXPECT_EQ(note(layer), "c, as the owner made it");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(decodes, 0);

  // A write the host lost: what it still holds is decoded.
  sketch::setRaiseOnCall("setValue:forKey:onLayer:", true);
  TPHostAccess::setZeltoModelProperty("note", "d", layer);
  sketch::setRaiseOnCall("setValue:forKey:onLayer:", false);
  // This kept "d" does not match the "c" read back, so the host's value is decoded: decodes goes
  // from 0 to 1.
  mirror->keep("d", "d, as the owner made it");
  EXPECT_EQ(note(layer), "c");
  EXPECT_EQ(decodes, 1);
}

// The first read of one topic makes every topic's mirror: the others still
// read what is stored when they are first used.
TEST_F(StoredValueMirrorTest, MirrorsMadeTogetherEachReadTheirStoredValue) {
  auto source = add(artboard, "Source");
  auto padding = TDModel::create<TDModelViewPadding>();
  padding->top = 7;
  setTp_padding(source, padding);
  setTp_viewType(source, std::string("TDModelStackView"));
  setTp_stackGroupType(source, 1);
  auto set = TDModel::create<TDModelViewConstraints>();
  set->width->enabled = true;
  set->width->constant = 40;
  setTp_constraints(source, set);

  auto layer = add(artboard, "Copy");
  // Copying userInfo gives the copy every entry before any accessor has run on it, and each getter
  // must still find the source's value: width 40, group type 1, padding top 7.
  layer->setUserInfo(source->userInfo());
  ASSERT_NE(tp_constraintsIfExist(layer), nullptr);
  EXPECT_EQ(tp_constraintsIfExist(layer)->width->constant, 40);
  EXPECT_TRUE(tpIsStack(layer));
  EXPECT_EQ(tp_stackGroupType(layer), 1);
  ASSERT_NE(tp_padding(layer), nullptr);
  EXPECT_EQ(tp_padding(layer)->top, 7);
}

// Loading ahead for a pass over many layers (more than one chunk, with and
// without mirrors, one stale) reads nothing through the host, makes no
// mirror and leaves a stale mirror to be brought in line on its next use.
TEST_F(StoredValueMirrorTest, PrefetchReadsNothingAndChangesNothing) {
  auto constraintsOfWidth = [](float width) {
    auto set = TDModel::create<TDModelViewConstraints>();
    set->width->enabled = true;
    set->width->constant = width;
    return set;
  };
  std::vector<std::shared_ptr<sketch::MSLayer>> layers;
  // Even layers get constraints of width i and every fourth is read once, so layers 0, 4, 8 and so
  // on have mirrors while odd layers have no constraints.
  for (int i = 0; i < 40; ++i) {
    layers.push_back(add(artboard, "Layer " + std::to_string(i)));
    if (i % 2 == 0) setTp_constraints(layers.back(), constraintsOfWidth(static_cast<float>(i)));
    if (i % 4 == 0) tp_constraintsIfExist(layers.back());
  }
  // Layer 4's mirror holds width 4 while its stored data now says 2.
  layers[4]->setUserInfo(layers[2]->userInfo());
  reads = 0;

  tpPrefetchLayoutData(layers);
  EXPECT_EQ(reads, 0);
  // Layer 1 was never read, and prefetch must not have made a mirror for it.
  EXPECT_EQ(tpCachedConstraintRulesForWidth(layers[1], 0), nullptr);
  ASSERT_NE(tp_constraintsIfExist(layers[4]), nullptr);
  // On use the stale mirror catches up: 2, not 4.
  EXPECT_EQ(tp_constraintsIfExist(layers[4])->width->constant, 2);
}

}  // namespace
}  // namespace zelto::test
