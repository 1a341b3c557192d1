#pragma once
// Constraint sets written as a list of members, compared member by member,
// and read back from a layer, for the layout tests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plugin/host/host_access.h"
#include "plugin/model/decoder.h"
#include "plugin/model/view_constraints.h"

namespace zelto::test {

using Set = TDModelViewConstraints;

// One member of a constraint set; members not listed stay disabled.
struct Member {
  Set::Slot slot;
  float multiplier = 0;
  float constant = 0;
  bool enabled = true;
};

inline std::shared_ptr<Set> setOf(const std::vector<Member>& members) {
  auto set = TDModel::create<Set>();
  for (const auto& m : members) {
    auto& member = (*set).*m.slot;
    member->enabled = m.enabled;
    member->multiplier = m.multiplier;
    member->constant = m.constant;
  }
  return set;
}

// `disabledNumbers` false: the numbers of disabled members are not
// compared (the stored form leaves those members out).
inline void expectSameMembers(const Set& actual, const Set& expected, bool disabledNumbers = true) {
  for (const auto& [name, slot] : Set::checkOrder()) {
    SCOPED_TRACE(name);
    EXPECT_EQ((actual.*slot)->enabled, (expected.*slot)->enabled);
    if (!disabledNumbers && !(expected.*slot)->enabled) continue;
    EXPECT_FLOAT_EQ((actual.*slot)->multiplier, (expected.*slot)->multiplier);
    EXPECT_FLOAT_EQ((actual.*slot)->constant, (expected.*slot)->constant);
  }
}

// The set stored for the base layout, decoded; null when none.
inline std::shared_ptr<Set> storedBase(const std::shared_ptr<sketch::MSLayer>& layer) {
  return std::dynamic_pointer_cast<Set>(
      TDModelDecoder::modelObjectFromDictionary(TPHostAccess::getZeltoModelProperty("constraints", layer)));
}

}  // namespace zelto::test
