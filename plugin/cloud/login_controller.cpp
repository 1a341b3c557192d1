/*
 * Drives the account sheets: the log-in/sign-up form, the password recovery sheet derived from it,
 * and the account view. Each controller builds its views in code, maps action names to its methods
 * in its constructor, and reports presses as analytics events. A press on the main button disables
 * the buttons and shows a spinner. The answer then shows success and closes the sheet, or shows
 * the failure and restores the form after a delay. Mode switches animate the form out, swap its
 * texts, and animate it back in.
 */
#include "plugin/cloud/login_controller.h"

#include "platform/appkit/animation.h"
#include "platform/appkit/application.h"
#include "platform/appkit/attributed_string.h"
#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/workspace.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/help_controller.h"

namespace zelto {

// Registers the classes with the runtime under the listed property and action names. The recovery
// class is registered as a subclass of the login class.
RT_DEFINE_CLASS(TPLoginController, appkit::NSViewController, "signupMode", "setSignupMode:",
                "postSuccessfullLoginBlock", "setPostSuccessfullLoginBlock:", "cancelBlock", "setCancelBlock:",
                "updateForMode", "loginPressed:", "toggleStatePressed:", "forgotPressed:", "termsOfServicePressed:",
                "helpPressed:", "cancelPressed:")
RT_DEFINE_CLASS(TPForgotPasswordController, TPLoginController, "submitPressed:", "loginPressed:")
RT_DEFINE_CLASS(TPMyAccountController, appkit::NSViewController, "update", "editAccountPressed:")

namespace {

// Delays in seconds: the sheet closes 0.4 s after success, a failure stays on screen for 2 s, and
// the mode switch fades out in 0.3 s and back in over 0.4 s.
constexpr double kCloseAfterSuccessSeconds = 0.4;
constexpr double kFailureShownSeconds = 2;
constexpr double kModeOutSeconds = 0.3;
constexpr double kModeInSeconds = 0.4;
// How far, in points, the form sinks while fading out.
constexpr double kModeDrop = 20;
// The HTTP status read as wrong credentials.
constexpr long kUnauthorized = 401;
// Event names are this prefix plus the action, for example "Settings.User.Login-screen.Signup".
constexpr const char* kEventPrefix = "Settings.User.Login-screen.";
constexpr const char* kHelpText =
    "An account keeps your prototypes, code exports and websites in one place, so you can open, share and update "
    "them from any Mac.";

// The server's text for a failure, when it sent one.
std::optional<std::string> serverMessage(const ns::Error& error) {
  // Only a non-empty string under "message" counts. Anything else leaves the caller's fallback
  // text in place.
  const rt::Value& message = error.userInfo["message"];
  if (message.isString() && !message.string().empty()) return message.string();
  return std::nullopt;
}

}  // namespace

// Registers factories for the three scene identifiers. instantiateScene calls this before each
// instantiation.
void registerLoginScenes() {
  appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, "TPLoginController",
                                           [] { return std::make_shared<TPLoginController>(); });
  appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, "TPForgotPasswordController",
                                           [] { return std::make_shared<TPForgotPasswordController>(); });
  appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, "TPMyAccountController",
                                           [] { return std::make_shared<TPMyAccountController>(); });
}

namespace {

// A null view is skipped, so callers need not check their outlets.
void show(const std::shared_ptr<appkit::NSView>& view, bool shown) {
  if (view) view->setHidden(!shown);
}

std::shared_ptr<appkit::NSButton> addButton(appkit::NSView& root, const std::string& title,
                                            const rt::ObjectPtr& target, const std::string& action, gfx::Rect frame) {
  // The new button is added to root and returned so the caller can store it in an outlet.
  auto b = appkit::NSButton::buttonWithTitle(title, target, action);
  b->setFrame(frame);
  root.addSubview(b);
  return b;
}

std::shared_ptr<appkit::NSTextField> addLabel(appkit::NSView& root, gfx::Rect frame) {
  auto l = appkit::NSTextField::labelWithString("");
  l->setFrame(frame);
  root.addSubview(l);
  return l;
}

}  // namespace

// ---- TPLoginController ----

TPLoginController::TPLoginController() {
  // Maps each action name to its method. The recovery subclass sets loginPressed: again in its own
  // constructor, which runs after this one.
  setActionHandler("loginPressed:", [this](const rt::ObjectPtr& s) { loginPressed(s); });
  setActionHandler("toggleStatePressed:", [this](const rt::ObjectPtr& s) { toggleStatePressed(s); });
  setActionHandler("forgotPressed:", [this](const rt::ObjectPtr& s) { forgotPressed(s); });
  setActionHandler("termsOfServicePressed:", [this](const rt::ObjectPtr& s) { termsOfServicePressed(s); });
  setActionHandler("helpPressed:", [this](const rt::ObjectPtr& s) { helpPressed(s); });
  setActionHandler("cancelPressed:", [this](const rt::ObjectPtr& s) { cancelPressed(s); });
}

rt::ObjectPtr TPLoginController::instantiateScene(const std::string& identifier) {
  // Registration comes first so the storyboard has the factories. The instantiation runs under
  // tpProtect with a null object as its default.
  registerLoginScenes();
  auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
  return tpProtect("+[TPLoginController instantiateScene:]", rt::ObjectPtr(),
                   [&] { return storyboard->instantiateControllerWithIdentifier(identifier); });
}

std::shared_ptr<TPLoginController> TPLoginController::showInVC(
    const std::shared_ptr<appkit::NSViewController>& presenting, bool signupMode, Block success, Block cancelled) {
  // A scene that is not a TPLoginController gives null, and nothing is presented.
  auto sheet = std::dynamic_pointer_cast<TPLoginController>(instantiateScene("TPLoginController"));
  if (!sheet) return nullptr;
  sheet->setPostSuccessfullLoginBlock(std::move(success));
  sheet->setCancelBlock(std::move(cancelled));
  // The mode is set before presentation; updateForMode in viewDidLoad turns it into the texts.
  sheet->setSignupMode(signupMode);
  // Without a presenter, the sheet is returned unshown.
  if (presenting) presenting->presentViewControllerAsSheet(sheet);
  return sheet;
}

void TPLoginController::loadView() {
  auto self = shared_from_this();
  // Frames are fixed in points: the form is a 340 by 280 box inside a 420 by 360 root.
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 420, 360});
  auto form = std::make_shared<appkit::NSView>(gfx::Rect{40, 60, 340, 280});
  root->addSubview(form);
  formContainer_ = form;
  welcomeLabel_ = addLabel(*form, {0, 250, 340, 24});
  auto user = appkit::NSTextField::textFieldWithString("");
  user->setFrame({0, 200, 340, 24});
  form->addSubview(user);
  usernameTextField_ = user;
  auto password = std::make_shared<appkit::NSSecureTextField>(gfx::Rect{0, 166, 340, 24});
  form->addSubview(password);
  passwordTextField_ = password;
  // One button serves as both loginButton and performButton, and Cancel as both cancelButton and
  // dismissButton. setBusyButtons works on the perform and dismiss pair, which the recovery scene
  // redirects to its Send button.
  auto main = addButton(*form, "", self, "loginPressed:", {0, 120, 340, 32});
  loginButton_ = main;
  performButton_ = main;
  forgotButton_ = addButton(*form, "Forgot password?", self, "forgotPressed:", {0, 90, 160, 20});
  // The terms link sits in its own container so updateForMode can show and hide it as one view.
  auto tos = std::make_shared<appkit::NSView>(gfx::Rect{0, 60, 340, 20});
  addButton(*tos, "Terms of Service", self, "termsOfServicePressed:", {0, 0, 160, 20});
  form->addSubview(tos);
  tosButtonContainer_ = tos;
  subtitleLabel_ = addLabel(*form, {0, 30, 220, 20});
  toggleStateButton_ = addButton(*form, "", self, "toggleStatePressed:", {230, 30, 110, 20});
  // The result label, image and spinner all start hidden. The image and spinner share the same
  // frame to the left of the label.
  auto result = addLabel(*root, {60, 30, 320, 20});
  result->setHidden(true);
  resultLabel_ = result;
  auto image = std::make_shared<appkit::NSImageView>(gfx::Rect{36, 32, 16, 16});
  image->setHidden(true);
  root->addSubview(image);
  resultImageView_ = image;
  auto spinner = std::make_shared<appkit::NSProgressIndicator>(gfx::Rect{36, 32, 16, 16});
  spinner->setStyle(appkit::NSProgressIndicatorStyle::Spinning);
  spinner->setHidden(true);
  root->addSubview(spinner);
  activityIndicator_ = spinner;
  auto cancel = addButton(*root, "Cancel", self, "cancelPressed:", {300, 8, 100, 24});
  cancelButton_ = cancel;
  dismissButton_ = cancel;
  helpButton_ = addButton(*root, "?", self, "helpPressed:", {8, 8, 24, 24});
  setView(root);
}

void TPLoginController::viewDidLoad() {
  tpProtect("-[TPLoginController viewDidLoad]", [&] {
    // Tab order runs from the e-mail field to the password field, then to the main button.
    if (auto user = usernameTextField()) user->setNextKeyView(passwordTextField());
    if (auto password = passwordTextField()) password->setNextKeyView(loginButton());
    updateForMode();
    // The recovery scene keeps its own size; only the login scene is stretched to the key window's
    // content bounds.
    if (dynamic_cast<TPForgotPasswordController*>(this)) return;
    if (auto window = appkit::NSApplication::shared().keyWindow())
      if (auto content = window->contentView()) view()->setFrame(content->bounds());
  });
}

// Login mode shows the forgot link and signup mode shows the terms link. Every text swaps between
// the two modes.
void TPLoginController::updateForMode() {
  if (auto b = loginButton()) b->setTitle(signupMode_ ? "Sign up" : "Log in");
  if (auto l = welcomeLabel()) l->setStringValue(signupMode_ ? "Welcome!" : "Welcome Back!");
  if (auto b = toggleStateButton()) b->setTitle(signupMode_ ? "Log in" : "Sign up");
  if (auto l = subtitleLabel()) l->setStringValue(signupMode_ ? "Already have an account?" : "Don't have an account?");
  show(forgotButton(), !signupMode_);
  show(tosButtonContainer(), signupMode_);
}

// With withMode set, the event carries signup_mode.
void TPLoginController::logEvent(const std::string& name, bool withMode) {
  if (withMode)
    TPLogging::shared()->logMixpanelEvent(kEventPrefix + name, rt::Value::dictOf({{"signup_mode", signupMode_}}));
  else
    TPLogging::shared()->logMixpanelEvent(kEventPrefix + name);
}

// Enables or disables the perform and dismiss buttons together.
void TPLoginController::setBusyButtons(bool enabled) {
  if (auto b = performButton()) b->setEnabled(enabled);
  if (auto b = dismissButton()) b->setEnabled(enabled);
}

// Shows the text with the failure image, then stops and hides the spinner.
void TPLoginController::showFailure(const std::string& text) {
  showFailureText(resultLabel(), text);
  showResultImage(resultImageView(), kFailureImage);
  if (auto spinner = activityIndicator()) {
    spinner->stopAnimation(nullptr);
    spinner->setHidden(true);
  }
}

void TPLoginController::showSuccess() {
  if (auto spinner = activityIndicator()) {
    spinner->stopAnimation(nullptr);
    spinner->setHidden(true);
  }
  showResultImage(resultImageView(), kSuccessImage);
}

void TPLoginController::loginPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLoginController loginPressed:]", [&] {
    // The event is named after the mode at the time of the press.
    logEvent(signupMode_ ? "Signup" : "Login");
    setBusyButtons(false);
    // The mode controls are hidden while the request runs; finished brings them back on failure.
    for (const auto& view : std::vector<std::shared_ptr<appkit::NSView>>{toggleStateButton(), forgotButton(),
                                                                         tosButtonContainer(), subtitleLabel()})
      show(view, false);
    if (auto spinner = activityIndicator()) {
      spinner->setHidden(false);
      spinner->startAnimation(nullptr);
    }
    // A missing field sends an empty string, and nothing is validated here.
    std::string email = usernameTextField() ? usernameTextField()->stringValue() : std::string();
    std::string password = passwordTextField() ? passwordTextField()->stringValue() : std::string();
    auto self = std::static_pointer_cast<TPLoginController>(shared_from_this());
    // The callback holds the controller strongly until the answer arrives.
    auto done = [self](const rt::Value&, const std::optional<ns::Error>& error) { self->finished(error); };
    // Signup goes through the call that either signs up a new user or upgrades the anonymous one.
    if (signupMode_)
      TDUser::signupOrUpdateAnonymousWithEmail(email, password, done);
    else
      TDUser::loginWithUser(email, password, done);
  });
}

void TPLoginController::finished(const std::optional<ns::Error>& error) {
  tpProtect("-[TPLoginController finished:]", [&] {
    auto self = std::static_pointer_cast<TPLoginController>(shared_from_this());
    if (!error) {
      logEvent("Success");
      showSuccess();
      show(subtitleLabel(), false);
      // On success the sheet closes after 0.4 s. When a success block is set, the sheet also waits
      // for the user info fetch, then dismisses itself and runs the block.
      afterDelay(kCloseAfterSuccessSeconds, [self] { self->dismissController(nullptr); });
      if (postSuccessfullLoginBlock_)
        TDUser::sharedInstance()->fetchUserInfoWithCompletion([self] {
          self->dismissController(nullptr);
          if (self->postSuccessfullLoginBlock_) self->postSuccessfullLoginBlock_();
        });
      return;
    }
    // The error event carries the numeric code and the mode.
    TPLogging::shared()->logMixpanelEvent(
        std::string(kEventPrefix) + "Error",
        rt::Value::dictOf({{"code", static_cast<std::int64_t>(error->code)}, {"signup_mode", signupMode_}}));
    std::string text;
    // For example, a 401 while logging in shows "Wrong credentials". A 401 during signup shows the
    // server's message, or the fallback when there is none.
    if (error->code == kUnauthorized && !signupMode_)
      text = "Wrong credentials";
    else
      text = serverMessage(*error).value_or("Something went wrong :\\");
    show(toggleStateButton(), false);
    show(forgotButton(), false);
    show(tosButtonContainer(), false);
    showFailure(text);
    // After 2 s, updateForMode restores the texts and the forgot or terms link. The toggle and
    // subtitle return, the result is hidden, and the buttons are enabled again.
    afterDelay(kFailureShownSeconds, [self] {
      self->updateForMode();
      show(self->toggleStateButton(), true);
      show(self->subtitleLabel(), true);
      show(self->resultLabel(), false);
      show(self->resultImageView(), false);
      self->setBusyButtons(true);
    });
    // The user info is fetched even after a failure, with no completion.
    TDUser::sharedInstance()->fetchUserInfoWithCompletion(std::function<void()>());
  });
}

void TPLoginController::toggleStatePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLoginController toggleStatePressed:]", [&] {
    logEvent(signupMode_ ? "Login-mode" : "Signup-mode");
    // Without a form container nothing happens, and the mode stays as it is.
    auto form = formContainer();
    if (!form) return;
    gfx::Rect frame = form->frame();
    gfx::Rect lowered = frame;
    // For example, a form at y 60 sinks to 40 while fading out, then rises back to 60.
    lowered.y -= kModeDrop;
    auto self = std::static_pointer_cast<TPLoginController>(shared_from_this());
    appkit::NSAnimationContext::runAnimationGroup(
        [form, lowered](appkit::NSAnimationContext& context) {
          context.setDuration(kModeOutSeconds);
          appkit::animator(form).setFrame(lowered);
          appkit::animator(form).setAlphaValue(0);
        },
        [self, form, frame] {
          // The mode flips only after the fade-out, while the form is invisible, so the text
          // change happens out of sight.
          self->signupMode_ = !self->signupMode_;
          self->updateForMode();
          appkit::NSAnimationContext::runAnimationGroup([form, frame](appkit::NSAnimationContext& context) {
            context.setDuration(kModeInSeconds);
            appkit::animator(form).setFrame(frame);
            appkit::animator(form).setAlphaValue(1);
          });
        });
  });
}

void TPLoginController::forgotPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLoginController forgotPressed:]", [&] {
    logEvent("Forgot-password");
    // The recovery sheet is presented on top of this sheet, which stays open.
    auto recovery = std::dynamic_pointer_cast<appkit::NSViewController>(instantiateScene("TPForgotPasswordController"));
    if (recovery) presentViewControllerAsSheet(recovery);
  });
}

void TPLoginController::termsOfServicePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLoginController termsOfServicePressed:]", [&] {
    logEvent("Terms");
    // Opens the terms PDF on the maker site through the workspace.
    ns::Workspace::shared().openURL(config::makerSiteAddress("/tos/TOS.pdf"));
  });
}

void TPLoginController::helpPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPLoginController helpPressed:]", [&] {
    logEvent("Help", true);
    // The sender, when it is a view, is passed as the view the help is shown for.
    TDHelpController::showWithText(kHelpText, std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

void TPLoginController::cancelPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPLoginController cancelPressed:]", [&] {
    logEvent("Cancel", true);
    // The sheet is dismissed before the cancel block runs.
    dismissController(nullptr);
    if (cancelBlock_) cancelBlock_();
  });
}

// ---- TPForgotPasswordController ----

TPForgotPasswordController::TPForgotPasswordController() {
  setActionHandler("submitPressed:", [this](const rt::ObjectPtr& s) { submitPressed(s); });
  setActionHandler("loginPressed:", [this](const rt::ObjectPtr& s) { loginPressed(s); });
}

void TPForgotPasswordController::viewDidLoad() {
  // The base setup runs first: tab order, mode texts, and no resizing for this class.
  TPLoginController::viewDidLoad();
  tpProtect("-[TPForgotPasswordController viewDidLoad]", [&] {
    // The main button becomes the back button, with a new title, a blue attributed title, and the
    // loginPressed: action, which this class maps to its own method.
    if (auto back = loginButton()) {
      back->setTitle("Back to log in");
      auto title = std::make_shared<appkit::NSMutableAttributedString>();
      appkit::TextAttributes blue;
      // The components are the bytes 0x12, 0x88 and 0xF1 scaled to the range 0 to 1, fully opaque.
      blue.foregroundColor = gfx::Color{0x12 / 255.0, 0x88 / 255.0, 0xF1 / 255.0, 1.0};
      title->append(back->title(), blue);
      back->setAttributedTitle(title);
      back->setAction("loginPressed:");
    }
    // The recovery scene has its own send button.
    auto send = addButton(*view(), "Send", shared_from_this(), "submitPressed:", {190, 8, 100, 24});
    // Send becomes the perform button, so setBusyButtons disables Send and Cancel during the
    // request.
    setPerformButton(send);
  });
}

void TPForgotPasswordController::submitPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPForgotPasswordController submitPressed:]", [&] {
    setBusyButtons(false);
    // The back button is hidden while the request runs.
    show(loginButton(), false);
    if (auto spinner = activityIndicator()) {
      spinner->setHidden(false);
      spinner->startAnimation(nullptr);
    }
    auto self = std::static_pointer_cast<TPForgotPasswordController>(shared_from_this());
    std::string email = usernameTextField() ? usernameTextField()->stringValue() : std::string();
    TPAPIClient::sharedClient()->recoverAccountWithEmail(email, [self](const std::optional<ns::Error>& error) {
      if (!error) {
        self->showSuccess();
        afterDelay(kCloseAfterSuccessSeconds, [self] { self->dismissController(nullptr); });
        return;
      }
      // Here a 401 reads as wrong credentials whatever the mode. Other failures show the server's
      // message or this fallback.
      std::string text = error->code == kUnauthorized
                             ? "Wrong credentials"
                             : serverMessage(*error).value_or("Something went wrong! We were notified..");
      show(self->loginButton(), false);
      self->showFailure(text);
      // After 2 s, the back button returns, the result is hidden, and the buttons are enabled
      // again.
      afterDelay(kFailureShownSeconds, [self] {
        show(self->loginButton(), true);
        show(self->resultLabel(), false);
        show(self->resultImageView(), false);
        self->setBusyButtons(true);
      });
    });
  });
}

void TPForgotPasswordController::loginPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPForgotPasswordController loginPressed:]", [&] {
    // The presenter is read before dismissing so that the login sheet can be presented on it
    // again.
    auto presenter = presentingViewController();
    dismissController(nullptr);
    auto login = std::dynamic_pointer_cast<TPLoginController>(instantiateScene("TPLoginController"));
    if (login && presenter) presenter->presentViewControllerAsSheet(login);
  });
}

// ---- TPMyAccountController ----

TPMyAccountController::TPMyAccountController() {
  setActionHandler("editAccountPressed:", [this](const rt::ObjectPtr& s) { editAccountPressed(s); });
  // The Close button's action goes to dismissController.
  setActionHandler("dismissController:", [this](const rt::ObjectPtr& s) { dismissController(s); });
}

void TPMyAccountController::loadView() {
  auto self = shared_from_this();
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 360, 140});
  auto email = appkit::NSTextField::textFieldWithString("");
  email->setEditable(false);
  email->setFrame({20, 90, 320, 24});
  root->addSubview(email);
  usernameTextField_ = email;
  editAccountButton_ = addButton(*root, "Edit Account", self, "editAccountPressed:", {20, 16, 140, 28});
  closeButton_ = addButton(*root, "Close", self, "dismissController:", {240, 16, 100, 28});
  setView(root);
}

void TPMyAccountController::viewDidLoad() {
  tpProtect("-[TPMyAccountController viewDidLoad]", [&] {
    update();
    // The weak capture means a closed account view is not kept alive by the fetch, and a late
    // answer for it is dropped.
    std::weak_ptr<TPMyAccountController> weak = std::static_pointer_cast<TPMyAccountController>(shared_from_this());
    TDUser::sharedInstance()->fetchUserInfoWithCompletion([weak] {
      if (auto self = weak.lock()) self->update();
    });
  });
}

void TPMyAccountController::update() {
  auto field = usernameTextField();
  if (!field) return;
  auto user = TDUser::sharedInstance();
  // An anonymous user sees "Email not set"; a user without an e-mail sees an empty field.
  field->setStringValue(user->isAnonymous() ? "Email not set" : user->email().value_or(""));
}

void TPMyAccountController::editAccountPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPMyAccountController editAccountPressed:]", [&] {
    // The settings path is turned into a web app address and opened through the shared client.
    TPAPIClient::sharedClient()->openLinkWithToken(webAppAddress("/#/settings/personal/account"));
  });
}

}  // namespace zelto
