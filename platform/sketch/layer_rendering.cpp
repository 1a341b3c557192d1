/*
 * Draws a page's layers into a graphics context and saves a rectangle of a page as an SVG, PNG or
 * JPEG file. Shape layers become Outline operation lists that are filled, inner-shadowed and
 * stroked, while groups, artboards and symbol instances recurse through drawLayers. drawLayer
 * wraps each layer's content in its rotation and flips, and in a transparency layer for opacity
 * and blur, drawing the layer's shadows under its content. The bounds functions follow the same
 * cases as the drawing, so drawPage can skip off-screen layers and a blur can be clipped to the
 * layer. The outermost drawLayer on a thread records the document being drawn, so instances inside
 * a rendered master can find their masters.
 */
#include "platform/sketch/layer_rendering.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numbers>
#include <optional>

#include "platform/foundation/file_manager.h"
#include "platform/graphics/context.h"
#include "platform/graphics/image_io.h"
#include "platform/sketch/document.h"
#include "platform/sketch/host_meter.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer_style.h"
#include "platform/sketch/shapes.h"
#include "platform/sketch/symbol.h"
#include "platform/sketch/text_layer.h"

namespace sketch {

RT_DEFINE_CLASS(MSExportRequest, rt::Object, "rect", "setRect:", "scale", "setScale:", "shouldTrim", "setShouldTrim:",
                "saveForWeb", "setSaveForWeb:")

namespace {

using gfx::Point;
using gfx::Rect;

// A shape's outline as drawing operations, so it can be filled, stroked,
// clipped to and moved.
class Outline {
 public:
  void moveTo(Point p) { ops_.push_back({Op::Move, p, {}, {}}); }
  void lineTo(Point p) { ops_.push_back({Op::Line, p, {}, {}}); }
  void curveTo(Point c1, Point c2, Point p) { ops_.push_back({Op::Curve, c1, c2, p}); }
  void close() { ops_.push_back({Op::Close, {}, {}, {}}); }
  // An empty outline counts as closed. Otherwise the last operation must be Close, so an open path
  // reports false and drawBorders centres its borders.
  bool isClosed() const { return ops_.empty() || ops_.back().kind == Op::Close; }
  void append(const Outline& other) { ops_.insert(ops_.end(), other.ops_.begin(), other.ops_.end()); }
  // Maps all three stored points of every operation, including ones its kind leaves unset; addTo
  // reads only the points that kind uses.
  Outline mapped(const std::function<Point(Point)>& map) const {
    Outline out = *this;
    for (auto& op : out.ops_) op.a = map(op.a), op.b = map(op.b), op.c = map(op.c);
    return out;
  }
  void addTo(gfx::Context& context) const {
    for (const auto& op : ops_) switch (op.kind) {
        case Op::Move: context.moveTo(op.a); break;
        case Op::Line: context.lineTo(op.a); break;
        case Op::Curve: context.curveTo(op.a, op.b, op.c); break;
        case Op::Close: context.closePath(); break;
      }
  }

 private:
  struct Op {
    enum Kind { Move, Line, Curve, Close } kind;
    Point a, b, c;
  };
  std::vector<Op> ops_;
};

// How far along a tangent the handles of a quarter circle reach.
constexpr double kKappa = 0.5522847498307936;

// Each radius is clamped to half the shorter side, and a non-finite radius becomes 0. For example,
// a 100×40 rectangle asking for 30 gets 20. A zero radius skips that corner's curve, so the two
// edges meet at the corner.
Outline roundedRect(const Rect& r, CornerRadii radii) {
  double most = std::min(r.width, r.height) / 2;
  for (double& radius : radii) radius = std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, most);
  auto [tl, tr, br, bl] = radii;
  Outline o;
  o.moveTo({r.x + tl, r.y});
  o.lineTo({r.maxX() - tr, r.y});
  if (tr > 0) o.curveTo({r.maxX() - tr * (1 - kKappa), r.y}, {r.maxX(), r.y + tr * (1 - kKappa)}, {r.maxX(), r.y + tr});
  o.lineTo({r.maxX(), r.maxY() - br});
  if (br > 0)
    o.curveTo({r.maxX(), r.maxY() - br * (1 - kKappa)}, {r.maxX() - br * (1 - kKappa), r.maxY()}, {r.maxX() - br, r.maxY()});
  o.lineTo({r.x + bl, r.maxY()});
  if (bl > 0) o.curveTo({r.x + bl * (1 - kKappa), r.maxY()}, {r.x, r.maxY() - bl * (1 - kKappa)}, {r.x, r.maxY() - bl});
  o.lineTo({r.x, r.y + tl});
  if (tl > 0) o.curveTo({r.x, r.y + tl * (1 - kKappa)}, {r.x + tl * (1 - kKappa), r.y}, {r.x + tl, r.y});
  o.close();
  return o;
}

// Four quarter arcs starting at the rightmost point, each with handles kKappa times the radius
// long.
Outline oval(const Rect& r) {
  double rx = r.width / 2, ry = r.height / 2, cx = r.midX(), cy = r.midY();
  Outline o;
  o.moveTo({cx + rx, cy});
  o.curveTo({cx + rx, cy + ry * kKappa}, {cx + rx * kKappa, cy + ry}, {cx, cy + ry});
  o.curveTo({cx - rx * kKappa, cy + ry}, {cx - rx, cy + ry * kKappa}, {cx - rx, cy});
  o.curveTo({cx - rx, cy - ry * kKappa}, {cx - rx * kKappa, cy - ry}, {cx, cy - ry});
  o.curveTo({cx + rx * kKappa, cy - ry}, {cx + rx, cy - ry * kKappa}, {cx + rx, cy});
  o.close();
  return o;
}

// Points are stored in unit coordinates of the frame. at() maps them, so (0.5, 0.5) in frame {10,
// 20, 100, 50} lands on (60, 45). No points gives an empty outline, and one point gives a lone
// moveTo.
Outline pathOutline(const MSShapePathLayer& layer, const Rect& r) {
  auto at = [&r](Point unit) { return Point{r.x + unit.x * r.width, r.y + unit.y * r.height}; };
  auto points = layer.points();
  Outline o;
  if (points.empty()) return o;
  o.moveTo(at(points[0].point));
  auto segment = [&](const CurvePoint& from, const CurvePoint& to) {
    // A segment is curved when either end has a handle; a missing handle falls back to its own
    // point.
    if (from.curveFrom || to.curveTo)
      o.curveTo(at(from.curveFrom.value_or(from.point)), at(to.curveTo.value_or(to.point)), at(to.point));
    else
      o.lineTo(at(to.point));
  };
  for (std::size_t i = 1; i < points.size(); ++i) segment(points[i - 1], points[i]);
  // A closed path gets the segment back to the first point, so that segment's handles shape it
  // too.
  if (layer.isClosed()) {
    segment(points.back(), points.front());
    o.close();
  }
  return o;
}

bool isShapeGroup(const MSLayer& layer) { return layer.isKindOfClass(&MSShapeGroup::staticClass()); }

// The outline of a shape layer in its parent's space; none for other layers.
std::optional<Outline> shapeOutline(const MSLayer& layer) {
  const Rect& frame = layer.frame();
  // Rectangles and ovals are tested before the path cast, so they take these outlines even if they
  // are also path layers.
  if (layer.isKindOfClass(&MSRectangleShape::staticClass())) return roundedRect(frame, cornerRadii(layer));
  if (layer.isKindOfClass(&MSOvalShape::staticClass())) return oval(frame);
  if (auto path = dynamic_cast<const MSShapePathLayer*>(&layer)) return pathOutline(*path, frame);
  // Child outlines are in the group's space; shifting by the group's origin brings them into the
  // parent's space. Children without an outline are skipped.
  if (isShapeGroup(layer)) {
    Outline all;
    for (const auto& child : static_cast<const MSLayerGroup&>(layer).layers())
      if (auto outline = shapeOutline(*child))
        all.append(outline->mapped([&frame](Point p) { return Point{p.x + frame.x, p.y + frame.y}; }));
    return all;
  }
  return std::nullopt;
}

// The layer's rotation and flips about its centre, as a point map.
std::function<Point(Point)> placement(const MSLayer& layer) {
  // The same transform drawLayer applies to the context: flip about the centre, then turn by the
  // negated angle. For example, at 90 degrees the point (c.x + 10, c.y) maps to (c.x, c.y − 10).
  double radians = -rotation(layer) * std::numbers::pi / 180;
  double sx = isFlippedHorizontal(layer) ? -1 : 1, sy = isFlippedVertical(layer) ? -1 : 1;
  Point c = layer.frame().center();
  double cosine = std::cos(radians), sine = std::sin(radians);
  return [=](Point p) {
    double x = (p.x - c.x) * sx, y = (p.y - c.y) * sy;
    return Point{c.x + x * cosine - y * sine, c.y + x * sine + y * cosine};
  };
}
// Lets callers skip the transform work for layers that are neither turned nor flipped.
bool isPlaced(const MSLayer& layer) {
  return rotation(layer) != 0 || isFlippedHorizontal(layer) || isFlippedVertical(layer);
}

Rect grown(const Rect& r, double by) { return r.insetBy(-by, -by); }

// Room enough for any fill that must cover a layer's neighbourhood.
Rect around(const Rect& r) { return grown(r, 4 * std::max(r.width, r.height) + 10000); }

// A zero-sized image draws nothing. Tiles start at the rectangle's origin and may overrun its far
// edges, where the caller's clip trims them.
void fillWithImage(gfx::Context& context, const MSStyleFill& fill, const Rect& r) {
  const gfx::Bitmap& image = fill.image()->image();
  double iw = image.width(), ih = image.height();
  if (iw <= 0 || ih <= 0) return;
  switch (fill.patternFillType()) {
    case MSStyleFill::Tile: {
      // A scale of zero or less tiles at the image's own size.
      double scale = fill.patternTileScale() > 0 ? fill.patternTileScale() : 1;
      double tw = iw * scale, th = ih * scale;
      for (double y = r.y; y < r.maxY(); y += th)
        for (double x = r.x; x < r.maxX(); x += tw) context.drawImage(image, {x, y, tw, th});
      return;
    }
    case MSStyleFill::Stretch: context.drawImage(image, r); return;
    default: {
      // Fit scales until the image fits inside, anything else until it covers. For a 200×100
      // rectangle and a 50×50 image, Fit gives 100×100 and the other types give 200×200, both
      // centred.
      double scale = fill.patternFillType() == MSStyleFill::Fit ? std::min(r.width / iw, r.height / ih)
                                                                : std::max(r.width / iw, r.height / ih);
      double w = iw * scale, h = ih * scale;
      context.drawImage(image, {r.midX() - w / 2, r.midY() - h / 2, w, h});
    }
  }
}

// Fills are drawn in order, each in its own saved state, so one fill's clip never reaches the
// next. Solid fills fill the outline directly; gradients and images clip to it first.
void drawFills(gfx::Context& context, const MSLayer& layer, const Outline& outline) {
  const Rect& r = layer.frame();
  for (const auto& fill : layer.style()->enabledFills()) {
    gfx::Context::State state(context);
    if (fill->fillType() == MSStyleFill::Solid) {
      context.setFillColor(fill->color()->color());
      outline.addTo(context);
      context.fillPath();
      continue;
    }
    outline.addTo(context);
    context.clipToPath();
    if (fill->fillType() == MSStyleFill::Gradient) {
      const MSGradient& g = fill->gradient();
      // Gradient ends are unit coordinates of the frame, like path points.
      Point from{r.x + g.from.x * r.width, r.y + g.from.y * r.height};
      Point to{r.x + g.to.x * r.width, r.y + g.to.y * r.height};
      if (g.gradientType == MSGradient::Radial)
        context.paintRadialGradient(from, to, g.colors, g.locations);
      else
        context.paintLinearGradient(from, to, g.colors, g.locations);
    } else if (fill->fillType() == MSStyleFill::Image && fill->image()) {
      fillWithImage(context, *fill, r);
    }
  }
}

// Inside the outline's clip, a transparency layer is flooded with the shadow colour. The outline,
// moved by the offset, is then erased from it, leaving a band along the edges opposite the offset.
// For example, an offset of (0, 4) leaves a 4-point band along the top. The blur is applied when
// the layer ends.
void drawInnerShadows(gfx::Context& context, const MSLayer& layer, const Outline& outline) {
  for (const auto& s : enabledInnerShadows(layer)) {
    gfx::Context::State state(context);
    outline.addTo(context);
    context.clipToPath();
    context.beginTransparencyLayer();
    context.setFillColor(s.color);
    context.fillRect(around(layer.frame()));
    context.translate(s.x, s.y);
    context.setCompositeOp(gfx::CompositeOp::DestinationOut);
    context.setFillColor(gfx::Color::black());
    outline.addTo(context);
    context.fillPath();
    // The stroke runs along the moved outline. Only the half of its width outside that outline
    // survives, widening the band by the spread.
    if (s.spread > 0) {
      context.setCompositeOp(gfx::CompositeOp::SourceOver);
      context.setFillColor(s.color);
      context.setStrokeColor(s.color);
      context.setLineWidth(2 * s.spread);
      outline.addTo(context);
      context.strokePath();
    }
    context.endTransparencyLayer(s.blur);
  }
}

// Every border shares the layer's dash pattern. Open outlines ignore the border position and
// stroke centred.
void drawBorders(gfx::Context& context, const MSLayer& layer, const Outline& outline) {
  std::vector<double> dashes = dashPattern(layer);
  for (const auto& b : enabledBorders(layer)) {
    // Written negated so that NaN thicknesses are skipped too.
    if (!(b.thickness > 0)) continue;
    gfx::Context::State state(context);
    context.setStrokeColor(b.color);
    context.setLineDash(dashes);
    int position = outline.isClosed() ? b.position : Border::Centre;
    // Doubling the width under a clip to the outline keeps exactly the inner half, one thickness
    // wide.
    if (position == Border::Inside) {
      outline.addTo(context);
      context.clipToPath();
      context.setLineWidth(2 * b.thickness);
      outline.addTo(context);
      context.strokePath();
    } else if (position == Border::Outside) {
      context.beginTransparencyLayer();
      context.setLineWidth(2 * b.thickness);
      outline.addTo(context);
      context.strokePath();
      context.setCompositeOp(gfx::CompositeOp::DestinationOut);
      context.setFillColor(gfx::Color::black());
      outline.addTo(context);
      context.fillPath();
      context.endTransparencyLayer();
    } else {
      context.setLineWidth(b.thickness);
      outline.addTo(context);
      context.strokePath();
    }
  }
}

// Needed because groups and instances draw their children through drawLayers, which calls back
// into drawLayer.
void drawLayers(gfx::Context& context, const std::vector<std::shared_ptr<MSLayer>>& layers);

// The document whose layers are being drawn: instances inside a rendered
// master belong to no document and find their masters in this one.
thread_local const MSDocumentData* tDrawing = nullptr;
// Only the outermost scope on a thread sets tDrawing, taking it from the layer's document
// (possibly null); nested scopes leave it as it is. data_ keeps that data alive while the raw
// pointer is in use. Copying is deleted, so each scope restores the old value exactly once.
class DrawingScope {
 public:
  explicit DrawingScope(const MSLayer& layer) : old_(tDrawing) {
    if (tDrawing) return;
    auto document = layer.document();
    data_ = document ? document->documentData() : nullptr;
    tDrawing = data_.get();
  }
  ~DrawingScope() { tDrawing = old_; }
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;

 private:
  const MSDocumentData* old_;
  std::shared_ptr<MSDocumentData> data_;
};

// The host draws an instance from its master with the instance applied
// (its size and overrides), through the master's snapshot.
std::pair<std::shared_ptr<MSImmutableSymbolMaster>, std::shared_ptr<MSSymbolMaster>> renderedMaster(
    const MSSymbolInstance& instance) {
  // An instance in a document asks itself; renderedMaster is not const, hence the cast.
  if (instance.document()) {
    auto master = const_cast<MSSymbolInstance&>(instance).renderedMaster();
    return {master, instance.symbolMaster()};
  }
  // Outside any drawing document, or with no master of that ID, the pair is empty and drawContent
  // draws nothing for the instance.
  if (!tDrawing) return {};
  auto live = tDrawing->symbolWithID(instance.symbolID());
  if (!live) return {};
  // Recovers an owning pointer to the same data, so it can be passed as an rt::Value when applying
  // the instance.
  auto data = std::const_pointer_cast<MSDocumentData>(
      std::static_pointer_cast<const MSDocumentData>(tDrawing->shared_from_this()));
  auto master = live->immutableModelObject()
                    ->modifiedMasterByApplyingInstance(rt::Value(instance.immutableModelObject()), rt::Value(data))
                    .as<MSImmutableSymbolMaster>();
  return {master, live};
}

// Declared ahead because contentBounds and localPaintedBounds recurse through groups.
Rect localPaintedBounds(const MSLayer& layer);

// Where the layer's own drawing and its layers' land in its parent's
// space, before its effects and placement.
Rect contentBounds(const MSLayer& layer) {
  Rect frame = layer.frame();
  if (auto outline = shapeOutline(layer)) {
    // A shape grows by the widest part of any border outside its frame: a full thickness for
    // outside borders, half for centred ones, nothing for inside ones. For example, a centred
    // border of 4 and an outside border of 1 grow it by 2.
    double grow = 0;
    for (const auto& b : enabledBorders(layer)) {
      int position = outline->isClosed() ? b.position : Border::Centre;
      grow = std::max(grow, position == Border::Outside ? b.thickness : position == Border::Centre ? b.thickness / 2 : 0);
    }
    return grown(frame, grow);
  }
  // Artboards and instances clip to their frame, so their children never widen them. Other groups
  // take in each visible child, shifted from the group's space to the parent's.
  bool clips = layer.isKindOfClass(&MSArtboardGroup::staticClass()) || dynamic_cast<const MSSymbolInstance*>(&layer);
  Rect bounds = frame;
  if (auto group = dynamic_cast<const MSLayerGroup*>(&layer); group && !clips)
    for (const auto& child : group->layers())
      if (child->isVisible()) bounds = bounds.unionWith(localPaintedBounds(*child).offsetBy(frame.x, frame.y));
  return bounds;
}

// The content with its shadows and blur, before its placement.
Rect effectBounds(const MSLayer& layer) {
  Rect content = contentBounds(layer);
  Rect bounds = content;
  // Each shadow adds the content moved by its offset and grown by blur plus spread, never shrunk.
  // For example, content {0, 0, 10, 10} with shadow x = 5 and blur 3 adds {2, −3, 16, 16}, giving
  // {0, −3, 18, 16}.
  for (const auto& s : enabledShadows(layer))
    bounds = bounds.unionWith(grown(content.offsetBy(s.x, s.y), std::max(0.0, s.blur + s.spread)));
  if (Blur b = blur(layer); b.isEnabled && b.radius > 0) bounds = grown(bounds, b.radius);
  return bounds;
}

// A placed layer's bounds are the box around its four transformed corners. Turning by 90 degrees
// can leave values such as 9.9999999999 that snap clears up.
Rect localPaintedBounds(const MSLayer& layer) {
  Rect bounds = effectBounds(layer);
  if (!isPlaced(layer)) return bounds;
  auto place = placement(layer);
  Point corners[4] = {place({bounds.x, bounds.y}), place({bounds.maxX(), bounds.y}), place({bounds.x, bounds.maxY()}),
                      place({bounds.maxX(), bounds.maxY()})};
  double x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
  for (const Point& p : corners) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  // Turning by right angles must not leave rounding dust in the bounds.
  auto snap = [](double v) { return std::abs(v - std::round(v)) < 1e-9 ? std::round(v) : v; };
  return {snap(x0), snap(y0), snap(x1) - snap(x0), snap(y1) - snap(y0)};
}

// Clips to what a mask layer covers, in its parent's space.
void clipToLayer(gfx::Context& context, const MSLayer& layer) {
  // A mask that is not a shape clips to its frame with square corners.
  Outline outline = shapeOutline(layer).value_or(roundedRect(layer.frame(), {}));
  if (isPlaced(layer)) outline = outline.mapped(placement(layer));
  outline.addTo(context);
  context.clipToPath();
}

// The clip and background use the frame in the parent's space. The translation then puts the
// origin at the group's corner, because children's frames are relative to their group; the
// caller's saved state undoes it.
void drawGroupContent(gfx::Context& context, const MSLayerGroup& group, bool clips,
                      std::optional<gfx::Color> background) {
  const Rect& frame = group.frame();
  if (clips) context.clipToRect(frame);
  if (background) {
    context.setFillColor(*background);
    context.fillRect(frame);
  }
  context.translate(frame.x, frame.y);
  drawLayers(context, group.layers());
}

// What the layer itself draws, without its shadows, opacity or blur.
void drawContent(gfx::Context& context, const MSLayer& layer) {
  // The saved state undoes every clip and translation made below before drawLayer carries on.
  gfx::Context::State state(context);
  if (auto outline = shapeOutline(layer)) {
    // Borders come last, so they lie over both the fills and the inner shadows.
    drawFills(context, layer, *outline);
    drawInnerShadows(context, layer, *outline);
    drawBorders(context, layer, *outline);
  } else if (auto instance = dynamic_cast<const MSSymbolInstance*>(&layer)) {
    // The instance clips to its own frame and draws the master's layers from its own origin. The
    // live master's background is drawn only when the master asks for it in instances.
    auto [master, live] = renderedMaster(*instance);
    if (!master) return;
    context.clipToRect(layer.frame());
    if (live && includeBackgroundColorInInstance(*live))
      if (auto color = backgroundColor(*live)) {
        context.setFillColor(*color);
        context.fillRect(layer.frame());
      }
    context.translate(layer.frame().x, layer.frame().y);
    drawLayers(context, master->layers());
  } else if (auto master = dynamic_cast<const MSSymbolMaster*>(&layer)) {
    drawGroupContent(context, *master, true, backgroundColor(*master));
  } else if (auto artboard = dynamic_cast<const MSArtboardGroup*>(&layer)) {
    drawGroupContent(context, *artboard, true, backgroundColor(*artboard).value_or(gfx::Color::white()));
  } else if (auto group = dynamic_cast<const MSLayerGroup*>(&layer)) {
    drawGroupContent(context, *group, false, std::nullopt);
  } else if (auto text = dynamic_cast<const MSTextLayer*>(&layer)) {
    drawTextLayer(context, *text, layer.frame());
  } else if (auto bitmap = dynamic_cast<const MSBitmapLayer*>(&layer)) {
    if (bitmap->image()) context.drawImage(bitmap->image()->image(), layer.frame());
  }
}

// A shadow is the layer's drawing in the shadow's colour, moved, grown by
// the spread (shapes) and blurred.
void drawShadow(gfx::Context& context, const MSLayer& layer, const Shadow& s) {
  gfx::Context::State state(context);
  // Clips to the shadow's own area, one point wider than blur plus spread, so the blurred layer
  // only works on the pixels it can reach.
  context.clipToRect(grown(contentBounds(layer).offsetBy(s.x, s.y), s.blur + std::max(0.0, s.spread) + 1));
  context.beginTransparencyLayer();
  context.translate(s.x, s.y);
  // Shapes cast a silhouette widened by the spread; other layers cast their full drawing, with no
  // spread.
  if (auto outline = shapeOutline(layer)) {
    context.setFillColor(gfx::Color::black());
    outline->addTo(context);
    context.fillPath();
    if (s.spread > 0) {
      context.setStrokeColor(gfx::Color::black());
      context.setLineWidth(2 * s.spread);
      outline->addTo(context);
      context.strokePath();
    }
  } else {
    drawContent(context, layer);
  }
  // SourceIn keeps the drawing's coverage but repaints it in the shadow colour.
  context.setCompositeOp(gfx::CompositeOp::SourceIn);
  context.setFillColor(s.color);
  context.fillRect(around(layer.frame()));
  context.endTransparencyLayer(s.blur);
}

// A visible clipping mask is drawn, then clips the siblings after it until the next mask. That
// next mask first restores, so it draws outside the earlier mask and starts its own clip. A hidden
// mask masks nothing. The final restore balances the last save.
void drawLayers(gfx::Context& context, const std::vector<std::shared_ptr<MSLayer>>& layers) {
  bool masking = false;
  for (const auto& layer : layers) {
    if (layer->hasClippingMask() && layer->isVisible()) {
      if (masking) context.restore();
      drawLayer(context, *layer);
      context.save();
      clipToLayer(context, *layer);
      masking = true;
      continue;
    }
    drawLayer(context, *layer);
  }
  if (masking) context.restore();
}

}  // namespace

// The state restores the transform, clip and transparency setup after the layer.
void drawLayer(gfx::Context& context, const MSLayer& layer) {
  if (!layer.isVisible()) return;
  DrawingScope scope(layer);
  gfx::Context::State state(context);
  // Turns and flips about the frame's centre, in the same order placement maps points.
  if (isPlaced(layer)) {
    Point c = layer.frame().center();
    context.translate(c.x, c.y);
    context.rotate(-rotation(layer) * std::numbers::pi / 180);
    context.scale(isFlippedHorizontal(layer) ? -1 : 1, isFlippedVertical(layer) ? -1 : 1);
    context.translate(-c.x, -c.y);
  }
  double alpha = opacity(layer);
  Blur b = blur(layer);
  // Opacity and blur need the layer drawn apart first. Shadows are drawn inside that transparency
  // layer before the content, so they sit under it and fade and blur with it.
  bool layered = alpha < 1 || b.isEnabled;
  // The blur works on the pixels under the clip: keep them to the layer's.
  if (b.isEnabled) context.clipToRect(grown(effectBounds(layer), 1));
  if (layered) context.beginTransparencyLayer(alpha);
  auto shadows = enabledShadows(layer);
  for (const auto& s : shadows) drawShadow(context, layer, s);
  drawContent(context, layer);
  if (layered) {
    if (b.isEnabled)
      context.endTransparencyLayer(b.radius);
    else
      context.endTransparencyLayer();
  }
}

// Skips top-level layers whose painted bounds miss the rectangle.
void drawPage(gfx::Context& context, const MSPage& page, const Rect& rect) {
  for (const auto& layer : page.layers())
    if (layer->isVisible() && paintedBounds(*layer).intersects(rect)) drawLayer(context, *layer);
}

namespace {

// Draws the page's rectangle over the whole of a transparent bitmap.
void drawPageRectInto(gfx::Bitmap& bitmap, const MSPage& page, const Rect& rect) {
  if (bitmap.isEmpty()) return;
  gfx::Context context(bitmap);
  context.scale(bitmap.width() / rect.width, bitmap.height() / rect.height);
  context.translate(-rect.x, -rect.y);
  drawPage(context, page, rect);
}

// Whether one of the page's layers paints every pixel of `rect` with an
// opaque colour, over whatever was drawn before it: an artboard on an
// opaque background holding the rectangle, neither turned, faded nor
// blurred. Its fill covers every pixel fully, so what lay under it,
// cleared or not, never shows.
bool coveredOpaquely(const MSPage& page, const Rect& rect) {
  for (const auto& layer : page.layers()) {
    auto artboard = dynamic_cast<const MSArtboardGroup*>(layer.get());
    if (!artboard || !artboard->isVisible() || isPlaced(*artboard) || opacity(*artboard) < 1 ||
        blur(*artboard).isEnabled || !artboard->frame().contains(rect))
      continue;
    // A master draws a background only when it has one.
    std::optional<gfx::Color> background = backgroundColor(*artboard);
    if (!background && !dynamic_cast<const MSSymbolMaster*>(artboard)) background = gfx::Color::white();
    // A translucent background lets the cleared pixels show, so it does not count.
    if (background && background->alpha >= 1) return true;
  }
  return false;
}

// A bitmap for a render that is encoded and dropped, kept by the thread for
// the next one no larger: a new bitmap of a few megabytes costs more to map
// and clear than the drawing in it. It is cleared unless the drawing covers
// it (`covered`). A larger one is made in `own` and not kept.
gfx::Bitmap& scratchBitmap(int width, int height, bool covered, gfx::Bitmap& own) {
  // That is 4,194,304 pixels, so a 2048×2048 render is kept and a 2049×2048 one is made in `own`.
  constexpr std::int64_t kMostKeptPixels = 4 << 20;
  if (std::int64_t(width) * height > kMostKeptPixels) return own = gfx::Bitmap(width, height);
  thread_local gfx::Bitmap kept;
  // A covered bitmap keeps its old pixels, because the opaque artboard fill overwrites every one.
  // The reference stays valid only until the thread's next render, so the caller encodes it first.
  if (kept.reshape(width, height) && !covered) std::fill_n(kept.data(), std::size_t(width) * height, 0u);
  return kept;
}

}  // namespace

// Pixel sizes are rounded, so a rectangle 100.4 wide at scale 2 gives a bitmap 201 pixels wide.
gfx::Bitmap renderPageRect(const MSPage& page, const Rect& rect, double scale) {
  gfx::Bitmap bitmap(static_cast<int>(std::lround(rect.width * scale)), static_cast<int>(std::lround(rect.height * scale)));
  drawPageRectInto(bitmap, page, rect);
  return bitmap;
}

bool savePageRect(const MSPage* page, const Rect& rect, double scale, const std::string& path) {
  // Rejects zero, negative, NaN and infinite scales before they reach the pixel sizes.
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  int width = static_cast<int>(std::lround(rect.width * scale));
  int height = static_cast<int>(std::lround(rect.height * scale));
  if (width <= 0 || height <= 0 || width > gfx::Bitmap::kMaxSide || height > gfx::Bitmap::kMaxSide) return false;
  // With no dot the extension is empty, and the file is saved as PNG. Upper case is lowered, so
  // "shot.JPG" gives ".jpg".
  std::string extension = path.substr(std::min(path.size(), path.find_last_of('.')));
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  if (extension == ".svg") {
    bool valid = false;
    {
      gfx::Context context(path, {double(width), double(height)});
      context.scale(width / rect.width, height / rect.height);
      context.translate(-rect.x, -rect.y);
      if (page) drawPage(context, *page, rect);
      valid = context.isValid();
    }
    return valid && std::ifstream(path).good();
  }
  gfx::Bitmap own;
  // Over an opaque background every pixel stays opaque: layers are laid
  // over what is there.
  const bool covered = page && coveredOpaquely(*page, rect);
  gfx::Bitmap& bitmap = scratchBitmap(width, height, covered, own);
  if (page) drawPageRectInto(bitmap, *page, rect);
  const bool jpeg = extension == ".jpg" || extension == ".jpeg";
  // JPEG is written at quality 90; `covered` tells the encoder every pixel is opaque.
  auto bytes = jpeg ? gfx::encodeJPEG(bitmap, 90, covered) : gfx::encodePNG(bitmap);
  if (bytes.empty()) return false;
  // An export made again mostly draws what it drew before.
  return ns::writeFileUnlessHeld(path, bytes);
}

// Local bounds are in the parent's space. The offset between absolute and parent-relative origins
// moves them into page space; for example, a frame at x 10 whose absolute x is 110 shifts by 100.
gfx::Rect paintedBounds(const MSLayer& layer) {
  Rect absolute = layer.absoluteRect();
  return localPaintedBounds(layer).offsetBy(absolute.x - layer.frame().x, absolute.y - layer.frame().y);
}

gfx::Rect trimmedRectForLayerAncestry(const MSLayer& layer) { return paintedBounds(layer); }

bool saveArtboardOrSlice(const MSDocument& document, const MSExportRequest& request, const std::string& path) {
  // Counts the render in the host meter's renders while the scope lasts.
  HostMeter::Scope metered(hostMeter().renders);
  auto page = document.currentPage();
  return savePageRect(page.get(), request.rect, request.scale, path);
}

bool saveArtboardOrSlice(const Rect& rect, double scale, const std::string& path) {
  HostMeter::Scope metered(hostMeter().renders);
  // With no current document there is no page, and savePageRect still writes a file of the
  // requested size with nothing drawn.
  auto document = MSDocument::currentDocument();
  auto page = document ? document->currentPage() : nullptr;
  return savePageRect(page.get(), rect, scale, path);
}

}  // namespace sketch
