/*
 * Draws through Cairo into a bitmap's pixels or into an SVG file. Fill colour, stroke colour and
 * alpha live in a stack kept beside Cairo's saved states, and both are pushed and popped together.
 * Cairo's source is set from that state just before each fill or stroke. Since a Cairo error stops
 * all later drawing, non-finite, zero-sized or unmatched calls return early. Transparency layers
 * are Cairo groups whose alphas sit on a separate stack, and a layer may be blurred when it ends.
 * Text uses DejaVu faces, each turned into a Cairo font face once.
 */
#include "platform/graphics/context.h"

#include <cairo-ft.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <numbers>

namespace gfx {

namespace {

// Copy maps to Cairo's SOURCE and PlusLighter to ADD. The return after the switch covers a value
// outside the enumerators.
cairo_operator_t cairoOperator(CompositeOp op) {
  switch (op) {
    case CompositeOp::Clear: return CAIRO_OPERATOR_CLEAR;
    case CompositeOp::Copy: return CAIRO_OPERATOR_SOURCE;
    case CompositeOp::SourceOver: return CAIRO_OPERATOR_OVER;
    case CompositeOp::SourceIn: return CAIRO_OPERATOR_IN;
    case CompositeOp::SourceOut: return CAIRO_OPERATOR_OUT;
    case CompositeOp::SourceAtop: return CAIRO_OPERATOR_ATOP;
    case CompositeOp::DestinationOver: return CAIRO_OPERATOR_DEST_OVER;
    case CompositeOp::DestinationIn: return CAIRO_OPERATOR_DEST_IN;
    case CompositeOp::DestinationOut: return CAIRO_OPERATOR_DEST_OUT;
    case CompositeOp::DestinationAtop: return CAIRO_OPERATOR_DEST_ATOP;
    case CompositeOp::Xor: return CAIRO_OPERATOR_XOR;
    case CompositeOp::PlusLighter: return CAIRO_OPERATOR_ADD;
    case CompositeOp::Multiply: return CAIRO_OPERATOR_MULTIPLY;
    case CompositeOp::Screen: return CAIRO_OPERATOR_SCREEN;
    case CompositeOp::Overlay: return CAIRO_OPERATOR_OVERLAY;
    case CompositeOp::Darken: return CAIRO_OPERATOR_DARKEN;
    case CompositeOp::Lighten: return CAIRO_OPERATOR_LIGHTEN;
  }
  return CAIRO_OPERATOR_OVER;
}

// Colour components as Cairo may take them: a NaN would reach integer
// conversions deep in the rasteriser.
double unit(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }

// NaN fails the size tests as well, since every comparison with it is false.
bool drawable(const Rect& r) {
  return r.width > 0 && r.height > 0 && std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

// A new path of the ellipse in `rect`. The scale is undone before the
// path is filled or stroked, so the pen keeps its round shape.
void ellipsePath(cairo_t* cr, const Rect& rect) {
  // Discards any path built earlier, so only the ellipse is filled or stroked.
  cairo_new_path(cr);
  cairo_save(cr);
  cairo_translate(cr, rect.midX(), rect.midY());
  // drawable has already ruled out a zero side, which would make this scale singular.
  cairo_scale(cr, rect.width / 2, rect.height / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
}

void roundedRectPath(cairo_t* cr, const Rect& r, double radius) {
  // The radius is kept to half the shorter side: a 10 × 4 rectangle with radius 5 gets 2, so its
  // short ends become half circles. A NaN or infinite radius gives a plain rectangle.
  radius = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, std::min(r.width, r.height) / 2);
  // A new sub-path, so no line joins it to an earlier current point.
  cairo_new_sub_path(cr);
  if (radius <= 0) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    return;
  }
  constexpr double pi = std::numbers::pi;
  // Four quarter arcs run clockwise in y-down terms from the top-right corner, each joined to the
  // previous one by a straight edge.
  cairo_arc(cr, r.maxX() - radius, r.y + radius, radius, -pi / 2, 0);
  cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
  cairo_arc(cr, r.x + radius, r.maxY() - radius, radius, pi / 2, pi);
  cairo_arc(cr, r.x + radius, r.y + radius, radius, pi, 3 * pi / 2);
  cairo_close_path(cr);
}

// Defined further down with the blur code; drawText and drawGlyphs use it.
cairo_font_face_t* cairoFace(const Font::Face& face);  // with the installed fonts, below

// The kit's text is set in DejaVu whatever the name asks for (its mono
// face when the name says Mono), so its glyphs never depend on what else
// is installed. A missing face leaves its text undrawn (the layout stays),
// and says so once.
std::optional<Font> kitFont(const TextAttributes& attrs) {
  // Any name containing "Mono" picks the mono face. Italic has no face of its own and is made by
  // shearing in drawText.
  bool mono = attrs.fontName.find("Mono") != std::string::npos;
  const char* name = mono ? (attrs.bold() ? "DejaVuSansMono-Bold" : "DejaVuSansMono")
                          : (attrs.bold() ? "DejaVuSans-Bold" : "DejaVuSans");
  std::optional<Font> font = Font::withName(name, attrs.size);
  // One flag serves every name, so only the first missing font in the process is reported.
  static std::once_flag said;
  if (!font)
    std::call_once(said, [name] {
      std::fprintf(stderr, "graphics: no font %s is installed; its text is not drawn\n", name);
    });
  return font;
}

// A surface that reads a bitmap's pixels in place; Cairo only reads a
// source, so the const_cast never leads to a write.
cairo_surface_t* surfaceFor(const Bitmap& bitmap) {
  // The surface borrows the pixels without copying them, so the bitmap must outlive it. The stride
  // matches the tightly packed rows.
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bitmap.data())), CAIRO_FORMAT_ARGB32,
      bitmap.width(), bitmap.height(), bitmap.stride());
}

}  // namespace

struct Context::Impl {
  struct GState {
    Color fill = Color::black();
    Color stroke = Color::black();
    double alpha = 1;
  };
  // One pixel for Cairo to point at when the bitmap is empty; the constructor's zero clip keeps
  // anything from landing on it.
  std::uint32_t scratch = 0;  // the target of an empty bitmap
  Bitmap none;                // bitmap() of a vector target
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // Starts with one entry, and restore never pops the last one, so state() always has an entry.
  std::vector<GState> states{GState{}};
  std::vector<double> layerAlphas;  // of the open transparency layers

  GState& state() { return states.back(); }
  void source(const Color& c) {
    // Components are clamped, and the colour's alpha is multiplied by the context alpha.
    cairo_set_source_rgba(cr, unit(c.red), unit(c.green), unit(c.blue), unit(c.alpha) * state().alpha);
  }
  // Moves the origin to the visual top-left of `r` with y down, so images
  // and text come out upright in either coordinate system.
  void uprightFrame(const Rect& r) {
    // The device distance of one user unit down: dy ≥ 0 means user y already grows down the
    // device.
    double dx = 0, dy = 1;
    cairo_user_to_device_distance(cr, &dx, &dy);
    if (dy >= 0) {
      cairo_translate(cr, r.x, r.y);
    } else {
      // For example, in y-up space a rectangle at y 10 with height 20 moves the origin to y 30 and
      // negates y, so local (0, 0) is the visual top-left.
      cairo_translate(cr, r.x, r.maxY());
      cairo_scale(cr, 1, -1);
    }
  }
};

// Draws straight into the bitmap's memory, so the bitmap must not be reshaped, moved or freed
// while the context lives.
Context::Context(Bitmap& bitmap) : bitmap_(&bitmap), impl_(std::make_unique<Impl>()) {
  if (bitmap.isEmpty())
    impl_->surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&impl_->scratch),
                                                         CAIRO_FORMAT_ARGB32, 1, 1, 4);
  else
    impl_->surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.data()),
                                                         CAIRO_FORMAT_ARGB32, bitmap.width(), bitmap.height(),
                                                         bitmap.stride());
  impl_->cr = cairo_create(impl_->surface);
  if (bitmap.isEmpty()) {
    // An empty clip makes every drawing on an empty bitmap do nothing.
    cairo_rectangle(impl_->cr, 0, 0, 0, 0);
    cairo_clip(impl_->cr);
  }
  // User units become points: at scale 2 each unit is two pixels, and the line width set after
  // this is one point.
  cairo_scale(impl_->cr, bitmap.scale(), bitmap.scale());
  cairo_set_line_width(impl_->cr, 1);
}

Context::Context(const std::string& svgPath, Size size) : bitmap_(nullptr), impl_(std::make_unique<Impl>()) {
  bitmap_ = &impl_->none;
  // Non-finite sizes become 1, and sizes below 1 are raised to 1.
  double width = std::isfinite(size.width) ? std::max(size.width, 1.0) : 1;
  double height = std::isfinite(size.height) ? std::max(size.height, 1.0) : 1;
  impl_->surface = cairo_svg_surface_create(svgPath.c_str(), width, height);
  // Plain numbers: a document of w × h user units says width="w".
  cairo_svg_surface_set_document_unit(impl_->surface, CAIRO_SVG_UNIT_USER);
  impl_->cr = cairo_create(impl_->surface);
  cairo_set_line_width(impl_->cr, 1);
}

// Cairo errors are sticky, so false means this context will draw nothing more.
bool Context::isValid() const { return cairo_status(impl_->cr) == CAIRO_STATUS_SUCCESS; }

Context::~Context() {
  // Flushing writes out pending drawing. For an SVG target, the file is finished when its surface
  // is destroyed.
  cairo_surface_flush(impl_->surface);
  cairo_destroy(impl_->cr);
  cairo_surface_destroy(impl_->surface);
}

void Context::save() {
  cairo_save(impl_->cr);
  // Copies the current colours and alpha, so changes made after save are undone by restore.
  impl_->states.push_back(impl_->state());
}

void Context::restore() {
  // An unmatched restore would put Cairo into a permanent error state.
  if (impl_->states.size() < 2) return;
  impl_->states.pop_back();
  cairo_restore(impl_->cr);
}

// A non-finite transform would put Cairo into an error state that stops all
// later drawing, so such calls are dropped.
void Context::translate(double dx, double dy) {
  if (std::isfinite(dx) && std::isfinite(dy)) cairo_translate(impl_->cr, dx, dy);
}
void Context::scale(double sx, double sy) {
  // So would a zero scale, which makes the matrix singular.
  if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy)) return;
  cairo_scale(impl_->cr, sx, sy);
}
void Context::rotate(double radians) {
  if (std::isfinite(radians)) cairo_rotate(impl_->cr, radians);
}
void Context::flip(double height) {
  if (!std::isfinite(height)) return;
  // Maps y to height − y: with height 100, y 10 lands at 90.
  cairo_translate(impl_->cr, 0, height);
  cairo_scale(impl_->cr, 1, -1);
}
bool Context::isFlipped() const {
  double dx = 0, dy = 1;
  cairo_user_to_device_distance(impl_->cr, &dx, &dy);
  // A new bitmap context answers true, since its y already runs down; after one flip it answers
  // false.
  return dy >= 0;
}
Point Context::convertToDevice(Point p) const {
  cairo_user_to_device(impl_->cr, &p.x, &p.y);
  return p;
}

void Context::clipToRect(const Rect& rect) { clipToRoundedRect(rect, 0); }
void Context::clipToRoundedRect(const Rect& rect, double radius) {
  // Clears any leftover path so it does not join the clip. The clip intersects the current one,
  // and only restore lifts it.
  cairo_new_path(impl_->cr);
  if (drawable(rect))
    roundedRectPath(impl_->cr, rect, radius);
  else
    cairo_rectangle(impl_->cr, 0, 0, 0, 0);  // clipping to nothing hides everything after
  cairo_clip(impl_->cr);
}

void Context::setFillColor(const Color& color) { impl_->state().fill = color; }
void Context::setStrokeColor(const Color& color) { impl_->state().stroke = color; }
void Context::setLineWidth(double width) {
  // A width of 0 is accepted; negative and non-finite widths are ignored.
  if (std::isfinite(width) && width >= 0) cairo_set_line_width(impl_->cr, width);
}
void Context::setLineDash(const std::vector<double>& dashes, double phase) {
  // Cairo stops drawing for good on a negative or all-zero pattern.
  bool valid = std::all_of(dashes.begin(), dashes.end(), [](double d) { return std::isfinite(d) && d >= 0; }) &&
               (dashes.empty() || std::any_of(dashes.begin(), dashes.end(), [](double d) { return d > 0; }));
  if (!valid) return;
  // An empty pattern turns dashing off.
  cairo_set_dash(impl_->cr, dashes.data(), static_cast<int>(dashes.size()), phase);
}
// NaN or infinity gives 1. The value is kept in the saved state, so restore brings the old alpha
// back.
void Context::setAlpha(double alpha) { impl_->state().alpha = std::clamp(std::isfinite(alpha) ? alpha : 1, 0.0, 1.0); }
// The operator lives in Cairo's state, so save and restore cover it as well.
void Context::setCompositeOp(CompositeOp op) { cairo_set_operator(impl_->cr, cairoOperator(op)); }
const Color& Context::fillColor() const { return impl_->state().fill; }
const Color& Context::strokeColor() const { return impl_->state().stroke; }
double Context::alpha() const { return impl_->state().alpha; }

void Context::beginTransparencyLayer(double alpha) {
  // The save comes first so that the restore in endTransparencyLayer undoes it.
  save();
  // Multiplied by the context alpha now and applied once at the end. Inside the layer, alpha
  // restarts at 1 so content is not faded twice. For example, context alpha 0.5 and layer alpha
  // 0.8 composite the layer at 0.4.
  impl_->layerAlphas.push_back(std::clamp(std::isfinite(alpha) ? alpha : 1, 0.0, 1.0) * this->alpha());
  cairo_push_group(impl_->cr);
  cairo_set_operator(impl_->cr, CAIRO_OPERATOR_OVER);
  impl_->state().alpha = 1;
}

void Context::endTransparencyLayer() {
  // An end without a matching begin is ignored.
  if (impl_->layerAlphas.empty()) return;
  double alpha = impl_->layerAlphas.back();
  impl_->layerAlphas.pop_back();
  cairo_pop_group_to_source(impl_->cr);
  // Composites the layer onto what lay below it, at the alpha saved when it began.
  cairo_paint_with_alpha(impl_->cr, alpha);
  restore();
}

void Context::clearRect(const Rect& rect) {
  if (!drawable(rect)) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
  // The operator is set inside this save, so later drawing keeps the caller's operator. The fill
  // colour and alpha play no part.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr);
  cairo_restore(cr);
}

void Context::fillRect(const Rect& rect) { fillRoundedRect(rect, 0); }
void Context::fillRoundedRect(const Rect& rect, double radius) {
  if (!drawable(rect)) return;
  cairo_new_path(impl_->cr);
  roundedRectPath(impl_->cr, rect, radius);
  fillPath();
}
void Context::fillEllipse(const Rect& rect) {
  if (!drawable(rect)) return;
  ellipsePath(impl_->cr, rect);
  fillPath();
}

void Context::strokeRect(const Rect& rect) { strokeRoundedRect(rect, 0); }
void Context::strokeRoundedRect(const Rect& rect, double radius) {
  if (!drawable(rect)) return;
  cairo_new_path(impl_->cr);
  roundedRectPath(impl_->cr, rect, radius);
  strokePath();
}
void Context::strokeEllipse(const Rect& rect) {
  if (!drawable(rect)) return;
  ellipsePath(impl_->cr, rect);
  strokePath();
}
void Context::strokeLine(Point from, Point to) {
  cairo_new_path(impl_->cr);
  moveTo(from);
  lineTo(to);
  strokePath();
}
void Context::strokeRect(const Rect& rect, double lineWidth, const Color& color) {
  State state(*this);
  setLineWidth(lineWidth);
  setStrokeColor(color);
  strokeRect(rect);
}
void Context::strokeRoundedRect(const Rect& rect, double radius, double lineWidth, const Color& color) {
  State state(*this);
  setLineWidth(lineWidth);
  setStrokeColor(color);
  strokeRoundedRect(rect, radius);
}

void Context::moveTo(Point p) { cairo_move_to(impl_->cr, p.x, p.y); }
void Context::lineTo(Point p) { cairo_line_to(impl_->cr, p.x, p.y); }
void Context::curveTo(Point c1, Point c2, Point end) {
  cairo_curve_to(impl_->cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}
void Context::closePath() { cairo_close_path(impl_->cr); }
void Context::fillPath() {
  // Sets the source from the state at fill time, so a colour set after the path was built still
  // applies. cairo_fill consumes the path.
  impl_->source(impl_->state().fill);
  cairo_fill(impl_->cr);
}
void Context::strokePath() {
  impl_->source(impl_->state().stroke);
  cairo_stroke(impl_->cr);
}
void Context::clipToPath() { cairo_clip(impl_->cr); }

void Context::drawLinearGradient(const Rect& rect, const std::vector<Color>& colors,
                                 const std::vector<double>& locations, double angle) {
  if (!drawable(rect) || colors.empty()) return;
  // The angle is in degrees: 0 runs left to right and 90 runs along increasing y.
  double radians = angle * std::numbers::pi / 180;
  double ux = std::cos(radians), uy = std::sin(radians);
  // The gradient line runs through the centre, long enough that the lines
  // across it at its ends touch the outermost corners.
  double half = (std::abs(rect.width * ux) + std::abs(rect.height * uy)) / 2;
  // For example, a 100 × 50 rectangle gives a half length of 50 at 0°, 25 at 90° and (70.7 +
  // 35.4)/2 ≈ 53 at 45°.
  cairo_pattern_t* pattern = cairo_pattern_create_linear(rect.midX() - ux * half, rect.midY() - uy * half,
                                                         rect.midX() + ux * half, rect.midY() + uy * half);
  bool given = locations.size() == colors.size();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    // Locations count only when there is one per colour. Otherwise stops are spread evenly: three
    // colours sit at 0, 0.5 and 1, and a single colour at 0.
    double offset = given ? locations[i] : colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1);
    const Color& c = colors[i];
    cairo_pattern_add_color_stop_rgba(pattern, unit(offset), unit(c.red), unit(c.green), unit(c.blue),
                                      unit(c.alpha) * alpha());
  }
  // PAD keeps the end colours beyond both ends of the line.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_new_path(impl_->cr);
  cairo_rectangle(impl_->cr, rect.x, rect.y, rect.width, rect.height);
  // The gradient replaces the source, so the fill colour is not used; the current operator and
  // clip still apply.
  cairo_set_source(impl_->cr, pattern);
  cairo_fill(impl_->cr);
  cairo_pattern_destroy(pattern);
}

void Context::drawImage(const Bitmap& image, const Rect& dest, CompositeOp op, double alpha) {
  // The whole image, measured in points.
  drawImage(image, dest, {{0, 0}, image.size()}, op, alpha);
}

void Context::drawImage(const Bitmap& image, const Rect& dest, const Rect& source, CompositeOp op, double alpha) {
  if (image.isEmpty() || !drawable(dest) || !drawable(source)) return;
  cairo_t* cr = impl_->cr;
  cairo_surface_t* surface = surfaceFor(image);
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
  double s = image.scale();
  cairo_matrix_t matrix;
  // For example, image scale 2, source {0, 0, 10, 10} and a 20 × 20 dest give a factor of 10 × 2 /
  // 20 = 1, so each dest point samples one pixel.
  cairo_matrix_init_translate(&matrix, source.x * s, source.y * s);
  cairo_matrix_scale(&matrix, source.width * s / dest.width, source.height * s / dest.height);
  cairo_pattern_set_matrix(pattern, &matrix);
  // PAD repeats edge pixels, so filtering at the borders does not fade into transparency.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);

  cairo_save(cr);
  cairo_new_path(cr);
  impl_->uprightFrame(dest);
  cairo_rectangle(cr, 0, 0, dest.width, dest.height);
  // Clipping to dest keeps the padded pattern from spilling beyond it.
  cairo_clip(cr);
  // The opacity belongs to the source, as the host composites: a copy at
  // half opacity leaves half-transparent pixels, not a blend with the old.
  double opacity = std::clamp(std::isfinite(alpha) ? alpha * this->alpha() : this->alpha(), 0.0, 1.0);
  cairo_set_source(cr, pattern);
  // A non-finite alpha falls back to the context alpha alone. Below full opacity, the faded
  // pattern is first painted into a group with OVER, and that group becomes the source, so the
  // chosen operator sees pixels that are already faded.
  if (opacity < 1) {
    cairo_push_group(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_paint_with_alpha(cr, opacity);
    cairo_pop_group_to_source(cr);
  }
  cairo_set_operator(cr, cairoOperator(op));
  cairo_paint(cr);
  cairo_restore(cr);

  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(surface);
}

void Context::drawText(std::string_view text, const TextAttributes& attrs, const Rect& rect) {
  // A NaN size also fails !(size > 0).
  if (!drawable(rect) || text.empty() || !(attrs.size > 0)) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_new_path(cr);
  impl_->uprightFrame(rect);
  cairo_rectangle(cr, 0, 0, rect.width, rect.height);
  cairo_clip(cr);

  // Italics are slanted upright glyphs.
  std::optional<Font> font = kitFont(attrs);
  if (font) cairo_set_font_face(cr, cairoFace(font->face()));
  cairo_matrix_t fontMatrix;
  // Glyph tops lie at negative y here, so the −0.2 × size shear moves them right, a slant of one
  // in five. The arguments are xx, yx, xy, yy.
  cairo_matrix_init(&fontMatrix, attrs.size, 0, attrs.italic ? -0.2 * attrs.size : 0, attrs.size, 0, 0);
  cairo_set_font_matrix(cr, &fontMatrix);
  cairo_font_options_t* options = cairo_font_options_create();
  // With hinting off, glyph advances stay proportional to size, as the layout measures them.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  // Without a font no glyphs are drawn, but these fallbacks still place the underline.
  double ascent = font ? font->ascent() : attrs.size * 0.93, descent = font ? font->descent() : attrs.size * 0.24;
  impl_->source(attrs.color);

  double line = lineHeight(attrs.size);
  // Centres the ascent-to-descent box in the line. For example, a line of 20 with the fallback
  // ascent 9.3 and descent 2.4 of size 10 gives (20 + 9.3 − 2.4)/2 = 13.45.
  double baseline = (line + ascent - descent) / 2;
  std::vector<std::string> lines = layoutLines(text, attrs, rect.width);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    double top = double(i) * line;
    // Lines starting at or below the rectangle's bottom are not drawn; a line that starts inside
    // is clipped.
    if (top >= rect.height) break;
    // Each glyph at its own advance, kerned. The layout measures a fixed
    // cell per character, so a line can come out wider than the rectangle
    // it was given: it is then narrowed to fit rather than cut.
    Font::GlyphRun run = font ? font->glyphRun(lines[i]) : Font::GlyphRun{};
    double natural = font ? run.width : textWidth(lines[i], attrs.size);
    // For example, a natural width of 120 in a rectangle of 100 gives 0.833; lines that fit keep
    // 1.
    double narrowing = natural > rect.width && natural > 0 ? rect.width / natural : 1;
    double width = natural * narrowing;
    double x = attrs.alignment == TextAlignment::Left     ? 0
               : attrs.alignment == TextAlignment::Right  ? rect.width - width
                                                          : (rect.width - width) / 2;
    if (!run.glyphs.empty()) {
      std::vector<cairo_glyph_t> glyphs(run.glyphs.size());
      for (std::size_t k = 0; k < glyphs.size(); ++k) glyphs[k] = {run.glyphs[k], run.x[k], 0};
      cairo_save(cr);
      cairo_translate(cr, x, top + baseline);
      // Narrows only horizontally, so glyph heights stay the same.
      cairo_scale(cr, narrowing, 1);
      cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
      cairo_restore(cr);
    }
    if (attrs.underline && width > 0) {
      // For example, size 14 gives a 1-point bar 1.5 below the baseline, in the text colour and at
      // the narrowed width.
      double thickness = std::max(attrs.size / 14, 0.5);
      cairo_rectangle(cr, x, top + baseline + thickness * 1.5, width, thickness);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace gfx

// ---- clips, gradients, blur and installed fonts ----

namespace gfx {

namespace {

// Uses the same offset rule as drawLinearGradient, fades the stops by `alpha`, and returns the
// pattern so it can be used in one expression.
cairo_pattern_t* gradientStops(cairo_pattern_t* pattern, const std::vector<Color>& colors,
                               const std::vector<double>& locations, double alpha) {
  bool given = locations.size() == colors.size();
  for (std::size_t i = 0; i < colors.size(); ++i) {
    double offset = given ? locations[i] : colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1);
    const Color& c = colors[i];
    cairo_pattern_add_color_stop_rgba(pattern, unit(offset), unit(c.red), unit(c.green), unit(c.blue),
                                      unit(c.alpha) * alpha);
  }
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  return pattern;
}

// One pass of a box blur along rows or columns; three passes each way
// come close to a Gaussian. Premultiplied channels blur independently.
void boxBlur(std::vector<double>& channel, std::vector<double>& scratch, int width, int height, int radius,
             bool horizontal) {
  int lines = horizontal ? height : width, length = horizontal ? width : height;
  for (int line = 0; line < lines; ++line) {
    // Addresses one row, or one column, of the flat row-major array.
    auto at = [&](int i) -> double& {
      return horizontal ? channel[std::size_t(line) * width + i] : channel[std::size_t(i) * width + line];
    };
    double sum = 0;
    // A running sum over a window of 2r + 1 pixels, where pixels outside the line count as zero,
    // so the edges fade.
    for (int i = -radius; i <= radius; ++i) sum += i >= 0 && i < length ? at(i) : 0;
    for (int i = 0; i < length; ++i) {
      // For example, radius 1 over [3, 0, 0] gives [1, 1, 0].
      scratch[std::size_t(i)] = sum / (2 * radius + 1);
      int out = i - radius, in = i + radius + 1;
      if (out >= 0) sum -= at(out);
      if (in < length) sum += at(in);
    }
    // Results go to scratch and are copied back after the whole line, since writing in place would
    // feed blurred values back into the window.
    for (int i = 0; i < length; ++i) at(i) = scratch[std::size_t(i)];
  }
}

void gaussianBlur(cairo_surface_t* image, double sigma) {
  // Flushed before the raw data is read; marked dirty at the end, after it is written.
  cairo_surface_flush(image);
  int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  int stride = cairo_image_surface_get_stride(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  // Three passes of a box of radius r have a deviation of sqrt((2r+1)² − 1)/2.
  int radius = std::max(0, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  if (radius == 0 || width == 0 || height == 0) return;
  std::vector<double> channel(std::size_t(width) * height), scratch(std::size_t(std::max(width, height)));
  // Each 8-bit channel of the 32-bit words is blurred on its own in doubles and written back in
  // its place.
  for (int shift = 0; shift < 32; shift += 8) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        channel[std::size_t(y) * width + x] =
            (reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride)[x] >> shift) & 0xFF;
    for (int pass = 0; pass < 3; ++pass) {
      boxBlur(channel, scratch, width, height, radius, true);
      boxBlur(channel, scratch, width, height, radius, false);
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        auto& pixel = reinterpret_cast<std::uint32_t*>(data + std::size_t(y) * stride)[x];
        auto value = static_cast<std::uint32_t>(std::clamp(std::lround(channel[std::size_t(y) * width + x]), 0L, 255L));
        pixel = (pixel & ~(0xFFu << shift)) | (value << shift);
      }
  }
  cairo_surface_mark_dirty(image);
}

cairo_font_face_t* cairoFace(const Font::Face& face) {
  static std::mutex mutex;
  // Keyed by the face's address, so a Font::Face must stay where it is. The map is made on the
  // heap and never freed.
  static auto* faces = new std::map<const Font::Face*, cairo_font_face_t*>;  // kept with the faces
  std::lock_guard lock(mutex);
  auto& slot = (*faces)[&face];
  // A Cairo face is made once per Font::Face and then reused. The lock lets contexts on different
  // threads share the map.
  if (!slot) slot = cairo_ft_font_face_create_for_ft_face(static_cast<FT_Face>(face.ftFace), 0);
  return slot;
}

}  // namespace

void Context::endTransparencyLayer(double blurRadius) {
  if (impl_->layerAlphas.empty()) return;
  // A radius that is zero, negative or NaN ends the layer without blur.
  if (!(blurRadius > 0) || !std::isfinite(blurRadius)) return endTransparencyLayer();
  cairo_t* cr = impl_->cr;
  double alpha = impl_->layerAlphas.back();
  impl_->layerAlphas.pop_back();
  // Popped as a pattern rather than a source, so it can be painted into the scratch image below.
  cairo_pattern_t* group = cairo_pop_group(cr);

  // The blur runs on device pixels over the clip, grown by the reach so
  // that what lies just outside still bleeds in.
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  // Pixels per point come from the determinant: scale 2 gives √4 = 2, so a blur radius of 5
  // reaches 10 pixels.
  double pixelsPerPoint = std::sqrt(std::abs(matrix.xx * matrix.yy - matrix.xy * matrix.yx));
  double reach = blurRadius * pixelsPerPoint;
  double x0, y0, x1, y1;
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  // The clip's corners are taken to device space, so a rotated transform still covers the whole
  // area.
  double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(cr, &xs[i], &ys[i]);
    minX = std::min(minX, xs[i]), maxX = std::max(maxX, xs[i]);
    minY = std::min(minY, ys[i]), maxY = std::max(maxY, ys[i]);
  }
  int left = int(std::floor(minX - reach)), top = int(std::floor(minY - reach));
  int width = int(std::ceil(maxX + reach)) - left, height = int(std::ceil(maxY + reach)) - top;
  // An empty area, or one with a side above kMaxSide, discards the layer unpainted.
  if (width > 0 && height > 0 && width <= Bitmap::kMaxSide && height <= Bitmap::kMaxSide) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* pixels = cairo_create(image);
    cairo_translate(pixels, -left, -top);
    // Uses the target's transform, offset by the area's corner, so the group lands in the image
    // where it would on the target.
    cairo_transform(pixels, &matrix);
    cairo_set_source(pixels, group);
    cairo_paint(pixels);
    cairo_destroy(pixels);
    // Sigma is a third of the reach: a reach of 10 gives 3.33.
    gaussianBlur(image, reach / 3);
    cairo_save(cr);
    // The identity matrix puts the image back at device pixel (left, top).
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, image, left, top);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(image);
  }
  cairo_pattern_destroy(group);
  restore();
}

void Context::paintLinearGradient(Point start, Point end, const std::vector<Color>& colors,
                                  const std::vector<double>& locations) {
  if (colors.empty()) return;
  cairo_pattern_t* pattern =
      gradientStops(cairo_pattern_create_linear(start.x, start.y, end.x, end.y), colors, locations, alpha());
  // Paints the whole clip rather than a rectangle, using the current operator.
  cairo_set_source(impl_->cr, pattern);
  cairo_paint(impl_->cr);
  cairo_pattern_destroy(pattern);
}

void Context::paintRadialGradient(Point center, Point end, const std::vector<Color>& colors,
                                  const std::vector<double>& locations) {
  if (colors.empty()) return;
  // For example, centre (0, 0) and end (3, 4) give a radius of 5.
  double radius = std::hypot(end.x - center.x, end.y - center.y);
  cairo_pattern_t* pattern = gradientStops(
      cairo_pattern_create_radial(center.x, center.y, 0, center.x, center.y, radius), colors, locations, alpha());
  cairo_set_source(impl_->cr, pattern);
  cairo_paint(impl_->cr);
  cairo_pattern_destroy(pattern);
}

void Context::drawGlyphs(const Font& font, std::string_view line, Point origin, double kern) {
  if (line.empty() || !std::isfinite(origin.x) || !std::isfinite(origin.y)) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_set_font_face(cr, cairoFace(font.face()));
  cairo_set_font_size(cr, font.size());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  // Glyphs take the fill colour, faded by the context alpha.
  impl_->source(fillColor());
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  std::string text(line);
  // Cairo maps the UTF-8 text to glyphs of this font, with origin as the start of the baseline.
  if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), origin.x, origin.y, text.c_str(), int(text.size()),
                                       &glyphs, &count, nullptr, nullptr, nullptr) == CAIRO_STATUS_SUCCESS) {
    // For example, kern 1.5 moves the fourth glyph (index 3) 4.5 to the right of its advance
    // position.
    for (int i = 0; i < count; ++i) glyphs[i].x += kern * i;
    cairo_show_glyphs(cr, glyphs, count);
    cairo_glyph_free(glyphs);
  }
  cairo_restore(cr);
}

}  // namespace gfx
