#pragma once
// A view's constraints as plain numbers: the thirteen rules and the
// `automatic` flag of a TDModelViewConstraints, without its objects and
// IDs. Layout reads and keeps a layer's constraints in this form, about a
// tenth of the set's size; the set is made only for a caller that asks.
namespace zelto {

class TDModelViewConstraints;

struct ConstraintRule {
  bool enabled = false;
  float multiplier = 0;
  float constant = 0;
  bool operator==(const ConstraintRule&) const = default;
};

struct ConstraintRules {
  using Slot = ConstraintRule ConstraintRules::*;

  bool automatic = true;
  ConstraintRule top, bottom, left, right, height, width, aspectRatio;
  ConstraintRule minWidth, maxWidth, minHeight, maxHeight;  // bounds in `constant`
  ConstraintRule centerVertically, centerHorizontally;     // shift in `constant`

  // The set's rules; a null slot reads as a disabled rule of zeros.
  static ConstraintRules of(const TDModelViewConstraints& set);
  // Writes into the set, or into other rules, the rules (and `automatic`)
  // in which the receiver differs from `before`; a null slot of the set gets
  // a constraint when its rule changed.
  void writeChangesTo(TDModelViewConstraints& set, const ConstraintRules& before) const;
  void writeChangesTo(ConstraintRules& rules, const ConstraintRules& before) const;

  // `automatic` and no rule enabled.
  bool isEmpty() const;
  // As isEmpty, not looking at `aspectRatio`.
  bool isEmptyIgnoringRatio() const;
  // An enabled left, right, top or bottom (in that order) whose constant and
  // multiplier are both ≤ 0 and not both 0.
  bool hasNegativeValues() const;
  // Writes all three: whether the rules decide the view's origin, width and
  // height.
  void affectsOrigin(bool& origin, bool& widthOut, bool& heightOut) const;

  bool operator==(const ConstraintRules&) const = default;
};

}  // namespace zelto
