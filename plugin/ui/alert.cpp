/*
 * A sheet alert whose view is built in `loadView` and obtained from a storyboard registry.
 * `showAlertWithTitle` registers the scene, instantiates it, stores the strings and the
 * completion, then presents it over the given controller. `viewDidLoad` copies the stored strings
 * onto the weak outlets. Both button actions go through `close`, which dismisses the sheet and
 * then runs the completion once.
 */
#include "plugin/ui/alert.h"

#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TPAlert, appkit::NSViewController, "actionPressed:", "cancelPressed:", "completion", "actionTitle",
                "cancelTitle", "message", "alertTitle", "actionButton", "cancelButton", "messageLabel", "titleLabel")

// The storyboard's scene, registered again before every use: a test (or a
// host) that clears the registry must not lose the alert.
void registerAlertScene() {
  // The factory returns a new TPAlert for each instantiation.
  appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, "TPAlert",
                                           [] { return std::make_shared<TPAlert>(); });
}

TPAlert::TPAlert() {
  // These selector names match the ones the buttons are given in `loadView`.
  setActionHandler("actionPressed:", [this](const rt::ObjectPtr& s) { actionPressed(s); });
  setActionHandler("cancelPressed:", [this](const rt::ObjectPtr& s) { cancelPressed(s); });
}

std::shared_ptr<TPAlert> TPAlert::showAlertWithTitle(const std::optional<std::string>& title,
                                                     const std::optional<std::string>& message,
                                                     const std::optional<std::string>& action,
                                                     const std::optional<std::string>& cancelTitle,
                                                     const std::shared_ptr<appkit::NSViewController>& presenting,
                                                     Completion completion) {
  registerAlertScene();
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
  // A controller of any other class gives null here.
  auto alert = std::dynamic_pointer_cast<TPAlert>(storyboard->instantiateControllerWithIdentifier("TPAlert"));
  if (!alert) return nullptr;
  // `viewDidLoad` reads these values, so they are set before the sheet is presented.
  alert->setCompletion(std::move(completion));
  alert->setActionTitle(action);
  alert->setCancelTitle(cancelTitle);
  alert->setMessage(message);
  alert->setAlertTitle(title);
  // Without a presenting controller, the alert is returned but never shown.
  if (presenting) presenting->presentViewControllerAsSheet(alert);
  return alert;
}

std::shared_ptr<TPAlert> TPAlert::showErrorInVC(const std::shared_ptr<appkit::NSViewController>& presenting,
                                                const std::optional<std::string>& message,
                                                const std::optional<std::string>& title) {
  return tpProtect("+[TPAlert showErrorInVC:message:title:]", [&] {
    // With no action title the action button is hidden, and the single button reads "Dismiss".
    return showAlertWithTitle(title, message, std::nullopt, "Dismiss", presenting, nullptr);
  });
}

// The scene's layout: title over message, cancel and action buttons at the
// bottom right (Return presses the action, Escape cancels).
void TPAlert::loadView() {
  auto self = std::static_pointer_cast<TPAlert>(shared_from_this());
  auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 420, 150});

  auto title = appkit::NSTextField::labelWithString("");
  title->setFont(appkit::NSFont::boldSystemFontOfSize(14));
  title->setFrame({20, 106, 380, 24});
  auto message = appkit::NSTextField::labelWithString("");
  message->setLineBreakMode(appkit::NSLineBreakMode::WordWrapping);
  message->setFrame({20, 56, 380, 46});

  auto cancel = appkit::NSButton::buttonWithTitle("Cancel", self, "cancelPressed:");
  // Escape triggers cancel.
  cancel->setKeyEquivalent("\x1b");
  cancel->setFrame({208, 14, 90, 28});
  auto action = appkit::NSButton::buttonWithTitle("", self, "actionPressed:");
  // Return triggers the action.
  action->setKeyEquivalent("\r");
  action->setFrame({310, 14, 90, 28});

  view->addSubview(title);
  view->addSubview(message);
  view->addSubview(cancel);
  view->addSubview(action);
  // The outlets are weak; the subviews added above are owned by `view`.
  titleLabel_ = title;
  messageLabel_ = message;
  cancelButton_ = cancel;
  actionButton_ = action;
  setView(view);
}

void TPAlert::viewDidLoad() {
  tpProtect("-[TPAlert viewDidLoad]", [&] {
    auto action = actionButton();
    auto cancel = cancelButton();
    auto message = messageLabel();
    auto title = titleLabel();
    if (action) {
      action->setTitle(actionTitle_.value_or(""));
      // The action button shows only when an action title was given; the cancel button falls back
      // to "Cancel".
      action->setHidden(!actionTitle_.has_value());
    }
    if (cancel) cancel->setTitle(cancelTitle_.value_or("Cancel"));
    if (message) message->setStringValue(message_.value_or(""));
    if (title) title->setStringValue(alertTitle_.value_or(""));
  });
}

void TPAlert::actionPressed(const rt::ObjectPtr& sender) {
  // The action button reports `cancelled` as false; cancel reports true.
  tpProtect("-[TPAlert actionPressed:]", [&] { close(sender, false); });
}

void TPAlert::cancelPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPAlert cancelPressed:]", [&] { close(sender, true); });
}

void TPAlert::close(const rt::ObjectPtr& sender, bool cancelled) {
  // Kept alive until the completion returns: the presenter lets go of it.
  auto self = shared_from_this();
  // The sheet is dismissed before the completion runs, so the completion sees it gone.
  dismissController(sender);
  // Taken out before it runs, so it runs once even if it raises or a
  // second press arrives while it runs.
  Completion completion = std::move(completion_);
  completion_ = nullptr;
  if (completion) completion(cancelled);
}

}  // namespace zelto
