#pragma once
// TDModelColor: an RGBA colour held by other model objects as a value.
// Colours compare by their four components, never by ID.
#include "platform/graphics/color.h"
#include "plugin/model/model.h"

namespace zelto {

class TDModelColor : public TDModel {
  ZELTO_MODEL(TDModelColor)
 public:
  // Components from 0 to 1.
  float red = 1;
  float green = 1;
  float blue = 1;
  float alpha = 1;

  void fillDefaultValues() override;

  // Named colours, each a new object; fractions are the nearest 32-bit floats.
  static std::shared_ptr<TDModelColor> blackColor();
  static std::shared_ptr<TDModelColor> whiteColor();
  static std::shared_ptr<TDModelColor> clearColor();  // white with alpha 0
  static std::shared_ptr<TDModelColor> navBarDefaultColor();
  static std::shared_ptr<TDModelColor> navBarDefaultTintColor();
  static std::shared_ptr<TDModelColor> tableSeperatorDefaultColor();
  static std::shared_ptr<TDModelColor> colorWithRed(float red, float green, float blue, float alpha);

  // The same object, or a colour (or subclass) with exactly equal components.
  bool isEqual(const rt::Object& other) const override;
  // (red + green + blue + alpha) × 255, truncated: opaque white gives 1020.
  std::size_t hash() const override;
};

// Conversions between model colours and device RGB colours.
gfx::Color colorFromModelColor(const TDModelColor& color);
std::shared_ptr<TDModelColor> modelColor(const gfx::Color& color);

}  // namespace zelto
