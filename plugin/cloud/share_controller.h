#pragma once
// Sheets that show what an upload produced or send something back:
// - `TDShareController`: the base of every link sheet. Its link field copies
//   its text to the pasteboard whenever it gains focus (the copied label
//   shows for 2 s); its share button opens the share picker on mouse-down.
// - `TDPresentLinkController`: "Uploading..." until `setLink`, then the
//   link with Open, Manage Access and Require Login. Open and Manage Access
//   add a one-time token; without one they ask for one first, and open the
//   plain link when none can be had (never "t=" without a token).
// - `TPFeedbackController`: sends the user's text and e-mail, and on request
//   the last preview link and the current document's file.
// Scenes of the storyboard "ZeltoPlugin": "TDPresentLinkController",
// "TDTimelinePresentLinkController" and "TPFeedbackController".
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "plugin/ui/dialog_controller.h"
#include "plugin/ui/text_fields.h"

namespace appkit {
class NSTextView;
}

namespace zelto {

class TDAppDocument;

inline constexpr const char* kLastPreviewURLDefault = "com.zeltoapp.last-preview-url";
inline constexpr const char* kLinksRequireLoginDefault = "com.zeltoapp.links.require.login";

// Makes the scene of that identifier; null for an unknown one.
rt::ObjectPtr instantiateShareScene(const std::string& identifier);
void registerShareScenes();

class TDShareController : public TDDialogController, public TDTextFieldDelegate {
  RT_CLASS(TDShareController)
 public:
  TDShareController();

  bool shouldShareCodeLink() const { return shouldShareCodeLink_; }
  void setShouldShareCodeLink(bool on) { shouldShareCodeLink_ = on; }
  const std::shared_ptr<TDAppDocument>& document() const { return document_; }
  void setDocument(std::shared_ptr<TDAppDocument> document) { document_ = std::move(document); }
  const std::optional<std::string>& releaseCodeGenId() const { return releaseCodeGenId_; }
  void setReleaseCodeGenId(std::optional<std::string> id) { releaseCodeGenId_ = std::move(id); }
  const rt::Value& releaseObj() const { return releaseObj_; }
  void setReleaseObj(rt::Value release) { releaseObj_ = std::move(release); }

  // Outlets.
  std::shared_ptr<appkit::NSProgressIndicator> progressIndicator() const { return progressIndicator_.lock(); }
  std::shared_ptr<TDTextField> textField() const { return textField_.lock(); }
  std::shared_ptr<appkit::NSTextField> copiedLabel() const { return copiedLabel_.lock(); }
  std::shared_ptr<appkit::NSButton> shareButton() const { return shareButton_.lock(); }
  std::shared_ptr<appkit::NSTextField> errorLabel() const { return errorLabel_.lock(); }
  std::shared_ptr<appkit::NSTextField> statusLabel() const { return statusLabel_.lock(); }
  std::shared_ptr<appkit::NSButton> requireLoginCheckbox() const { return requireLoginCheckbox_.lock(); }
  std::shared_ptr<appkit::NSButton> manageAccessButton() const { return manageAccessButton_.lock(); }
  std::shared_ptr<appkit::NSButton> helpButton() const { return helpButton_.lock(); }

  virtual void generateLink();
  virtual void setLink(const std::optional<std::string>& link);
  void sharePressed(const rt::ObjectPtr& sender);
  void textFieldDidBecomeFirstResponder(TDTextField& field) override;
  void dismissPressed(const rt::ObjectPtr& sender);
  virtual void helpPressed(const rt::ObjectPtr& sender);

  // The share picker's message for the link shown.
  std::string shareMessage() const;

  void loadView() override;
  void viewDidLoad() override;

 protected:
  // Subclasses add their own controls to the base layout.
  virtual void addControls(appkit::NSView& root) { (void)root; }

 private:
  bool shouldShareCodeLink_ = false;
  std::shared_ptr<TDAppDocument> document_;
  std::weak_ptr<appkit::NSProgressIndicator> progressIndicator_;
  std::weak_ptr<TDTextField> textField_;
  std::weak_ptr<appkit::NSTextField> copiedLabel_;
  std::weak_ptr<appkit::NSButton> shareButton_;
  std::weak_ptr<appkit::NSTextField> errorLabel_;
  std::weak_ptr<appkit::NSTextField> statusLabel_;
  std::weak_ptr<appkit::NSButton> requireLoginCheckbox_;
  std::weak_ptr<appkit::NSButton> manageAccessButton_;
  std::weak_ptr<appkit::NSButton> helpButton_;
  std::optional<std::string> releaseCodeGenId_;
  rt::Value releaseObj_;
};

class TDPresentLinkController : public TDShareController {
  RT_CLASS(TDPresentLinkController)
 public:
  TDPresentLinkController();

  const std::function<void(bool)>& requireLoginCheckboxChanged() const { return requireLoginCheckboxChanged_; }
  void setRequireLoginCheckboxChanged(std::function<void(bool)> block) {
    requireLoginCheckboxChanged_ = std::move(block);
  }
  const std::optional<std::string>& token() const { return token_; }

  std::shared_ptr<appkit::NSButton> openButton() const { return openButton_.lock(); }

  void openPressed(const rt::ObjectPtr& sender);
  void manageAccessPressed(const rt::ObjectPtr& sender);
  void requireLoginPressed(const rt::ObjectPtr& sender);
  void showLink();
  void showError(const ns::Error& error);
  void setLink(const std::optional<std::string>& link) override;

  void viewDidLoad() override;

 protected:
  void addControls(appkit::NSView& root) override;

 private:
  // Opens the link with the token in `query` form, asking for a token first
  // when none has arrived.
  void openWithToken(const std::string& event, bool manageAccess);

  std::function<void(bool)> requireLoginCheckboxChanged_;
  std::optional<std::string> token_;
  std::weak_ptr<appkit::NSButton> openButton_;
};

class TPFeedbackController : public TDShareController {
  RT_CLASS(TPFeedbackController)
 public:
  TPFeedbackController();

  const std::shared_ptr<appkit::NSTextView>& feedbackTextView() const { return feedbackTextView_; }
  std::shared_ptr<appkit::NSButton> sketchFileCheckbox() const { return sketchFileCheckbox_.lock(); }
  std::shared_ptr<appkit::NSButton> previewLinkCheckbox() const { return previewLinkCheckbox_.lock(); }
  std::shared_ptr<TDPointerTextField> supportEmailLabel() const { return supportEmailLabel_.lock(); }
  std::shared_ptr<appkit::NSTextField> userEmailTextField() const { return userEmailTextField_.lock(); }

  void clickedEmail(const rt::ObjectPtr& sender);
  void sendFeedbackClicked(const rt::ObjectPtr& sender);

  void viewDidLoad() override;

 protected:
  void addControls(appkit::NSView& root) override;

 private:
  std::shared_ptr<appkit::NSTextView> feedbackTextView_;
  std::weak_ptr<appkit::NSButton> sketchFileCheckbox_;
  std::weak_ptr<appkit::NSButton> previewLinkCheckbox_;
  std::weak_ptr<TDPointerTextField> supportEmailLabel_;
  std::weak_ptr<appkit::NSTextField> userEmailTextField_;
};

}  // namespace zelto
