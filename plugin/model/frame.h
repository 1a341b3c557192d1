#pragma once
// TDModelFrame: a rectangle whose four numbers may each be absent. A view's
// `originalFrame` holds one. Frames compare by value.
#include "plugin/model/model.h"

namespace zelto {

class TDModelFrame : public TDModel {
  ZELTO_MODEL(TDModelFrame)
 public:
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;

  void fillDefaultValues() override;

  // The same object (so a frame with absent numbers still equals itself), or
  // a frame (or subclass) whose four numbers are each present and equal: an
  // absent number equals nothing else.
  bool isEqual(const rt::Object& other) const override;
  // The sum of the four numbers' hashes (an absent one counts 0).
  std::size_t hash() const override;
};

}  // namespace zelto
