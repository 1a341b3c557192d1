/*
 * Gives plain views extra properties stored on their layers, in associated objects and in
 * autoresizing masks. Colour setters write the colour value into the layer and keep the colour
 * object beside it under a per-property key, so a getter can return that same object while the
 * layer still shows its value. The geometry helpers read and write the frame as if it were
 * unrotated, and the inset and centring setters are built on setLeft and setBottom.
 * tnSetRelativeConstraint maps each constraint kind to one layout rule and keeps the last
 * constraint of each kind on the view, so a new call replaces the old one instead of adding
 * another.
 */
#include "plugin/ui/view_utils.h"

#include <cmath>
#include <map>

#include "platform/appkit/appearance.h"
#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/layer.h"
#include "platform/foundation/console.h"
#include "platform/runtime/exception.h"
#include "plugin/ui/theme.h"

namespace zelto {

namespace {

// Only the addresses of these distinct objects matter. Each one is the key for a single associated
// value, so no two properties share a slot.
const char themeColorNameKey = 0;
const char themeBorderColorNameKey = 0;
const char followDarkModeKey = 0;
const char relativeConstraintsKey = 0;
const char lastBgColorKey = 0;
const char lastBorderColorKey = 0;

// Every setter goes through here so the view is layer-backed before it writes. The getters only
// read an existing layer and fall back to null or zero when there is none.
appkit::CALayer& ensureLayer(appkit::NSView& view) {
  view.setWantsLayer(true);
  return *view.layer();
}

// A null colour becomes an empty value, which clears that layer property.
std::optional<gfx::Color> colorValue(const std::shared_ptr<appkit::NSColor>& color) {
  if (!color) return std::nullopt;
  return color->CGColor();
}

// Layers hold colour values; the object last set is kept beside them so
// that a read answers that very object while the layer still shows it.
void rememberColor(appkit::NSView& view, const char* key, const std::shared_ptr<appkit::NSColor>& color) {
  // A null colour stores an empty value, so no earlier colour object outlives it.
  view.setAssociatedObject(key, color ? std::any(color) : std::any());
}

std::shared_ptr<appkit::NSColor> colorObject(const appkit::NSView& view, const char* key,
                                             const std::optional<gfx::Color>& color) {
  // The remembered object is returned only while it still yields the layer's value. If the layer
  // was changed some other way, a fresh colour is built from the value, so the result matches what
  // the layer shows.
  if (!color) return nullptr;
  auto last = view.associated<std::shared_ptr<appkit::NSColor>>(key);
  if (last && last->CGColor() == *color) return last;
  return appkit::NSColor::withColor(*color);
}

// The kit's system console: the place a developer reads what the system
// refused, apart from the plug-in's remote log.
void writeToConsole(const std::string& line) { ns::logToConsole(line); }

}  // namespace

// ---- layer looks ----

void setTdBackgroundColor(appkit::NSView& view, const std::shared_ptr<appkit::NSColor>& color) {
  appkit::CALayer& layer = ensureLayer(view);
  std::optional<gfx::Color> next = colorValue(color);
  // Comparing values first skips the redraw and the new remembered object when the same colour is
  // set again.
  if (layer.backgroundColor != next) {
    layer.backgroundColor = next;
    rememberColor(view, &lastBgColorKey, color);
    view.setNeedsDisplay();
  }
}

std::shared_ptr<appkit::NSColor> tdBackgroundColor(const appkit::NSView& view) {
  // Views without a layer, and views whose layer has no background, both read as clear here.
  if (auto color = tnBgColor(view)) return color;
  return appkit::NSColor::clearColor();
}

void setTnBgColor(appkit::NSView& view, const std::shared_ptr<appkit::NSColor>& color) {
  // Unlike setTdBackgroundColor, this writes and asks for a redraw even when the colour is
  // unchanged.
  ensureLayer(view).backgroundColor = colorValue(color);
  rememberColor(view, &lastBgColorKey, color);
  view.setNeedsDisplay();
}

std::shared_ptr<appkit::NSColor> tnBgColor(const appkit::NSView& view) {
  return view.layer() ? colorObject(view, &lastBgColorKey, view.layer()->backgroundColor) : nullptr;
}

void setTnBorderColor(appkit::NSView& view, const std::shared_ptr<appkit::NSColor>& color) {
  ensureLayer(view).borderColor = colorValue(color);
  rememberColor(view, &lastBorderColorKey, color);
  view.setNeedsDisplay();
}

std::shared_ptr<appkit::NSColor> tnBorderColor(const appkit::NSView& view) {
  return view.layer() ? colorObject(view, &lastBorderColorKey, view.layer()->borderColor) : nullptr;
}

void setTnBorderWidth(appkit::NSView& view, double width) {
  ensureLayer(view).borderWidth = width;
  view.setNeedsDisplay();
}

double tnBorderWidth(const appkit::NSView& view) { return view.layer() ? view.layer()->borderWidth : 0; }

void setTnCornerRadius(appkit::NSView& view, double radius) {
  appkit::CALayer& layer = ensureLayer(view);
  layer.masksToBounds = true;
  layer.cornerRadius = radius;
  view.setNeedsDisplay();
}

double tnCornerRadius(const appkit::NSView& view) { return view.layer() ? view.layer()->cornerRadius : 0; }

void setTnThemeColorName(appkit::NSView& view, const std::optional<std::string>& name) {
  // The name is stored before the lookup, so it reads back as set even when the theme has no such
  // colour. In that case the current background is set again: the colour stays and the view is
  // marked for redraw.
  setAssociatedName(view, &themeColorNameKey, name);
  auto color = TPUITheme::sharedInstance()->colorForName(name);
  setTnBgColor(view, color ? color : tnBgColor(view));
}

std::optional<std::string> tnThemeColorName(const appkit::NSView& view) {
  return associatedName(view, &themeColorNameKey);
}

void setTnThemeBorderColorName(appkit::NSView& view, const std::optional<std::string>& name) {
  // The same order as for the background name: store the name, then apply the theme colour or
  // reapply the current border colour.
  setAssociatedName(view, &themeBorderColorNameKey, name);
  auto color = TPUITheme::sharedInstance()->colorForName(name);
  setTnBorderColor(view, color ? color : tnBorderColor(view));
}

std::optional<std::string> tnThemeBorderColorName(const appkit::NSView& view) {
  return associatedName(view, &themeBorderColorNameKey);
}

void setTnHideOnLoad(appkit::NSView& view, bool hide) { view.setHidden(hide); }
bool tnHideOnLoad(const appkit::NSView& view) { return view.isHidden(); }

void setFollowDarkMode(appkit::NSView& view, bool follow) {
  // The flag is kept even on systems without appearances, so followDarkMode still reads back what
  // was set.
  view.setAssociatedObject(&followDarkModeKey, follow);
  if (!systemHasAppearances()) return;
  if (!follow) {
    view.setAppearance(appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameAqua));
    return;
  }
  // With a bright application nothing is set, so a view forced bright by an earlier call with
  // follow off stays bright.
  auto effective = appkit::NSApplication::shared().effectiveAppearance();
  if (effective && effective == appkit::NSAppearance::appearanceNamed(appkit::NSAppearanceNameDarkAqua))
    view.setAppearance(effective);
}

bool followDarkMode(const appkit::NSView& view) { return view.associated<bool>(&followDarkModeKey, false); }

void addBorder(appkit::NSView& view, unsigned edges, const std::shared_ptr<appkit::NSColor>& color) {
  // Each line is positioned after joining the view: setRight / setTop
  // measure from the superview.
  auto makeLine = [&] {
    // Each line starts as a copy of the view's bounds and is then narrowed to one point along its
    // edge.
    auto line = appkit::NSView::make(view.bounds());
    setTdBackgroundColor(*line, color);
    view.addSubview(line);
    return line;
  };
  if (edges & kTDBorderLeft) {
    auto line = makeLine();
    setWidth(*line, 1);
    fixLeft(*line);
  }
  if (edges & kTDBorderRight) {
    auto line = makeLine();
    setWidth(*line, 1);
    // setRight measures from the line's superview, which is the view itself. On a view 300 wide,
    // the line's x becomes 300 - 1 - 0 = 299.
    setRight(*line, 0);
    fixRight(*line);
  }
  if (edges & kTDBorderBottom) {
    auto line = makeLine();
    setHeight(*line, 1);
    setBottom(*line, 0);
    // Only the flexible-top-margin bit is cleared here; the other bits keep whatever mask the new
    // line started with.
    fixBottomEdge(*line, true);
  }
  if (edges & kTDBorderTop) {
    auto line = makeLine();
    setHeight(*line, 1);
    // On a view 40 high, the top line's y becomes 40 - 1 - 0 = 39.
    setTop(*line, 0);
    fixTop(*line);
  }
}

void addHoverTracking(appkit::NSView& view) {
  // The view itself, as a responder, receives the enter and exit events. The tracked rectangle is
  // the bounds at the moment of the call.
  auto owner = std::static_pointer_cast<appkit::NSResponder>(view.shared_from_this());
  view.addTrackingArea(std::make_shared<appkit::NSTrackingArea>(
      view.bounds(), appkit::NSTrackingMouseEnteredAndExited | appkit::NSTrackingActiveAlways, owner));
}

void setHiddenIfChanged(const std::shared_ptr<appkit::NSView>& view, bool hidden) {
  if (view && view->isHidden() != hidden) view->setHidden(hidden);
}

void setAssociatedName(rt::Object& object, const char* key, const std::optional<std::string>& name) {
  // An absent name stores an empty value, which associatedName reads back as no name.
  object.setAssociatedObject(key, name ? std::any(*name) : std::any());
}

std::optional<std::string> associatedName(const rt::Object& object, const char* key) {
  const std::any* a = object.associatedObject(key);
  if (!a) return std::nullopt;
  // A value of any other type under the key reads as no name.
  if (const auto* s = std::any_cast<std::string>(a)) return *s;
  return std::nullopt;
}

// ---- geometry ----

// A pure read: turning the view to 0 and back would announce two frame
// changes to its observers.
gfx::Rect frameIgnoringRotation(appkit::NSView& view) { return view.unrotatedFrame(); }

// The rotation is set to zero around setFrame and restored afterwards, so the frame given is taken
// as the unrotated one. An unrotated view skips those two extra rotation changes.
void setFrameIgnoringRotation(appkit::NSView& view, const gfx::Rect& frame) {
  double rotation = view.frameCenterRotation();
  if (rotation == 0) {
    view.setFrame(frame);
    return;
  }
  view.setFrameCenterRotation(0);
  view.setFrame(frame);
  view.setFrameCenterRotation(static_cast<float>(rotation));
}

float accumulatedRotation(const appkit::NSView& view) {
  // Angles add without wrapping: a view at 30 degrees inside one at 345 gives 375, not 15.
  float sum = static_cast<float>(view.frameCenterRotation());
  for (auto parent = view.superview(); parent; parent = parent->superview())
    sum += static_cast<float>(parent->frameCenterRotation());
  return sum;
}

double left(appkit::NSView& view) { return frameIgnoringRotation(view).x; }
double bottom(appkit::NSView& view) { return frameIgnoringRotation(view).y; }

double right(appkit::NSView& view) {
  gfx::Rect f = frameIgnoringRotation(view);
  return f.x + f.width;
}

double top(appkit::NSView& view) {
  gfx::Rect f = frameIgnoringRotation(view);
  return f.y + f.height;
}

double centerX(appkit::NSView& view) {
  gfx::Rect f = frameIgnoringRotation(view);
  // Example: x 10 with width 25 gives floor(22.5) = 22.
  return std::floor(f.x + f.width / 2);
}

double centerY(appkit::NSView& view) {
  gfx::Rect f = frameIgnoringRotation(view);
  return std::floor(f.y + f.height / 2);
}

gfx::Point center(appkit::NSView& view) {
  gfx::Rect f = frameIgnoringRotation(view);
  return {std::floor(f.x + f.width / 2), std::floor(f.y + f.height / 2)};
}

double width(const appkit::NSView& view) { return view.frame().width; }
double height(const appkit::NSView& view) { return view.frame().height; }

void setLeft(appkit::NSView& view, double x) {
  gfx::Rect f = frameIgnoringRotation(view);
  f.x = x;
  setFrameIgnoringRotation(view, f);
}

void setBottom(appkit::NSView& view, double y) {
  gfx::Rect f = frameIgnoringRotation(view);
  f.y = y;
  setFrameIgnoringRotation(view, f);
}

namespace {
gfx::Size superviewSize(const appkit::NSView& view) {
  auto parent = view.superview();
  return parent ? parent->frame().size() : gfx::Size{};
}
}  // namespace

void setRight(appkit::NSView& view, double inset) {
  // Example: a superview 300 wide, a view 50 wide and an inset of 10 put the left edge at 240.
  setLeft(view, superviewSize(view).width - width(view) - inset);
}

void setTop(appkit::NSView& view, double inset) {
  setBottom(view, superviewSize(view).height - height(view) - inset);
}

void setWidth(appkit::NSView& view, double value) {
  gfx::Rect f = frameIgnoringRotation(view);
  f.width = value;
  setFrameIgnoringRotation(view, f);
}

void setHeight(appkit::NSView& view, double value) {
  gfx::Rect f = frameIgnoringRotation(view);
  f.height = value;
  setFrameIgnoringRotation(view, f);
}

void setCenter(appkit::NSView& view, gfx::Point point) {
  gfx::Rect f = view.frame();
  // Half sizes are not rounded, so an odd size puts the origin on a half point: centre 50 with
  // width 25 gives x 37.5.
  view.setFrameOrigin({point.x - f.width / 2, point.y - f.height / 2});
}

void centerHorizontally(appkit::NSView& view) {
  // Rounds down: a superview 301 wide and a view 100 wide give a left edge of floor(100.5) = 100.
  setLeft(view, std::floor((superviewSize(view).width - width(view)) / 2));
}

void centerVertically(appkit::NSView& view) {
  setBottom(view, std::floor((superviewSize(view).height - height(view)) / 2));
}

bool isLargerAndFullyContainingViewFrame(const appkit::NSView& view, const appkit::NSView* other) {
  // The other view's bounds are converted into this view's coordinates, so both sides of the test
  // use one coordinate system.
  gfx::Rect r = other ? view.convertRect(other->bounds(), other) : gfx::Rect{};
  double w = width(view);
  double h = height(view);
  // Equal sizes fail: a 100 by 50 view holding a 100 by 50 other at its origin gives false, while
  // the same other inside a 100 by 60 view gives true.
  return r.x >= 0 && r.y >= 0 && r.x + r.width <= w && r.y + r.height <= h && (w > r.width || h > r.height);
}

// ---- autoresizing presets ----

namespace {
using Mask = appkit::NSAutoresizingMaskOptions;
// The mask is the complement of the unwanted bits. fixTopRight, for example, leaves only the
// minimum-x and minimum-y margins flexible, so the view keeps its distance to the top and right
// edges.
void setFlagsOff(appkit::NSView& view, Mask off) { view.setAutoresizingMask(~off); }
}  // namespace

void fixEdges(appkit::NSView& view) {
  setFlagsOff(view, appkit::NSViewMinXMargin | appkit::NSViewMaxXMargin | appkit::NSViewMinYMargin |
                        appkit::NSViewMaxYMargin);
}

void fixTopRight(appkit::NSView& view) {
  setFlagsOff(view, appkit::NSViewWidthSizable | appkit::NSViewMaxXMargin | appkit::NSViewHeightSizable |
                        appkit::NSViewMaxYMargin);
}

void fixBottomRight(appkit::NSView& view) {
  setFlagsOff(view, appkit::NSViewWidthSizable | appkit::NSViewMaxXMargin | appkit::NSViewMinYMargin |
                        appkit::NSViewHeightSizable);
}

void fixTop(appkit::NSView& view) {
  setFlagsOff(view, appkit::NSViewMinXMargin | appkit::NSViewMaxXMargin | appkit::NSViewHeightSizable |
                        appkit::NSViewMaxYMargin);
}

void fixLeft(appkit::NSView& view) {
  setFlagsOff(view, appkit::NSViewMinXMargin | appkit::NSViewWidthSizable | appkit::NSViewMinYMargin |
                        appkit::NSViewMaxYMargin);
}

void fixRight(appkit::NSView& view) {
  setFlagsOff(view, appkit::NSViewWidthSizable | appkit::NSViewMaxXMargin | appkit::NSViewMinYMargin |
                        appkit::NSViewMaxYMargin);
}

void fixBottom(appkit::NSView& view) {
  setFlagsOff(view, appkit::NSViewMinXMargin | appkit::NSViewMaxXMargin | appkit::NSViewMinYMargin |
                        appkit::NSViewHeightSizable);
}

void setAutoresizingBit(appkit::NSView& view, appkit::NSAutoresizingMaskOptions bit, bool on) {
  Mask mask = view.autoresizingMask();
  // Sets or clears just this bit and leaves the rest of the mask as it was.
  view.setAutoresizingMask(on ? (mask | bit) : (mask & ~bit));
}

void fixBottomEdge(appkit::NSView& view, bool fixed) { setAutoresizingBit(view, appkit::NSViewMaxYMargin, !fixed); }

// ---- relative constraints ----

namespace {

using Attr = appkit::NSLayoutAttribute;

struct ConstraintRule {
  Attr attribute;
  bool toSuperview;
  Attr toAttribute;
  double multiplier;
  double constant;
};

// A multiplier below 0.0001 in size counts as zero; the rules below then switch to a constraint
// with multiplier 1 and a different anchor, or a fixed size.
bool vanishes(double multiplier) { return std::fabs(multiplier) < 0.0001; }

ConstraintRule ruleFor(int type, double c, double m) {
  switch (type) {
    case kTNConstraintCenterX:
      return {Attr::CenterX, true, Attr::CenterX, 1, c};
    case kTNConstraintCenterY:
      return {Attr::CenterY, true, Attr::CenterY, 1, c};
    case kTNConstraintWidth:
      // A vanishing multiplier turns width into a fixed size with no second item: m 0 and c 44 pin
      // the width to 44.
      if (vanishes(m)) return {Attr::Width, false, Attr::NotAnAttribute, 1, c};
      return {Attr::Width, true, Attr::Width, m, c};
    case kTNConstraintTop:
      if (vanishes(m)) return {Attr::Top, true, Attr::Top, 1, c};
      // Top is a fraction of the superview's bottom; near zero it falls back to the superview's
      // top plus c.
      return {Attr::Top, true, Attr::Bottom, m, c};
    case kTNConstraintLeft:
      // Left is tied to the superview's centre X with twice the fraction, so with the superview's
      // left at 0 the edge lands at m times its width plus c. Example: m 0.25 on a 400-wide
      // superview gives 0.5 * 200 = 100, plus c.
      if (vanishes(2 * m)) return {Attr::Left, true, Attr::Left, 1, c};
      return {Attr::Left, true, Attr::CenterX, 2 * m, c};
    case kTNConstraintRight:
      // Right uses 2 * (1 - m) and a negated constant, so m is the share left free at the right
      // and c an inset. Example: m 0.25 on a 400-wide superview gives 1.5 * 200 - c = 300 - c.
      // With m near 1 the right edge is tied to the superview's left minus c.
      if (vanishes(2 * (1 - m))) return {Attr::Right, true, Attr::Left, 1, -c};
      return {Attr::Right, true, Attr::CenterX, 2 * (1 - m), -c};
    case kTNConstraintBottom:
      // Bottom uses 1 - m and a negated constant; with m near 1 it is tied to the superview's top
      // minus c.
      if (vanishes(1 - m)) return {Attr::Bottom, true, Attr::Top, 1, -c};
      return {Attr::Bottom, true, Attr::Bottom, 1 - m, -c};
    case kTNConstraintHeight:
    default:
      if (vanishes(m)) return {Attr::Height, false, Attr::NotAnAttribute, 1, c};
      return {Attr::Height, true, Attr::Height, m, c};
  }
}

// The constraint each earlier call made, per type, kept with the view.
using MadeConstraints = std::map<int, std::weak_ptr<appkit::NSLayoutConstraint>>;

}  // namespace

std::shared_ptr<appkit::NSLayoutConstraint> tnSetRelativeConstraint(appkit::NSView& view, int type,
                                                                    double constant, double multiplier) {
  if (type < kTNConstraintCenterX || type > kTNConstraintBottom) type = kTNConstraintHeight;
  view.setTranslatesAutoresizingMaskIntoConstraints(false);

  // The map is read as a copy and written back on both paths, so the replaced entry is gone even
  // when the new constraint fails.
  MadeConstraints made = view.associated<MadeConstraints>(&relativeConstraintsKey);
  if (auto it = made.find(type); it != made.end()) {
    // The earlier constraint is deactivated only while something still holds it; an expired entry
    // is simply dropped.
    if (auto earlier = it->second.lock()) appkit::NSLayoutConstraint::deactivateConstraints({earlier});
    made.erase(it);
  }

  ConstraintRule rule = ruleFor(type, constant, multiplier);
  if (vanishes(rule.multiplier)) rule = {rule.attribute, false, Attr::NotAnAttribute, 1, rule.constant};
  if (rule.multiplier == 0) rule.multiplier = 0.00001;

  std::shared_ptr<appkit::NSLayoutConstraint> constraint;
  try {
    auto self = std::static_pointer_cast<appkit::NSView>(view.shared_from_this());
    constraint = appkit::NSLayoutConstraint::constraintWithItem(
        self, rule.attribute, appkit::NSLayoutRelation::Equal, rule.toSuperview ? view.superview() : nullptr,
        rule.toAttribute, rule.multiplier, rule.constant);
    // Example: a bottom constraint gets priority 927, and a centre X constraint gets 920.
    constraint->setPriority(static_cast<appkit::NSLayoutPriority>(920 + type));
    appkit::NSLayoutConstraint::activateConstraints({constraint});
  } catch (const std::exception& e) {
    // Kit exceptions give their own description; any other exception falls back to what().
    const auto* raised = dynamic_cast<const rt::Exception*>(&e);
    writeToConsole("Constraints issue: " + (raised ? raised->description() : std::string(e.what())));
    view.setAssociatedObject(&relativeConstraintsKey, made);
    return nullptr;
  }
  // Stored weakly, so this map alone never keeps a constraint alive.
  made[type] = constraint;
  view.setAssociatedObject(&relativeConstraintsKey, made);
  return constraint;
}

}  // namespace zelto
