#pragma once
// Colour objects. Views and themes hand colours around as objects so that
// "the same colour object" is a pointer comparison; the components are a
// gfx::Color.
#include <memory>

#include "platform/graphics/color.h"
#include "platform/runtime/object.h"

namespace appkit {

class NSColor : public rt::Object {
  RT_CLASS(NSColor)
 public:
  explicit NSColor(gfx::Color color = {}) : color_(color) {}

  static std::shared_ptr<NSColor> colorWithRed(double red, double green, double blue, double alpha = 1);
  static std::shared_ptr<NSColor> colorWithWhite(double white, double alpha = 1);
  static std::shared_ptr<NSColor> withColor(const gfx::Color& color) { return std::make_shared<NSColor>(color); }
  // Shared instances.
  static const std::shared_ptr<NSColor>& clearColor();
  static const std::shared_ptr<NSColor>& whiteColor();
  static const std::shared_ptr<NSColor>& blackColor();

  const gfx::Color& CGColor() const { return color_; }
  double redComponent() const { return color_.red; }
  double greenComponent() const { return color_.green; }
  double blueComponent() const { return color_.blue; }
  double alphaComponent() const { return color_.alpha; }
  std::shared_ptr<NSColor> colorWithAlphaComponent(double alpha) const;

  bool isEqual(const rt::Object& other) const override;
  std::string description() const override;

 private:
  gfx::Color color_;
};

}  // namespace appkit
