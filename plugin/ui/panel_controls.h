#pragma once
// The panel's custom-drawn controls: a pop-up button, a segmented control
// and a tall properties button that give the panel its flat look in the
// bright and dark themes, and a button whose colours are theme colour names.
//
// The three drawn controls replace the kit's drawing entirely, take every
// colour from the shared TPUITheme at each drawing, and lay out top-down
// (they are flipped, as the host's controls are).
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image.h"

namespace zelto {

class TPPanelPopUpButton : public appkit::NSPopUpButton {
  RT_CLASS(TPPanelPopUpButton)
 public:
  using NSPopUpButton::NSPopUpButton;

  // Draw a box around the title.
  bool tpBordered() const { return tpBordered_; }
  void setTpBordered(bool on) { tpBordered_ = on; setNeedsDisplay(); }
  // Small semibold title font, set again at every drawing.
  bool isPanelTitle() const { return isPanelTitle_; }
  void setIsPanelTitle(bool on) { isPanelTitle_ = on; setNeedsDisplay(); }

  // The up/down arrows drawn now: the dark image for a bordered button in
  // the dark theme or while highlighted, else the normal one. Both are read
  // once per process; null when the bundle lacks them.
  std::shared_ptr<appkit::NSImage> arrowImage() const;
  // Where the title goes for the bounds (the arrow image's width counts).
  gfx::Rect titleRect() const;

  bool isFlipped() const override { return true; }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  bool tpBordered_ = false;
  bool isPanelTitle_ = false;
};

class TPSolidSegmented : public appkit::NSSegmentedControl {
  RT_CLASS(TPSolidSegmented)
 public:
  using NSSegmentedControl::NSSegmentedControl;

  // No segment shown as selected; the underlying selection is kept.
  bool selectNone() const { return selectNone_; }
  void setSelectNone(bool on);

  // An index out of range turns select-none on and keeps the selection.
  void setSelectedSegment(long segment) override;
  // -1 while select-none is on.
  long selectedSegment() const override;
  bool selectSegmentWithTag(long tag) override;

  void awakeFromNib() override;
  bool isFlipped() const override { return true; }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  bool selectNone_ = false;
};

// An icon box 20 points high at the top and a caption below it; drawn at
// half opacity while disabled.
class TPPropertiesButton : public appkit::NSButton {
  RT_CLASS(TPPropertiesButton)
 public:
  using NSButton::NSButton;

  void setEnabled(bool enabled) override;
  bool isFlipped() const override { return true; }
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
};

// Title and background colours named by theme colour names, with separate
// names for the on state. The theme is applied on waking, on every title or
// state change, and by `applyTheme`; a theme change alone repaints nothing.
class TPTintButton : public appkit::NSButton {
  RT_CLASS(TPTintButton)
 public:
  using NSButton::NSButton;

  const std::shared_ptr<appkit::NSColor>& titleTintColor() const { return titleTintColor_; }
  void setTitleTintColor(std::shared_ptr<appkit::NSColor> color) { titleTintColor_ = std::move(color); }
  const std::optional<std::string>& bgColorName() const { return bgColorName_; }
  void setBgColorName(std::optional<std::string> name) { bgColorName_ = std::move(name); }
  const std::optional<std::string>& bgOnColorName() const { return bgOnColorName_; }
  void setBgOnColorName(std::optional<std::string> name) { bgOnColorName_ = std::move(name); }
  const std::optional<std::string>& titleColorName() const { return titleColorName_; }
  void setTitleColorName(std::optional<std::string> name) { titleColorName_ = std::move(name); }
  const std::optional<std::string>& titleOnColorName() const { return titleOnColorName_; }
  void setTitleOnColorName(std::optional<std::string> name) { titleOnColorName_ = std::move(name); }
  // The title colour last applied.
  const std::shared_ptr<appkit::NSColor>& titleColor() const { return titleColor_; }
  void setTitleColor(std::shared_ptr<appkit::NSColor> color);

  void awakeFromNib() override;
  void setTitle(std::string title) override;
  void setState(int state) override;
  void applyTheme();

 private:
  void refreshTitle();
  bool hasThemeNames() const { return titleColorName_ || bgColorName_; }

  std::shared_ptr<appkit::NSColor> titleTintColor_;
  std::optional<std::string> bgColorName_;
  std::optional<std::string> bgOnColorName_;
  std::optional<std::string> titleColorName_;
  std::optional<std::string> titleOnColorName_;
  std::shared_ptr<appkit::NSColor> titleColor_;
};

}  // namespace zelto
