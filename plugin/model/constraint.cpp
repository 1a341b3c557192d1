#include "plugin/model/constraint.h"

#include <cmath>

#include "plugin/model/value_hash.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelConstraint, TDModel, (ModelOptions{.withoutVariableID = true}),
                   field("enabled", &TDModelConstraint::enabled), field("multiplier", &TDModelConstraint::multiplier),
                   field("constant", &TDModelConstraint::constant))

void TDModelConstraint::fillDefaultValues() {
  TDModel::fillDefaultValues();
  enabled = false;
  multiplier = 0;
  constant = 0;
}

bool TDModelConstraint::isEqual(const rt::Object& other) const {
  if (this == &other) return true;
  auto* c = dynamic_cast<const TDModelConstraint*>(&other);
  if (!c || !c->model().isSubclassOf(model())) return false;
  if (!enabled && !c->enabled) return true;
  return enabled && c->enabled && multiplier == c->multiplier && constant == c->constant;
}

std::size_t TDModelConstraint::hash() const {
  // Disabled constraints are all equal to each other, so their numbers must
  // not reach the hash.
  if (!enabled) return 0;
  const float value = multiplier * 10000.0f + constant;
  return model_hash::truncated(value);
}

bool TDModelConstraint::isSimilar(const TDModelConstraint& other) const {
  if (!enabled && !other.enabled) return true;
  if (enabled != other.enabled) return false;
  // The multiplier difference is a float compared with the double 0.05, so
  // 0 and 0.05f (just above 0.05) are not similar.
  const float dm = std::fabs(multiplier - other.multiplier);
  const float dc = std::fabs(constant - other.constant);
  return static_cast<double>(dm) < 0.05 && dc < 10.0f;
}

void TDModelConstraint::applyScaleFactor(double factor) { constant = static_cast<float>(constant * factor); }

}  // namespace zelto
