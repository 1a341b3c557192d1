/*
 * Draws the panel's pop-up button, segmented control and properties button fully in code, reading
 * every colour from the shared TPUITheme at each drawing, and applies theme colour names to
 * TPTintButton. cg turns a theme colour into a drawing colour, and fillThenStroke paints the
 * rounded box each drawn control starts with. TPSolidSegmented keeps a select-none flag beside the
 * kit's selection: its setters set or clear the flag, and both the reported selection and the
 * drawing honour it. TPTintButton looks its colour names up again whenever it wakes, its title
 * changes or its state changes.
 */
#include "plugin/ui/panel_controls.h"

#include <cmath>

#include "platform/appkit/drawing.h"
#include "platform/graphics/context.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPPanelPopUpButton, appkit::NSPopUpButton, "tpBordered", "setTpBordered:", "isPanelTitle",
                "setIsPanelTitle:")
RT_DEFINE_CLASS(TPSolidSegmented, appkit::NSSegmentedControl, "selectNone", "setSelectNone:")
RT_DEFINE_CLASS(TPPropertiesButton, appkit::NSButton)
RT_DEFINE_CLASS(TPTintButton, appkit::NSButton, "titleTintColor", "setTitleTintColor:", "bgColorName",
                "setBgColorName:", "bgOnColorName", "setBgOnColorName:", "titleColorName", "setTitleColorName:",
                "titleOnColorName", "setTitleOnColorName:", "titleColor", "setTitleColor:", "applyTheme")

namespace {

// Compared with the theme's type to choose the dark arrow image.
constexpr int kDarkThemeType = 1;

// The theme leaves one colour absent in the dark type; absent draws nothing.
gfx::Color cg(const std::shared_ptr<appkit::NSColor>& color) {
  // A null colour becomes one with zero alpha, so fills and strokes made with it leave nothing
  // visible.
  return color ? color->CGColor() : gfx::Color{0, 0, 0, 0};
}

TPUITheme& theme() { return *TPUITheme::sharedInstance(); }

void fillThenStroke(gfx::Context& context, const gfx::Rect& rect, double radius, double lineWidth,
                    const gfx::Color& fill, const gfx::Color& stroke) {
  context.setFillColor(fill);
  context.fillRoundedRect(rect, radius);
  // The stroke is drawn after the fill, so the fill does not cover the border.
  context.strokeRoundedRect(rect, radius, lineWidth, stroke);
}

// Kept for the life of the process once read; a failed read is tried again
// at the next drawing (the bundle may not be known yet).
const std::shared_ptr<appkit::NSImage>& bundleImage(std::shared_ptr<appkit::NSImage>& slot, const char* name) {
  // Only a null slot is read again; once an image is found it is never replaced.
  if (!slot) slot = TPHostAccess::imageWithName(name);
  return slot;
}

}  // namespace

// ---- TPPanelPopUpButton ----

std::shared_ptr<appkit::NSImage> TPPanelPopUpButton::arrowImage() const {
  static std::shared_ptr<appkit::NSImage> normal;
  static std::shared_ptr<appkit::NSImage> dark;
  // Highlighted always uses the dark image; unhighlighted, only a bordered button in the dark
  // theme does.
  bool useDark = (theme().type() == kDarkThemeType && tpBordered_) || isHighlighted();
  return useDark ? bundleImage(dark, "dark_panel_popup_button_arrows")
                 : bundleImage(normal, "panel_popup_button_arrows");
}

gfx::Rect TPPanelPopUpButton::titleRect() const {
  gfx::Rect b = bounds();
  auto arrows = arrowImage();
  double arrowWidth = arrows ? arrows->size().width : 0;
  double x = tpBordered_ ? 6 : 0;
  return {b.x + x, b.y + 4, b.width - x - 10 - arrowWidth, 13};
}

void TPPanelPopUpButton::drawRect(gfx::Context& context, const gfx::Rect&) {
  tpProtect("-[TPPanelPopUpButton drawRect:]", [&] {
    gfx::Rect b = bounds();
    TPUITheme& t = theme();
    gfx::Context::State state(context);
    if (tpBordered_) {
      gfx::Color fill = cg(isHighlighted() ? t.panelSelectedIconTint() : t.panelPropertyBackground());
      gfx::Color stroke = cg(isHighlighted() ? t.panelSelectedIconTint() : t.panelControlBorder());
      // Inset 1 point on each side and always 21 high, whatever the bounds' height.
      fillThenStroke(context, {b.x + 1, b.y + 1, b.width - 2, 21}, 3, 1, fill, stroke);
    }
    if (auto arrows = arrowImage()) {
      gfx::Size s = arrows->size();
      // Centres the arrows on y 10.5, then moves them 1 point down: a 9-high image gives round(6)
      // + 1 = 7.
      float y = std::round(10.5f - static_cast<float>(s.height) / 2) + 1;
      arrows->drawInRect(context, {b.x + b.width - 5 - s.width, b.y + y, s.width, s.height});
    }
    // Highlighted wins over bordered; an unbordered title takes the panel header colour.
    gfx::Color color = isHighlighted() ? gfx::Color::white()
                       : tpBordered_   ? cg(t.textPropertyText())
                                       : cg(t.panelMainHeader());
    // Sets the control's own font, so the font() read below already returns it.
    if (isPanelTitle_) setFont(appkit::NSFont::systemFontOfSize(10, appkit::NSFont::Weight::Semibold));
    auto attrs = appkit::textAttributes(font(), color, appkit::NSTextAlignment::Left, gfx::LineBreakMode::TruncateTail);
    context.drawText(title(), attrs, titleRect());
  });
}

// ---- TPSolidSegmented ----

void TPSolidSegmented::setSelectNone(bool on) {
  selectNone_ = on;
  // The drawing depends on the flag, so the control is redisplayed.
  setNeedsDisplay();
}

void TPSolidSegmented::setSelectedSegment(long segment) {
  // A segment of -1, or one equal to the count, turns select-none on and leaves the kit's
  // selection as it was.
  if (segment < 0 || segment >= segmentCount()) {
    setSelectNone(true);
    return;
  }
  selectNone_ = false;
  NSSegmentedControl::setSelectedSegment(segment);
}

long TPSolidSegmented::selectedSegment() const { return selectNone_ ? -1 : NSSegmentedControl::selectedSegment(); }

bool TPSolidSegmented::selectSegmentWithTag(long tag) {
  // The flag is cleared even when no segment has the tag.
  selectNone_ = false;
  return NSSegmentedControl::selectSegmentWithTag(tag);
}

// The same radius as the box drawn below.
void TPSolidSegmented::awakeFromNib() { setTnCornerRadius(*this, 4); }

void TPSolidSegmented::drawRect(gfx::Context& context, const gfx::Rect&) {
  gfx::Rect b = bounds();
  TPUITheme& t = theme();
  gfx::Context::State state(context);
  fillThenStroke(context, b, 4, 2, cg(t.panelPropertyBackground()), cg(t.panelControlBorder()));
  long count = segmentCount();
  // With no segments, only the box is drawn.
  if (count <= 0) return;
  long selected = selectedSegment();
  double w = b.width / static_cast<double>(count);
  // A divider touching the selected segment would show on its fill.
  context.setFillColor(cg(t.panelControlBorder()));
  // Divider i lies between segments i - 1 and i. With 3 segments 30 wide and segment 0 selected,
  // divider 1 is skipped and divider 2 is drawn at x 60.
  for (long i = 1; i < count; ++i)
    if (i != selected && i != selected + 1) context.fillRect({b.x + std::round(i * w), b.y, 1, b.height});
  // With no underlying selection there is nothing to fill (index -1 would
  // paint left of the control).
  if (!selectNone_ && selected >= 0) {
    context.setFillColor(cg(t.panelSelectedIconTint()));
    // Position and width are rounded: w = 33.33 with segment 2 selected fills from x 67, 33 wide.
    context.fillRect({b.x + std::round(selected * w), b.y, std::round(w), b.height});
  }
  for (long i = 0; i < count; ++i) {
    auto image = imageForSegment(i);
    if (!image) continue;
    gfx::Size s = image->size();
    // Each image is centred in its segment and rounded to whole points.
    image->drawInRect(context, {b.x + std::round(i * w + w / 2 - s.width / 2),
                                b.y + std::round(b.height / 2 - s.height / 2), s.width, s.height});
  }
}

// ---- TPPropertiesButton ----

void TPPropertiesButton::setEnabled(bool enabled) {
  NSButton::setEnabled(enabled);
  // Half opacity for the whole view while disabled, on top of the kit's enabled state.
  setAlphaValue(enabled ? 1 : 0.5);
}

void TPPropertiesButton::drawRect(gfx::Context& context, const gfx::Rect&) {
  gfx::Rect b = bounds();
  TPUITheme& t = theme();
  gfx::Context::State state(context);
  bool highlighted = isHighlighted();
  gfx::Color fill = cg(highlighted ? t.panelSelectedIconTint() : t.panelPropertyBackground());
  gfx::Color stroke = cg(highlighted ? t.panelSelectedIconTint() : t.panelControlBorder());
  // The icon box is 20 high with radius 4, inset 1 point from the top and sides.
  fillThenStroke(context, {b.x + 1, b.y + 1, b.width - 2, 20}, 4, 1, fill, stroke);
  // The alternate image is used only while highlighted and only when one is set.
  auto icon = highlighted && alternateImage() ? alternateImage() : image();
  if (icon) {
    gfx::Size s = icon->size();
    // Centres on y 10, then 1 point down: a 16-high icon gives floor(2) + 1 = 3.
    float y = std::floor(10.0f - static_cast<float>(s.height) / 2) + 1;
    icon->drawInRect(context, {b.x + std::round(b.width / 2 - s.width / 2), b.y + y, s.width, s.height});
  }
  appkit::TextAttributes caption;
  caption.font = font();
  caption.alignment = appkit::NSTextAlignment::Center;
  caption.foregroundColor = cg(t.textPropertyText());
  caption.kern = 0.2;
  appkit::NSAttributedString text(title(), caption);
  // The caption fills the bounds from 25 points down, wrapping words, centred, with 0.2 kerning.
  appkit::drawAttributedString(context, text, {b.x, b.y + 25, b.width, b.height - 25}, *caption.foregroundColor,
                               gfx::LineBreakMode::WordWrap);
}

// ---- TPTintButton ----

void TPTintButton::setTitleColor(std::shared_ptr<appkit::NSColor> color) {
  titleColor_ = color;
  // The namespace qualifier reaches the free function; the unqualified name inside the class would
  // find this member.
  zelto::setTitleColor(static_cast<appkit::NSButton&>(*this), color);
}

void TPTintButton::refreshTitle() {
  // The tint colour is applied first, so a title colour name, when set, overrides it.
  if (titleTintColor_) setTitleColor(titleTintColor_);
  // Only a title or background name counts; on-state names alone never trigger the theme.
  if (hasThemeNames()) applyTheme();
}

void TPTintButton::awakeFromNib() { refreshTitle(); }

void TPTintButton::setTitle(std::string title) {
  NSButton::setTitle(std::move(title));
  refreshTitle();
}

void TPTintButton::setState(int state) {
  NSButton::setState(state);
  // A new state may change which names apply.
  if (hasThemeNames()) applyTheme();
}

void TPTintButton::applyTheme() {
  // Only the on state uses the on names; any other state uses the plain names.
  bool on = state() == appkit::NSControlStateValueOn;
  const auto& first = [&](const std::optional<std::string>& preferred, const std::optional<std::string>& fallback) {
    // The preferred name, else the fallback: on with only titleColorName "x" set resolves to "x".
    return preferred ? preferred : fallback;
  };
  auto titleName = on ? first(titleOnColorName_, titleColorName_) : first(titleColorName_, titleOnColorName_);
  auto bgName = on ? first(bgOnColorName_, bgColorName_) : first(bgColorName_, bgOnColorName_);
  TPUITheme& t = theme();
  // When the theme gives no colour for a name, the current colour is kept.
  if (auto color = t.colorForName(titleName)) setTitleColor(color);
  if (auto color = t.colorForName(bgName)) setTnBgColor(*this, color);
}

}  // namespace zelto
