#pragma once
// The page text sheet: one free-text value of the current page, the
// site's custom meta tags or its font fallbacks. One class serves both;
// each "Starlane" scene sets which page value it edits (`fieldName`) and
// the help it offers. The value is a plain entry of the page's property
// dictionary, copied by key into the exported app; the sheet neither reads
// nor checks it, except that curly double quotes become plain ones (they
// would break the HTML and CSS the text ends up in).
//
// A new controller is made for every opening; the value lives only on the
// page in the host document.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/view_controller.h"

namespace appkit {
class NSButton;
class NSTextField;
class NSTextView;
}  // namespace appkit

namespace zelto {

inline constexpr const char* kAppFieldMetaScene = "TPAppFieldControllerMeta";
inline constexpr const char* kAppFieldFontScene = "TPAppFieldControllerFont";

class TPAppFieldController : public appkit::NSViewController {
  RT_CLASS(TPAppFieldController)
 public:
  // The controller as the scene of that identifier sets it up.
  static std::shared_ptr<TPAppFieldController> sceneWithIdentifier(std::string_view identifier);

  const std::string& fieldName() const { return fieldName_; }
  void setFieldName(std::string name) { fieldName_ = std::move(name); }
  const std::string& helpText() const { return helpText_; }
  void setHelpText(std::string text) { helpText_ = std::move(text); }
  // The editors the scene has (either or both); the view tree owns them.
  std::shared_ptr<appkit::NSTextView> textView() const { return textView_.lock(); }
  void setTextView(const std::shared_ptr<appkit::NSTextView>& view) { textView_ = view; }
  std::shared_ptr<appkit::NSTextField> textField() const { return textField_.lock(); }
  void setTextField(const std::shared_ptr<appkit::NSTextField>& field) { textField_ = field; }
  std::shared_ptr<appkit::NSButton> helpButton() const { return helpButton_.lock(); }

  // Loads the current page's value (empty when none) into the editors.
  void viewDidAppear() override;
  // Stores the editor's text on the current page (the text view's when the
  // scene has one), then closes. Empty text removes the entry.
  void savePressed(const rt::ObjectPtr& sender);
  void cancelPressed(const rt::ObjectPtr& sender);
  // The help text in a popover; without one, the website tools' guide.
  void helpPressed(const rt::ObjectPtr& sender);
  // The page in a transient help popover of 480 × 390 points to the left
  // of the sender.
  void showHelpWithURL(const std::string& url, const std::shared_ptr<appkit::NSView>& sender);

  void loadView() override;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  friend struct AppFieldScene;
  // The scene's layout: a text view (multi-line) or a text field.
  bool multiLine_ = false;
  std::string fieldName_;
  std::string helpText_;
  std::weak_ptr<appkit::NSTextView> textView_;
  std::weak_ptr<appkit::NSTextField> textField_;
  std::weak_ptr<appkit::NSButton> helpButton_;
};

// The text as stored: no value for an empty text, and “ and ” as ".
std::optional<std::string> pageTextForStoring(const std::string& typed);

}  // namespace zelto
