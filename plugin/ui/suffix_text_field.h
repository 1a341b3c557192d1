#pragma once
// The small numeric fields of the panels and inspectors: the value followed
// by a unit suffix, arrow-key stepping, an optional floor at 0 and cap, and
// a "Multiple" state for selections holding different values.
//
// Contract: the field's text is the value followed by the suffix;
// `stringValue` answers it without the suffix, and the numeric getters read
// its leading number (0 for text that is no number). Every setter goes
// through the cap and the suffix. A value change made by the program
// (arrows, scrubbing) is announced with `notifyAboutChange`; the target's
// action then runs on a later run loop turn.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/control.h"
#include "platform/appkit/text_field.h"

namespace zelto {

class TDSuffixTextField : public appkit::NSTextField, public appkit::NSTextFieldDelegate {
  RT_CLASS(TDSuffixTextField)
 public:
  explicit TDSuffixTextField(gfx::Rect frame = {});

  const std::string& suffix() const { return suffix_; }
  void setSuffix(std::string suffix) { suffix_ = std::move(suffix); }
  // Switched on whenever the value changes.
  std::shared_ptr<appkit::NSButton> buttonToSetOnChange() const { return buttonToSetOnChange_; }
  void setButtonToSetOnChange(std::shared_ptr<appkit::NSButton> button) { buttonToSetOnChange_ = std::move(button); }
  bool forbidNegativeValues() const { return forbidNegativeValues_; }
  void setForbidNegativeValues(bool on) { forbidNegativeValues_ = on; }
  bool allowUpDownArrows() const { return allowUpDownArrows_; }
  void setAllowUpDownArrows(bool on) { allowUpDownArrows_ = on; }
  // 0: a step of 1.
  float arrowsStep() const { return arrowsStep_; }
  void setArrowsStep(float step) { arrowsStep_ = step; }
  // 0: no maximum.
  float maxValue() const { return maxValue_; }
  void setMaxValue(float value) { maxValue_ = value; }
  // Two decimals instead of one.
  bool allowLongFriction() const { return allowLongFriction_; }
  void setAllowLongFriction(bool on) { allowLongFriction_ = on; }
  bool showMultipleValues() const { return showMultipleValues_; }
  // On: empty text under the placeholder "Multiple"; off: empty placeholder.
  void setShowMultipleValues(bool on);

  // No number empties the text.
  void setNumberValue(std::optional<double> number);
  void setFloatValue(float value) { setNumberValue(static_cast<double>(value)); }
  void setIntegerValue(long value) { setNumberValue(static_cast<double>(value)); }
  void setDoubleValue(double value) override { setNumberValue(value); }
  void setStringValue(const std::string& value) override;
  std::string stringValue() const override;
  // Empty stays empty; anything else carries the suffix.
  void setPlaceholderString(std::string placeholder) override;
  std::string stringByAddingSuffix(const std::string& text) const;

  void notifyAboutChange();
  // The field itself or its field editor is the key window's first responder.
  bool isFirstResponder() const;
  // The view-wide dark-mode switch, plus the theme's property field colours.
  void setFollowDarkMode(bool follow);

  void awakeFromNib() override;
  bool performKeyEquivalent(appkit::NSEvent& event) override;
  void textDidChange(appkit::NSTextView& text) override;
  bool textShouldEndEditing(appkit::NSTextView& text) override;
  // As its own delegate: Return ends editing.
  bool controlDoCommandBySelector(appkit::NSControl& control, appkit::NSTextView& text,
                                  std::string_view selector) override;

 protected:
  // The text as stored, suffix included.
  std::string rawText() const { return NSTextField::stringValue(); }

 private:
  void becomeOwnDelegateIfNone();
  void switchOnChangeButton();

  std::string suffix_;
  std::shared_ptr<appkit::NSButton> buttonToSetOnChange_;
  bool forbidNegativeValues_ = false;
  bool allowUpDownArrows_ = false;
  float arrowsStep_ = 0;
  float maxValue_ = 0;
  bool allowLongFriction_ = false;
  bool showMultipleValues_ = false;
};

// A numeric field with a coloured line along its bottom edge, shown while
// the value is at least 1.
class TPBorderColoredTextField : public TDSuffixTextField {
  RT_CLASS(TPBorderColoredTextField)
 public:
  using TDSuffixTextField::TDSuffixTextField;

  // Made on first use, sized to the field at that moment.
  const std::shared_ptr<appkit::NSView>& bottomBorder();
  const std::shared_ptr<appkit::NSColor>& enabledBorderColor() const { return enabledBorderColor_; }
  void setEnabledBorderColor(std::shared_ptr<appkit::NSColor> color) { enabledBorderColor_ = std::move(color); }

  void setStringValue(const std::string& value) override;

 private:
  std::shared_ptr<appkit::NSView> bottomBorder_;
  std::shared_ptr<appkit::NSColor> enabledBorderColor_;
};

// The cell the property fields draw with: the text keeps 2 points off
// either side.
class TPPropertyTextFieldCell : public rt::Object {
  RT_CLASS(TPPropertyTextFieldCell)
 public:
  gfx::Rect drawingRectForBounds(const gfx::Rect& bounds) const;
};

}  // namespace zelto
