#pragma once
// The project selection sheet and, behind it, the class-level cache of the
// signed-in user's projects and team memberships (process memory only).
//
// Cache contract: it belongs to `cachedUser` (an e-mail); it counts as the
// current user's only when that equals, as text, the e-mail of the client's
// last fetched user. A refresh asks for one page of 20 personal projects,
// the memberships, and each membership's team projects; the projects are
// kept in arrival order. A refresh whose requests went out under another
// access token than the one stored when an answer arrives changes nothing
// and ends (with an error when it has a completion), so one account's
// projects are never filed under another's.
//
// Sheet contract: it shows the cache at once and refreshes it; the page's
// stored project decides the selection at the first fill only; a user with
// no project is offered the new-project sheet once, 2 s after the first
// empty fill. The completion gets (all-artboards option, project id) after
// the id was stored on the current page; the sheet never dismisses itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/view_controller.h"
#include "platform/foundation/error.h"

namespace appkit {
class NSAttributedString;
class NSButton;
class NSPopUpButton;
class NSTextField;
}  // namespace appkit

namespace zelto {

inline constexpr const char* kSelectProjectNib = "TPSelectProjectController";
inline constexpr const char* kSelectProjectErrorDomain = "TPSelectProjectController";
// An answer without "results".
inline constexpr long kSelectProjectMissingResults = 1;
// The stored access token changed while the refresh ran.
inline constexpr long kSelectProjectAccountChanged = 2;
// The page's export id that the export script wrote (first-generation link).
inline constexpr const char* kLegacyPageIdKey = "com.zeltoapp.zeltoPageID";

class TPSelectProjectController : public appkit::NSViewController {
  RT_CLASS(TPSelectProjectController)
 public:
  using PerformBlock = std::function<void(std::int32_t exportArtboardsSelectedOption, const std::string& projectId)>;
  using RefreshCompletion = std::function<void(const std::optional<ns::Error>& error)>;

  TPSelectProjectController();

  // ---- the cache ----
  static std::shared_ptr<TPSelectProjectController> showWithActionName(
      const std::string& actionName, const std::string& title,
      const std::shared_ptr<appkit::NSViewController>& presentingVC, PerformBlock completion);
  // True when the cache is not the current user's (both lists are then
  // dropped, the owner stays) or holds no project.
  static bool cachedProjectsEmpty();
  static bool cachedTeamsEmpty();
  static void refreshCachedProjects(RefreshCompletion completion);
  static bool isValidProjectId(const std::optional<std::string>& projectId);
  static std::optional<std::string> nameOfProjectWithId(const std::optional<std::string>& projectId);
  // The first cached project with that id, whoever owns the cache; null when none.
  static rt::Value projectWithId(const std::optional<std::string>& projectId);
  static rt::Value teamWithId(const std::optional<std::string>& id);
  // In front unless a record with the same id is cached (which then stays).
  static void cacheProject(const rt::Value& project);
  static void cacheTeam(const rt::Value& membership);
  static void clearCache();
  static const std::optional<std::string>& cachedUser();
  static const rt::Value& cachedProjects();
  static const rt::Value& cachedTeams();

  // "label  /  name" with the label and separator in light grey; the name
  // alone for an empty label.
  static std::shared_ptr<appkit::NSAttributedString> dropDownItemTitle(const std::string& name,
                                                                       const std::string& label);

  // ---- the sheet ----
  bool didRestorePageProject() const { return didRestorePageProject_; }
  bool didSuggestNewProject() const { return didSuggestNewProject_; }
  std::int32_t exportArtboardsSelectedOption() const { return exportArtboardsSelectedOption_; }
  const PerformBlock& performExportBlock() const { return performExportBlock_; }
  void setPerformExportBlock(PerformBlock block) { performExportBlock_ = std::move(block); }
  const std::string& actionName() const { return actionName_; }
  void setActionName(std::string name) { actionName_ = std::move(name); }
  const std::string& titleText() const { return titleText_; }
  void setTitleText(std::string text) { titleText_ = std::move(text); }
  const rt::Value& restoredProject() const { return restoredProject_; }
  const rt::Value& projects() const { return projects_; }
  const rt::Value& teams() const { return teams_; }

  // Outlets.
  std::shared_ptr<appkit::NSButton> radioButtonArtboardsAll() const { return radioButtonArtboardsAll_.lock(); }
  std::shared_ptr<appkit::NSButton> radioButtonArtboardsSelected() const {
    return radioButtonArtboardsSelected_.lock();
  }
  // Declared by the layout; no control stands behind it.
  std::shared_ptr<appkit::NSButton> refreshButton() const { return refreshButton_.lock(); }
  std::shared_ptr<appkit::NSPopUpButton> projectsDropdown() const { return projectsDropdown_.lock(); }
  std::shared_ptr<appkit::NSButton> actionButton() const { return actionButton_.lock(); }
  std::shared_ptr<appkit::NSTextField> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<appkit::NSButton> newProjectButton() const { return newProjectButton_.lock(); }

  // Actions.
  void exportArtboardsSelectedChanged(const rt::ObjectPtr& sender);
  void performPressed(const rt::ObjectPtr& sender);
  void newProjectPressed(const rt::ObjectPtr& sender);

  // Fills the drop-down; nothing happens unless both lists are present.
  void updateWithProjects(const rt::Value& projects, const rt::Value& teams);

  void loadView() override;
  void viewDidLoad() override;

 private:
  void restoreLegacyProject();
  void restoreCurrentProject();
  void restored(const rt::Value& record, const std::optional<ns::Error>& error);
  void selectProjectWithId(const std::string& projectId);

  bool didRestorePageProject_ = false;
  bool didSuggestNewProject_ = false;
  std::int32_t exportArtboardsSelectedOption_ = 0;
  PerformBlock performExportBlock_;
  std::string actionName_;
  std::string titleText_;
  std::weak_ptr<appkit::NSButton> radioButtonArtboardsAll_;
  std::weak_ptr<appkit::NSButton> radioButtonArtboardsSelected_;
  std::weak_ptr<appkit::NSButton> refreshButton_;
  std::weak_ptr<appkit::NSPopUpButton> projectsDropdown_;
  rt::Value restoredProject_;
  std::optional<std::string> restoringProjectId_;  // a fetch in flight is not sent again
  rt::Value projects_;
  rt::Value teams_;
  std::weak_ptr<appkit::NSButton> actionButton_;
  std::weak_ptr<appkit::NSTextField> titleLabel_;
  std::weak_ptr<appkit::NSButton> newProjectButton_;
};

// Registers the sheet's nib; the plug-in's load does it, and each use again.
void registerSelectProjectNib();

}  // namespace zelto
