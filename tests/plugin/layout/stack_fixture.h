#pragma once
// Stack groups and constrained children on a fresh artboard, for the tests
// of stack settings, sizes and the stack layout pass.
#include <vector>

#include "plugin/host/tp_sketch.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/model/view_constraints.h"
#include "tests/plugin/host/stored_values_fixture.h"

namespace zelto::test {

using Set = TDModelViewConstraints;

// One enabled member of a constraint set.
struct Member {
  Set::Slot slot;
  float multiplier = 0;
  float constant = 0;
};

inline std::shared_ptr<Set> constraintsWith(const std::vector<Member>& members) {
  auto set = TDModel::create<Set>();
  for (const auto& m : members) {
    auto& constraint = (*set).*m.slot;
    constraint->enabled = true;
    constraint->multiplier = m.multiplier;
    constraint->constant = m.constant;
  }
  return set;
}

class StackTest : public StoredValuesTest {
 protected:
  using Group = sketch::MSLayerGroup;

  // A stack group with these settings; not laid out.
  std::shared_ptr<Group> stackIn(const std::shared_ptr<Group>& parent, gfx::Rect frame, int type, float spacing = 0,
                                 int align = 0) {
    auto stack = add<Group>(parent, "Stack", frame);
    TPSketch::setValue("TDModelStackView", kViewTypeKey, stack);
    setTp_stackGroupType(stack, type);
    setTp_stackGroupSpacing(stack, spacing);
    setTp_stackGroupAlign(stack, align);
    return stack;
  }
  // The same directly on a new artboard, so nothing above it resizes.
  std::shared_ptr<Group> stack(gfx::Rect frame, int type, float spacing = 0, int align = 0) {
    return stackIn(artboardOfWidth(1000), frame, type, spacing, align);
  }
  std::shared_ptr<sketch::MSLayer> item(const std::shared_ptr<Group>& parent, gfx::Rect frame,
                                        const std::vector<Member>& members = {}) {
    auto layer = add<sketch::MSRectangleShape>(parent, "Item", frame);
    if (!members.empty()) setTp_constraints(layer, constraintsWith(members));
    return layer;
  }
  void select(const std::shared_ptr<sketch::MSLayer>& layer) {
    document->documentData()->changeSelectionTo(rt::Value(layer));
  }
};

}  // namespace zelto::test
