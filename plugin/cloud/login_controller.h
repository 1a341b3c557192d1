#pragma once
// The sign-in sheets, scenes of the storyboard "ZeltoPlugin":
// - `TPLoginController`: log in or sign up (one sheet, two modes). Busy
//   while the request runs; on success the sheet closes 0.4 s later and,
//   with a success block, the user record is fetched again and the block
//   runs once after it; on failure the message and the failure image stay
//   2 s, then the form is usable again with the typed texts kept.
// - `TPForgotPasswordController`: asks the server to start a password
//   recovery; "back to log-in" replaces it with a fresh login sheet.
// - `TPMyAccountController`: the account's e-mail and a link to the web
//   app's account page (opened with a one-time token).
#include <functional>
#include <memory>

#include "platform/appkit/view_controller.h"
#include "platform/foundation/error.h"

namespace appkit {
class NSButton;
class NSImageView;
class NSProgressIndicator;
class NSTextField;
}  // namespace appkit

namespace zelto {

class TPLoginController : public appkit::NSViewController {
  RT_CLASS(TPLoginController)
 public:
  using Block = std::function<void()>;

  TPLoginController();

  static std::shared_ptr<TPLoginController> showInVC(const std::shared_ptr<appkit::NSViewController>& presenting,
                                                     bool signupMode, Block success, Block cancelled);
  // A scene of the storyboard by identifier, not presented; null when none.
  static rt::ObjectPtr instantiateScene(const std::string& identifier);

  bool signupMode() const { return signupMode_; }
  void setSignupMode(bool on) { signupMode_ = on; }
  const Block& postSuccessfullLoginBlock() const { return postSuccessfullLoginBlock_; }
  void setPostSuccessfullLoginBlock(Block block) { postSuccessfullLoginBlock_ = std::move(block); }
  const Block& cancelBlock() const { return cancelBlock_; }
  void setCancelBlock(Block block) { cancelBlock_ = std::move(block); }

  // Outlets.
  std::shared_ptr<appkit::NSTextField> welcomeLabel() const { return welcomeLabel_.lock(); }
  std::shared_ptr<appkit::NSTextField> subtitleLabel() const { return subtitleLabel_.lock(); }
  std::shared_ptr<appkit::NSTextField> resultLabel() const { return resultLabel_.lock(); }
  std::shared_ptr<appkit::NSImageView> resultImageView() const { return resultImageView_.lock(); }
  std::shared_ptr<appkit::NSProgressIndicator> activityIndicator() const { return activityIndicator_.lock(); }
  std::shared_ptr<appkit::NSTextField> usernameTextField() const { return usernameTextField_.lock(); }
  std::shared_ptr<appkit::NSTextField> passwordTextField() const { return passwordTextField_.lock(); }
  std::shared_ptr<appkit::NSButton> loginButton() const { return loginButton_.lock(); }
  std::shared_ptr<appkit::NSButton> performButton() const { return performButton_.lock(); }
  std::shared_ptr<appkit::NSButton> dismissButton() const { return dismissButton_.lock(); }
  std::shared_ptr<appkit::NSButton> cancelButton() const { return cancelButton_.lock(); }
  std::shared_ptr<appkit::NSButton> toggleStateButton() const { return toggleStateButton_.lock(); }
  std::shared_ptr<appkit::NSButton> forgotButton() const { return forgotButton_.lock(); }
  std::shared_ptr<appkit::NSButton> helpButton() const { return helpButton_.lock(); }
  std::shared_ptr<appkit::NSView> tosButtonContainer() const { return tosButtonContainer_.lock(); }
  std::shared_ptr<appkit::NSView> formContainer() const { return formContainer_.lock(); }

  void updateForMode();

  // Actions.
  virtual void loginPressed(const rt::ObjectPtr& sender);
  void toggleStatePressed(const rt::ObjectPtr& sender);
  void forgotPressed(const rt::ObjectPtr& sender);
  void termsOfServicePressed(const rt::ObjectPtr& sender);
  void helpPressed(const rt::ObjectPtr& sender);
  void cancelPressed(const rt::ObjectPtr& sender);

  void loadView() override;
  void viewDidLoad() override;

 protected:
  // The red text, the failure image, the spinner stopped.
  void showFailure(const std::string& text);
  void showSuccess();
  void setBusyButtons(bool enabled);
  void logEvent(const std::string& name, bool withMode = false);
  void setPerformButton(const std::shared_ptr<appkit::NSButton>& button) { performButton_ = button; }

 private:
  void finished(const std::optional<ns::Error>& error);

  bool signupMode_ = false;
  Block postSuccessfullLoginBlock_;
  Block cancelBlock_;
  std::weak_ptr<appkit::NSTextField> welcomeLabel_;
  std::weak_ptr<appkit::NSTextField> subtitleLabel_;
  std::weak_ptr<appkit::NSTextField> resultLabel_;
  std::weak_ptr<appkit::NSImageView> resultImageView_;
  std::weak_ptr<appkit::NSProgressIndicator> activityIndicator_;
  std::weak_ptr<appkit::NSTextField> usernameTextField_;
  std::weak_ptr<appkit::NSTextField> passwordTextField_;
  std::weak_ptr<appkit::NSButton> loginButton_;
  std::weak_ptr<appkit::NSButton> performButton_;
  std::weak_ptr<appkit::NSButton> dismissButton_;
  std::weak_ptr<appkit::NSButton> cancelButton_;
  std::weak_ptr<appkit::NSButton> toggleStateButton_;
  std::weak_ptr<appkit::NSButton> forgotButton_;
  std::weak_ptr<appkit::NSButton> helpButton_;
  std::weak_ptr<appkit::NSView> tosButtonContainer_;
  std::weak_ptr<appkit::NSView> formContainer_;
};

class TPForgotPasswordController : public TPLoginController {
  RT_CLASS(TPForgotPasswordController)
 public:
  TPForgotPasswordController();

  void submitPressed(const rt::ObjectPtr& sender);
  // Back to log-in.
  void loginPressed(const rt::ObjectPtr& sender) override;

  void viewDidLoad() override;
};

class TPMyAccountController : public appkit::NSViewController {
  RT_CLASS(TPMyAccountController)
 public:
  TPMyAccountController();

  std::shared_ptr<appkit::NSTextField> usernameTextField() const { return usernameTextField_.lock(); }
  std::shared_ptr<appkit::NSButton> closeButton() const { return closeButton_.lock(); }
  std::shared_ptr<appkit::NSButton> editAccountButton() const { return editAccountButton_.lock(); }

  void update();
  void editAccountPressed(const rt::ObjectPtr& sender);

  void loadView() override;
  void viewDidLoad() override;

 private:
  std::weak_ptr<appkit::NSTextField> usernameTextField_;
  std::weak_ptr<appkit::NSButton> closeButton_;
  std::weak_ptr<appkit::NSButton> editAccountButton_;
};

// Registers the log-in, recovery and account scenes; the plug-in's load does it, and each use again.
void registerLoginScenes();

}  // namespace zelto
