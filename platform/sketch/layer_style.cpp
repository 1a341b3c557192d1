/*
 * Reads and writes layer style parts kept as runtime values in the layer's attributes. Each getter
 * decodes the stored value and falls back to a default when it is missing or has the wrong shape.
 * Each setter encodes the value and stores it, often storing null when the value is the default,
 * so a default leaves no attribute behind. Shadow lists go through shadowsUnder and
 * addShadowUnder, keyed by attribute name. Fill extras are coded into and out of a document entry
 * dictionary.
 */
#include "platform/sketch/layer_style.h"

#include <cstdio>

#include "platform/sketch/layer_attributes.h"
#include "platform/sketch/shapes.h"

namespace sketch {

using attributes::flag;
using attributes::number;

// Each array entry becomes a Shadow. A missing "enabled" reads as true, and a missing colour falls
// back to a default-constructed Shadow's colour. A non-array attribute yields an empty list.
std::vector<Shadow> shadowsUnder(const MSLayer& layer, const char* key) {
  std::vector<Shadow> result;
  const rt::Value list = attributes::get(layer, key);
  if (list.isArray())
    for (const auto& s : list.array())
      result.push_back({flag(s["enabled"], true), number(s["x"]), number(s["y"]), number(s["blur"]), number(s["spread"]),
                        attributes::decodeColor(s["color"], Shadow{}.color)});
  return result;
}
// Appends one entry rather than replacing the list, so calling it twice stores two shadows.
void addShadowUnder(MSLayer& layer, const char* key, const Shadow& s) {
  attributes::append(layer, key,
                     rt::Value::dictOf({{"enabled", s.enabled}, {"x", s.x}, {"y", s.y}, {"blur", s.blur},
                                        {"spread", s.spread}, {"color", attributes::encodeColor(s.color)}}));
}

std::vector<Shadow> innerShadows(const MSLayer& layer) { return shadowsUnder(layer, "innerShadows"); }
// Takes the list by value and filters that copy in place, so the caller's vector is left
// untouched.
std::vector<Shadow> enabledOnly(std::vector<Shadow> shadows) {
  std::erase_if(shadows, [](const Shadow& s) { return !s.enabled; });
  return shadows;
}
std::vector<Shadow> enabledInnerShadows(const MSLayer& layer) { return enabledOnly(innerShadows(layer)); }
void addInnerShadow(MSLayer& layer, const Shadow& s) { addShadowUnder(layer, "innerShadows", s); }

// Without a dictionary, the Blur defaults hold: disabled with radius 10. A dictionary that lacks
// "radius" also keeps 10.
Blur blur(const MSLayer& layer) {
  const rt::Value b = attributes::get(layer, "blur");
  if (!b.isDictionary()) return {};
  return {flag(b["isEnabled"]), number(b["radius"], Blur{}.radius)};
}
void setBlur(MSLayer& layer, const Blur& b) {
  attributes::set(layer, "blur", rt::Value::dictOf({{"isEnabled", b.isEnabled}, {"radius", b.radius}}));
}

std::vector<double> dashPattern(const MSLayer& layer) {
  std::vector<double> result;
  const rt::Value list = attributes::get(layer, "borderOptions")["dashPattern"];
  if (list.isArray())
    for (const auto& d : list.array()) result.push_back(number(d));
  return result;
}
bool hasDashPattern(const MSLayer& layer) { return !dashPattern(layer).empty(); }
void setDashPattern(MSLayer& layer, const std::vector<double>& pattern) {
  rt::Value list = rt::Value::Array{};
  for (double d : pattern) list.mutableArray().push_back(d);
  // Replaces the whole "borderOptions" value, and an empty pattern clears it, so no other border
  // option survives a write.
  attributes::set(layer, "borderOptions", pattern.empty() ? rt::Value() : rt::Value::dictOf({{"dashPattern", list}}));
}

int startDecorationType(const MSLayer& layer) { return int(number(attributes::get(layer, "startDecorationType"))); }
int endDecorationType(const MSLayer& layer) { return int(number(attributes::get(layer, "endDecorationType"))); }
void setDecorationTypes(MSLayer& layer, int start, int end) {
  // Zero stores null, so a layer with no decorations carries neither attribute.
  attributes::set(layer, "startDecorationType", start ? rt::Value(std::int64_t(start)) : rt::Value());
  attributes::set(layer, "endDecorationType", end ? rt::Value(std::int64_t(end)) : rt::Value());
}

// Anything but a four-element array reads as all zeros; for example, a stored [4, 4] yields {0, 0,
// 0, 0}.
CornerRadii cornerRadii(const MSLayer& rectangle) {
  const rt::Value list = attributes::get(rectangle, "cornerRadii");
  CornerRadii radii{};
  if (list.isArray() && list.array().size() == 4)
    for (std::size_t i = 0; i < 4; ++i) radii[i] = number(list.array()[i]);
  return radii;
}
void setCornerRadius(MSLayer& rectangle, double radius) { setCornerRadii(rectangle, {radius, radius, radius, radius}); }
void setCornerRadii(MSLayer& rectangle, const CornerRadii& radii) {
  // All-zero radii store null instead of [0, 0, 0, 0], which matches what cornerRadii returns when
  // the attribute is absent.
  bool none = radii == CornerRadii{};
  rt::Value list = rt::Value::Array{};
  for (double r : radii) list.mutableArray().push_back(r);
  attributes::set(rectangle, "cornerRadii", none ? rt::Value() : list);
}
double cornerRadiusFloat(const MSLayer& rectangle) { return cornerRadii(rectangle)[0]; }
std::string cornerRadiusString(const MSLayer& rectangle) {
  CornerRadii radii = cornerRadii(rectangle);
  auto text = [](double r) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", r);
    return std::string(buffer);
  };
  // For example, {4, 4, 4, 4} gives "4" and {4, 0, 8, 0} gives "4;0;8;0". %g drops trailing zeros,
  // so 2.5 prints as "2.5".
  bool same = radii[1] == radii[0] && radii[2] == radii[0] && radii[3] == radii[0];
  if (same) return text(radii[0]);
  return text(radii[0]) + ";" + text(radii[1]) + ";" + text(radii[2]) + ";" + text(radii[3]);
}
bool edited(const MSLayer& shape) { return flag(attributes::get(shape, "edited")); }
void setEdited(MSLayer& shape, bool on) { attributes::set(shape, "edited", on ? rt::Value(true) : rt::Value()); }

// Writes only what differs from an enabled solid fill with pattern type Fill and tile scale 1.
// Each gradient stop pairs a colour with its location, or 0 when there are fewer locations than
// colours.
void encodeFillExtras(const MSStyleFill& fill, rt::Value& entry) {
  if (!fill.isEnabled()) entry.set("isEnabled", false);
  if (fill.fillType() != MSStyleFill::Solid) entry.set("fillType", std::int64_t(fill.fillType()));
  if (fill.fillType() == MSStyleFill::Gradient) {
    const MSGradient& g = fill.gradient();
    rt::Value stops = rt::Value::Array{};
    for (std::size_t i = 0; i < g.colors.size(); ++i)
      stops.mutableArray().push_back(rt::Value::dictOf(
          {{"color", attributes::encodeColor(g.colors[i])}, {"position", i < g.locations.size() ? g.locations[i] : 0.0}}));
    entry.set("gradient", rt::Value::dictOf({{"gradientType", std::int64_t(g.gradientType)},
                                             {"from", rt::Value::dictOf({{"x", g.from.x}, {"y", g.from.y}})},
                                             {"to", rt::Value::dictOf({{"x", g.to.x}, {"y", g.to.y}})},
                                             {"stops", stops}}));
  }
  if (fill.image()) entry.set("image", encodeImage(fill.image()));
  if (fill.patternFillType() != MSStyleFill::Fill) entry.set("patternFillType", std::int64_t(fill.patternFillType()));
  if (fill.patternTileScale() != 1) entry.set("patternTileScale", fill.patternTileScale());
}

// Each missing key restores the default that encodeFillExtras left out, so an entry it wrote reads
// back the same values. Returns false only when an image is present but cannot be decoded, and by
// then the earlier fields are already set on the fill.
bool decodeFillExtras(MSStyleFill& fill, const rt::Value& entry) {
  fill.setIsEnabled(flag(entry["isEnabled"], true));
  fill.setFillType(int(number(entry["fillType"], MSStyleFill::Solid)));
  fill.setPatternFillType(int(number(entry["patternFillType"], MSStyleFill::Fill)));
  fill.setPatternTileScale(number(entry["patternTileScale"], 1));
  const rt::Value g = entry["gradient"];
  if (g.isDictionary()) {
    MSGradient gradient;
    gradient.gradientType = int(number(g["gradientType"]));
    gradient.from = {number(g["from"]["x"]), number(g["from"]["y"])};
    gradient.to = {number(g["to"]["x"]), number(g["to"]["y"])};
    // Cleared so that only the stored stops end up in the gradient.
    gradient.colors.clear();
    gradient.locations.clear();
    if (g["stops"].isArray())
      for (const auto& stop : g["stops"].array()) {
        gradient.colors.push_back(attributes::decodeColor(stop["color"], gfx::Color::black()));
        gradient.locations.push_back(number(stop["position"]));
      }
    fill.setGradient(gradient);
  }
  // A null image key leaves the fill's current image in place rather than clearing it.
  if (!entry["image"].isNull()) {
    auto image = decodeImage(entry["image"]);
    if (!image) return false;
    fill.setImage(image);
  }
  return true;
}

}  // namespace sketch
