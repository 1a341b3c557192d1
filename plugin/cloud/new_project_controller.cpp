/*
 * Runs the "New Project" sheet: a name field, an owner drop-down and Create/Cancel buttons. The
 * drop-down lists "Personal", the user's team memberships fetched from the server, and "Create New
 * Team". refreshTeams fetches the memberships on load, each time the menu is about to open, and on
 * Refresh; updateDropDown rebuilds the menu while keeping the chosen team if it is still listed.
 * ownerSelected records the team id that createPressed sends with the name. A finished create runs
 * the completion block and closes; Cancel runs the cancel block. `closed_` makes a late create
 * reply do nothing.
 */
#include "plugin/cloud/new_project_controller.h"

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// Lists the class's action names; the constructor binds five of them to handlers.
RT_DEFINE_CLASS(TPNewProjectController, appkit::NSViewController, "createPressed:", "refreshTeamsPressed:",
                "ownerSelected:", "createTeam:", "dismissController:", "refreshTeams:", "updateDropDown:")

void registerNewProjectNib() {
  // The factory ignores its owner argument and makes a fresh controller each time the nib is
  // instantiated.
  appkit::NSNib::registerNib(kNewProjectNib, [](const rt::ObjectPtr&) -> std::vector<rt::ObjectPtr> {
    return {std::make_shared<TPNewProjectController>()};
  });
}

namespace {

// "Team " and the first six characters of its id, when it has no name.
std::string membershipTitle(const rt::Value& membership) {
  // A missing, non-string or empty "team_name" falls through to the id. For example, id
  // "a1b2c3d4e5" gives "Team a1b2c3"; a shorter id is kept whole, and no id gives "Team ".
  const rt::Value& name = membership["team_name"];
  if (name.isString() && !name.string().empty()) return name.string();
  return "Team " + objectIdText(membership["team"]).value_or("").substr(0, 6);
}

}  // namespace

// The handlers capture the raw `this`, so they are valid only while this controller lives.
TPNewProjectController::TPNewProjectController() {
  setActionHandler("createPressed:", [this](const rt::ObjectPtr& s) { createPressed(s); });
  setActionHandler("refreshTeamsPressed:", [this](const rt::ObjectPtr& s) { refreshTeamsPressed(s); });
  setActionHandler("ownerSelected:", [this](const rt::ObjectPtr& s) { ownerSelected(s); });
  setActionHandler("createTeam:", [this](const rt::ObjectPtr& s) { createTeam(s); });
  setActionHandler("dismissController:", [this](const rt::ObjectPtr& s) { dismissController(s); });
}

// Also reached after viewDidDisappear or close; stopObserving clears the token, so the observer is
// never removed twice.
TPNewProjectController::~TPNewProjectController() { stopObserving(); }

std::shared_ptr<TPNewProjectController> TPNewProjectController::fromNib() {
  registerNewProjectNib();
  return instantiateFromNib<TPNewProjectController>(kNewProjectNib);
}

// Both blocks are stored before the sheet appears, so they are in place for the first button
// press. A null nib result is returned without presenting. A null `presenting` yields a controller
// that is never shown. tpProtect returns the null pointer if the body fails.
std::shared_ptr<TPNewProjectController> TPNewProjectController::showInVC(
    const std::shared_ptr<appkit::NSViewController>& presenting, Block cancelBlock, CreatedBlock completion) {
  return tpProtect("+[TPNewProjectController showInVC:cancelBlock:completion:]",
                   std::shared_ptr<TPNewProjectController>(), [&] {
                     auto controller = fromNib();
                     if (!controller) return controller;
                     controller->setPostProjectCreatedBlock(std::move(completion));
                     controller->setCancelBlock(std::move(cancelBlock));
                     if (presenting) presenting->presentViewControllerAsSheet(controller);
                     return controller;
                   });
}

void TPNewProjectController::loadView() {
  // shared_from_this requires the controller to be owned by a shared_ptr, as fromNib and the nib
  // factory provide.
  auto self = shared_from_this();
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 420, 200});
  auto title = appkit::NSTextField::labelWithString("New Project");
  title->setFrame({20, 160, 380, 20});
  auto name = appkit::NSTextField::textFieldWithString("");
  name->setFrame({20, 124, 380, 24});
  auto owner = std::make_shared<appkit::NSPopUpButton>(gfx::Rect{20, 88, 300, 24});
  auto refresh = appkit::NSButton::buttonWithTitle("Refresh", self, "refreshTeamsPressed:");
  refresh->setFrame({330, 88, 70, 24});
  auto progress = std::make_shared<appkit::NSProgressIndicator>(gfx::Rect{20, 20, 16, 16});
  progress->setStyle(appkit::NSProgressIndicatorStyle::Spinning);
  // The result image sits in the same 16×16 spot as the spinner; createPressed hides the spinner
  // before the image is shown.
  auto image = std::make_shared<appkit::NSImageView>(gfx::Rect{20, 20, 16, 16});
  auto status = appkit::NSTextField::labelWithString("");
  status->setFrame({44, 52, 356, 20});
  auto cancel = appkit::NSButton::buttonWithTitle("Cancel", self, "dismissController:");
  cancel->setFrame({220, 16, 80, 28});
  auto create = appkit::NSButton::buttonWithTitle("Create", self, "createPressed:");
  create->setFrame({310, 16, 90, 28});
  for (const auto& view : std::vector<std::shared_ptr<appkit::NSView>>{title, name, owner, refresh, progress, image,
                                                                       status, cancel, create})
    root->addSubview(view);
  nameTextField_ = name;
  ownerDropdown_ = owner;
  refreshButton_ = refresh;
  progressIndicator_ = progress;
  resultImageView_ = image;
  statusLabel_ = status;
  cancelButton_ = cancel;
  createButton_ = create;
  setView(root);
}

void TPNewProjectController::viewDidLoad() {
  tpProtect("-[TPNewProjectController viewDidLoad]", [&] {
    if (auto p = progressIndicator()) p->setHidden(true);
    if (auto i = resultImageView()) i->setHidden(true);
    if (auto l = statusLabel()) l->setHidden(true);
    // A null value rebuilds the menu from the cached teams_, which are empty at first, so
    // "Personal" is chosen before any fetch returns.
    updateDropDown(rt::Value());
    // Refresh stays disabled until the first fetch ends, on success or failure.
    if (auto b = refreshButton()) b->setEnabled(false);
    std::weak_ptr<TPNewProjectController> weak = std::static_pointer_cast<TPNewProjectController>(shared_from_this());
    refreshTeams([weak](const std::optional<ns::Error>&) {
      if (auto self = weak.lock())
        if (auto b = self->refreshButton()) b->setEnabled(true);
    });
    // Refreshes with no completion each time the menu is about to open, so a team made on the web
    // appears without pressing Refresh.
    if (auto dropdown = ownerDropdown())
      popUpObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
          appkit::NSPopUpButtonWillPopUpNotification, dropdown, [weak](const ns::Notification&) {
            if (auto self = weak.lock()) self->refreshTeams(nullptr);
          });
  });
}

void TPNewProjectController::viewDidDisappear() { stopObserving(); }

void TPNewProjectController::stopObserving() {
  if (popUpObserver_) ns::NotificationCenter::defaultCenter().removeObserver(*popUpObserver_);
  popUpObserver_.reset();
}

void TPNewProjectController::showStatus(const std::string& text, const char* image) {
  if (auto l = statusLabel()) {
    l->setStringValue(text);
    l->setHidden(false);
  }
  showResultImage(resultImageView(), image);
}

// On error the status shows a failure and the menu is left as it was. On success a non-array
// "results" is passed as null, which keeps the old teams but resets the choice to Personal.
void TPNewProjectController::refreshTeams(std::function<void(const std::optional<ns::Error>&)> completion) {
  tpProtect("-[TPNewProjectController refreshTeams:]", [&] {
    std::weak_ptr<TPNewProjectController> weak = std::static_pointer_cast<TPNewProjectController>(shared_from_this());
    TPAPIClient::sharedClient()->GET(
        TPAPIClient::apiURL("/v2/users/me/team_memberships"), rt::Value(),
        [weak, completion](const rt::Value& answer, const std::optional<ns::HTTPResponse>&,
                           const std::optional<ns::Error>& error) {
          // If the controller is gone, the completion is skipped too.
          auto self = weak.lock();
          if (!self) return;
          if (error)
            self->showStatus("Refresh teams failed", kFailureImage);
          else
            self->updateDropDown(answer["results"].isArray() ? answer["results"] : rt::Value());
          if (completion) completion(error);
        });
  });
}

void TPNewProjectController::updateDropDown(const rt::Value& memberships) {
  auto dropdown = ownerDropdown();
  if (!dropdown) return;
  std::optional<std::string> remembered;
  // Only a real answer remembers the current team; a null call leaves `remembered` empty, so the
  // menu falls back to Personal.
  if (!memberships.isNull()) {
    if (auto item = std::dynamic_pointer_cast<TPMenuItem>(dropdown->selectedItem()))
      remembered = objectIdText(item->userInfo()["team"]);
    // A non-array, non-null value keeps the cached teams but still remembers the selection.
    if (memberships.isArray()) teams_ = memberships;
  }
  dropdown->removeAllItems();
  auto& menu = *dropdown->menu();
  auto self = shared_from_this();
  auto personal = addItemWithTitleWithNoCustomFont(menu, "Personal", "ownerSelected:", rt::Value());
  personal->setTarget(self);
  std::shared_ptr<appkit::NSMenuItem> chosen = personal;
  if (teams_.isArray()) {
    for (const auto& membership : teams_.array()) {
      auto item = addItemWithTitleWithNoCustomFont(menu, membershipTitle(membership), "ownerSelected:", rt::Value());
      item->setUserInfo(membership);
      item->setTarget(self);
      // For example, "t1" is chosen and the new list still holds "t1": its item is reselected. If
      // "t1" is gone, Personal is shown.
      if (remembered && remembered == objectIdText(membership["team"])) chosen = item;
    }
  }
  // "Create New Team" follows a separator and fires createTeam rather than ownerSelected.
  menu.addItem(appkit::NSMenuItem::separatorItem());
  addItemWithTitleWithNoCustomFont(menu, "Create New Team", "createTeam:", rt::Value())->setTarget(self);
  dropdown->selectItem(chosen);
  // The drop-down shows Personal: the project must not go to a team the
  // user can no longer see chosen.
  if (chosen == personal) selectedTeamID_.reset();
}

void TPNewProjectController::ownerSelected(const rt::ObjectPtr& sender) {
  auto item = std::dynamic_pointer_cast<TPMenuItem>(sender);
  // A sender that is not a TPMenuItem clears the team, so the project goes to Personal.
  selectedTeamID_ = item ? objectIdText(item->userInfo()["team"]) : std::nullopt;
}

void TPNewProjectController::createTeam(const rt::ObjectPtr&) {
  tpProtect("-[TPNewProjectController createTeam:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Prototype.Team.Create-Pressed");
    // The team is created in the web app. It appears here on the next refresh, such as when the
    // menu next opens.
    TPAPIClient::sharedClient()->openLinkWithToken(webAppAddress("/#/teams/new"));
    // Moves the selection off the "Create New Team" item back to Personal and clears the team to
    // match.
    if (auto dropdown = ownerDropdown()) dropdown->selectItemAtIndex(0);
    selectedTeamID_.reset();
  });
}

void TPNewProjectController::refreshTeamsPressed(const rt::ObjectPtr&) {
  auto button = refreshButton();
  // The button is off while the request runs. It is held weakly, so it comes back on only if it
  // still exists when the reply arrives.
  if (button) button->setEnabled(false);
  std::weak_ptr<appkit::NSButton> weakButton = button;
  refreshTeams([weakButton](const std::optional<ns::Error>&) {
    if (auto b = weakButton.lock()) b->setEnabled(true);
  });
}

void TPNewProjectController::createPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPNewProjectController createPressed:]", [&] {
    auto field = nameTextField();
    std::string name = field ? field->stringValue() : std::string();
    // An empty name sends nothing and only shows a status.
    if (name.empty()) {
      showStatus("Please enter a name", kFailureImage);
      return;
    }
    if (auto p = progressIndicator()) {
      p->setHidden(false);
      p->startAnimation(nullptr);
    }
    TPLogging::shared()->logMixpanelEvent("Prototype.Project.Create-Pressed");
    // `self` is captured strongly, so the controller lives until the reply arrives, even after
    // Cancel.
    auto self = std::static_pointer_cast<TPNewProjectController>(shared_from_this());
    createProjectWithName(*TPAPIClient::sharedClient(), name, selectedTeamID_,
                          [self](const rt::Value& project, const std::optional<ns::Error>& error) {
                            if (self->closed_) return;  // cancelled meanwhile: nobody waits for it
                            if (auto p = self->progressIndicator()) {
                              p->stopAnimation(nullptr);
                              p->setHidden(true);
                            }
                            if (error) {
                              // The server's "message" is shown when it is a string; otherwise
                              // "Failed".
                              const rt::Value& message = error->userInfo["message"];
                              self->showStatus(message.isString() ? message.string() : "Failed", kFailureImage);
                              return;
                            }
                            showResultImage(self->resultImageView(), kSuccessImage);
                            if (self->postProjectCreatedBlock_) self->postProjectCreatedBlock_(project);
                            // Success closes without running the cancel block.
                            self->close();
                          });
  });
}

// Cancel sets `closed_` first, so a create reply still in flight is ignored. The cancel block then
// runs before the base dismissal.
void TPNewProjectController::dismissController(const rt::ObjectPtr& sender) {
  tpProtect("-[TPNewProjectController dismissController:]", [&] {
    closed_ = true;
    if (cancelBlock_) cancelBlock_();
    NSViewController::dismissController(sender);
  });
}

// The success path: marks the sheet closed, drops the pop-up observer and dismisses without the
// cancel block.
void TPNewProjectController::close() {
  closed_ = true;
  stopObserving();
  NSViewController::dismissController(nullptr);
}

}  // namespace zelto
