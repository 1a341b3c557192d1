/*
 * Declares the manage-site sheet as a TDMyExportsController subclass, so it inherits the HUD,
 * notification and help plumbing while replacing loadView, viewDidLoad and fetchItems. The opener
 * calls setApp, and optionally setMarkWhiteLabelOnStart, before the sheet is presented. The action
 * methods are public so the runtime action handlers bound in the constructor can reach them.
 * Outlets gathers the hand-built controls that updateUI writes and applyClicked reads back.
 */
#pragma once
// The sheet that manages one hosted site: its address and slug, its live
// release, meta tags, images, analytics snippet and social switches, its
// form entries and its deletion. Edits stay local until Apply, which sends
// only what changed in one site update.
#include <memory>
#include <optional>
#include <string>

#include "plugin/cloud/my_exports_controller.h"

namespace appkit {
class NSButton;
class NSImageView;
class NSSegmentedControl;
class NSStackView;
class NSTextField;
class NSTextView;
}  // namespace appkit

namespace zelto {

class TPManageSiteController : public TDMyExportsController {
  RT_CLASS(TPManageSiteController)
 public:
  TPManageSiteController();

  const std::shared_ptr<TDModelApp>& app() const { return app_; }
  void setApp(std::shared_ptr<TDModelApp> app) { app_ = std::move(app); }
  // Read once in viewDidLoad to preselect the own-domain segment.
  bool markWhiteLabelOnStart() const { return markWhiteLabelOnStart_; }
  void setMarkWhiteLabelOnStart(bool on) { markWhiteLabelOnStart_ = on; }
  // Raised while Apply builds its request whenever a key other than slug is added, even if the
  // request later fails.
  bool needsRepublish() const { return needsRepublish_; }
  // Entry returned by the open panel for the social image, held until Apply reads it.
  const std::optional<std::string>& selectedSocialMediaImageFileURL() const { return socialImageFile_; }
  const std::optional<std::string>& selectedFaviconImageFileURL() const { return faviconFile_; }

  void loadView() override;
  void viewDidLoad() override;
  void fetchItems() override;
  void closeClicked(const rt::ObjectPtr& sender) override;
  // Copies app_ into the controls; does nothing before the view loads or without a record.
  void updateUI();

  void applyClicked(const rt::ObjectPtr& sender);
  void chooseSocialMediaImageClicked(const rt::ObjectPtr& sender);
  void chooseFaviconClicked(const rt::ObjectPtr& sender);
  void helpClicked(const std::string& page, const rt::ObjectPtr& sender);

  // Change rules: each adds at most the one key and marks a re-publish.
  void setValueWithKey(const std::string& key, const std::optional<std::string>& original,
                       const std::shared_ptr<appkit::NSTextField>& field, rt::Value& params);
  void setValueWithKey(const std::string& key, const std::optional<std::string>& original,
                       const std::shared_ptr<appkit::NSTextView>& view, rt::Value& params);
  void setValueWithKey(const std::string& key, bool original, const std::shared_ptr<appkit::NSButton>& checkbox,
                       rt::Value& params);
  void setBoolWithKey(const std::string& key, bool original, bool newValue, rt::Value& params);

  // ---- address ----
  void updateForSegment(long type);
  void premiumSegmentedPressed(const rt::ObjectPtr& sender);
  void customDomainTextClicked(const rt::ObjectPtr& sender);
  void slugFinishedEditing(const rt::ObjectPtr& sender);
  void checkSlug(const rt::ObjectPtr& sender);
  void selectedSlugIfNotCustom();
  void expandButtonPressed(const rt::ObjectPtr& sender);
  void expandCustomDomainButtonPressed(const rt::ObjectPtr& sender);
  void customDomainHowToClicked(const rt::ObjectPtr& sender);

  // ---- publishing, forms, deletion ----
  void publishLatestClicked(const rt::ObjectPtr& sender);
  void unpublishClicked(const rt::ObjectPtr& sender);
  void viewLiveClicked(const rt::ObjectPtr& sender);
  void viewLatestClicked(const rt::ObjectPtr& sender);
  void manageLiveVersionClicked(const rt::ObjectPtr& sender);
  void formsDownloadCSV(const rt::ObjectPtr& sender);
  void formsOpenWebsite(const rt::ObjectPtr& sender);
  void deleteAppClicked(const rt::ObjectPtr& sender);

  // Outlets.
  struct Outlets {
    std::shared_ptr<appkit::NSTextField> textFieldLiveVersion, textFieldLatestVersion;
    std::shared_ptr<appkit::NSButton> buttonPublishLatest, buttonUnpublish, buttonFormsDownload;
    std::shared_ptr<appkit::NSSegmentedControl> premiumWebsiteSegmented;
    std::shared_ptr<appkit::NSStackView> freeDomainStackView;
    std::shared_ptr<appkit::NSTextField> textFieldFreeDomain, textFieldSlug, textFieldSlugCheckResult,
        customDomainTextField;
    std::shared_ptr<appkit::NSButton> buttonCheckSlug, buttonDomainHowTo;
    std::shared_ptr<appkit::NSTextField> textFieldTitle, textFieldDescription, textFieldLangauge;
    std::shared_ptr<appkit::NSButton> checkboxSocialFacebook, checkboxSocialTwitter;
    std::shared_ptr<appkit::NSTextView> textViewAnalytics;
    std::shared_ptr<appkit::NSImageView> socialMediaImage, faviconImage;
    std::shared_ptr<appkit::NSTextField> textFieldSocialMediaImageName;
    std::shared_ptr<appkit::NSButton> chooseFaviconButton;
  };
  // Read-only view of the controls, for code outside the class.
  const Outlets& outlets() const { return outlets_; }

 private:
  void sendPublishing(const rt::Value& params, const char* failure);
  std::optional<std::string> chooseImageFile();

  // The site record the sheet edits; fetchItems, updateUI and applyClicked do nothing while it is
  // null.
  std::shared_ptr<TDModelApp> app_;
  // Set by the opener before viewDidLoad to start on the own-domain segment.
  bool markWhiteLabelOnStart_ = false;
  bool needsRepublish_ = false;
  // Values returned by the open panel, kept until Apply reads their bytes.
  std::optional<std::string> socialImageFile_, faviconFile_;
  Outlets outlets_;
};

}  // namespace zelto
