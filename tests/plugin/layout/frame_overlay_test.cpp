// A layout writes frames on its way and reads them back; the host sees
// only where each frame ends up, one write per layer that changed, and
// one undo takes the whole reaction back.
#include "platform/sketch/undo_manager.h"
#include "plugin/layout/apply.h"
#include "plugin/layout/document_observer.h"
#include "plugin/layout/frame_overlay.h"
#include "plugin/layout/layout_shortcuts.h"
#include "tests/plugin/layout/stack_fixture.h"

namespace zelto::test {
namespace {

using Layer = std::shared_ptr<sketch::MSLayer>;

class FrameOverlayTest : public StackTest {
 protected:
  void TearDown() override {
    setTpLayoutShortcuts(true);
    document->undoManager()->setObserver(nullptr);
    StackTest::TearDown();
  }

  // Nested groups fitted around nested stacks, the outer ones placed by
  // their pins, laid out once; `edited` is the row's last item.
  std::vector<Layer> build(Layer& edited) {
    auto screen = artboardOfWidth(600);
    auto outer = add<Group>(screen, "Outer", {40, 40, 400, 400});
    auto inner = add<Group>(outer, "Inner", {20, 20, 300, 300});
    setTp_constraints(inner, setOf({{&Set::left, 0, 20}, {&Set::top, 0, 30}}));
    auto column = stackIn(inner, {0, 0, 200, 200}, 0, 10);
    item(column, {0, 0, 100, 40}, {{&Set::height, 0, 40}});
    item(column, {0, 50, 120, 60});
    auto row = stackIn(column, {0, 120, 200, 50}, 1, 8);
    item(row, {0, 0, 30, 30});
    edited = item(row, {38, 0, 40, 20});
    tp_applyModelConstraints(screen);
    return screen->allDescendants();
  }

  static std::vector<gfx::Rect> framesOf(const std::vector<Layer>& layers) {
    std::vector<gfx::Rect> frames;
    for (const auto& layer : layers) frames.push_back(layer->frame());
    return frames;
  }

  struct Reaction {
    std::vector<gfx::Rect> frames;
    int writes = 0;
    int changed = 0;
  };

  // The edited item widened as the user would, then the observer's
  // reaction: its frame writes, the frames it changed and where all end.
  Reaction react(bool shortcuts) {
    setTpLayoutShortcuts(shortcuts);
    Layer edited;
    const auto layers = build(edited);
    auto observer = TPDocumentObserver::make();
    observer->setDocument(document);
    select({edited});
    observer->currentSelectionUpdated();
    edited->setWidth(90);
    const auto before = framesOf(layers);
    Reaction reaction;
    document->undoManager()->setObserver([&](const sketch::UndoEvent& e) {
      if (e.kind == sketch::UndoEvent::Kind::ActionRegistered && e.name == "Change Frame") ++reaction.writes;
    });
    {
      sketch::UndoGroupScope group(document->undoManager());
      observer->currentDocumentUpdated();
    }
    document->undoManager()->setObserver(nullptr);
    reaction.frames = framesOf(layers);
    for (std::size_t i = 0; i < before.size(); ++i) reaction.changed += before[i] != reaction.frames[i];
    // One undo takes the reaction back, redo makes it again.
    document->undoManager()->undo();
    EXPECT_EQ(framesOf(layers), before);
    document->undoManager()->redo();
    EXPECT_EQ(framesOf(layers), reaction.frames);
    return reaction;
  }
};

TEST_F(FrameOverlayTest, AReactionWritesEachChangedFrameOnceAndEndsWhereTheHostDrivenOneEnds) {
  const Reaction direct = react(false);
  // The fixture makes the layout pass through frames it later leaves.
  EXPECT_GT(direct.writes, direct.changed);

  const Reaction overlaid = react(true);
  EXPECT_EQ(overlaid.frames, direct.frames);
  EXPECT_GT(overlaid.changed, 1);
  EXPECT_EQ(overlaid.writes, overlaid.changed);
}

TEST_F(FrameOverlayTest, FramesReadBackWhatTheLayoutWroteUntilTheOutermostEnds) {
  auto screen = artboardOfWidth(600);
  auto group = add<Group>(screen, "Group", {10, 10, 100, 100});
  auto child = add<sketch::MSRectangleShape>(group, "Child", {20, 30, 40, 40});
  {
    LayoutFrames outer;
    {
      LayoutFrames inner;
      tpSetFrame(child, {50, 60, 40, 40});
      tpFitGroupToLayers(group);
    }
    // The host keeps the old frames while any layout is in progress.
    EXPECT_EQ(child->frame(), (gfx::Rect{20, 30, 40, 40}));
    EXPECT_EQ(tpFrame(child), (gfx::Rect{0, 0, 40, 40}));
    EXPECT_EQ(tpAbsoluteRect(*child), (gfx::Rect{60, 1070, 40, 40}));
    EXPECT_EQ(group->frame(), (gfx::Rect{10, 10, 100, 100}));
  }
  EXPECT_EQ(group->frame(), (gfx::Rect{60, 70, 40, 40}));
  EXPECT_EQ(child->frame(), (gfx::Rect{0, 0, 40, 40}));
}

}  // namespace
}  // namespace zelto::test
