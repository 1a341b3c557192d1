#pragma once
// The hover effect sheet: CSS declarations applied while the pointer is
// over the selected layers on the exported website, with an easing curve
// and a duration, stored on each layer as "hover". It works as the web
// animation sheet does (animation_controller.h): its page "hover.html"
// offers effects as "hover://" links and shows the layer's picture.
//
// Save checks the CSS first (`validCss`): rows of declarations without
// braces, each row ending in ";" and holding a ":". A failed check shows
// an alert on the sheet and stores nothing; the sheet stays open.
#include <memory>
#include <optional>
#include <string>

#include "plugin/website/animation_controller.h"

namespace zelto {

class TDModelHover;

inline constexpr const char* kHoverBracesMessage =
    "Your css will be placed on the selected layer's hover part, no curly brackets required '{' '}'.";

class TPHoverController : public TPWebEditorController {
  RT_CLASS(TPHoverController)
 public:
  TPHoverController();

  // Outlets (the root view holds them).
  std::shared_ptr<appkit::NSTextView> cssTextView() const { return cssTextView_.lock(); }
  std::shared_ptr<appkit::NSPopUpButton> curvePopup() const { return curvePopup_.lock(); }
  std::shared_ptr<appkit::NSTextField> durationTextField() const { return durationTextField_.lock(); }
  // The message of the last failed check; none after a passed one.
  const std::optional<std::string>& errorMessage() const { return errorMessage_; }

  void updateForLayers() override;
  // Checks the CSS box's text; see the header's note.
  bool validCss();
  // The effect the controls describe.
  std::shared_ptr<TDModelHover> hoverFromControls() const;

  void savePressed(const rt::ObjectPtr& sender);
  void removePressed(const rt::ObjectPtr& sender);
  void helpPressed(const rt::ObjectPtr& sender);

  void loadView() override;
  void viewDidLoad() override;

 protected:
  const char* pageName() const override { return "hover"; }
  const char* previewFileName() const override { return "hoverPreviewImage.png"; }
  bool takePick(const std::string& url) override;

 private:
  std::weak_ptr<appkit::NSTextView> cssTextView_;
  std::weak_ptr<appkit::NSPopUpButton> curvePopup_;
  std::weak_ptr<appkit::NSTextField> durationTextField_;
  std::optional<std::string> errorMessage_;
};

// The check alone: nothing for a text that passes, else its message.
std::optional<std::string> hoverCSSError(const std::string& css);

}  // namespace zelto
