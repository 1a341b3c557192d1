#pragma once
// The submit button sheet: what a website form's submit button does with
// the form. It is e-mailed to an address, added to a named spreadsheet
// list, or both; the success and failure pop-ups choose the artboards shown
// after the submit (each item titled by its artboard and representing it).
//
// The sheet only validates and reports: its delegate (the website form
// tool) reads the six controls and builds the submit action itself. An
// address or a list name whose box is off is neither checked nor used.
//
// Opening to create, both pop-ups list the current page's artboards with
// the selection's own artboard chosen, and the e-mail field gets the
// account's address unless it is a generated one. Opening to edit fills the
// sheet from the layer's first submit action; a pop-up whose artboard the
// action does not name keeps the storyboard's contents, so saving names no
// artboard there.
//
// Scene "TPAddSubmitController" of the storyboard "Starlane", presented as
// a sheet of the current window's side panel. A failed save beeps and tells
// why in an alert on the sheet, which stays up with the user's entries;
// Cancel hands nothing on.
#include <memory>
#include <optional>
#include <string>

#include "plugin/cloud/share_controller.h"

namespace appkit {
class NSButton;
class NSPopUpButton;
class NSTextField;
}  // namespace appkit
namespace sketch {
class MSArtboardGroup;
class MSLayer;
}  // namespace sketch

namespace zelto {

class TPAddSubmitController;

inline constexpr const char* kAddSubmitControllerIdentifier = "TPAddSubmitController";
inline constexpr const char* kAddSubmitHelpText =
    "Marking a layer as a Submit button, will make it clickable, and allow your users to fill and send you forms.\n"
    "In example, when you want users to contact through your website.";
inline constexpr const char* kSubmitNoActionMessage = "At least one action required (Email / List)";
inline constexpr const char* kSubmitInvalidEmailMessage = "Invalid Email Address";
inline constexpr const char* kSubmitEmptySpreadsheetMessage = "Empty Spreadsheet Name";
// What the pop-ups show before they are filled.
inline constexpr const char* kSubmitNoArtboardTitle = "None";

class TPAddSubmitControllerDelegate {
 public:
  virtual ~TPAddSubmitControllerDelegate() = default;
  // The entries passed `validForm`; the sheet closes after this.
  virtual void controllerDidSave(TPAddSubmitController& controller) = 0;
};


class TPAddSubmitController : public TDShareController {
  RT_CLASS(TPAddSubmitController)
 public:
  TPAddSubmitController();

  std::shared_ptr<TPAddSubmitControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPAddSubmitControllerDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<sketch::MSLayer> selectedLayer() const { return selectedLayer_.lock(); }
  void setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) { selectedLayer_ = layer; }
  // The message of the last failed validation; empty after a valid one.
  const std::string& errorMessage() const { return errorMessage_; }

  // Weak outlets: the sheet's view holds them.
  std::shared_ptr<appkit::NSButton> emailCheckbox() const { return emailCheckbox_.lock(); }
  std::shared_ptr<appkit::NSTextField> emailTextField() const { return emailTextField_.lock(); }
  std::shared_ptr<appkit::NSButton> addToListCheckbox() const { return addToListCheckbox_.lock(); }
  std::shared_ptr<appkit::NSTextField> spreadsheetNameTextField() const { return spreadsheetNameTextField_.lock(); }
  std::shared_ptr<appkit::NSPopUpButton> successArtboardPopup() const { return successArtboardPopup_.lock(); }
  std::shared_ptr<appkit::NSPopUpButton> failureArtboardPopup() const { return failureArtboardPopup_.lock(); }

  // Fills the sheet from the selected layer's first submit action.
  void updateForLayer();
  // Refills the pop-up with the current page's artboards, in page order,
  // choosing the last one whose objectID is `selectedID` (none chosen when
  // none is, or without an id).
  void updatePopupButton(const std::shared_ptr<appkit::NSPopUpButton>& popup,
                         const std::optional<std::string>& selectedID);
  // Puts the account's address into the e-mail field, unless it is a
  // generated one; the boxes stay as they are.
  void updateEmail();
  // Checks the entries in order, keeping the first failure's message.
  bool validForm();
  void savePressed(const rt::ObjectPtr& sender);
  // Shows `errorMessage` in a warning alert on the sheet's window.
  void alertError();
  void helpPressed(const rt::ObjectPtr& sender) override;
  // The fields take typing, not sharing: focusing one leaves the pasteboard
  // alone.
  void textFieldDidBecomeFirstResponder(TDTextField& field) override;

  void viewWillAppear() override;

 protected:
  void addControls(appkit::NSView& root) override;

 private:
  std::weak_ptr<TPAddSubmitControllerDelegate> delegate_;
  std::weak_ptr<sketch::MSLayer> selectedLayer_;
  std::string errorMessage_;
  std::weak_ptr<appkit::NSButton> emailCheckbox_;
  std::weak_ptr<appkit::NSTextField> emailTextField_;
  std::weak_ptr<appkit::NSButton> addToListCheckbox_;
  std::weak_ptr<appkit::NSTextField> spreadsheetNameTextField_;
  std::weak_ptr<appkit::NSPopUpButton> successArtboardPopup_;
  std::weak_ptr<appkit::NSPopUpButton> failureArtboardPopup_;
};

// The artboard a pop-up's chosen item represents; null when no item is
// chosen or it represents none.
std::shared_ptr<sketch::MSArtboardGroup> selectedArtboard(const appkit::NSPopUpButton& popup);

}  // namespace zelto
