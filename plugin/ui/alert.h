#pragma once
// A generic alert shown as a sheet over a view controller: a title, a
// message, an optional action button and a cancel button, and one
// completion that hears which button closed it.
//
// The alert is made by the "ZeltoPlugin" storyboard (identifier "TPAlert").
// Its completion runs at most once, after the sheet is gone: false for the
// action button, true for cancel. Exceptions inside the alert's own
// methods are logged and end the method.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/view_controller.h"

namespace appkit {
class NSButton;
class NSTextField;
}  // namespace appkit

namespace zelto {

inline constexpr const char* kZeltoPluginStoryboard = "ZeltoPlugin";

class TPAlert : public appkit::NSViewController {
  RT_CLASS(TPAlert)
 public:
  using Completion = std::function<void(bool cancelled)>;

  // Shows the alert over `presenting` (nothing is shown without one) and
  // answers it. A storyboard failure raises.
  static std::shared_ptr<TPAlert> showAlertWithTitle(const std::optional<std::string>& title,
                                                     const std::optional<std::string>& message,
                                                     const std::optional<std::string>& action,
                                                     const std::optional<std::string>& cancelTitle,
                                                     const std::shared_ptr<appkit::NSViewController>& presenting,
                                                     Completion completion);
  // "Dismiss" only, no completion; null when showing failed.
  static std::shared_ptr<TPAlert> showErrorInVC(const std::shared_ptr<appkit::NSViewController>& presenting,
                                                const std::optional<std::string>& message,
                                                const std::optional<std::string>& title);

  const Completion& completion() const { return completion_; }
  void setCompletion(Completion completion) { completion_ = std::move(completion); }
  const std::optional<std::string>& actionTitle() const { return actionTitle_; }
  void setActionTitle(std::optional<std::string> title) { actionTitle_ = std::move(title); }
  const std::optional<std::string>& cancelTitle() const { return cancelTitle_; }
  void setCancelTitle(std::optional<std::string> title) { cancelTitle_ = std::move(title); }
  const std::optional<std::string>& message() const { return message_; }
  void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
  const std::optional<std::string>& alertTitle() const { return alertTitle_; }
  void setAlertTitle(std::optional<std::string> title) { alertTitle_ = std::move(title); }

  // Weak outlets: the alert's view holds them.
  std::shared_ptr<appkit::NSButton> actionButton() const { return actionButton_.lock(); }
  std::shared_ptr<appkit::NSButton> cancelButton() const { return cancelButton_.lock(); }
  std::shared_ptr<appkit::NSTextField> messageLabel() const { return messageLabel_.lock(); }
  std::shared_ptr<appkit::NSTextField> titleLabel() const { return titleLabel_.lock(); }

  // Actions of the two buttons.
  void actionPressed(const rt::ObjectPtr& sender);
  void cancelPressed(const rt::ObjectPtr& sender);

  TPAlert();
  void loadView() override;
  void viewDidLoad() override;

 private:
  void close(const rt::ObjectPtr& sender, bool cancelled);

  Completion completion_;
  std::optional<std::string> actionTitle_;
  std::optional<std::string> cancelTitle_;
  std::optional<std::string> message_;
  std::optional<std::string> alertTitle_;
  std::weak_ptr<appkit::NSButton> actionButton_;
  std::weak_ptr<appkit::NSButton> cancelButton_;
  std::weak_ptr<appkit::NSTextField> messageLabel_;
  std::weak_ptr<appkit::NSTextField> titleLabel_;
};

// Registers the alert's scene; the plug-in's load does it, and each use again.
void registerAlertScene();

}  // namespace zelto
