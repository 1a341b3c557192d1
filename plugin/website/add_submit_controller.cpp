/*
 * Builds the submit sheet's controls in code on top of the share controller's layout. It fills
 * them either from a selected layer's stored submit action or from the current selection and
 * account. Save is allowed only when validForm passes. Control runs from viewWillAppear to
 * updateForLayer, or to updatePopupButton and updateEmail; Save then runs validForm and goes
 * either to alertError or to the delegate followed by dismissal. errorMessage_ is the state
 * validForm and alertError share, so validForm must run before alertError has anything to show.
 */
#include "plugin/website/add_submit_controller.h"

#include <initializer_list>
#include <utility>

#include "platform/appkit/alert.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/responder.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/auth.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/document_selection.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_actions.h"
#include "plugin/model/action.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/help_controller.h"

namespace zelto {

RT_DEFINE_CLASS(TPAddSubmitController, TDShareController, "setDelegate:", "setSelectedLayer:", "updateForLayer",
                "updatePopupButton:selectedID:", "updateEmail", "validForm", "savePressed:", "alertError",
                "helpPressed:", "errorMessage")

namespace {

constexpr const char* kAlertIcon = "osx_icon_forApp";

using appkit::NSControlStateValueOff;
using appkit::NSControlStateValueOn;

// A null box is ignored, so a missing outlet never stops the rest of the fill.
void setOn(const std::shared_ptr<appkit::NSButton>& box, bool on) {
  if (box) box->setState(on ? NSControlStateValueOn : NSControlStateValueOff);
}

// An unset field reads as empty, which validForm then treats as a missing entry.
std::string text(const std::shared_ptr<appkit::NSTextField>& field) {
  return field ? field->stringValue() : std::string();
}

// Unset and empty both count as off: an action whose email is "" opens with the e-mail box
// unticked.
bool isSet(const std::optional<std::string>& value) { return value && !value->empty(); }

// The first stored submit action of the layer; null when it has none.
std::shared_ptr<TDModelSubmitAction> firstSubmitAction(const std::shared_ptr<sketch::MSLayer>& layer) {
  // Actions that fail the cast to TDModelSubmitAction are passed over, and the first one that
  // casts is returned.
  if (auto actions = tp_actionsOfClass(layer, TDModelSubmitAction::modelClass()))
    for (const auto& action : *actions)
      if (auto submit = std::dynamic_pointer_cast<TDModelSubmitAction>(action)) return submit;
  return nullptr;
}

// The placeholder item represents no artboard, so selectedArtboard answers null until
// updatePopupButton replaces the items.
std::shared_ptr<appkit::NSPopUpButton> addArtboardPopup(appkit::NSView& root, gfx::Rect frame) {
  auto popup = std::make_shared<appkit::NSPopUpButton>(frame);
  popup->addItemWithTitle(kSubmitNoArtboardTitle);
  root.addSubview(popup);
  return popup;
}

}  // namespace

std::shared_ptr<sketch::MSArtboardGroup> selectedArtboard(const appkit::NSPopUpButton& popup) {
  auto item = popup.selectedItem();
  // Both the placeholder item and an empty pop-up end here with null.
  if (!item || !item->representedObject().isObject()) return nullptr;
  return item->representedObject().as<sketch::MSArtboardGroup>();
}

TPAddSubmitController::TPAddSubmitController() {
  // Routes the Save button's "savePressed:" action to this controller.
  setActionHandler("savePressed:", [this](const rt::ObjectPtr& s) { savePressed(s); });
}

void TPAddSubmitController::addControls(appkit::NSView& root) {
  root.setFrame({0, 0, 480, 300});
  auto box = [&](const char* label, gfx::Rect frame, std::weak_ptr<appkit::NSButton>& outlet) {
    auto checkbox = appkit::NSButton::checkboxWithTitle(label);
    checkbox->setFrame(frame);
    root.addSubview(checkbox);
    // The outlet is weak; after addSubview the view hierarchy holds the checkbox, so the outlet
    // lives as long as the view.
    outlet = checkbox;
  };
  auto field = [&](const char* placeholder, gfx::Rect frame, std::weak_ptr<appkit::NSTextField>& outlet) {
    auto entry = std::make_shared<TDTextField>(frame);
    entry->setPlaceholderString(placeholder);
    root.addSubview(entry);
    outlet = entry;
  };
  addSheetLabel(root, {20, 266, 440, 18})->setStringValue("Submit Button");
  // The e-mail and list rows sit 36 points apart; each field is 3 points lower than its box
  // because it is 24 tall against the box's 18.
  box("Send to Email", {20, 232, 150, 18}, emailCheckbox_);
  field("name@example.com", {180, 229, 280, 24}, emailTextField_);
  box("Add to List", {20, 196, 150, 18}, addToListCheckbox_);
  field("Spreadsheet name", {180, 193, 280, 24}, spreadsheetNameTextField_);
  addSheetLabel(root, {20, 156, 150, 18})->setStringValue("On Success");
  successArtboardPopup_ = addArtboardPopup(root, {180, 152, 280, 24});
  addSheetLabel(root, {20, 120, 150, 18})->setStringValue("On Failure");
  failureArtboardPopup_ = addArtboardPopup(root, {180, 116, 280, 24});
  // Save reuses the base's perform button, which now sends "savePressed:" to the handler set in
  // the constructor.
  if (auto perform = performButton()) {
    perform->setTitle("Save");
    perform->setAction("savePressed:");
  }
  // The base's link field and sharing parts have no place in this sheet.
  for (const auto& unused : std::initializer_list<std::shared_ptr<appkit::NSView>>{
           textField(), shareButton(), copiedLabel(), errorLabel(), statusLabel(), requireLoginCheckbox(),
           manageAccessButton(), dismissButton(), progressIndicator()})
    setShown(unused, false);
  // Each live control gets an identifier naming its outlet; a control that does not exist is
  // skipped by the null check below.
  const std::pair<const char*, std::shared_ptr<appkit::NSView>> outlets[] = {
      {"emailCheckbox", emailCheckbox()},
      {"emailTextField", emailTextField()},
      {"addToListCheckbox", addToListCheckbox()},
      {"spreadsheetNameTextField", spreadsheetNameTextField()},
      {"successArtboardPopup", successArtboardPopup()},
      {"failureArtboardPopup", failureArtboardPopup()},
      {"performButton", performButton()},
      {"cancelButton", cancelButton()},
      {"helpButton", helpButton()},
  };
  for (const auto& [name, outlet] : outlets)
    if (outlet) outlet->setIdentifier(name);
}

void TPAddSubmitController::viewWillAppear() {
  TDShareController::viewWillAppear();
  tpProtect("-[TPAddSubmitController viewWillAppear]", [&] {
    // A layer given through setSelectedLayer means editing: the sheet is filled from that layer's
    // action and the selection is not consulted.
    if (selectedLayer()) {
      updateForLayer();
      return;
    }
    // Both outcomes start on the artboard of the button being made.
    std::optional<std::string> artboardID;
    // Only the first selected layer counts; with no selection or no parent artboard the id stays
    // empty and neither pop-up chooses an item.
    const auto selection = tp_selectedLayerList(TPHostAccess::currentDocument());
    if (!selection.empty())
      if (auto artboard = selection.front()->parentArtboard()) artboardID = artboard->objectID();
    updatePopupButton(successArtboardPopup(), artboardID);
    updatePopupButton(failureArtboardPopup(), artboardID);
    // The address is prefilled only when creating, so an edited action's stored address is not
    // overwritten.
    updateEmail();
  });
}

void TPAddSubmitController::updatePopupButton(const std::shared_ptr<appkit::NSPopUpButton>& popup,
                                              const std::optional<std::string>& selectedID) {
  tpProtect("-[TPAddSubmitController updatePopupButton:selectedID:]", [&] {
    if (!popup) return;
    // The placeholder and any earlier list are dropped, so a second call does not duplicate
    // artboards.
    popup->removeAllItems();
    // -1 stands for no choice; selectItemAtIndex(-1) then leaves the pop-up with nothing selected.
    long chosen = -1;
    if (auto page = TPHostAccess::currentPage()) {
      // Items are added to the menu itself: artboards may share a name, and
      // each must keep its own item.
      for (const auto& artboard : page->artboards()) {
        auto item = appkit::NSMenuItem::make(artboard->name());
        item->setRepresentedObject(rt::Value(std::static_pointer_cast<rt::Object>(artboard)));
        popup->menu()->addItem(item);
        // After the third item is added numberOfItems is 3, so a match there sets chosen to 2.
        if (selectedID && artboard->objectID() == *selectedID) chosen = popup->numberOfItems() - 1;
      }
    }
    popup->selectItemAtIndex(chosen);
  });
}

void TPAddSubmitController::updateEmail() {
  tpProtect("-[TPAddSubmitController updateEmail]", [&] {
    // The cached user is read; when none was fetched the value is not a string and the field keeps
    // what it had.
    const rt::Value email = TPAPIClient::sharedClient()->lastFetchedUser()["email"];
    if (!email.isString() || email.string().empty() || isAnonymousAccountEmail(email.string())) return;
    if (auto field = emailTextField()) field->setStringValue(email.string());
  });
}

void TPAddSubmitController::updateForLayer() {
  tpProtect("-[TPAddSubmitController updateForLayer]", [&] {
    auto layer = selectedLayer();
    auto action = layer ? firstSubmitAction(layer) : nullptr;
    // Without a layer or a submit action the sheet keeps its storyboard state.
    if (!action) return;
    setOn(emailCheckbox(), isSet(action->email));
    setOn(addToListCheckbox(), isSet(action->spreadsheet));
    // An absent name or address empties its field instead of leaving earlier text in it.
    if (auto field = spreadsheetNameTextField()) field->setStringValue(action->spreadsheet.value_or(""));
    if (auto field = emailTextField()) field->setStringValue(action->email.value_or(""));
    // Without a stored id the pop-up is not refilled and keeps its placeholder item.
    if (action->successScreenID) updatePopupButton(successArtboardPopup(), action->successScreenID);
    if (action->failureScreenID) updatePopupButton(failureArtboardPopup(), action->failureScreenID);
  });
}

bool TPAddSubmitController::validForm() {
  return tpProtect("-[TPAddSubmitController validForm]", false, [&] {
    // Cleared first so that a passing check leaves errorMessage empty, which alertError relies on.
    errorMessage_.clear();
    const bool email = checkboxIsOn(emailCheckbox());
    const bool list = checkboxIsOn(addToListCheckbox());
    const std::string address = text(emailTextField());
    // The checks stop at the first failure. With both boxes off the no-action message wins even if
    // the address is bad. With e-mail on and the field empty the invalid-address message is given.
    // A spreadsheet name is checked only when its box is on.
    if (!email && !list)
      errorMessage_ = kSubmitNoActionMessage;
    else if (email && (address.empty() || !isValidEmail(address)))
      errorMessage_ = kSubmitInvalidEmailMessage;
    else if (list && text(spreadsheetNameTextField()).empty())
      errorMessage_ = kSubmitEmptySpreadsheetMessage;
    return errorMessage_.empty();
  });
}

void TPAddSubmitController::savePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPAddSubmitController savePressed:]", [&] {
    // A failed check keeps the sheet open with the entries as typed; the beep and the alert are
    // the only feedback.
    if (!validForm()) {
      appkit::NSBeep();
      alertError();
      return;
    }
    // A strong reference keeps this controller alive while the delegate reads the controls and
    // while dismissal runs.
    auto self = std::static_pointer_cast<TPAddSubmitController>(shared_from_this());
    // The delegate is told before dismissal so it can still read the controls; with no delegate
    // the sheet just closes.
    if (auto receiver = delegate()) receiver->controllerDidSave(*self);
    dismissController(self);
  });
}

void TPAddSubmitController::alertError() {
  tpProtect("-[TPAddSubmitController alertError]", [&] {
    // Nothing is shown after a passing validForm.
    if (errorMessage_.empty()) return;
    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setAlertStyle(appkit::NSAlertStyle::Warning);
    alert->setIcon(kAlertIcon);
    alert->addButtonWithTitle("OK");
    alert->setMessageText(errorMessage_);
    // isViewLoaded is checked first so asking for the window never loads the view; without a
    // window the alert goes on sheetWindow().
    auto window = isViewLoaded() ? view()->window() : nullptr;
    alert->beginSheetModalForWindow(window ? window : sheetWindow(), nullptr);
  });
}

void TPAddSubmitController::helpPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPAddSubmitController helpPressed:]", [&] {
    // The sender is the anchor only when it is a view; otherwise a null view is passed.
    TDHelpController::showWithText(kAddSubmitHelpText, std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

void TPAddSubmitController::textFieldDidBecomeFirstResponder(TDTextField&) {}

}  // namespace zelto
