#pragma once
// Controls: the target / action base, buttons, pop-up buttons and
// segmented controls.
//
// Contract:
// - A control's action is a selector name sent through the application
//   (`sendAction`): to the target (held weakly), or with none along the key
//   window's responder chain. Disabled controls ignore clicks and keys.
// - `performClick` is a user's click: toggle-type buttons move to their
//   next state first (off → on → off; with mixed state allowed on → off →
//   mixed → on), then the action is sent. A mouse-down highlights; the
//   mouse-up gives back the highlight the button had before the press,
//   then clicks when it ends inside the control.
// - Number values read the leading number of the string value (0 for none).
// - Pop-up buttons: choosing an item (`selectItemAtIndexAndSendAction`, a
//   click in the open menu) selects it, runs the item's own action and sends
//   the pop-up's. The title is the selected item's.
// - Segmented controls: `selectedSegment` is the first selected segment or
//   -1. In select-one mode selecting a segment deselects the others; a
//   click (`clickSegment`, or a mouse-down over the segment) selects or, in
//   select-any mode, toggles, then sends the action; momentary mode selects
//   nothing.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/view.h"

namespace appkit {

class NSImage;
class NSColor;

inline constexpr int NSControlStateValueMixed = -1;
inline constexpr std::uint64_t NSEventMaskLeftMouseDown = 1u << 1;
inline constexpr std::uint64_t NSEventMaskLeftMouseUp = 1u << 2;
// Posted (object: the pop-up button) just before its menu opens.
inline constexpr const char* NSPopUpButtonWillPopUpNotification = "NSPopUpButtonWillPopUpNotification";

class NSControl : public NSView {
  RT_CLASS(NSControl)
 public:
  using NSView::NSView;

  rt::ObjectPtr target() const { return target_.lock(); }
  void setTarget(const rt::ObjectPtr& target) { target_ = target; }
  const std::string& action() const { return action_; }
  void setAction(std::string selector) { action_ = std::move(selector); }
  // Answers whether a responder performed it.
  bool sendAction(std::string_view action, const rt::ObjectPtr& target);
  bool sendAction() { return sendAction(action_, target()); }

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled) { enabled_ = enabled; setNeedsDisplay(); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool on) { highlighted_ = on; setNeedsDisplay(); }
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool on) { continuous_ = on; }

  virtual std::string stringValue() const { return stringValue_; }
  virtual void setStringValue(const std::string& value);
  double doubleValue() const { return leadingNumber(stringValue()); }
  float floatValue() const { return static_cast<float>(doubleValue()); }
  int intValue() const { return static_cast<int>(doubleValue()); }
  long integerValue() const { return static_cast<long>(doubleValue()); }
  virtual void setDoubleValue(double value);
  void setFloatValue(float value) { setDoubleValue(value); }
  void setIntegerValue(long value) { setStringValue(std::to_string(value)); }

  const NSFont& font() const { return font_; }
  virtual void setFont(const NSFont& font) { font_ = font; invalidateIntrinsicContentSize(); }
  NSTextAlignment alignment() const { return alignment_; }
  void setAlignment(NSTextAlignment alignment) { alignment_ = alignment; }

  virtual void performClick(const rt::ObjectPtr& sender);
  void sizeToFit();

 protected:
  std::string stringValue_;

 private:
  std::weak_ptr<rt::Object> target_;
  std::string action_;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool continuous_ = false;
  NSFont font_ = NSFont::systemFont();
  NSTextAlignment alignment_ = NSTextAlignment::Natural;
};

enum class NSButtonType {
  MomentaryLight = 0,
  PushOnPushOff = 1,
  Toggle = 2,
  Switch = 3,
  Radio = 4,
  MomentaryChange = 5,
  OnOff = 6,
  MomentaryPushIn = 7,
};

enum class NSCellImagePosition { NoImage = 0, ImageOnly = 1, ImageLeft = 2, ImageRight = 3, ImageBelow = 4,
                                 ImageAbove = 5, ImageOverlaps = 6, ImageLeading = 7, ImageTrailing = 8 };

// How a bordered button's bezel looks (the platform's values).
enum class NSBezelStyle {
  Rounded = 1,            // a push button: a rounded rectangle
  RegularSquare = 2,      // a square bezel, slightly rounded
  Disclosure = 5,         // a triangle, right when off and down when on; no bezel
  ShadowlessSquare = 6,   // a square bezel with square corners
  Circular = 7,           // a round bezel
  TexturedSquare = 8,
  HelpButton = 9,         // a round bezel with a question mark
  SmallSquare = 10,
  TexturedRounded = 11,
  RoundRect = 12,         // a capsule
  Recessed = 13,          // a capsule filled only while pressed or on
  RoundedDisclosure = 14, // a rounded bezel with a chevron, down when off and up when on
  Inline = 15,            // a capsule
};

class NSButton : public NSControl {
  RT_CLASS(NSButton)
 public:
  explicit NSButton(gfx::Rect frame = {});
  static std::shared_ptr<NSButton> buttonWithTitle(std::string title, const rt::ObjectPtr& target = nullptr,
                                                    std::string action = {});
  static std::shared_ptr<NSButton> checkboxWithTitle(std::string title, const rt::ObjectPtr& target = nullptr,
                                                      std::string action = {});

  virtual std::string title() const { return title_; }
  virtual void setTitle(std::string title);
  // The styled title: the one set, else the title in the button's font.
  std::shared_ptr<NSAttributedString> attributedTitle() const;
  bool hasAttributedTitle() const { return attributedTitle_ != nullptr; }
  virtual void setAttributedTitle(std::shared_ptr<NSAttributedString> title);
  const std::string& alternateTitle() const { return alternateTitle_; }
  void setAlternateTitle(std::string title) { alternateTitle_ = std::move(title); }

  virtual std::shared_ptr<NSImage> image() const { return image_; }
  virtual void setImage(std::shared_ptr<NSImage> image);
  const std::shared_ptr<NSImage>& alternateImage() const { return alternateImage_; }
  void setAlternateImage(std::shared_ptr<NSImage> image) { alternateImage_ = std::move(image); setNeedsDisplay(); }
  NSCellImagePosition imagePosition() const { return imagePosition_; }
  void setImagePosition(NSCellImagePosition position) { imagePosition_ = position; }
  const std::shared_ptr<NSColor>& contentTintColor() const { return contentTintColor_; }
  void setContentTintColor(std::shared_ptr<NSColor> color) { contentTintColor_ = std::move(color); }

  int state() const { return state_; }
  virtual void setState(int state);
  bool allowsMixedState() const { return allowsMixedState_; }
  void setAllowsMixedState(bool on) { allowsMixedState_ = on; }
  NSButtonType buttonType() const { return type_; }
  void setButtonType(NSButtonType type) { type_ = type; }
  bool isBordered() const { return bordered_; }
  void setBordered(bool on) { bordered_ = on; }
  // Drawn only while bordered; a borderless button draws its content alone.
  NSBezelStyle bezelStyle() const { return bezelStyle_; }
  void setBezelStyle(NSBezelStyle style) {
    bezelStyle_ = style;
    setNeedsDisplay();
  }
  const std::string& keyEquivalent() const { return keyEquivalent_; }
  void setKeyEquivalent(std::string key) { keyEquivalent_ = std::move(key); }
  std::uint64_t keyEquivalentModifierMask() const { return keyModifiers_; }
  void setKeyEquivalentModifierMask(std::uint64_t mask) { keyModifiers_ = mask; }
  // The cell's highlight mask (how a pressed button looks), kept as set.
  long highlightsBy() const { return highlightsBy_; }
  void setHighlightsBy(long mask) { highlightsBy_ = mask; }

  std::string stringValue() const override;
  void setStringValue(const std::string& value) override;
  void performClick(const rt::ObjectPtr& sender) override;
  bool performKeyEquivalent(NSEvent& event) override;
  // The events that fire the action: by default the mouse going up inside;
  // with NSEventMaskLeftMouseDown, the mouse going down.
  std::uint64_t sendActionOn(std::uint64_t mask);
  std::uint64_t sendActionMask() const { return sendActionMask_; }
  void mouseDown(NSEvent& event) override;
  void mouseUp(NSEvent& event) override;
  gfx::Size intrinsicContentSize() const override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 protected:
  // The image drawn now (the alternate one while highlighted or on, when set).
  std::shared_ptr<NSImage> displayedImage() const;
  bool togglesState() const;
  // The bezel in `b` as its style draws it.
  void drawBezel(gfx::Context& context, const gfx::Rect& b) const;

 private:
  std::string title_;
  std::shared_ptr<NSAttributedString> attributedTitle_;
  std::string alternateTitle_;
  std::shared_ptr<NSImage> image_;
  std::shared_ptr<NSImage> alternateImage_;
  NSCellImagePosition imagePosition_ = NSCellImagePosition::ImageLeft;
  std::shared_ptr<NSColor> contentTintColor_;
  int state_ = NSControlStateValueOff;
  bool allowsMixedState_ = false;
  bool tracking_ = false;              // between a mouse-down and its mouse-up
  bool highlightBeforePress_ = false;
  NSButtonType type_ = NSButtonType::MomentaryPushIn;
  bool bordered_ = true;
  NSBezelStyle bezelStyle_ = NSBezelStyle::Rounded;
  std::string keyEquivalent_;
  std::uint64_t keyModifiers_ = 0;
  long highlightsBy_ = 0;
  std::uint64_t sendActionMask_ = NSEventMaskLeftMouseUp;
};

class NSPopUpButton : public NSButton {
  RT_CLASS(NSPopUpButton)
 public:
  explicit NSPopUpButton(gfx::Rect frame = {}, bool pullsDown = false);

  const std::shared_ptr<NSMenu>& menu() const { return menu_; }
  void setMenu(std::shared_ptr<NSMenu> menu);
  bool pullsDown() const { return pullsDown_; }
  void setPullsDown(bool on) { pullsDown_ = on; }

  // Adding a title already present moves that item to the end, as the host does.
  void addItemWithTitle(const std::string& title);
  void addItemsWithTitles(const std::vector<std::string>& titles);
  void insertItemWithTitle(const std::string& title, long index);
  void removeItemAtIndex(long index);
  void removeAllItems();
  const std::vector<std::shared_ptr<NSMenuItem>>& itemArray() const { return menu_->items(); }
  long numberOfItems() const { return menu_->numberOfItems(); }
  std::shared_ptr<NSMenuItem> itemAtIndex(long index) const { return menu_->itemAtIndex(index); }
  std::shared_ptr<NSMenuItem> itemWithTitle(std::string_view title) const { return menu_->itemWithTitle(title); }
  std::shared_ptr<NSMenuItem> lastItem() const { return menu_->itemAtIndex(numberOfItems() - 1); }
  std::vector<std::string> itemTitles() const;
  long indexOfItemWithTitle(std::string_view title) const { return menu_->indexOfItemWithTitle(title); }
  long indexOfItemWithTag(long tag) const;
  long indexOfItemWithRepresentedObject(const rt::Value& object) const;

  void selectItem(const std::shared_ptr<NSMenuItem>& item);
  void selectItemAtIndex(long index);  // out of range: no selection
  bool selectItemWithTitle(std::string_view title);
  bool selectItemWithTag(long tag);
  std::shared_ptr<NSMenuItem> selectedItem() const;
  long indexOfSelectedItem() const;
  std::string titleOfSelectedItem() const;
  long selectedTag() const;
  // The user picks an item from the open menu.
  void selectItemAtIndexAndSendAction(long index);

  std::string title() const override;
  void setTitle(std::string title) override;
  void performClick(const rt::ObjectPtr& sender) override;  // opens the menu: headless, nothing chosen
  void mouseDown(NSEvent& event) override;
  void mouseUp(NSEvent& event) override;
  gfx::Size intrinsicContentSize() const override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
  // How often the menu was opened (tests).
  int menuOpenCount() const { return menuOpens_; }

 private:
  std::shared_ptr<NSMenu> menu_;
  bool pullsDown_ = false;
  std::weak_ptr<NSMenuItem> selected_;
  int menuOpens_ = 0;
};

enum class NSSegmentSwitchTracking { SelectOne = 0, SelectAny = 1, Momentary = 2 };

class NSSegmentedControl : public NSControl {
  RT_CLASS(NSSegmentedControl)
 public:
  using NSControl::NSControl;

  long segmentCount() const { return static_cast<long>(segments_.size()); }
  void setSegmentCount(long count);
  void setLabel(std::string label, long segment);
  std::string labelForSegment(long segment) const;
  void setImage(std::shared_ptr<NSImage> image, long segment);
  std::shared_ptr<NSImage> imageForSegment(long segment) const;
  void setTag(long tag, long segment);
  long tagForSegment(long segment) const;
  void setWidth(double width, long segment);  // 0: shares the free width
  double widthForSegment(long segment) const;
  void setEnabled(bool enabled, long segment);
  bool isEnabledForSegment(long segment) const;
  using NSControl::setEnabled;
  using NSControl::setTag;

  NSSegmentSwitchTracking trackingMode() const { return tracking_; }
  void setTrackingMode(NSSegmentSwitchTracking mode) { tracking_ = mode; }
  virtual long selectedSegment() const;
  virtual void setSelectedSegment(long segment);  // out of range: deselects all
  virtual bool selectSegmentWithTag(long tag);
  bool isSelectedForSegment(long segment) const;
  void setSelected(bool selected, long segment);
  // Kept for the drawing code; null: the system's colour.
  const std::shared_ptr<NSColor>& selectedSegmentBezelColor() const { return selectedBezel_; }
  void setSelectedSegmentBezelColor(std::shared_ptr<NSColor> color) { selectedBezel_ = std::move(color); }

  // The user clicks a segment.
  void clickSegment(long segment);
  // The segment under a point of the bounds, or -1.
  long segmentAtPoint(gfx::Point point) const;
  // Each segment's rectangle in the bounds.
  gfx::Rect rectForSegment(long segment) const;

  void mouseDown(NSEvent& event) override;
  gfx::Size intrinsicContentSize() const override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  struct Segment {
    std::string label;
    std::shared_ptr<NSImage> image;
    long tag = 0;
    double width = 0;
    bool enabled = true;
    bool selected = false;
  };
  bool valid(long segment) const { return segment >= 0 && segment < segmentCount(); }
  std::vector<Segment> segments_;
  NSSegmentSwitchTracking tracking_ = NSSegmentSwitchTracking::SelectOne;
  std::shared_ptr<NSColor> selectedBezel_;
};

}  // namespace appkit
