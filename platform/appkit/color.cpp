/*
 * Creates colour objects from components and provides three process-wide shared instances. Derived
 * colours are always new objects. Equality compares components, and the description prints the
 * four components.
 */
#include "platform/appkit/color.h"

#include <cstdio>

namespace appkit {

RT_DEFINE_CLASS(NSColor, rt::Object, "redComponent", "greenComponent", "blueComponent", "alphaComponent", "CGColor",
                "colorWithAlphaComponent:")

std::shared_ptr<NSColor> NSColor::colorWithRed(double red, double green, double blue, double alpha) {
  return std::make_shared<NSColor>(gfx::Color{red, green, blue, alpha});
}

std::shared_ptr<NSColor> NSColor::colorWithWhite(double white, double alpha) {
  return std::make_shared<NSColor>(gfx::Color{white, white, white, alpha});
}

const std::shared_ptr<NSColor>& NSColor::clearColor() {
  // The shared pointer lives on the heap and is never freed, so the returned reference stays valid
  // even during static destruction at exit.
  static const auto* c = new std::shared_ptr<NSColor>(colorWithRed(0, 0, 0, 0));
  return *c;
}

const std::shared_ptr<NSColor>& NSColor::whiteColor() {
  static const auto* c = new std::shared_ptr<NSColor>(colorWithWhite(1));
  return *c;
}

const std::shared_ptr<NSColor>& NSColor::blackColor() {
  static const auto* c = new std::shared_ptr<NSColor>(colorWithWhite(0));
  return *c;
}

std::shared_ptr<NSColor> NSColor::colorWithAlphaComponent(double alpha) const {
  // Copies the components and replaces only alpha, leaving the receiver unchanged.
  auto c = color_;
  c.alpha = alpha;
  return withColor(c);
}

bool NSColor::isEqual(const rt::Object& other) const {
  auto* o = dynamic_cast<const NSColor*>(&other);
  // Compares the components, so two distinct objects holding the same colour are equal here even
  // though the pointers differ.
  return o && o->color_ == color_;
}

std::string NSColor::description() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "NSColor(%g, %g, %g, %g)", color_.red, color_.green, color_.blue, color_.alpha);
  return buf;
}

}  // namespace appkit
