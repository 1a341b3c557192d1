#pragma once
// The extra abilities the plug-in gives every view: rotation-free edge and
// centre geometry, autoresizing presets, layer colours, borders and corner
// radius, theme colour names, following the system's dark mode, thin border
// lines, hover tracking, loading from a nib, and pinning to the superview by
// one constraint per kind.
//
// Names, flags and colours set here read back as last set. Theme colours
// are applied once, when the name is set; a later theme change does not
// re-apply them.
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/constraint.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/view.h"
#include "platform/graphics/geometry.h"

namespace appkit {
class NSColor;
}

namespace zelto {

// ---- a name kept on an object under a key (a theme colour's, an image's) ----

// None forgets it.
void setAssociatedName(rt::Object& object, const char* key, const std::optional<std::string>& name);
std::optional<std::string> associatedName(const rt::Object& object, const char* key);

// ---- layer looks (each setter makes the view layer-backed first) ----

// Changes the layer background only when the colour differs.
void setTdBackgroundColor(appkit::NSView& view, const std::shared_ptr<appkit::NSColor>& color);
// The layer background, or the clear colour when there is none.
std::shared_ptr<appkit::NSColor> tdBackgroundColor(const appkit::NSView& view);
void setTnBgColor(appkit::NSView& view, const std::shared_ptr<appkit::NSColor>& color);
// Null when the layer has no background.
std::shared_ptr<appkit::NSColor> tnBgColor(const appkit::NSView& view);
void setTnBorderColor(appkit::NSView& view, const std::shared_ptr<appkit::NSColor>& color);
std::shared_ptr<appkit::NSColor> tnBorderColor(const appkit::NSView& view);
void setTnBorderWidth(appkit::NSView& view, double width);
double tnBorderWidth(const appkit::NSView& view);
// Also clips the layer to its bounds, so the content follows the corners.
void setTnCornerRadius(appkit::NSView& view, double radius);
double tnCornerRadius(const appkit::NSView& view);

// A theme colour name for the background / border; when the theme has no
// colour of that name the current colour stays.
void setTnThemeColorName(appkit::NSView& view, const std::optional<std::string>& name);
std::optional<std::string> tnThemeColorName(const appkit::NSView& view);
void setTnThemeBorderColorName(appkit::NSView& view, const std::optional<std::string>& name);
std::optional<std::string> tnThemeBorderColorName(const appkit::NSView& view);
// The view's hidden state itself (nibs set it by this name).
void setTnHideOnLoad(appkit::NSView& view, bool hide);
bool tnHideOnLoad(const appkit::NSView& view);

// On: the view takes the application's dark look while the application is
// dark (a bright application leaves the view's appearance alone). Off: the
// view is forced bright.
void setFollowDarkMode(appkit::NSView& view, bool follow);
bool followDarkMode(const appkit::NSView& view);

enum TDBorderEdge : unsigned {
  kTDBorderLeft = 1,
  kTDBorderRight = 2,
  kTDBorderTop = 4,
  kTDBorderBottom = 8,
};
// Adds a 1-point line subview per requested edge (flags of TDBorderEdge),
// each pinned to its edge by its autoresizing mask.
void addBorder(appkit::NSView& view, unsigned edges, const std::shared_ptr<appkit::NSColor>& color);
// Mouse-entered / -exited over the current bounds, whatever window is
// active; the view owns the area. The view must be held by a shared_ptr.
void addHoverTracking(appkit::NSView& view);
// Hides or shows the view, unless it is none or already so.
void setHiddenIfChanged(const std::shared_ptr<appkit::NSView>& view, bool hidden);

// ---- geometry (unflipped coordinates: y grows upwards) ----

// The frame as it would be with no centre rotation.
gfx::Rect frameIgnoringRotation(appkit::NSView& view);
void setFrameIgnoringRotation(appkit::NSView& view, const gfx::Rect& frame);
// The view's centre rotation plus its superviews', in degrees.
float accumulatedRotation(const appkit::NSView& view);
// Edges and centres of the rotation-free frame; centres are rounded down.
double left(appkit::NSView& view);
double right(appkit::NSView& view);
double top(appkit::NSView& view);
double bottom(appkit::NSView& view);
double centerX(appkit::NSView& view);
double centerY(appkit::NSView& view);
gfx::Point center(appkit::NSView& view);
// The frame's size as the kit reports it (a rotated view's bounding box).
double width(const appkit::NSView& view);
double height(const appkit::NSView& view);
void setLeft(appkit::NSView& view, double x);
void setBottom(appkit::NSView& view, double y);
// Insets, not positions: the distance from the superview's right / top
// edge (a missing superview counts as size 0).
void setRight(appkit::NSView& view, double inset);
void setTop(appkit::NSView& view, double inset);
void setWidth(appkit::NSView& view, double width);
void setHeight(appkit::NSView& view, double height);
// Moves the plain frame (rotation not removed, no rounding).
void setCenter(appkit::NSView& view, gfx::Point point);
void centerHorizontally(appkit::NSView& view);
void centerVertically(appkit::NSView& view);
// Whether `other` lies wholly inside this view and this view is wider or
// taller than it. A null `other` counts as an empty rectangle at the origin.
bool isLargerAndFullyContainingViewFrame(const appkit::NSView& view, const appkit::NSView* other);

// ---- autoresizing presets (every flag not wanted flexible is off; bits
// beyond the six defined ones are set) ----
void fixEdges(appkit::NSView& view);        // stretches with the superview
void fixTopRight(appkit::NSView& view);     // stays at the top-right corner
void fixBottomRight(appkit::NSView& view);  // stays at the bottom-right corner
void fixTop(appkit::NSView& view);          // at the top, stretches horizontally
void fixLeft(appkit::NSView& view);         // at the left, stretches vertically
void fixRight(appkit::NSView& view);        // at the right, stretches vertically
void fixBottom(appkit::NSView& view);       // at the bottom, stretches horizontally
void setAutoresizingBit(appkit::NSView& view, appkit::NSAutoresizingMaskOptions bit, bool on);
// Fixed: the flexible-top-margin flag off; not fixed: on.
void fixBottomEdge(appkit::NSView& view, bool fixed);

// The first top-level object of the nib that is a T (or a subclass); null
// when none or when there is no such nib.
template <class T>
std::shared_ptr<T> instantiateFromNib(const std::string& nibName) {
  return appkit::NSNib::firstObjectOfClass<T>(nibName);
}

// ---- one relative constraint per kind ----

enum TNConstraintType : int {
  kTNConstraintCenterX = 0,
  kTNConstraintCenterY = 1,
  kTNConstraintHeight = 2,
  kTNConstraintWidth = 3,
  kTNConstraintTop = 4,
  kTNConstraintLeft = 5,
  kTNConstraintRight = 6,
  kTNConstraintBottom = 7,
};
// Pins the view to its superview: `multiplier` is a fraction of the
// superview's size, `constant` points. Replaces the constraint an earlier
// call made for the same view and type; any other type counts as height.
// Priority 920 + type, never required. A constraint the kit refuses is
// reported on the console and not added; the result is then null.
std::shared_ptr<appkit::NSLayoutConstraint> tnSetRelativeConstraint(appkit::NSView& view, int type,
                                                                    double constant, double multiplier);

}  // namespace zelto
