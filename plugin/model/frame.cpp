/*
 * Declares a rectangle's four optional numbers, resets them to absent, and compares frames by
 * value; equal frames have all four numbers equal and so equal hashes.
 */
#include "plugin/model/frame.h"

#include "plugin/model/value_hash.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelFrame, TDModel, (ModelOptions{.withoutVariableID = true}), field("x", &TDModelFrame::x),
                   field("y", &TDModelFrame::y), field("width", &TDModelFrame::width),
                   field("height", &TDModelFrame::height))

void TDModelFrame::fillDefaultValues() {
  TDModel::fillDefaultValues();
  x.reset();
  y.reset();
  width.reset();
  height.reset();
}

namespace {
// Two absent numbers do not match; neither does NaN.
bool sameNumber(const std::optional<double>& a, const std::optional<double>& b) { return a && b && *a == *b; }
}  // namespace

bool TDModelFrame::isEqual(const rt::Object& other) const {
  if (this == &other) return true;
  auto* f = dynamic_cast<const TDModelFrame*>(&other);
  return f && sameNumber(x, f->x) && sameNumber(y, f->y) && sameNumber(width, f->width) &&
         sameNumber(height, f->height);
}

std::size_t TDModelFrame::hash() const {
  // A frame with x 10 and y 20 and one with x 20 and y 10 hash alike, yet are not equal.
  return model_hash::number(x) + model_hash::number(y) + model_hash::number(width) + model_hash::number(height);
}

}  // namespace zelto
