#pragma once
// The upload-and-link sheet: uploads an export package as a release of a
// cloud project and shows what came of it — a draft link, the project's
// specs link, or (for a code download) no sheet at all but the generated
// code saved where the user chooses.
//
// The opener (the side panel's export flows) makes it from the storyboard
// "ZeltoPlugin" under "TDExportCodeController", sets the inputs below and
// calls `generateLink` once. The upload runs off screen; the sheet is
// presented from the panel only when a link or a failure is there.
// `cancel` drops every result still to come: nothing is shown and nothing
// further is sent, though requests already sent finish.
//
// Pending work (delays, replies, background downloads) holds the sheet
// weakly: a sheet that is gone is never called.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "plugin/cloud/share_controller.h"

namespace appkit {
class NSButton;
class NSTextField;
class NSTimer;
}  // namespace appkit

namespace zelto {

class TDExportCodeController;
class TPThumbsPreviewView;

inline constexpr const char* kExportCodeControllerIdentifier = "TDExportCodeController";

class TDExportCodeControllerDelegate {
 public:
  virtual ~TDExportCodeControllerDelegate() = default;
  virtual void controllerDidPickPushToGitHub(TDExportCodeController& controller, const rt::ObjectPtr& sender) = 0;
  // Optional: answers whether the delegate takes the dismissal.
  virtual bool controllerDidDismiss(TDExportCodeController& controller, const rt::ObjectPtr& sender) {
    (void)controller;
    (void)sender;
    return false;
  }
};

// Registers the scene with the storyboard "ZeltoPlugin" (idempotent) and
// makes a fresh sheet.
std::shared_ptr<TDExportCodeController> instantiateExportCodeController();

class TDExportCodeController : public TDShareController {
  RT_CLASS(TDExportCodeController)
 public:
  using EnableUploadButtons = std::function<void(bool enabled)>;

  TDExportCodeController();
  ~TDExportCodeController() override;

  // ---- inputs, set by the opener before `generateLink` ----
  // `presentingPanelController` and `document` are inherited.
  int32_t platform() const { return platform_; }
  void setPlatform(int32_t platform) { platform_ = platform; }
  bool isHandoff() const { return isHandoff_; }
  void setIsHandoff(bool on) { isHandoff_ = on; }
  bool downloadCodeAction() const { return downloadCodeAction_; }
  void setDownloadCodeAction(bool on) { downloadCodeAction_ = on; }
  bool emailCode() const { return emailCode_; }
  void setEmailCode(bool on) { emailCode_ = on; }
  const std::optional<std::string>& projectId() const { return projectId_; }
  void setProjectId(std::optional<std::string> id) { projectId_ = std::move(id); }
  const std::optional<std::string>& projectName() const { return projectName_; }
  void setProjectName(std::optional<std::string> name) { projectName_ = std::move(name); }
  // The opener's hook that turns the panel's upload buttons on (true) or
  // off (false).
  const EnableUploadButtons& enableUploadButtons() const { return enableUploadButtons_; }
  void setEnableUploadButtons(EnableUploadButtons block) { enableUploadButtons_ = std::move(block); }
  std::shared_ptr<TDExportCodeControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TDExportCodeControllerDelegate>& delegate) { delegate_ = delegate; }

  // ---- state ----
  bool cancelled() const { return cancelled_; }
  bool didSync() const { return didSync_; }
  bool didPublish() const { return didPublish_; }
  const std::optional<std::string>& codeGenURL() const { return codeGenURL_; }
  const std::optional<std::string>& shareURL() const { return shareURL_; }

  // ---- outlets ----
  std::shared_ptr<appkit::NSTextField> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<appkit::NSTextField> disclaimerLabel() const { return disclaimerLabel_.lock(); }
  std::shared_ptr<appkit::NSButton> syncAndShareButton() const { return syncAndShareButton_.lock(); }
  std::shared_ptr<appkit::NSButton> pushToGitButton() const { return pushToGitButton_.lock(); }
  std::shared_ptr<appkit::NSButton> emailPreviewButton() const { return emailPreviewButton_.lock(); }
  std::shared_ptr<appkit::NSButton> exportCodeButton() const { return exportCodeButton_.lock(); }
  std::shared_ptr<appkit::NSButton> openButton() const { return openButton_.lock(); }
  std::shared_ptr<appkit::NSButton> manageButton() const { return manageButton_.lock(); }
  std::shared_ptr<TPThumbsPreviewView> thumbsPreviewView() const { return thumbsPreviewView_.lock(); }

  // ---- upload and result ----
  // Starts the upload of `document` as a release; called once by the opener.
  void generateLink() override;
  // Drops the results still to come and turns the panel's buttons back on.
  void cancel();
  void enablePreviewAndSync(bool enabled);
  void releaseGenerated(const rt::Value& releaseObj, const std::optional<std::string>& link,
                        const std::optional<std::string>& releaseCodeGenId, const std::optional<ns::Error>& error);
  void showError(const std::optional<ns::Error>& error);

  // ---- code download ----
  void exportCodePressed(const rt::ObjectPtr& sender);
  void downloadCode(const std::optional<std::string>& codeGenId, const rt::Value& releaseObject);
  void showError(const std::string& message, const std::string& title);

  // ---- link actions ----
  void syncAndSharePressed(const rt::ObjectPtr& sender);
  void openPressed(const rt::ObjectPtr& sender);
  void manageClicked(const rt::ObjectPtr& sender);
  void helpPressed(const rt::ObjectPtr& sender) override;
  void sendBugReport(const rt::ObjectPtr& sender);
  void emailPreviewPressed(const rt::ObjectPtr& sender);
  void pushToGitHubPressed(const rt::ObjectPtr& sender);
  void cancelPressed(const rt::ObjectPtr& sender);
  void dismissController(const rt::ObjectPtr& sender) override;
  void updatePublishedLink();

  // ---- view life cycle ----
  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewWillDisappear() override;

 protected:
  void addControls(appkit::NSView& root) override;

 private:
  int32_t platform_ = 0;
  bool isHandoff_ = false;
  bool downloadCodeAction_ = false;
  bool emailCode_ = false;
  std::optional<std::string> projectId_;
  std::optional<std::string> projectName_;
  EnableUploadButtons enableUploadButtons_;
  std::weak_ptr<TDExportCodeControllerDelegate> delegate_;

  bool cancelled_ = false;
  bool didSync_ = false;
  bool didPublish_ = false;
  std::optional<std::string> codeGenURL_;
  std::optional<std::string> shareURL_;
  std::uint64_t appsObserver_ = 0;

  std::weak_ptr<appkit::NSTextField> titleLabel_;
  std::weak_ptr<appkit::NSTextField> disclaimerLabel_;
  std::weak_ptr<appkit::NSButton> syncAndShareButton_;
  std::weak_ptr<appkit::NSButton> pushToGitButton_;
  std::weak_ptr<appkit::NSButton> emailPreviewButton_;
  std::weak_ptr<appkit::NSButton> exportCodeButton_;
  std::weak_ptr<appkit::NSButton> openButton_;
  std::weak_ptr<appkit::NSButton> manageButton_;
  std::weak_ptr<TPThumbsPreviewView> thumbsPreviewView_;
};

}  // namespace zelto
