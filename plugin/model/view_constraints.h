#pragma once
// TDModelViewConstraints: a view's thirteen layout constraints, the
// `automatic` flag, a stored scale factor and the export's `translated`
// mark. Stored on layers and exported as its light dictionary, which holds
// only the enabled constraints. Turning constraints into frames is the
// layout engine's work, not this class's.
#include <array>

#include "plugin/model/constraint.h"

namespace zelto {

class TDModelViewConstraints : public TDModel {
  ZELTO_MODEL(TDModelViewConstraints)
 public:
  using Slot = std::shared_ptr<TDModelConstraint> TDModelViewConstraints::*;
  struct NamedSlot {
    const char* name;
    Slot slot;
  };
  // The order in which operations visit the constraints: top, bottom,
  // right, left, height, width, aspectRatio, minWidth, maxWidth, minHeight,
  // maxHeight, centerVertically, centerHorizontally (right before left,
  // unlike the field list).
  static const std::array<NamedSlot, 13>& checkOrder();

  bool automatic = true;
  // Every slot holds a constraint after default filling; decoding replaces
  // slots only with decoded constraints. A null slot set by code reads as a
  // disabled constraint.
  std::shared_ptr<TDModelConstraint> top, bottom, left, right, height, width, aspectRatio;
  std::shared_ptr<TDModelConstraint> minWidth, maxWidth, minHeight, maxHeight;  // bounds in `constant`
  std::shared_ptr<TDModelConstraint> centerVertically, centerHorizontally;     // shift in `constant`
  double scaleFactor = 1.0;         // stored and read back only
  std::optional<bool> translated;   // set by the export on sets built from host resizing

  // Base defaults, `automatic` YES, a fresh disabled constraint in each
  // empty slot (a present one stays), `scaleFactor` 1, `translated` absent.
  void fillDefaultValues() override;
  // The field list without the constraints that are not enabled.
  std::vector<std::string> lightFieldNames() const override;

  // The same object; else an object of the receiver's class (or a subclass)
  // with the same `automatic` and pairwise equal constraints. Scale factor,
  // `translated` and IDs are not compared.
  bool isEqual(const rt::Object& other) const override;
  // The sum of the hashes of top, bottom, centerHorizontally and
  // centerVertically; equal sets hash alike.
  std::size_t hash() const override;
  // Same `automatic` and pairwise similar constraints.
  bool isSimilar(const TDModelViewConstraints& other) const;
  // `automatic` YES and no constraint enabled (NO is never empty).
  bool isEmpty() const;
  // As isEmpty, not looking at `aspectRatio`.
  bool isEmptyIgnoringRatio() const;
  // An enabled left, right, top or bottom (in that order) whose constant and
  // multiplier are both ≤ 0 and not both 0.
  bool hasNegativeValues() const;
  // Disables all; zeroes the bounds' constants and the edges' and sizes'
  // multipliers. Other numbers and `automatic` stay.
  void disableAll();
  // A copy (same IDs, deep) whose every constraint had applyScaleFactor;
  // the receiver is left as it was. `automatic`, `scaleFactor` and
  // `translated` are copied unscaled. The export's only caller decodes a
  // fresh set and writes the returned set's dictionary, so it needs no
  // in-place change.
  std::shared_ptr<TDModelViewConstraints> cloneWithScaleFactor(double factor) const;
  // Writes all three: whether the constraints decide the view's origin,
  // width and height.
  void affectsOrigin(bool& origin, bool& widthOut, bool& heightOut) const;
};

}  // namespace zelto
