#pragma once
// The style parts the host draws beyond fills, shadows and borders
// (export_host.h): inner shadows, the layer blur, the border options, line
// decorations and a rectangle's corners. All travel in the layer's
// attributes ("innerShadows", "blur", "borderOptions",
// "startDecorationType", "endDecorationType", "cornerRadii", "edited"), so
// copies, files and tree descriptions carry them.
//
// Contract: a rectangle's corner radius string is its radii joined by ";"
// when they differ (top left, top right, bottom right, bottom left), else
// the one radius; `cornerRadiusFloat` is the first. Fill extras (gradient,
// image, pattern) are coded here for the document file.
#include <array>
#include <vector>

#include "platform/sketch/export_host.h"

namespace sketch {

// A list of shadows under an attribute key ("shadows", "innerShadows").
std::vector<Shadow> shadowsUnder(const MSLayer& layer, const char* key);
void addShadowUnder(MSLayer& layer, const char* key, const Shadow& shadow);
std::vector<Shadow> enabledOnly(std::vector<Shadow> shadows);

std::vector<Shadow> innerShadows(const MSLayer& layer);
std::vector<Shadow> enabledInnerShadows(const MSLayer& layer);
void addInnerShadow(MSLayer& layer, const Shadow& shadow);

struct Blur {
  bool isEnabled = false;
  double radius = 10;
};
Blur blur(const MSLayer& layer);
void setBlur(MSLayer& layer, const Blur& blur);

// Dash and gap lengths in points; empty draws a solid line.
std::vector<double> dashPattern(const MSLayer& layer);
bool hasDashPattern(const MSLayer& layer);
void setDashPattern(MSLayer& layer, const std::vector<double>& pattern);

int startDecorationType(const MSLayer& layer);
int endDecorationType(const MSLayer& layer);
void setDecorationTypes(MSLayer& layer, int start, int end);

// Top left, top right, bottom right, bottom left.
using CornerRadii = std::array<double, 4>;
CornerRadii cornerRadii(const MSLayer& rectangle);
void setCornerRadius(MSLayer& rectangle, double radius);
void setCornerRadii(MSLayer& rectangle, const CornerRadii& radii);
double cornerRadiusFloat(const MSLayer& rectangle);
std::string cornerRadiusString(const MSLayer& rectangle);
// A rectangle whose points were edited no longer draws as a rectangle to
// the exporter; the stand-in still draws it as one.
bool edited(const MSLayer& shape);
void setEdited(MSLayer& shape, bool edited);

// The document coding of a fill's gradient, image and pattern: written
// only when they differ from a plain colour fill.
void encodeFillExtras(const MSStyleFill& fill, rt::Value& entry);
bool decodeFillExtras(MSStyleFill& fill, const rt::Value& entry);

}  // namespace sketch
