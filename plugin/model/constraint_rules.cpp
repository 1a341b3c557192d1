/*
 * Moves a view's constraints between the model's constraint objects and plain-number rules. The
 * kSlots table pairs each member pointer of the set with its matching rule, so every loop handles
 * the thirteen rules in one order. `of` reads a set, the writeChangesTo overloads write back only
 * the rules that differ from a snapshot, and the remaining methods answer layout questions from
 * the numbers alone.
 */
#include "plugin/model/constraint_rules.h"

#include <algorithm>
#include <array>
#include <utility>

#include "plugin/model/view_constraints.h"

namespace zelto {
namespace {

using VC = TDModelViewConstraints;
using Rules = ConstraintRules;

// The rules beside the set's slots, in the set's check order.
constexpr std::array<std::pair<VC::Slot, Rules::Slot>, 13> kSlots = {{
    {&VC::top, &Rules::top},
    {&VC::bottom, &Rules::bottom},
    {&VC::right, &Rules::right},
    {&VC::left, &Rules::left},
    {&VC::height, &Rules::height},
    {&VC::width, &Rules::width},
    {&VC::aspectRatio, &Rules::aspectRatio},
    {&VC::minWidth, &Rules::minWidth},
    {&VC::maxWidth, &Rules::maxWidth},
    {&VC::minHeight, &Rules::minHeight},
    {&VC::maxHeight, &Rules::maxHeight},
    {&VC::centerVertically, &Rules::centerVertically},
    {&VC::centerHorizontally, &Rules::centerHorizontally},
}};

}  // namespace

Rules Rules::of(const VC& set) {
  Rules rules;
  rules.automatic = set.automatic;
  for (const auto& [setSlot, ruleSlot] : kSlots)
    if (const auto& c = set.*setSlot) rules.*ruleSlot = {c->enabled, c->multiplier, c->constant};
  return rules;
}

// Comparing with `before` means a slot the receiver did not change is never written, so values the
// set got elsewhere in that slot stay.
void Rules::writeChangesTo(VC& set, const Rules& before) const {
  if (automatic != before.automatic) set.automatic = automatic;
  for (const auto& [setSlot, ruleSlot] : kSlots) {
    const ConstraintRule& rule = this->*ruleSlot;
    if (rule == before.*ruleSlot) continue;
    auto& c = set.*setSlot;
    // A changed rule in an empty slot needs an object to hold it, even when the new rule is
    // disabled.
    if (!c) c = TDModel::create<TDModelConstraint>();
    c->enabled = rule.enabled;
    c->multiplier = rule.multiplier;
    c->constant = rule.constant;
  }
}

void Rules::writeChangesTo(Rules& rules, const Rules& before) const {
  if (automatic != before.automatic) rules.automatic = automatic;
  for (const auto& [setSlot, ruleSlot] : kSlots)
    if (!(this->*ruleSlot == before.*ruleSlot)) rules.*ruleSlot = this->*ruleSlot;
}

bool Rules::isEmpty() const {
  return isEmptyIgnoringRatio() && !aspectRatio.enabled;
}

// The member-pointer comparison skips aspectRatio; with `automatic` false the rules are never
// empty.
bool Rules::isEmptyIgnoringRatio() const {
  return automatic && std::none_of(kSlots.begin(), kSlots.end(), [&](const auto& slots) {
           return slots.second != &Rules::aspectRatio && (this->*slots.second).enabled;
         });
}

bool Rules::hasNegativeValues() const {
  for (const ConstraintRule* rule : {&left, &right, &top, &bottom}) {
    if (!rule->enabled) continue;
    const float k = rule->constant, m = rule->multiplier;
    // Constant −5 with multiplier 0 counts; 0 with 0 does not; −5 with multiplier 0.5 does not.
    if ((k < 0 && m <= 0) || (k <= 0 && m < 0)) return true;
  }
  return false;
}

void Rules::affectsOrigin(bool& origin, bool& widthOut, bool& heightOut) const {
  origin = left.enabled || right.enabled || top.enabled || bottom.enabled || centerVertically.enabled ||
           centerHorizontally.enabled;
  widthOut = width.enabled || maxWidth.enabled || minWidth.enabled || (left.enabled && right.enabled);
  // Reads widthOut as set above: left, right and aspectRatio make the width decided and thus the
  // height. The next line covers the reverse case, where top, bottom and aspectRatio set the
  // height first and then the width.
  heightOut = height.enabled || minHeight.enabled || maxHeight.enabled || (top.enabled && bottom.enabled) ||
              (widthOut && aspectRatio.enabled);
  if (heightOut && aspectRatio.enabled) widthOut = true;
}

}  // namespace zelto
