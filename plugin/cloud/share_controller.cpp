/*
 * Runs three sheets built on one layout in code. TDShareController lays out the link field, the
 * share button, the spinner, the labels and the dialog buttons, and calls the addControls hook so
 * a subclass adds its own controls before the view is set. TDPresentLinkController opens in an
 * uploading state and fetches a user token. Setting its link switches it to showing that link,
 * which it opens with the token appended. TPFeedbackController adds a text box, an e-mail field
 * and attachment checkboxes, turns the perform button into Send, and sends feedback through the
 * API client. Timed callbacks hold a strong self and put short-lived states back.
 */
#include "plugin/cloud/share_controller.h"

#include "platform/appkit/control.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/sharing_service_picker.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text_view.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/foundation/workspace.h"
#include "platform/sketch/document.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/feedback.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/model/app.h"
#include "plugin/model/app_document.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/help_controller.h"
#include "plugin/ui/image_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TDShareController, TDDialogController, "generateLink", "setLink:", "sharePressed:",
                "textFieldDidBecomeFirstResponder:", "dismissPressed:", "helpPressed:", "setDocument:")
RT_DEFINE_CLASS(TDPresentLinkController, TDShareController, "openPressed:", "manageAccessPressed:",
                "requireLoginPressed:", "showLink", "showError:")
RT_DEFINE_CLASS(TPFeedbackController, TDShareController, "clickedEmail:", "sendFeedbackClicked:")

namespace {

// Delays in seconds for afterDelay: the copied note, the brief success image, the failure state,
// and the feedback answer.
constexpr double kCopiedLabelSeconds = 2;
constexpr double kLinkShownSeconds = 0.2;
constexpr double kUploadFailedSeconds = 1;
constexpr double kFeedbackAnswerSeconds = 3;

constexpr const char* kShareHelpText =
    "You can share your design with the attached link.\nReceivers will be able to launch it using Zelto iPhone/iPad "
    "app.\n\nNote: The link is for the current desgin. You can always create & share an updated links.";
constexpr const char* kFeedbackFailedText = "Failed.. Please try again later or send us an email..";

}  // namespace

void registerShareScenes() {
  // Both scene identifiers build the same link controller class.
  for (const char* scene : {"TDPresentLinkController", "TDTimelinePresentLinkController"})
    appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, scene,
                                             [] { return std::make_shared<TDPresentLinkController>(); });
  appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, "TPFeedbackController",
                                           [] { return std::make_shared<TPFeedbackController>(); });
}

rt::ObjectPtr instantiateShareScene(const std::string& identifier) {
  // Registers before each instantiation, so the scenes exist whoever calls first.
  registerShareScenes();
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
  return tpProtect("instantiateShareScene", rt::ObjectPtr(),
                   [&] { return storyboard->instantiateControllerWithIdentifier(identifier); });
}

// ---- TDShareController ----

TDShareController::TDShareController() {
  setActionHandler("sharePressed:", [this](const rt::ObjectPtr& s) { sharePressed(s); });
  setActionHandler("dismissPressed:", [this](const rt::ObjectPtr& s) { dismissPressed(s); });
  setActionHandler("helpPressed:", [this](const rt::ObjectPtr& s) { helpPressed(s); });
}

void TDShareController::loadView() {
  // addSheetButton and addSheetLabel put each control in root. The controller keeps weak outlets
  // or setter-held references to them.
  auto self = shared_from_this();
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 480, 300});
  auto field = std::make_shared<TDTextField>(gfx::Rect{20, 200, 360, 24});
  root->addSubview(field);
  textField_ = field;
  shareButton_ = addSheetButton(*root, "Share", self, "sharePressed:", {390, 200, 70, 24});
  // One spinner serves as the progress indicator and as the dialog's activity indicator.
  auto progress = std::make_shared<appkit::NSProgressIndicator>(gfx::Rect{20, 240, 16, 16});
  progress->setStyle(appkit::NSProgressIndicatorStyle::Spinning);
  root->addSubview(progress);
  progressIndicator_ = progress;
  // Hidden until the link field becomes first responder.
  copiedLabel_ = addSheetLabel(*root, {20, 176, 200, 18});
  copiedLabel()->setStringValue("Copied to clipboard");
  copiedLabel()->setHidden(true);
  errorLabel_ = addSheetLabel(*root, {20, 150, 440, 18});
  statusLabel_ = addSheetLabel(*root, {44, 240, 416, 18});
  auto checkbox = appkit::NSButton::checkboxWithTitle("Require Login", self, "requireLoginPressed:");
  checkbox->setFrame({20, 120, 200, 18});
  root->addSubview(checkbox);
  requireLoginCheckbox_ = checkbox;
  manageAccessButton_ = addSheetButton(*root, "Manage Access", self, "manageAccessPressed:", {230, 116, 120, 24});
  helpButton_ = addSheetButton(*root, "?", self, "helpPressed:", {430, 16, 30, 28});
  // The result label and image both start hidden, and success or failure paths show them.
  auto result = addSheetLabel(*root, {44, 60, 416, 36});
  result->setHidden(true);
  setResultLabel(result);
  auto image = std::make_shared<appkit::NSImageView>(gfx::Rect{20, 70, 16, 16});
  image->setHidden(true);
  root->addSubview(image);
  setResultImageView(image);
  setActivityIndicator(progress);
  setCancelButton(addSheetButton(*root, "Cancel", self, "cancelButtonClicked:", {140, 16, 90, 28}));
  setDismissButton(addSheetButton(*root, "Done", self, "dismissPressed:", {240, 16, 90, 28}));
  setPerformButton(addSheetButton(*root, "OK", self, "performButtonClicked:", {340, 16, 90, 28}));
  // Runs after the perform, cancel and dismiss buttons are set, so subclasses can change them
  // here. The feedback sheet renames the perform button.
  addControls(*root);
  setView(root);
}

void TDShareController::viewDidLoad() {
  tpProtect("-[TDShareController viewDidLoad]", [&] {
    auto self = std::dynamic_pointer_cast<TDShareController>(shared_from_this());
    // Being the field's delegate is what lets focusing the field copy the link.
    if (auto field = textField()) field->setDelegate(std::static_pointer_cast<TDTextFieldDelegate>(self));
    if (auto share = shareButton()) {
      // The share button fires on mouse-down instead of mouse-up, so the picker opens as soon as
      // it is pressed.
      share->sendActionOn(appkit::NSEventMaskLeftMouseDown);
      share->setImage(tdImageNamed("share"));
    }
  });
}

void TDShareController::generateLink() {
  // Hides the link and share button and spins, for the time a link is being made.
  setShown(textField(), false);
  setShown(shareButton(), false);
  spin(progressIndicator(), true);
}

void TDShareController::setLink(const std::optional<std::string>& link) {
  // nullopt empties the field.
  if (auto field = textField()) field->setStringValue(link.value_or(""));
}

std::string TDShareController::shareMessage() const {
  std::string link = textField() ? textField()->stringValue() : std::string();
  // Example: an app named Shop and link L give "Here is the new design for Shop: L". A missing
  // document, model or name gives "Check this out: L".
  if (document_ && document_->appModel && !document_->appModel->name.empty())
    return "Here is the new design for " + document_->appModel->name + ": " + link;
  return "Check this out: " + link;
}

void TDShareController::sharePressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TDShareController sharePressed:]", [&] {
    auto view = std::dynamic_pointer_cast<appkit::NSView>(sender);
    appkit::NSSharingServicePicker picker({rt::Value(shareMessage())});
    // Anchored below the sender's bounds. A sender that is not a view gives an empty rect and no
    // view.
    picker.showRelativeToRect(view ? view->bounds() : gfx::Rect{}, view, appkit::NSRectEdge::MinY);
  });
}

void TDShareController::textFieldDidBecomeFirstResponder(TDTextField&) {
  tpProtect("-[TDShareController textFieldDidBecomeFirstResponder:]", [&] {
    // Focusing the field replaces the general pasteboard with the field's whole text.
    auto& board = appkit::NSPasteboard::generalPasteboard();
    board.clearContents();
    board.declareTypes({appkit::NSPasteboardTypeString});
    board.setString(textField() ? textField()->stringValue() : std::string(), appkit::NSPasteboardTypeString);
    setShown(copiedLabel(), true);
    auto self = shared_from_this();
    // The strong self keeps the controller alive until the note hides 2 s later.
    afterDelay(kCopiedLabelSeconds, [self, this] { setShown(copiedLabel(), false); });
  });
}

void TDShareController::dismissPressed(const rt::ObjectPtr&) {
  // Does nothing unless the sheet is presented.
  if (auto presenter = presentingViewController())
    presenter->dismissViewController(std::static_pointer_cast<appkit::NSViewController>(shared_from_this()));
}

void TDShareController::helpPressed(const rt::ObjectPtr& sender) {
  TDHelpController::showWithText(kShareHelpText, std::dynamic_pointer_cast<appkit::NSView>(sender));
}

// ---- TDPresentLinkController ----

TDPresentLinkController::TDPresentLinkController() {
  setActionHandler("openPressed:", [this](const rt::ObjectPtr& s) { openPressed(s); });
  setActionHandler("manageAccessPressed:", [this](const rt::ObjectPtr& s) { manageAccessPressed(s); });
  setActionHandler("requireLoginPressed:", [this](const rt::ObjectPtr& s) { requireLoginPressed(s); });
}

void TDPresentLinkController::addControls(appkit::NSView& root) {
  // Sits beside the Manage Access button in the shared layout.
  openButton_ = addSheetButton(root, "Open", shared_from_this(), "openPressed:", {360, 116, 100, 24});
}

void TDPresentLinkController::viewDidLoad() {
  TDShareController::viewDidLoad();
  tpProtect("-[TDPresentLinkController viewDidLoad]", [&] {
    if (auto share = shareButton()) share->setImage(tdImageNamed("share"));
    // Starts in the uploading state: link, share and access controls hidden, spinner on, and the
    // dialog buttons made unusable until showLink.
    setShown(textField(), false);
    setShown(shareButton(), false);
    setShown(progressIndicator(), true);
    setUsable(dismissButton(), false, false);
    setUsable(performButton(), false, false);
    setShown(manageAccessButton(), false);
    setShown(requireLoginCheckbox(), false);
    if (auto status = statusLabel()) status->setStringValue("Uploading...");
    spin(progressIndicator(), true);
    std::weak_ptr<TDPresentLinkController> weak =
        std::static_pointer_cast<TDPresentLinkController>(shared_from_this());
    // The answer is kept as stringOrNone gives it, and the error is ignored. The weak pointer
    // drops an answer that arrives after the sheet is gone.
    TPAPIClient::sharedClient()->generateUserTokenWithCompletion(
        [weak](const rt::Value& token, const std::optional<ns::Error>&) {
          if (auto self = weak.lock())
            self->token_ = stringOrNone(token);
        });
  });
}

void TDPresentLinkController::setLink(const std::optional<std::string>& link) {
  TDShareController::setLink(link);
  // Setting the link is what turns the uploading state into the shown link.
  showLink();
}

void TDPresentLinkController::showLink() {
  tpProtect("-[TDPresentLinkController showLink]", [&] {
    setShown(cancelButton(), false);
    // The success image shows for 0.2 s, then the login checkbox and access button take its place.
    showResultImage(resultImageView(), kSuccessImage);
    setShown(textField(), true);
    setShown(shareButton(), true);
    spin(progressIndicator(), false);
    setShown(statusLabel(), false);
    setUsable(dismissButton(), true, true);
    setUsable(performButton(), true, true);
    // The checkbox is shown on and Manage Access enabled. This method does not read the stored
    // preference.
    if (auto box = requireLoginCheckbox()) box->setState(appkit::NSControlStateValueOn);
    if (auto manage = manageAccessButton()) manage->setEnabled(true);
    auto self = shared_from_this();
    afterDelay(kLinkShownSeconds, [self, this] {
      setShown(resultImageView(), false);
      setShown(requireLoginCheckbox(), true);
      setShown(manageAccessButton(), true);
    });
  });
}

void TDPresentLinkController::openWithToken(const std::string& event, bool manageAccess) {
  tpProtect("-[TDPresentLinkController openWithToken:]", [&] {
    std::string link = textField() ? textField()->stringValue() : std::string();
    // The event is logged on each press, before any token is asked for.
    TPLogging::shared()->logMixpanelEvent(event);
    // Captures the link and flag but not the sheet, so it still opens after the sheet is gone.
    // Without a token the bare link opens.
    auto open = [link, manageAccess](const std::optional<std::string>& token) {
      if (!token) {
        ns::Workspace::shared().openURL(link);
        return;
      }
      // Example: link L without '?' and token T give L?t=T, while L?x=1 gives L?x=1&t=T. Manage
      // Access then appends &manage_access=1.
      std::string url = link + (link.find('?') == std::string::npos ? "?t=" : "&t=") + *token;
      if (manageAccess) url += "&manage_access=1";
      ns::Workspace::shared().openURL(url);
    };
    if (token_) {
      open(token_);
      return;
    }
    // No token arrived (yet): ask again rather than send an empty one.
    std::weak_ptr<TDPresentLinkController> weak =
        std::static_pointer_cast<TDPresentLinkController>(shared_from_this());
    TPAPIClient::sharedClient()->generateUserTokenWithCompletion(
        [weak, open](const rt::Value& token, const std::optional<ns::Error>&) {
          std::optional<std::string> fresh = stringOrNone(token);
          // A fresh token is kept for the next press. The link opens whether or not one came back.
          if (auto self = weak.lock(); self && fresh) self->token_ = fresh;
          open(fresh);
        });
  });
}

void TDPresentLinkController::openPressed(const rt::ObjectPtr&) { openWithToken("Present Link 'Open' Pressed", false); }

void TDPresentLinkController::manageAccessPressed(const rt::ObjectPtr&) {
  openWithToken("Present Link 'Manage Access' Pressed", true);
}

void TDPresentLinkController::requireLoginPressed(const rt::ObjectPtr&) {
  tpProtect("-[TDPresentLinkController requireLoginPressed:]", [&] {
    auto box = requireLoginCheckbox();
    bool on = box && box->state() == appkit::NSControlStateValueOn;
    // Saves the choice under the links require-login default.
    ns::UserDefaults::standard().setObject(kLinksRequireLoginDefault, rt::Value(on));
    // Manage Access is usable only while login is required.
    if (auto manage = manageAccessButton()) manage->setEnabled(on);
    if (requireLoginCheckboxChanged_) requireLoginCheckboxChanged_(on);
    // Logs the choice as 1 for on and 0 for off.
    TPLogging::shared()->logMixpanelEvent("Present Link 'Require Login' Pressed",
                                          rt::Value::dictOf({{"value", on ? 1 : 0}}));
  });
}

void TDPresentLinkController::showError(const ns::Error& error) {
  auto self = shared_from_this();
  // Hops to the main run loop, so it may be called from any thread. The strong self keeps the
  // sheet alive through both delayed steps.
  ns::RunLoop::main().async([self, this, error] {
    tpProtect("-[TDPresentLinkController showError:]", [&] {
      std::string description = error.localizedDescription();
      if (auto status = statusLabel())
        status->setStringValue(description.empty() ? "Upload Failed." : "Upload failed:\n" + description);
      TPLogging::shared()->logErrorWithNSError(error, "-[TDPresentLinkController showError:]");
      setShown(cancelButton(), false);
      showFailureText(resultLabel(), "Upload Failed.");
      showResultImage(resultImageView(), kFailureImage);
      setShown(dismissButton(), false);
      setShown(performButton(), false);
      spin(progressIndicator(), false);
      // After 1 s the failure marks hide and the dismiss button comes back.
      afterDelay(kUploadFailedSeconds, [self, this] {
        setShown(resultLabel(), false);
        setShown(resultImageView(), false);
        setUsable(performButton(), false, true);
        setShown(dismissButton(), true);
      });
    });
  });
}

// ---- TPFeedbackController ----

TPFeedbackController::TPFeedbackController() {
  setActionHandler("clickedEmail:", [this](const rt::ObjectPtr& s) { clickedEmail(s); });
  // Both action names open the support e-mail.
  setActionHandler("clickAction:", [this](const rt::ObjectPtr& s) { clickedEmail(s); });
  setActionHandler("sendFeedbackClicked:", [this](const rt::ObjectPtr& s) { sendFeedbackClicked(s); });
}

void TPFeedbackController::addControls(appkit::NSView& root) {
  auto self = shared_from_this();
  feedbackTextView_ = std::make_shared<appkit::NSTextView>(gfx::Rect{20, 140, 440, 100});
  // The text view is held directly, while the other controls are held through accessors.
  root.addSubview(feedbackTextView_);
  auto email = appkit::NSTextField::textFieldWithString("");
  email->setFrame({20, 250, 440, 24});
  root.addSubview(email);
  userEmailTextField_ = email;
  auto file = appkit::NSButton::checkboxWithTitle("Attach the current Sketch file");
  file->setFrame({20, 110, 300, 18});
  root.addSubview(file);
  sketchFileCheckbox_ = file;
  auto preview = appkit::NSButton::checkboxWithTitle("Attach the last preview link");
  preview->setFrame({20, 90, 300, 18});
  root.addSubview(preview);
  previewLinkCheckbox_ = preview;
  auto support = std::make_shared<TDPointerTextField>(gfx::Rect{20, 280, 300, 18});
  // Shows the configured support address; clicks on it go to this controller.
  support->setStringValue(config::value(config::kSupportEmail));
  support->setTarget(self);
  root.addSubview(support);
  supportEmailLabel_ = support;
  // The base loadView sets the perform button before calling addControls, so it exists here.
  if (auto perform = performButton()) {
    perform->setTitle("Send");
    perform->setAction("sendFeedbackClicked:");
  }
}

void TPFeedbackController::viewDidLoad() { TDShareController::viewDidLoad(); }

void TPFeedbackController::clickedEmail(const rt::ObjectPtr&) {
  // Opens a mailto address built from the configured support e-mail.
  tpProtect("-[TPFeedbackController clickedEmail:]",
            [&] { ns::Workspace::shared().openURL("mailto:" + config::value(config::kSupportEmail)); });
}

void TPFeedbackController::sendFeedbackClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPFeedbackController sendFeedbackClicked:]", [&] {
    std::optional<std::string> fileURL;
    // The Sketch file is attached only when its box is on and the current document is saved, that
    // is, not a draft.
    if (auto box = sketchFileCheckbox(); box && box->state() == appkit::NSControlStateValueOn)
      if (auto document = sketch::DocumentController::shared().currentDocument(); document && !document->isDraft())
        fileURL = document->fileURL();
    std::optional<std::string> link;
    // The link comes from the last-preview default and may be absent even with the box on.
    if (auto box = previewLinkCheckbox(); box && box->state() == appkit::NSControlStateValueOn)
      link = ns::UserDefaults::standard().stringForKey(kLastPreviewURLDefault);
    // Send and dismiss stay disabled and the spinner runs until the answer arrives.
    if (auto perform = performButton()) perform->setEnabled(false);
    spin(progressIndicator(), true);
    if (auto dismiss = dismissButton()) dismiss->setEnabled(false);
    std::string text = feedbackTextView_ ? feedbackTextView_->string() : std::string();
    std::string email = userEmailTextField() ? userEmailTextField()->stringValue() : std::string();
    auto self = std::static_pointer_cast<TPFeedbackController>(shared_from_this());
    // The completion holds a strong self, so the sheet stays alive until the answer comes.
    sendFeedback(*TPAPIClient::sharedClient(), text, email, link, fileURL,
                 [self](const std::optional<ns::Error>& error) {
                   auto& me = *self;
                   if (!error) {
                     setShown(me.performButton(), false);
                     setShown(me.cancelButton(), false);
                     if (auto result = me.resultLabel()) {
                       result->setStringValue("Thank you!");
                       result->setTextColor(appkit::darkGrayColor());
                       result->setHidden(false);
                     }
                     showResultImage(me.resultImageView(), kSuccessImage);
                     spin(me.progressIndicator(), false);
                     // On success it shows the thank-you for 3 s, then the sheet closes itself.
                     afterDelay(kFeedbackAnswerSeconds, [self] { self->dismissController(nullptr); });
                     return;
                   }
                   // A failure is reported with the error's description before the failure state
                   // shows.
                   TPRaven::captureMessageWithExtras(error->localizedDescription(), 3,
                                                     "-[TPFeedbackController sendFeedbackClicked:]_block_invoke",
                                                     SourceLine::current());
                   setShown(me.cancelButton(), false);
                   showFailureText(me.resultLabel(), kFeedbackFailedText);
                   showResultImage(me.resultImageView(), kFailureImage);
                   setShown(me.dismissButton(), false);
                   setShown(me.performButton(), false);
                   spin(me.progressIndicator(), false);
                   // After 3 s the failure marks hide and Send and dismiss become usable again for
                   // another try.
                   afterDelay(kFeedbackAnswerSeconds, [self] {
                     setShown(self->resultLabel(), false);
                     setShown(self->resultImageView(), false);
                     setUsable(self->performButton(), true, true);
                     setShown(self->dismissButton(), true);
                   });
                 });
  });
}

}  // namespace zelto
