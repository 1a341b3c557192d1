#pragma once
// The base of the plug-in's dialog controllers: up to four buttons, each
// running a block, and the outlets subclasses use to show a result or
// progress.
//
// The perform buttons only run their block (closing the dialog is the
// block's business); the cancel button runs its block, when set, and then
// closes the dialog. Exceptions are not caught here.
#include <functional>
#include <memory>

#include "platform/appkit/view_controller.h"

namespace appkit {
class NSButton;
class NSImageView;
class NSProgressIndicator;
class NSTextField;
}  // namespace appkit

namespace zelto {

class TPPanelController;

class TDDialogController : public appkit::NSViewController {
  RT_CLASS(TDDialogController)
 public:
  using Block = std::function<void()>;

  TDDialogController();

  // Strong outlets.
  const std::shared_ptr<appkit::NSTextField>& resultLabel() const { return resultLabel_; }
  void setResultLabel(std::shared_ptr<appkit::NSTextField> label) { resultLabel_ = std::move(label); }
  const std::shared_ptr<appkit::NSImageView>& resultImageView() const { return resultImageView_; }
  void setResultImageView(std::shared_ptr<appkit::NSImageView> view) { resultImageView_ = std::move(view); }
  const std::shared_ptr<appkit::NSProgressIndicator>& activityIndicator() const { return activityIndicator_; }
  void setActivityIndicator(std::shared_ptr<appkit::NSProgressIndicator> view) { activityIndicator_ = std::move(view); }

  // Weak outlets: the dialog's view holds the buttons.
  std::shared_ptr<appkit::NSButton> cancelButton() const { return cancelButton_.lock(); }
  void setCancelButton(const std::shared_ptr<appkit::NSButton>& button) { cancelButton_ = button; }
  std::shared_ptr<appkit::NSButton> dismissButton() const { return dismissButton_.lock(); }
  void setDismissButton(const std::shared_ptr<appkit::NSButton>& button) { dismissButton_ = button; }
  std::shared_ptr<appkit::NSButton> performButton() const { return performButton_.lock(); }
  void setPerformButton(const std::shared_ptr<appkit::NSButton>& button) { performButton_ = button; }
  std::shared_ptr<appkit::NSButton> leftButton() const { return leftButton_.lock(); }
  void setLeftButton(const std::shared_ptr<appkit::NSButton>& button) { leftButton_ = button; }
  std::shared_ptr<appkit::NSButton> seconderyLeftButton() const { return seconderyLeftButton_.lock(); }
  void setSeconderyLeftButton(const std::shared_ptr<appkit::NSButton>& button) { seconderyLeftButton_ = button; }

  // The side panel that opened the dialog.
  std::shared_ptr<TPPanelController> presentingPanelController() const { return presentingPanelController_.lock(); }
  void setPresentingPanelController(const std::shared_ptr<TPPanelController>& panel) { presentingPanelController_ = panel; }

  const Block& performBlock() const { return performBlock_; }
  void setPerformBlock(Block block) { performBlock_ = std::move(block); }
  const Block& leftPerformBlock() const { return leftPerformBlock_; }
  void setLeftPerformBlock(Block block) { leftPerformBlock_ = std::move(block); }
  const Block& seconderyLeftPerformBlock() const { return seconderyLeftPerformBlock_; }
  void setSeconderyLeftPerformBlock(Block block) { seconderyLeftPerformBlock_ = std::move(block); }
  const Block& cancelBlock() const { return cancelBlock_; }
  void setCancelBlock(Block block) { cancelBlock_ = std::move(block); }

  // Actions (the dialogs' nibs connect their buttons to these).
  void performButtonClicked(const rt::ObjectPtr& sender);
  void leftPerformButtonClicked(const rt::ObjectPtr& sender);
  void seconderyLeftButtonClicked(const rt::ObjectPtr& sender);
  void cancelButtonClicked(const rt::ObjectPtr& sender);

 private:
  std::shared_ptr<appkit::NSTextField> resultLabel_;
  std::shared_ptr<appkit::NSImageView> resultImageView_;
  std::shared_ptr<appkit::NSProgressIndicator> activityIndicator_;
  std::weak_ptr<appkit::NSButton> cancelButton_;
  std::weak_ptr<appkit::NSButton> dismissButton_;
  std::weak_ptr<appkit::NSButton> performButton_;
  std::weak_ptr<appkit::NSButton> leftButton_;
  std::weak_ptr<appkit::NSButton> seconderyLeftButton_;
  std::weak_ptr<TPPanelController> presentingPanelController_;
  Block performBlock_;
  Block leftPerformBlock_;
  Block seconderyLeftPerformBlock_;
  Block cancelBlock_;
};

}  // namespace zelto
