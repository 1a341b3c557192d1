#pragma once
// TDModelConstraint: one layout rule of a view (an edge pin, a size, a
// centring, a bound or the aspect ratio), `multiplier` × parent size +
// `constant` points; it takes part in layout only when enabled.
#include "plugin/model/model.h"

namespace zelto {

class TDModelConstraint : public TDModel {
  ZELTO_MODEL(TDModelConstraint)
 public:
  bool enabled = false;
  float multiplier = 0;
  float constant = 0;

  void fillDefaultValues() override;

  // The same object; else the other must be of the receiver's class (or a
  // subclass): two disabled constraints are equal whatever their numbers,
  // two enabled ones when multiplier and constant are exactly equal.
  bool isEqual(const rt::Object& other) const override;
  // Consistent with isEqual: every disabled constraint hashes to 0; an
  // enabled one to multiplier × 10000 + constant in single precision,
  // truncated without undefined behaviour (see model_hash::truncated).
  std::size_t hash() const override;
  // Both disabled: YES; enabled flags differ: NO; else YES only when
  // |Δmultiplier| < 0.05 and |Δconstant| < 10.
  bool isSimilar(const TDModelConstraint& other) const;
  // constant ← constant × factor; the multiplier stays.
  void applyScaleFactor(double factor);
};

// A member that takes part in layout: present and enabled (a null slot
// reads as a disabled member).
inline bool tpIsEnabled(const std::shared_ptr<TDModelConstraint>& member) { return member && member->enabled; }

}  // namespace zelto
