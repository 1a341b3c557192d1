/*
 * Implements the target/action control base and three controls built on it: buttons, pop-up
 * buttons and segmented controls. Clicks, key equivalents and mouse events all funnel into
 * performClick or clickSegment, which update state first and then send the action through the
 * application. Setters that change content invalidate the intrinsic size and mark the view for
 * display, so layout and drawing follow. A pop-up button keeps its items in an NSMenu and holds
 * the selection weakly, rechecking membership on every read. A segmented control keeps a vector of
 * per-segment records whose widths drive both hit testing and drawing.
 */
#include "platform/appkit/control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/image.h"
#include "platform/foundation/notification_center.h"

namespace appkit {

RT_DEFINE_CLASS(NSControl, NSView, "target", "setTarget:", "action", "setAction:", "sendAction:to:", "isEnabled",
                "setEnabled:", "stringValue", "setStringValue:", "doubleValue", "setDoubleValue:", "floatValue",
                "setFloatValue:", "intValue", "integerValue", "setIntegerValue:", "font", "setFont:", "alignment",
                "setAlignment:", "performClick:", "sizeToFit", "isHighlighted", "setHighlighted:")
RT_DEFINE_CLASS(NSButton, NSControl, "title", "setTitle:", "attributedTitle", "setAttributedTitle:", "image",
                "setImage:", "alternateImage", "setAlternateImage:", "state", "setState:", "setButtonType:",
                "isBordered", "setBordered:", "keyEquivalent", "setKeyEquivalent:", "imagePosition",
                "setImagePosition:", "contentTintColor", "setContentTintColor:", "allowsMixedState",
                "setAllowsMixedState:")
RT_DEFINE_CLASS(NSPopUpButton, NSButton, "menu", "setMenu:", "pullsDown", "setPullsDown:", "addItemWithTitle:",
                "addItemsWithTitles:", "insertItemWithTitle:atIndex:", "removeItemAtIndex:", "removeAllItems",
                "itemArray", "numberOfItems", "itemAtIndex:", "itemWithTitle:", "lastItem", "itemTitles",
                "indexOfItemWithTitle:", "indexOfItemWithTag:", "indexOfItemWithRepresentedObject:", "selectItem:",
                "selectItemAtIndex:", "selectItemWithTitle:", "selectItemWithTag:", "selectedItem",
                "indexOfSelectedItem", "titleOfSelectedItem", "selectedTag")
RT_DEFINE_CLASS(NSSegmentedControl, NSControl, "segmentCount", "setSegmentCount:", "setLabel:forSegment:",
                "labelForSegment:", "setImage:forSegment:", "imageForSegment:", "setTag:forSegment:",
                "tagForSegment:", "setWidth:forSegment:", "widthForSegment:", "setEnabled:forSegment:",
                "isEnabledForSegment:", "trackingMode", "setTrackingMode:", "selectedSegment", "setSelectedSegment:",
                "selectSegmentWithTag:", "isSelectedForSegment:", "setSelected:forSegment:")

// ---- NSControl ----

bool NSControl::sendAction(std::string_view action, const rt::ObjectPtr& target) {
  return NSApplication::shared().sendAction(action, target, shared_from_this());
}

void NSControl::setStringValue(const std::string& value) {
  // Equal values return early, so setting the same string causes neither relayout nor redraw.
  if (stringValue_ == value) return;
  stringValue_ = value;
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void NSControl::setDoubleValue(double value) {
  char buf[64];
  // %.15g keeps up to 15 significant digits and drops trailing zeros: 2.5 gives "2.5", 3.0 gives
  // "3", and 1e20 gives "1e+20".
  std::snprintf(buf, sizeof buf, "%.15g", value);
  setStringValue(buf);
}

void NSControl::performClick(const rt::ObjectPtr&) {
  // A disabled control sends nothing; the base class has no state to change before sending.
  if (enabled_) sendAction();
}

void NSControl::sizeToFit() {
  gfx::Size s = fittingSize();
  setFrameSize(s);
}

// ---- NSButton ----

NSButton::NSButton(gfx::Rect frame) : NSControl(frame) { setAlignment(NSTextAlignment::Center); }

// sizeToFit comes last, after title, target and action are set, so the frame matches the measured
// title.
std::shared_ptr<NSButton> NSButton::buttonWithTitle(std::string title, const rt::ObjectPtr& target, std::string action) {
  auto b = std::make_shared<NSButton>();
  b->setTitle(std::move(title));
  b->setTarget(target);
  b->setAction(std::move(action));
  b->sizeToFit();
  return b;
}

std::shared_ptr<NSButton> NSButton::checkboxWithTitle(std::string title, const rt::ObjectPtr& target,
                                                      std::string action) {
  auto b = std::make_shared<NSButton>();
  // Type, border and alignment are set before the title and sizeToFit because intrinsicContentSize
  // uses the Switch sizing (18-point box plus text) only once the type is Switch.
  b->setButtonType(NSButtonType::Switch);
  b->setBordered(false);
  b->setAlignment(NSTextAlignment::Left);
  b->setTitle(std::move(title));
  b->setTarget(target);
  b->setAction(std::move(action));
  b->sizeToFit();
  return b;
}

// A plain title drops any attributed title, so attributedTitle rebuilds one from the current font
// and alignment.
void NSButton::setTitle(std::string title) {
  title_ = std::move(title);
  attributedTitle_.reset();
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

// With no stored styled title, a fresh one is built on every call from title_, the font and the
// alignment, so later font or alignment changes show up.
std::shared_ptr<NSAttributedString> NSButton::attributedTitle() const {
  if (attributedTitle_) return attributedTitle_;
  TextAttributes a;
  a.font = font();
  a.alignment = alignment();
  return std::make_shared<NSAttributedString>(title_, a);
}

// A null title clears the styled title but leaves title_ as it was; a non-null one also replaces
// the plain title with its string.
void NSButton::setAttributedTitle(std::shared_ptr<NSAttributedString> title) {
  attributedTitle_ = std::move(title);
  if (attributedTitle_) title_ = attributedTitle_->string();
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void NSButton::setImage(std::shared_ptr<NSImage> image) {
  image_ = std::move(image);
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void NSButton::setState(int state) {
  // Normalises to one of three states: mixed becomes on unless mixed is allowed, and anything
  // other than off or mixed becomes on. Example: setState(5) stores on; setState(-1) with mixed
  // not allowed stores on.
  if (state == NSControlStateValueMixed && !allowsMixedState_) state = NSControlStateValueOn;
  if (state != NSControlStateValueOff && state != NSControlStateValueMixed) state = NSControlStateValueOn;
  state_ = state;
  setNeedsDisplay();
}

// The string value is the state number, and setting it parses the leading number, so an empty or
// non-numeric string gives 0 before normalising.
std::string NSButton::stringValue() const { return std::to_string(state_); }
void NSButton::setStringValue(const std::string& value) { setState(static_cast<int>(leadingNumber(value))); }

// The momentary types (MomentaryLight, MomentaryChange, MomentaryPushIn) never change state on a
// click; only the five listed here do.
bool NSButton::togglesState() const {
  switch (type_) {
    case NSButtonType::PushOnPushOff:
    case NSButtonType::Toggle:
    case NSButtonType::Switch:
    case NSButtonType::Radio:
    case NSButtonType::OnOff:
      return true;
    default:
      return false;
  }
}

void NSButton::performClick(const rt::ObjectPtr&) {
  // A disabled button neither changes state nor sends its action.
  if (!isEnabled()) return;
  // For non-radio toggles: on goes to off; off goes to mixed when allowed, else to on; mixed goes
  // to on. With mixed allowed the cycle is off, mixed, on, off.
  if (togglesState()) {
    // A radio always ends on, even when clicked while already on; only sibling radios whose action
    // string matches are turned off, and those with other actions are left alone.
    if (type_ == NSButtonType::Radio) {
      setState(NSControlStateValueOn);
      // Radios of one superview sharing an action are one group.
      if (auto parent = superview())
        for (const auto& sibling : parent->subviews())
          if (auto radio = std::dynamic_pointer_cast<NSButton>(sibling);
              radio && radio.get() != this && radio->type_ == NSButtonType::Radio && radio->action() == action())
            radio->setState(NSControlStateValueOff);
    } else if (state_ == NSControlStateValueOn)
      setState(NSControlStateValueOff);
    else if (state_ == NSControlStateValueOff && allowsMixedState_)
      setState(NSControlStateValueMixed);
    else
      setState(NSControlStateValueOn);
  }
  // The action goes out after the state change, so the target reads the new state; momentary
  // buttons send without changing anything.
  sendAction();
}

bool NSButton::performKeyEquivalent(NSEvent& event) {
  // Returning false for an empty key equivalent, or for a disabled or hidden button, lets the key
  // event go on to other handlers.
  if (keyEquivalent_.empty() || !isEnabled() || isHiddenOrHasHiddenAncestor()) return false;
  // Only Shift, Control, Option and Command count, so other flags in the event do not stop a
  // match; the remaining set must equal the stored mask exactly. Example: mask Command with an
  // event of Command+Shift does not match.
  auto flags = event.modifierFlags() & (NSEventModifierFlagShift | NSEventModifierFlagControl |
                                        NSEventModifierFlagOption | NSEventModifierFlagCommand);
  if (event.charactersIgnoringModifiers() != keyEquivalent_ || flags != keyModifiers_) return false;
  // Returning true tells the caller the key was consumed.
  performClick(nullptr);
  return true;
}

// Returns the previous mask. Only the left-mouse-down bit is tested here; without it the click
// waits for mouse-up.
std::uint64_t NSButton::sendActionOn(std::uint64_t mask) {
  std::uint64_t old = sendActionMask_;
  sendActionMask_ = mask;
  return old;
}

void NSButton::mouseDown(NSEvent&) {
  if (!isEnabled()) return;
  // With send-on-down the click fires at once and no tracking starts, so the matching mouseUp
  // returns early.
  if (sendActionMask_ & NSEventMaskLeftMouseDown) {
    performClick(nullptr);
    return;
  }
  // The highlight from before the press is saved so that mouseUp restores it rather than always
  // clearing it.
  highlightBeforePress_ = isHighlighted();
  tracking_ = true;
  setHighlighted(true);
}

void NSButton::mouseUp(NSEvent& event) {
  // Ignores a mouse-up with no tracked press, such as after a send-on-down click or a press on a
  // disabled button.
  if (!tracking_) return;
  tracking_ = false;
  // The press lights the button only while it lasts: the highlight the
  // button had before comes back before the action runs.
  setHighlighted(highlightBeforePress_);
  // Clicks only when the release lands inside the bounds; releasing outside cancels the press.
  if (bounds().contains(event.locationInView(this))) performClick(nullptr);
}

std::shared_ptr<NSImage> NSButton::displayedImage() const {
  // The alternate image shows while highlighted or while a toggle-type button is on; with no
  // alternate set, the normal image stays.
  bool alternate = isHighlighted() || (togglesState() && state_ == NSControlStateValueOn);
  return alternate && alternateImage_ ? alternateImage_ : image();
}

gfx::Size NSButton::intrinsicContentSize() const {
  auto img = image();
  gfx::Size text = title_.empty() ? gfx::Size{} : measureAttributedString(*attributedTitle(), 1e9);
  gfx::Size imageSize = img ? img->size() : gfx::Size{};
  // Checkboxes and radios ignore the image: 18 points for box and gap, plus the text, plus 2, at a
  // fixed height of 18. Example: text 40 wide gives 60×18.
  if (type_ == NSButtonType::Switch || type_ == NSButtonType::Radio) return {18 + text.width + 2, 18};
  // The 4-point gap is added only when both image and text have width. Example: image 16 and text
  // 40, bordered, give 60, then 84 with the 24 padding; the height is max(text, image) + 6, but at
  // least 21.
  double width = text.width + (imageSize.width > 0 && text.width > 0 ? imageSize.width + 4 : imageSize.width);
  double height = std::max(text.height, imageSize.height);
  if (bordered_) return {std::ceil(width + 24), std::max(21.0, std::ceil(height + 6))};
  return {std::ceil(width), std::ceil(height)};
}

void NSButton::drawRect(gfx::Context& context, const gfx::Rect&) {
  const auto& colors = systemColors(*this);
  gfx::Rect b = bounds();
  gfx::Context::State state(context);
  // A disabled button draws at half of the current alpha.
  if (!isEnabled()) context.setAlpha(context.alpha() * 0.5);
  gfx::Rect content = b;
  if (type_ == NSButtonType::Switch || type_ == NSButtonType::Radio) {
    // A 14-point box, 2 points in from the left and centred vertically.
    gfx::Rect box{b.x + 2, b.midY() - 7, 14, 14};
    // Mixed counts as on here, so it draws filled like on, and a checkbox shows a tick.
    bool on = state_ != NSControlStateValueOff;
    context.setFillColor(on ? colors.accent : colors.controlBackground);
    if (type_ == NSButtonType::Radio)
      context.fillEllipse(box);
    else
      context.fillRoundedRect(box, 3);
    context.strokeRoundedRect(box, type_ == NSButtonType::Radio ? 7 : 3, 1, colors.controlBorder);
    if (on && type_ == NSButtonType::Radio) {
      context.setFillColor(gfx::Color::white());
      context.fillEllipse(box.insetBy(5, 5));
    } else if (on) {
      // A tick, drawn the same way up in flipped and unflipped views.
      double down = isFlipped() ? 1 : -1;
      context.setStrokeColor(gfx::Color::white());
      context.setLineWidth(2);
      context.moveTo({box.x + 3.5, box.midY()});
      context.lineTo({box.x + 6, box.midY() + down * 3});
      context.lineTo({box.maxX() - 3, box.midY() - down * 3.5});
      context.strokePath();
    }
    // Image and title are laid out in the space to the right of the box, starting 20 points in,
    // with width never below zero.
    content = {b.x + 20, b.y, std::max(0.0, b.width - 20), b.height};
  } else if (bordered_) {
    // Only bordered buttons get a bezel; a borderless one draws its content alone.
    drawBezel(context, b);
  }
  // NoImage hides the image even when one is set, and ImageOnly hides the title.
  auto img = imagePosition_ == NSCellImagePosition::NoImage ? nullptr : displayedImage();
  bool hasTitle = !title_.empty() && imagePosition_ != NSCellImagePosition::ImageOnly;
  auto titleText = attributedTitle();
  gfx::Size text = hasTitle ? measureAttributedString(*titleText, content.width) : gfx::Size{};
  gfx::Size imageSize = img ? img->size() : gfx::Size{};
  // The 4-point gap is used only when both image and title are drawn; total is the width of the
  // image, gap and title run that alignment positions. Example: centred in width 100 with image 16
  // and text 40, total is 60 and x starts 20 in.
  double gap = img && hasTitle ? 4 : 0;
  double total = imageSize.width + gap + text.width;
  double x = content.x;
  if (alignment() == NSTextAlignment::Center) x = content.midX() - total / 2;
  else if (alignment() == NSTextAlignment::Right) x = content.maxX() - total;
  if (img) {
    gfx::Rect r{std::round(x), std::round(content.midY() - imageSize.height / 2), imageSize.width, imageSize.height};
    // ImageOnly and ImageOverlaps centre the image by itself whatever the alignment; x still
    // advances from the aligned start, so an overlapping title follows from there.
    if (imagePosition_ == NSCellImagePosition::ImageOnly || imagePosition_ == NSCellImagePosition::ImageOverlaps)
      r.x = std::round(content.midX() - imageSize.width / 2);
    img->drawInRect(context, r);
    x += imageSize.width + gap;
  }
  if (hasTitle) {
    // A bordered button that is pressed or on gets white text, to stand out against the accent
    // fill the bezel uses in those states.
    gfx::Color color = bordered_ && (isHighlighted() || (togglesState() && state_ == NSControlStateValueOn))
                           ? gfx::Color::white()
                           : colors.label;
    // Centred either way y runs: the rectangle is symmetric about the middle.
    // Each line is aligned within the title's block as the title's
    // paragraph says (a plain title takes the button's alignment).
    double top = content.midY() - text.height / 2;
    // The rectangle's width comes from measuring against content.width, and a title that does not
    // fit is truncated at its tail.
    drawAttributedString(context, *titleText, {x, top, text.width + 1, text.height}, color,
                         gfx::LineBreakMode::TruncateTail);
  }
}

void NSButton::drawBezel(gfx::Context& context, const gfx::Rect& b) const {
  const auto& colors = systemColors(*this);
  // on and pressed follow the bezel's fill: when pressed, the fill is the accent colour.
  const bool on = togglesState() && state_ == NSControlStateValueOn;
  const bool pressed = isHighlighted() || on;
  // Inset by half a point so the 1-point border stroke stays inside the bounds.
  const gfx::Rect edge = b.insetBy(0.5, 0.5);
  // The points of a small mark around the middle, given visually (y down)
  // so it points the same way in flipped and unflipped views.
  const double down = isFlipped() ? 1 : -1;
  // mark runs a path through points given as offsets from the centre, then either closes and fills
  // it or strokes it 1.5 wide, in the secondary label colour.
  auto mark = [&](std::initializer_list<gfx::Point> points, bool filled) {
    bool first = true;
    for (gfx::Point p : points) {
      gfx::Point at{b.midX() + p.x, b.midY() + down * p.y};
      if (first) context.moveTo(at);
      else context.lineTo(at);
      first = false;
    }
    if (filled) {
      context.closePath();
      context.setFillColor(colors.secondaryLabel);
      context.fillPath();
    } else {
      context.setStrokeColor(colors.secondaryLabel);
      context.setLineWidth(1.5);
      context.strokePath();
    }
  };
  // bezel fills with the accent when pressed, otherwise with the control background, then outlines
  // in the border colour.
  auto bezel = [&](const gfx::Rect& r, double radius, bool filled) {
    if (filled) {
      context.setFillColor(pressed ? colors.accent : colors.controlBackground);
      context.fillRoundedRect(r, radius);
    }
    context.strokeRoundedRect(r, radius, 1, colors.controlBorder);
  };
  // Styles that return here skip the default 5-point rounded bezel at the end; Rounded and
  // TexturedRounded fall through to it.
  switch (bezelStyle_) {
    case NSBezelStyle::Disclosure:
      // No bezel: the triangle alone.
      if (on) mark({{-4.5, -2.5}, {4.5, -2.5}, {0, 3.5}}, true);
      else mark({{-2.5, -4.5}, {-2.5, 4.5}, {3.5, 0}}, true);
      return;
    case NSBezelStyle::Circular:
    case NSBezelStyle::HelpButton: {
      // The diameter is the shorter side, centred, so a wide button still gets a round bezel.
      double d = std::min(edge.width, edge.height);
      gfx::Rect circle{edge.midX() - d / 2, edge.midY() - d / 2, d, d};
      context.setFillColor(pressed ? colors.accent : colors.controlBackground);
      context.fillEllipse(circle);
      context.setStrokeColor(colors.controlBorder);
      context.setLineWidth(1);
      context.strokeEllipse(circle);
      // The question mark is drawn only when there is no title or image to show.
      if (bezelStyle_ == NSBezelStyle::HelpButton && title_.empty() && !image()) {
        auto attrs = textAttributes(font(), pressed ? gfx::Color::white() : colors.label, NSTextAlignment::Center);
        gfx::Size size = gfx::measureText("?", attrs);
        context.drawText("?", attrs, {b.x, b.midY() - size.height / 2, b.width, size.height});
      }
      return;
    }
    case NSBezelStyle::RegularSquare:
    case NSBezelStyle::TexturedSquare:
      bezel(edge, 2, true);
      return;
    case NSBezelStyle::ShadowlessSquare:
    case NSBezelStyle::SmallSquare:
      bezel(edge, 0, true);
      return;
    case NSBezelStyle::RoundRect:
    case NSBezelStyle::Inline:
      // A radius of half the height makes a capsule.
      bezel(edge, edge.height / 2, true);
      return;
    case NSBezelStyle::Recessed:
      // Recessed draws nothing unless pressed or on.
      if (pressed) bezel(edge, edge.height / 2, true);
      return;
    case NSBezelStyle::RoundedDisclosure:
      bezel(edge, 5, true);
      // The chevron is stroked, not filled; off points down and on points up, whichever way the
      // view is flipped.
      if (on) mark({{-3.5, 1.75}, {0, -1.75}, {3.5, 1.75}}, false);
      else mark({{-3.5, -1.75}, {0, 1.75}, {3.5, -1.75}}, false);
      return;
    case NSBezelStyle::Rounded:
    case NSBezelStyle::TexturedRounded:
      break;
  }
  bezel(edge, 5, true);
}

// ---- NSPopUpButton ----

NSPopUpButton::NSPopUpButton(gfx::Rect frame, bool pullsDown)
    : NSButton(frame), menu_(NSMenu::make()), pullsDown_(pullsDown) {
  // Pop-ups draw their title left-aligned; the menu starts empty.
  setAlignment(NSTextAlignment::Left);
}

void NSPopUpButton::setMenu(std::shared_ptr<NSMenu> menu) {
  // A null menu is replaced by a fresh empty one, so menu_ always holds a menu.
  menu_ = menu ? std::move(menu) : NSMenu::make();
  // The old selection belonged to the previous menu and is cleared; the first item, if any, is
  // then selected.
  selected_.reset();
  if (menu_->numberOfItems() > 0) selectItemAtIndex(0);
}

void NSPopUpButton::addItemWithTitle(const std::string& title) {
  // An item with the same title is removed first, so titles stay unique and re-adding moves the
  // item to the end; if that item was selected, the selection falls back to index 0 below.
  if (auto old = menu_->itemWithTitle(title)) menu_->removeItem(old);
  menu_->addItem(NSMenuItem::make(title));
  if (!selectedItem()) selectItemAtIndex(0);
}

void NSPopUpButton::addItemsWithTitles(const std::vector<std::string>& titles) {
  for (const auto& t : titles) addItemWithTitle(t);
}

void NSPopUpButton::insertItemWithTitle(const std::string& title, long index) {
  if (auto old = menu_->itemWithTitle(title)) menu_->removeItem(old);
  // The index applies after the duplicate is removed, so a duplicate that sat before the index
  // shifts the insert position by one.
  menu_->insertItem(NSMenuItem::make(title), index);
  if (!selectedItem()) selectItemAtIndex(0);
}

void NSPopUpButton::removeItemAtIndex(long index) {
  // This is checked before removal, since afterwards the index names a different item.
  bool wasSelected = index == indexOfSelectedItem();
  menu_->removeItemAtIndex(index);
  // A removed selection falls back to the first item, or to no selection (index -1) when the menu
  // is now empty.
  if (wasSelected) selectItemAtIndex(numberOfItems() > 0 ? 0 : -1);
}

void NSPopUpButton::removeAllItems() {
  menu_->removeAllItems();
  // The weak selection is dropped along with the items.
  selected_.reset();
}

std::vector<std::string> NSPopUpButton::itemTitles() const {
  std::vector<std::string> titles;
  for (const auto& i : menu_->items()) titles.push_back(i->title());
  return titles;
}

long NSPopUpButton::indexOfItemWithTag(long tag) const { return menu_->indexOfItem(menu_->itemWithTag(tag)); }

long NSPopUpButton::indexOfItemWithRepresentedObject(const rt::Value& object) const {
  const auto& items = menu_->items();
  // A linear scan comparing represented objects; returns -1 when none match.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i]->representedObject() == object) return static_cast<long>(i);
  return -1;
}

void NSPopUpButton::selectItem(const std::shared_ptr<NSMenuItem>& item) {
  // Every item's state is rewritten: on for the chosen one and off for the rest, so at most one
  // item shows as on; a null or foreign item turns all of them off.
  for (const auto& i : menu_->items()) i->setState(i == item ? NSControlStateValueOn : NSControlStateValueOff);
  // Only items of this menu are kept as the selection; anything else leaves no selection.
  selected_ = item && menu_->indexOfItem(item) >= 0 ? item : nullptr;
  setNeedsDisplay();
}

void NSPopUpButton::selectItemAtIndex(long index) { selectItem(menu_->itemAtIndex(index)); }

bool NSPopUpButton::selectItemWithTitle(std::string_view title) {
  // An unknown title clears the selection and returns false.
  auto item = menu_->itemWithTitle(title);
  selectItem(item);
  return item != nullptr;
}

bool NSPopUpButton::selectItemWithTag(long tag) {
  auto item = menu_->itemWithTag(tag);
  // Unlike the title search, an unknown tag keeps the current selection.
  if (item) selectItem(item);
  return item != nullptr;
}

std::shared_ptr<NSMenuItem> NSPopUpButton::selectedItem() const {
  // selected_ is weak and its item may have left the menu, so each read checks both that it is
  // alive and that it is still a member.
  auto item = selected_.lock();
  return item && menu_->indexOfItem(item) >= 0 ? item : nullptr;
}

long NSPopUpButton::indexOfSelectedItem() const { return menu_->indexOfItem(selectedItem()); }

std::string NSPopUpButton::titleOfSelectedItem() const {
  auto item = selectedItem();
  return item ? item->title() : std::string();
}

long NSPopUpButton::selectedTag() const {
  auto item = selectedItem();
  // -1 when nothing is selected.
  return item ? item->tag() : -1;
}

void NSPopUpButton::selectItemAtIndexAndSendAction(long index) {
  auto item = menu_->itemAtIndex(index);
  // A disabled item or a disabled pop-up ignores the pick.
  if (!item || !item->isEnabled() || !isEnabled()) return;
  // A pull-down shows its first item as title, so a pick there does not change the selection.
  if (!pullsDown_) selectItem(item);
  // The item's own action runs before the pop-up's, and both run after selection, so the pop-up's
  // target sees the new choice.
  if (item->hasAction()) item->performAction();
  sendAction();
}

std::string NSPopUpButton::title() const {
  // A pull-down's title is always its first item's title, whatever is selected.
  if (pullsDown_) {
    auto first = menu_->itemAtIndex(0);
    return first ? first->title() : std::string();
  }
  return titleOfSelectedItem();
}

void NSPopUpButton::setTitle(std::string title) {
  // As the host: selects the item of that title, adding one when missing.
  if (!menu_->itemWithTitle(title)) addItemWithTitle(title);
  selectItemWithTitle(title);
}

void NSPopUpButton::performClick(const rt::ObjectPtr&) {
  // Opening is only recorded: observers get the will-pop-up notification, the counter rises and
  // nothing is chosen; choosing goes through selectItemAtIndexAndSendAction.
  if (!isEnabled()) return;
  ns::NotificationCenter::defaultCenter().post(NSPopUpButtonWillPopUpNotification, shared_from_this());
  ++menuOpens_;
}

// Pops up on mouse-down with no tracking, and mouseUp does nothing, which bypasses NSButton's
// highlight and send-on-up handling.
void NSPopUpButton::mouseDown(NSEvent&) { performClick(nullptr); }
void NSPopUpButton::mouseUp(NSEvent&) {}

gfx::Size NSPopUpButton::intrinsicContentSize() const {
  double width = 0;
  // The width of the widest item title at the font size, plus 36 for padding and chevrons, at a
  // fixed height of 21. Example: a widest title of 50.2 gives 87.
  for (const auto& item : menu_->items())
    width = std::max(width, gfx::textWidth(item->title(), font().pointSize));
  return {std::ceil(width + 36), 21};
}

void NSPopUpButton::drawRect(gfx::Context& context, const gfx::Rect&) {
  const auto& colors = systemColors(*this);
  gfx::Rect b = bounds();
  gfx::Context::State state(context);
  if (!isEnabled()) context.setAlpha(context.alpha() * 0.5);
  if (isBordered()) {
    context.setFillColor(colors.controlBackground);
    context.fillRoundedRect(b.insetBy(0.5, 0.5), 5);
    context.strokeRoundedRect(b.insetBy(0.5, 0.5), 5, 1, colors.controlBorder);
  }
  // Up and down chevrons at the right end.
  double cx = b.maxX() - 10, cy = b.midY();
  context.setStrokeColor(colors.label);
  context.setLineWidth(1.5);
  // up flips the sign so the upper chevron points up in flipped and unflipped views alike; each
  // chevron is 6 wide, with its tip 5 points and its base 2 points from the middle.
  double up = isFlipped() ? -1 : 1;
  context.moveTo({cx - 3, cy + up * 2});
  context.lineTo({cx, cy + up * 5});
  context.lineTo({cx + 3, cy + up * 2});
  context.strokePath();
  context.moveTo({cx - 3, cy - up * 2});
  context.lineTo({cx, cy - up * 5});
  context.lineTo({cx + 3, cy - up * 2});
  context.strokePath();
  // A pull-down shows its first item, any other pop-up its selection; with no item only the bezel
  // and chevrons appear.
  auto item = pullsDown() ? menu_->itemAtIndex(0) : selectedItem();
  if (!item) return;
  double x = b.x + 8;
  if (auto img = item->image()) {
    gfx::Size s = img->size();
    img->drawInRect(context, {x, std::round(b.midY() - s.height / 2), s.width, s.height});
    x += s.width + 4;
  }
  auto attrs = textAttributes(font(), colors.label, NSTextAlignment::Left, gfx::LineBreakMode::TruncateTail);
  double h = gfx::lineHeight(attrs.size);
  // The text stops 20 points before the right edge to keep clear of the chevrons, and its width
  // never goes below zero.
  context.drawText(item->title(), attrs, {x, b.midY() - h / 2, std::max(0.0, b.maxX() - 20 - x), h});
}

// ---- NSSegmentedControl ----

void NSSegmentedControl::setSegmentCount(long count) {
  // A negative count becomes 0. Growing adds default segments (enabled, unselected, flexible
  // width), and shrinking drops trailing segments along with their selection.
  segments_.resize(static_cast<std::size_t>(std::max(0L, count)));
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void NSSegmentedControl::setLabel(std::string label, long segment) {
  // Each per-segment setter ignores out-of-range indexes, and each getter returns a default for
  // them (empty, null, 0 or false).
  if (!valid(segment)) return;
  segments_[segment].label = std::move(label);
  invalidateIntrinsicContentSize();
}

std::string NSSegmentedControl::labelForSegment(long segment) const {
  return valid(segment) ? segments_[segment].label : std::string();
}

void NSSegmentedControl::setImage(std::shared_ptr<NSImage> image, long segment) {
  if (valid(segment)) segments_[segment].image = std::move(image);
}

std::shared_ptr<NSImage> NSSegmentedControl::imageForSegment(long segment) const {
  return valid(segment) ? segments_[segment].image : nullptr;
}

void NSSegmentedControl::setTag(long tag, long segment) {
  if (valid(segment)) segments_[segment].tag = tag;
}

long NSSegmentedControl::tagForSegment(long segment) const { return valid(segment) ? segments_[segment].tag : 0; }

void NSSegmentedControl::setWidth(double width, long segment) {
  // A negative width clamps to 0, which makes the segment share the free width.
  if (valid(segment)) segments_[segment].width = std::max(0.0, width);
}

double NSSegmentedControl::widthForSegment(long segment) const {
  return valid(segment) ? segments_[segment].width : 0;
}

void NSSegmentedControl::setEnabled(bool enabled, long segment) {
  if (valid(segment)) segments_[segment].enabled = enabled;
}

bool NSSegmentedControl::isEnabledForSegment(long segment) const { return valid(segment) && segments_[segment].enabled; }

long NSSegmentedControl::selectedSegment() const {
  // Only the first selected segment is reported, so in select-any mode later selections are not
  // seen here.
  for (std::size_t i = 0; i < segments_.size(); ++i)
    if (segments_[i].selected) return static_cast<long>(i);
  return -1;
}

void NSSegmentedControl::setSelectedSegment(long segment) {
  for (std::size_t i = 0; i < segments_.size(); ++i)
    if (tracking_ != NSSegmentSwitchTracking::SelectAny || long(i) == segment)
      segments_[i].selected = long(i) == segment;
  setNeedsDisplay();
}

bool NSSegmentedControl::selectSegmentWithTag(long tag) {
  // The first segment with the tag wins; returning false leaves the selection untouched.
  for (std::size_t i = 0; i < segments_.size(); ++i)
    if (segments_[i].tag == tag) {
      setSelectedSegment(static_cast<long>(i));
      return true;
    }
  return false;
}

bool NSSegmentedControl::isSelectedForSegment(long segment) const { return valid(segment) && segments_[segment].selected; }

void NSSegmentedControl::setSelected(bool selected, long segment) {
  if (!valid(segment)) return;
  // Selecting in select-one mode clears all segments first; deselecting never touches the others,
  // so select-one can end with none selected.
  if (selected && tracking_ == NSSegmentSwitchTracking::SelectOne)
    for (auto& s : segments_) s.selected = false;
  segments_[segment].selected = selected;
  setNeedsDisplay();
}

void NSSegmentedControl::clickSegment(long segment) {
  // A disabled control or segment, including an out-of-range index, ignores the click and sends
  // nothing.
  if (!isEnabled() || !isEnabledForSegment(segment)) return;
  switch (tracking_) {
    case NSSegmentSwitchTracking::SelectOne: setSelectedSegment(segment); break;
    // Toggles only this segment.
    case NSSegmentSwitchTracking::SelectAny: setSelected(!isSelectedForSegment(segment), segment); break;
    // Momentary mode changes no selection but still sends the action below.
    case NSSegmentSwitchTracking::Momentary: break;
  }
  sendAction();
}

gfx::Rect NSSegmentedControl::rectForSegment(long segment) const {
  if (!valid(segment)) return {};
  gfx::Rect b = bounds();
  // Fixed-width segments take their own width, and the rest split what is left of the bounds
  // equally, never below zero. Example: bounds 300 with widths 0, 100, 0 give fixed 100 and a
  // share of 100, so segment 2 starts 200 in and is 100 wide.
  double fixed = 0;
  int flexible = 0;
  for (const auto& s : segments_) s.width > 0 ? fixed += s.width : ++flexible;
  double share = flexible ? std::max(0.0, b.width - fixed) / flexible : 0;
  double x = b.x;
  for (long i = 0; i < segment; ++i) x += segments_[i].width > 0 ? segments_[i].width : share;
  double w = segments_[segment].width > 0 ? segments_[segment].width : share;
  return {x, b.y, w, b.height};
}

long NSSegmentedControl::segmentAtPoint(gfx::Point point) const {
  // Rectangles are tested in order and the first that contains the point wins; -1 when none does.
  for (long i = 0; i < segmentCount(); ++i)
    if (rectForSegment(i).contains(point)) return i;
  return -1;
}

void NSSegmentedControl::mouseDown(NSEvent& event) {
  long segment = segmentAtPoint(event.locationInView(this));
  // Clicks act on mouse-down, with no tracking and no mouse-up handling.
  if (segment >= 0) clickSegment(segment);
}

gfx::Size NSSegmentedControl::intrinsicContentSize() const {
  double width = 0;
  for (const auto& s : segments_) {
    // A flexible segment asks for the wider of its label and its image, plus 16, rounded up, while
    // a fixed width counts as set; the height is a fixed 22.
    double content = std::max(gfx::textWidth(s.label, font().pointSize), s.image ? s.image->size().width : 0.0);
    width += s.width > 0 ? s.width : std::ceil(content + 16);
  }
  return {width, 22};
}

void NSSegmentedControl::drawRect(gfx::Context& context, const gfx::Rect&) {
  const auto& colors = systemColors(*this);
  gfx::Rect b = bounds();
  context.setFillColor(colors.controlBackground);
  // The background fill goes first, segment fills and dividers over it, and the border last so it
  // stays on top.
  context.fillRoundedRect(b.insetBy(0.5, 0.5), 5);
  for (long i = 0; i < segmentCount(); ++i) {
    gfx::Rect r = rectForSegment(i);
    bool selected = segments_[i].selected;
    if (selected) {
      context.setFillColor(colors.accent);
      context.fillRect(r);
    } else if (i > 0 && !segments_[i - 1].selected) {
      context.setFillColor(colors.controlBorder);
      context.fillRect({std::round(r.x), b.y, 1, b.height});
    }
    gfx::Color color = selected ? gfx::Color::white() : colors.label;
    // An image takes precedence, so a segment with an image does not draw its label.
    if (auto img = segments_[i].image) {
      gfx::Size s = img->size();
      img->drawInRect(context, {std::round(r.midX() - s.width / 2), std::round(r.midY() - s.height / 2), s.width, s.height});
    } else if (!segments_[i].label.empty()) {
      auto attrs = textAttributes(font(), color, NSTextAlignment::Center, gfx::LineBreakMode::TruncateTail);
      double h = gfx::lineHeight(attrs.size);
      context.drawText(segments_[i].label, attrs, {r.x, r.midY() - h / 2, r.width, h});
    }
  }
  context.strokeRoundedRect(b.insetBy(0.5, 0.5), 5, 1, colors.controlBorder);
}

}  // namespace appkit
