/*
 * Registers the constraint set as a model and implements default filling, comparison, hashing, the
 * light field list and scaled cloning. Most operations walk the thirteen constraint slots through
 * checkOrder's member pointers and read a null slot as a disabled constraint. Questions of
 * emptiness, negative values and origin go to ConstraintRules. Cloning walks the registered field
 * table instead of the slots, so non-constraint fields are carried as well.
 */
#include "plugin/model/view_constraints.h"

#include <algorithm>

#include "plugin/model/constraint_rules.h"

namespace zelto {

using VC = TDModelViewConstraints;

// These keys are the ones valueForKey, setValueForKey and fieldNames use, so checkOrder's names
// must match them for lightFieldNames to remove anything.
ZELTO_DEFINE_MODEL(TDModelViewConstraints, TDModel, (ModelOptions{.withoutVariableID = true}),
                   field("automatic", &VC::automatic), field("top", &VC::top), field("bottom", &VC::bottom),
                   field("left", &VC::left), field("right", &VC::right), field("height", &VC::height),
                   field("width", &VC::width), field("aspectRatio", &VC::aspectRatio),
                   field("minWidth", &VC::minWidth), field("maxWidth", &VC::maxWidth),
                   field("minHeight", &VC::minHeight), field("maxHeight", &VC::maxHeight),
                   field("centerVertically", &VC::centerVertically),
                   field("centerHorizontally", &VC::centerHorizontally), field("scaleFactor", &VC::scaleFactor),
                   field("translated", &VC::translated))

namespace {

// A null slot behaves as a disabled constraint.
const TDModelConstraint& orDisabled(const std::shared_ptr<TDModelConstraint>& c) {
  // A single default-created constraint, built on first use, stands in for every null slot and is
  // only read through a const reference.
  static const std::shared_ptr<TDModelConstraint> disabled = TDModel::create<TDModelConstraint>();
  return c ? *c : *disabled;
}

// A null slot contributes 0 to the set's hash.
std::size_t hashOf(const std::shared_ptr<TDModelConstraint>& c) { return c ? c->hash() : 0; }

// A copy with the same IDs, made field by field so it needs no mapping.
std::shared_ptr<TDModelConstraint> copied(const TDModelConstraint& c) {
  // A fresh object of the same model class. Null field values are skipped, so those fields keep
  // whatever make() gave them.
  auto out = std::static_pointer_cast<TDModelConstraint>(c.model().make());
  for (const auto& name : c.fieldNames()) {
    rt::Value v = c.valueForKey(name);
    if (!v.isNull()) out->setValueForKey(name, v);
  }
  return out;
}

}  // namespace

const std::array<VC::NamedSlot, 13>& VC::checkOrder() {
  // isEqual and isSimilar stop at the first slot that differs, so this order only affects which
  // slot is compared first, not the result.
  static const std::array<NamedSlot, 13> order = {{
      {"top", &VC::top},
      {"bottom", &VC::bottom},
      {"right", &VC::right},
      {"left", &VC::left},
      {"height", &VC::height},
      {"width", &VC::width},
      {"aspectRatio", &VC::aspectRatio},
      {"minWidth", &VC::minWidth},
      {"maxWidth", &VC::maxWidth},
      {"minHeight", &VC::minHeight},
      {"maxHeight", &VC::maxHeight},
      {"centerVertically", &VC::centerVertically},
      {"centerHorizontally", &VC::centerHorizontally},
  }};
  return order;
}

void VC::fillDefaultValues() {
  TDModel::fillDefaultValues();
  automatic = true;
  for (const auto& [name, slot] : checkOrder())
    if (!(this->*slot)) this->*slot = create<TDModelConstraint>();
  scaleFactor = 1.0;
  translated.reset();
}

std::vector<std::string> VC::lightFieldNames() const {
  std::vector<std::string> names = fieldNames();
  for (const auto& [name, slot] : checkOrder())
    if (!tpIsEnabled(this->*slot)) std::erase(names, name);
  return names;
}

bool VC::isEqual(const rt::Object& other) const {
  if (this == &other) return true;
  auto* o = dynamic_cast<const VC*>(&other);
  // The other object must be of the receiver's class or a subclass, so a.isEqual(b) can be true
  // while b.isEqual(a) is false when b is a subclass instance.
  if (!o || !o->model().isSubclassOf(model()) || o->automatic != automatic) return false;
  return std::all_of(checkOrder().begin(), checkOrder().end(), [&](const NamedSlot& s) {
    return orDisabled(this->*s.slot).isEqual(orDisabled(o->*s.slot));
  });
}

// Only four of the thirteen slots enter the sum, so sets that differ only in the other slots hash
// alike.
std::size_t VC::hash() const {
  // Unsigned addition wraps, which is defined.
  return hashOf(top) + hashOf(bottom) + hashOf(centerHorizontally) + hashOf(centerVertically);
}

bool VC::isSimilar(const VC& other) const {
  if (automatic != other.automatic) return false;
  return std::all_of(checkOrder().begin(), checkOrder().end(), [&](const NamedSlot& s) {
    return orDisabled(this->*s.slot).isSimilar(orDisabled(other.*s.slot));
  });
}

bool VC::isEmpty() const { return ConstraintRules::of(*this).isEmpty(); }

bool VC::isEmptyIgnoringRatio() const { return ConstraintRules::of(*this).isEmptyIgnoringRatio(); }

bool VC::hasNegativeValues() const { return ConstraintRules::of(*this).hasNegativeValues(); }

void VC::disableAll() {
  // Constraint objects stay in their slots, merely disabled, so later code can still read their
  // other numbers.
  for (const auto& [name, slot] : checkOrder())
    if (this->*slot) (this->*slot)->enabled = false;
  for (auto* c : {&minWidth, &maxWidth, &minHeight, &maxHeight})
    if (*c) (*c)->constant = 0;
  for (auto* c : {&top, &bottom, &right, &left, &height, &width})
    if (*c) (*c)->multiplier = 0;
}

std::shared_ptr<VC> VC::cloneWithScaleFactor(double factor) const {
  // make() yields an object of the receiver's own model class, so subclasses clone as themselves.
  auto clone = std::static_pointer_cast<VC>(model().make());
  // Through the field table, so a field added later is carried too; every
  // constraint value is copied before it is scaled.
  for (const auto& name : fieldNames()) {
    rt::Value v = valueForKey(name);
    // Non-constraint values pass through unchanged; a constraint is first copied, so scaling never
    // touches the receiver's own constraints.
    if (auto c = v.as<TDModelConstraint>()) {
      auto scaled = copied(*c);
      scaled->applyScaleFactor(factor);
      v = rt::Value(scaled);
    }
    if (!v.isNull()) clone->setValueForKey(name, v);
  }
  return clone;
}

void VC::affectsOrigin(bool& origin, bool& widthOut, bool& heightOut) const {
  ConstraintRules::of(*this).affectsOrigin(origin, widthOut, heightOut);
}

}  // namespace zelto
