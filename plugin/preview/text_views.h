#pragma once
// The label and text-input live views: an inner text field draws the
// model's text in the model's font, size, colour, alignment, line breaks,
// letter spacing, line height and paragraph spacing, centred vertically by
// measurement; a short click on an already selected view edits the text in
// place, and the end of the edit writes it back with one model update. A
// view bound to a data field shows the data's text instead.
//
// The two are near twins: what they share lives in TDUITextLiveView.
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/text_field.h"
#include "plugin/model/label.h"
#include "plugin/model/text_view.h"
#include "plugin/preview/ui_view.h"

namespace zelto {

class TDUITextLiveView : public TDUIView, public appkit::NSTextFieldDelegate {
  RT_CLASS(TDUITextLiveView)
 public:
  ~TDUITextLiveView() override;
  // Makes the inner and measuring fields, then binds the model.
  void initWithModel(const TDModelViewPtr& model) override;

  std::shared_ptr<appkit::NSTextField> textField() const;
  const std::shared_ptr<appkit::NSTextField>& textSizeHelper() const { return textSizeHelper_; }
  const std::optional<std::string>& dataString() const { return dataString_; }
  bool wasSelectedBeforeStartedDrag() const { return wasSelectedBeforeStartedDrag_; }

  static appkit::NSTextAlignment nsAlignment(std::int32_t code);
  static appkit::NSLineBreakMode nsLinebreak(std::int32_t code);
  // The model's font at its size (11 when it gives none); the system font
  // when no installed font has the name.
  static appkit::NSFont fontForModel(const TDModelWithTextProperties& model);

  virtual std::shared_ptr<appkit::NSAttributedString> attributedString() = 0;
  bool isFirstResponder() const;
  void updateInternalViewFrame() override;
  void viewDidBeginDragging() override;
  void viewDidClick() override;
  void editText();
  void setSelected(bool selected) override;
  void textDidEndEditing(const ns::Notification& notification);
  void textDidChange(const ns::Notification& notification);
  void updateModelAndPostNotification() override;
  void updateFromData() override;

 protected:
  TDModelWithTextProperties* textModel() const;
  // The text to show: the data's, else the model's; while editing, the typed one.
  std::string shownText() const;
  // The attributes of the drawn text in `color`.
  appkit::TextAttributes textAttributes(const std::optional<gfx::Color>& color) const;
  // Alignment and line breaks from the model, as both views apply them.
  void applyAlignment();
  void applyLinebreak();
  void applyColorAndFont();
  virtual const char* editTextActionName() const = 0;
  virtual long measuringLines() const = 0;
  virtual double horizontalInset() const { return 0; }

 private:
  void stopEditing();
  std::shared_ptr<appkit::NSTextField> textSizeHelper_;
  std::optional<std::string> dataString_;
  bool wasSelectedBeforeStartedDrag_ = false;
  std::vector<std::uint64_t> observers_;
};

class TDUILabel : public TDUITextLiveView {
  RT_CLASS(TDUILabel)
 public:
  void updateFromModel() override;
  std::shared_ptr<appkit::NSAttributedString> attributedString() override;

 protected:
  const char* editTextActionName() const override { return "-[TDUILabel editText]"; }
  long measuringLines() const override;
};

class TDUITextView : public TDUITextLiveView {
  RT_CLASS(TDUITextView)
 public:
  void updateFromModel() override;
  std::shared_ptr<appkit::NSAttributedString> attributedString() override;
  std::shared_ptr<appkit::NSAttributedString> attributedPlaceHolder();
  std::shared_ptr<appkit::NSAttributedString> attributedStringWithString(const std::string& string,
                                                                         const std::optional<gfx::Color>& color);
  // Red 187, green 186, blue 194 of 255.
  static gfx::Color defaultPlaceholedrColor();

 protected:
  const char* editTextActionName() const override { return "-[TDUITextView editText]"; }
  long measuringLines() const override { return 1; }
  double horizontalInset() const override;
};

}  // namespace zelto
