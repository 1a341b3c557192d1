#pragma once
// Stack groups and constrained children on a fresh artboard, for the tests
// of stack settings, sizes, the stack layout pass and the document observer.
#include <string>
#include <vector>

#include "plugin/host/host_access.h"
#include "plugin/layout/layer_constraints.h"
#include "plugin/layout/stack_settings.h"
#include "tests/plugin/host/stored_values_fixture.h"
#include "tests/plugin/layout/layout_fixture.h"

namespace zelto::test {

class StackTest : public StoredValuesTest {
 protected:
  using Group = sketch::MSLayerGroup;

  // A stack group with these settings; not laid out.
  std::shared_ptr<Group> stackIn(const std::shared_ptr<Group>& parent, gfx::Rect frame, int type, float spacing = 0,
                                 int align = 0, const std::string& name = "Stack") {
    auto stack = add<Group>(parent, name, frame);
    TPHostAccess::setValue("TDModelStackView", kViewTypeKey, stack);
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
    if (!members.empty()) setTp_constraints(layer, setOf(members));
    return layer;
  }
  void select(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
    document->documentData()->changeSelectionTo(rt::Value(rt::Value::Array(layers.begin(), layers.end())));
  }
};

}  // namespace zelto::test
