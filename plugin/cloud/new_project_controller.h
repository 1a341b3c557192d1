#pragma once
// The new-project sheet: the user names a project and picks its owner, the
// user personally or one of the user's teams.
//
// Contract: the team list is fetched when the view loads, by the refresh
// button and each time the owner drop-down is about to open. A refill that
// no longer lists the chosen team selects Personal and clears
// `selectedTeamID`, so a project is never created under a team the sheet
// does not show. `postProjectCreatedBlock` runs once, after a successful
// creation; a creation that answers after the sheet was cancelled is
// dropped.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/view_controller.h"
#include "platform/foundation/error.h"
#include "platform/foundation/notification_center.h"

namespace appkit {
class NSButton;
class NSImageView;
class NSPopUpButton;
class NSProgressIndicator;
class NSTextField;
}  // namespace appkit

namespace zelto {

inline constexpr const char* kNewProjectNib = "TPNewProjectController";

class TPNewProjectController : public appkit::NSViewController {
  RT_CLASS(TPNewProjectController)
 public:
  using CreatedBlock = std::function<void(const rt::Value& project)>;
  using Block = std::function<void()>;

  TPNewProjectController();
  ~TPNewProjectController() override;

  // A controller made from its nib; not yet presented.
  static std::shared_ptr<TPNewProjectController> fromNib();
  static std::shared_ptr<TPNewProjectController> showInVC(const std::shared_ptr<appkit::NSViewController>& presenting,
                                                          Block cancelBlock, CreatedBlock completion);

  // Outlets (the view holds the controls).
  std::shared_ptr<appkit::NSTextField> nameTextField() const { return nameTextField_.lock(); }
  std::shared_ptr<appkit::NSPopUpButton> ownerDropdown() const { return ownerDropdown_.lock(); }
  std::shared_ptr<appkit::NSButton> refreshButton() const { return refreshButton_.lock(); }
  std::shared_ptr<appkit::NSProgressIndicator> progressIndicator() const { return progressIndicator_.lock(); }
  std::shared_ptr<appkit::NSImageView> resultImageView() const { return resultImageView_.lock(); }
  std::shared_ptr<appkit::NSTextField> statusLabel() const { return statusLabel_.lock(); }
  std::shared_ptr<appkit::NSButton> createButton() const { return createButton_.lock(); }
  std::shared_ptr<appkit::NSButton> cancelButton() const { return cancelButton_.lock(); }

  const rt::Value& teams() const { return teams_; }
  const std::optional<std::string>& selectedTeamID() const { return selectedTeamID_; }
  const CreatedBlock& postProjectCreatedBlock() const { return postProjectCreatedBlock_; }
  void setPostProjectCreatedBlock(CreatedBlock block) { postProjectCreatedBlock_ = std::move(block); }
  const Block& cancelBlock() const { return cancelBlock_; }
  void setCancelBlock(Block block) { cancelBlock_ = std::move(block); }

  // Actions.
  void createPressed(const rt::ObjectPtr& sender);
  void refreshTeamsPressed(const rt::ObjectPtr& sender);
  void ownerSelected(const rt::ObjectPtr& sender);
  void createTeam(const rt::ObjectPtr& sender);
  // Cancel: `cancelBlock`, then the sheet closes.
  void dismissController(const rt::ObjectPtr& sender) override;

  void refreshTeams(std::function<void(const std::optional<ns::Error>&)> completion);
  // Null rebuilds from the stored list.
  void updateDropDown(const rt::Value& memberships);

  void loadView() override;
  void viewDidLoad() override;
  void viewDidDisappear() override;

 private:
  void showStatus(const std::string& text, const char* image);
  void close();
  void stopObserving();

  std::weak_ptr<appkit::NSTextField> nameTextField_;
  std::weak_ptr<appkit::NSPopUpButton> ownerDropdown_;
  std::weak_ptr<appkit::NSButton> refreshButton_;
  std::weak_ptr<appkit::NSProgressIndicator> progressIndicator_;
  std::weak_ptr<appkit::NSImageView> resultImageView_;
  std::weak_ptr<appkit::NSTextField> statusLabel_;
  std::weak_ptr<appkit::NSButton> createButton_;
  std::weak_ptr<appkit::NSButton> cancelButton_;
  rt::Value teams_;
  std::optional<std::string> selectedTeamID_;
  CreatedBlock postProjectCreatedBlock_;
  Block cancelBlock_;
  std::optional<ns::NotificationCenter::Token> popUpObserver_;
  bool closed_ = false;
};

// Registers the sheet's nib; the plug-in's load does it, and each use again.
void registerNewProjectNib();

}  // namespace zelto
