/*
 * Holds an RGBA model colour, builds the named colours through colorWithRed, compares and hashes
 * by the four components, and converts to and from device colours. Equality and hash agree: equal
 * components give equal sums, so equal colours hash alike.
 */
#include "plugin/model/color.h"

#include "plugin/model/value_hash.h"

namespace zelto {

ZELTO_DEFINE_MODEL(TDModelColor, TDModel, (ModelOptions{.withoutVariableID = true}),
                   field("red", &TDModelColor::red), field("green", &TDModelColor::green),
                   field("blue", &TDModelColor::blue), field("alpha", &TDModelColor::alpha))

void TDModelColor::fillDefaultValues() {
  TDModel::fillDefaultValues();
  // Opaque white, the same as the member initialisers.
  red = green = blue = alpha = 1;
}

std::shared_ptr<TDModelColor> TDModelColor::colorWithRed(float r, float g, float b, float a) {
  // The four components are written after creation, so the result does not depend on whatever
  // defaults create may fill in.
  auto color = create<TDModelColor>();
  color->red = r;
  color->green = g;
  color->blue = b;
  color->alpha = a;
  return color;
}

// Float division of exact operands rounds once, to the nearest float.
std::shared_ptr<TDModelColor> TDModelColor::blackColor() { return colorWithRed(0, 0, 0, 1); }
std::shared_ptr<TDModelColor> TDModelColor::whiteColor() { return colorWithRed(1, 1, 1, 1); }
// Its hash is (1 + 1 + 1 + 0) × 255 = 765, unlike opaque white's 1020, though the colour
// components are the same.
std::shared_ptr<TDModelColor> TDModelColor::clearColor() { return colorWithRed(1, 1, 1, 0); }
std::shared_ptr<TDModelColor> TDModelColor::navBarDefaultColor() {
  return colorWithRed(250.0f / 255.0f, 250.0f / 255.0f, 250.0f / 255.0f, 1);
}
std::shared_ptr<TDModelColor> TDModelColor::navBarDefaultTintColor() { return colorWithRed(0, 107.0f / 255.0f, 1, 1); }
std::shared_ptr<TDModelColor> TDModelColor::tableSeperatorDefaultColor() {
  return colorWithRed(200.0f / 255.0f, 199.0f / 255.0f, 204.0f / 255.0f, 1);
}

bool TDModelColor::isEqual(const rt::Object& other) const {
  if (this == &other) return true;
  auto* c = dynamic_cast<const TDModelColor*>(&other);
  return c && c->red == red && c->green == green && c->blue == blue && c->alpha == alpha;
}

std::size_t TDModelColor::hash() const {
  // In single precision, like the components. Equal components give equal
  // sums; -0 and 0 truncate alike.
  return model_hash::truncated((red + green + blue + alpha) * 255.0f);
}

gfx::Color colorFromModelColor(const TDModelColor& color) {
  return {color.red, color.green, color.blue, color.alpha};
}

std::shared_ptr<TDModelColor> modelColor(const gfx::Color& color) {
  // Each component is narrowed with static_cast to the float the model stores.
  return TDModelColor::colorWithRed(static_cast<float>(color.red), static_cast<float>(color.green),
                                    static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

}  // namespace zelto
