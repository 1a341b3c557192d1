/*
 * Keeps one process-wide cache of the signed-in user's projects and team memberships, and runs the
 * project selection sheet on top of it. A refresh shares one Refresh record among all its
 * requests: the personal page, the memberships, and then one team-projects request for each
 * membership. Only when every request has answered does the combined list replace the cached
 * projects, with projects cached one by one since the refresh began put back in. The sheet fills
 * its drop-down from the cache at once, starts a refresh, and fetches the page's stored project
 * when the cache lacks it. Pressing perform stores the chosen id on the current page, then calls
 * the export block.
 */
#include "plugin/cloud/select_project_controller.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/text_field.h"
#include "platform/sketch/layer.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/new_project_controller.h"
#include "plugin/cloud/page_project.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPSelectProjectController, appkit::NSViewController, "exportArtboardsSelectedChanged:",
                "performPressed:", "newProjectPressed:", "updateWithProjects:teams:")

namespace {

constexpr double kSuggestNewProjectDelay = 2.0;
constexpr int kPersonalPageSize = 20;

// One instance lives behind cache(). cachedUser is the e-mail the lists were stamped with, and
// cachedProjects and cachedTeams stay null until first filled.
struct ProjectCache {
  std::optional<std::string> cachedUser;
  rt::Value cachedProjects;
  rt::Value cachedTeams;
  // Projects cached one by one (made or restored here), in order: a refresh
  // whose answer was asked for before one of them was made still keeps it.
  std::vector<rt::Value> cachedSince;
};

// The heap object is never deleted, so it is still usable during static destruction at exit.
ProjectCache& cache() {
  static ProjectCache* c = new ProjectCache;
  return *c;
}

// Replaces every field, including cachedSince, the same as clearCache.
void resetProjectCache() { cache() = ProjectCache{}; }
// Registering at static initialisation lets test resets wipe the cache; the bool itself is never
// read.
[[maybe_unused]] const bool kResetProjectCache = registerTestReset(&resetProjectCache);

// A missing, non-string or empty e-mail gives nullopt, so an empty e-mail can never match a cache
// owner.
std::optional<std::string> currentEmail() {
  rt::Value email = TPAPIClient::sharedClient()->lastFetchedUser()["email"];
  if (email.isString() && !email.string().empty()) return email.string();
  return std::nullopt;
}

// False whenever either side is missing, so an unstamped cache or an unknown user never counts as
// a match.
bool cacheIsCurrentUsers() {
  auto email = currentEmail();
  return cache().cachedUser && email && *cache().cachedUser == *email;
}

// Keeps cachedUser. Clearing cachedSince also stops a running refresh from re-adding those
// projects: finish clamps its start index to the shorter vector.
void dropCachedLists() {
  cache().cachedSince.clear();
  cache().cachedProjects = rt::Value();
  cache().cachedTeams = rt::Value();
}

// A null or non-array value counts as empty, just like an empty array.
bool isEmptyList(const rt::Value& list) { return !list.isArray() || list.array().empty(); }

// Matches by objectIdText of each record's "id". Answers a null Value when no id is given, when
// the list is not an array, or when nothing matches; with duplicate ids the earliest wins.
rt::Value firstWithId(const rt::Value& list, const std::optional<std::string>& id) {
  if (!id || !list.isArray()) return rt::Value();
  for (const auto& record : list.array())
    if (objectIdText(record["id"]) == id) return record;
  return rt::Value();
}

// A non-array list, null included, becomes a one-element array. Otherwise the record is put in
// front unless its id is already present, in which case the old record stays. Example: [A(1),
// B(2)] plus C(3) gives [C, A, B]; adding A'(1) leaves it unchanged. A record without a readable
// id is always inserted.
void insertUnlessCached(rt::Value& list, const rt::Value& record) {
  if (!list.isArray()) {
    list = rt::Value::Array{record};
    return;
  }
  if (!firstWithId(list, objectIdText(record["id"])).isNull()) return;
  rt::Value::Array items = list.array();
  items.insert(items.begin(), record);
  list = rt::Value(std::move(items));
}

ns::Error missingResultsError() { return ns::Error(kSelectProjectErrorDomain, kSelectProjectMissingResults); }

// One refresh: its own accumulated list, pending count and end.
struct Refresh {
  // Called at most once, because `ended` is set before every call.
  TPSelectProjectController::RefreshCompletion completion;
  std::optional<std::string> token;  // the access token its requests go out with
  // Project records from the personal page and every team page, appended in the order the answers
  // arrive.
  rt::Value accumulated;
  // Index into cachedSince: only entries from this index on were cached after the refresh started,
  // and finish puts those back in.
  std::size_t cachedBefore = 0;  // projects cached one by one when it started
  // Starts at 2 for the personal page and the memberships request. Each team request adds 1, and
  // each answer takes 1 away.
  std::int32_t pending = 2;
  bool ended = false;
};
using RefreshPtr = std::shared_ptr<Refresh>;

// An answer under another account than the one stored now.
bool answeredForAnotherAccount(const RefreshPtr& refresh) {
  if (TPAPIClient::sharedClient()->accessToken() == refresh->token) return false;
  if (!refresh->ended) {
    refresh->ended = true;
    if (refresh->completion)
      refresh->completion(ns::Error::withDescription(kSelectProjectErrorDomain, kSelectProjectAccountChanged,
                                                     "The account changed while the projects were loading."));
  }
  return true;
}

// An error with a completion ends the refresh at once; the requests still out then return at their
// `ended` check. Without a completion an error ends nothing, and the count goes on.
void finish(const RefreshPtr& refresh, const std::optional<ns::Error>& error) {
  if (error && refresh->completion) {
    refresh->ended = true;
    refresh->completion(error);
    return;
  }
  // Still waiting for other answers. Nothing is cached until the last one arrives.
  if (refresh->pending > 0) return;
  refresh->ended = true;
  // Stamps the cache with the e-mail current now, not the one from when the refresh started.
  cache().cachedUser = currentEmail();
  cache().cachedProjects = refresh->accumulated;
  const auto& since = cache().cachedSince;
  // Example: cachedBefore 1 and cachedSince [P, Q] gives back only Q, in front unless its id came
  // in the answers. std::min keeps the index inside the vector after cachedSince was cleared.
  for (std::size_t i = std::min(refresh->cachedBefore, since.size()); i < since.size(); ++i)
    insertUnlessCached(cache().cachedProjects, since[i]);
  if (refresh->completion) refresh->completion(std::nullopt);
}

// Used for the personal page and for each team page alike, so all of them fill the same
// accumulated list.
TPAPIClient::Completion pageHandler(const RefreshPtr& refresh) {
  return [refresh](const rt::Value& answer, const std::optional<ns::HTTPResponse>&,
                   const std::optional<ns::Error>& error) {
    if (answeredForAnotherAccount(refresh)) return;
    std::optional<ns::Error> outcome = error;
    // An error answer is kept as it is. A success answer without a "results" array becomes the
    // missing-results error.
    if (!outcome && answer["results"].isArray()) {
      rt::Value::Array items = refresh->accumulated.isArray() ? refresh->accumulated.array() : rt::Value::Array{};
      for (const auto& record : answer["results"].array()) items.push_back(record);
      refresh->accumulated = rt::Value(std::move(items));
    } else if (!outcome) {
      outcome = missingResultsError();
    }
    // Answers arriving after the refresh ended are still appended above but are never cached.
    if (refresh->ended) return;
    --refresh->pending;
    finish(refresh, outcome);
  };
}

// The memberships go into cachedTeams at once, before the refresh ends, and each membership with a
// readable team id sends one team-projects request.
TPAPIClient::Completion membershipHandler(const RefreshPtr& refresh) {
  return [refresh](const rt::Value& answer, const std::optional<ns::HTTPResponse>&,
                   const std::optional<ns::Error>& error) {
    if (answeredForAnotherAccount(refresh)) return;
    std::optional<ns::Error> outcome = error;
    const rt::Value& results = answer["results"];
    if (!outcome && results.isArray()) {
      cache().cachedTeams = results;
      auto client = TPAPIClient::sharedClient();
      for (const auto& membership : results.array()) {
        auto team = objectIdText(membership["team"]);
        if (!team) continue;
        // Team requests carry no page size. They go out even if the refresh has already ended, and
        // their answers are then dropped at the `ended` check.
        client->GET(TPAPIClient::apiURL("/v2/teams/" + *team + "/projects/"), rt::Value(), pageHandler(refresh));
        // Counted before this answer's own decrement below. That keeps pending above zero while
        // team requests are out: 2 teams take it from 1 to 3, then back to 2.
        ++refresh->pending;
      }
    } else if (!outcome) {
      outcome = missingResultsError();
    }
    if (refresh->ended) return;
    // Must come before finish, which reports success only at zero.
    --refresh->pending;
    finish(refresh, outcome);
  };
}

// Team id -> team name; a later membership of one team wins.
std::map<std::string, std::string> teamNames(const rt::Value& teams) {
  // A membership without a readable team id is filed under "". A non-string team name gives "".
  std::map<std::string, std::string> names;
  if (!teams.isArray()) return names;
  for (const auto& membership : teams.array()) {
    const rt::Value& name = membership["team_name"];
    names[objectIdText(membership["team"]).value_or("")] = name.isString() ? name.string() : "";
  }
  return names;
}

std::string ownerLabel(const rt::Value& project, const std::map<std::string, std::string>& names) {
  // Only a project without a "team" key is personal. A project that has the key is labelled as a
  // team, even when its id cannot be read.
  if (!project.isDictionary() || !project.contains("team")) return "Personal";
  std::string label;
  if (auto team = objectIdText(project["team"]))
    if (auto it = names.find(*team); it != names.end()) label = it->second;
  // "Unnamed Team" when the team id is unknown to the memberships or its name is empty.
  return label.empty() ? "Unnamed Team" : label;
}

}  // namespace

void registerSelectProjectNib() {
  // The factory ignores the owner and builds a bare controller; its views come from loadView.
  appkit::NSNib::registerNib(kSelectProjectNib, [](const rt::ObjectPtr&) -> std::vector<rt::ObjectPtr> {
    return {std::make_shared<TPSelectProjectController>()};
  });
}

// ---- the cache ----

bool TPSelectProjectController::cachedProjectsEmpty() {
  // Drops both lists but keeps the owner stamp, so cacheIsCurrentUsers stays false until a refresh
  // or the sheet stamps it again.
  if (!cacheIsCurrentUsers()) {
    dropCachedLists();
    return true;
  }
  return isEmptyList(cache().cachedProjects);
}

bool TPSelectProjectController::cachedTeamsEmpty() {
  if (!cacheIsCurrentUsers()) {
    dropCachedLists();
    return true;
  }
  return isEmptyList(cache().cachedTeams);
}

void TPSelectProjectController::refreshCachedProjects(RefreshCompletion completion) {
  // The token and the cachedSince size are taken before any request goes out, so both describe the
  // moment the refresh started.
  tpProtect("+[TPSelectProjectController refreshCachedProjects:]", [&] {
    auto client = TPAPIClient::sharedClient();
    auto refresh = std::make_shared<Refresh>();
    refresh->completion = std::move(completion);
    refresh->token = client->accessToken();
    refresh->cachedBefore = cache().cachedSince.size();
    client->GET(TPAPIClient::apiURL("/v2/users/me/projects/"), rt::Value::dictOf({{"page_size", kPersonalPageSize}}),
                pageHandler(refresh));
    client->GET(TPAPIClient::apiURL("/v2/users/me/team_memberships"), rt::Value(), membershipHandler(refresh));
  });
}

bool TPSelectProjectController::isValidProjectId(const std::optional<std::string>& projectId) {
  // Checks the cache whoever owns it, so a record cached under another e-mail still counts.
  return !projectWithId(projectId).isNull();
}

std::optional<std::string> TPSelectProjectController::nameOfProjectWithId(const std::optional<std::string>& projectId) {
  rt::Value project = projectWithId(projectId);
  // nullopt both for an unknown id and for a project whose name is not a string.
  if (project["name"].isString()) return project["name"].string();
  return std::nullopt;
}

rt::Value TPSelectProjectController::projectWithId(const std::optional<std::string>& projectId) {
  return firstWithId(cache().cachedProjects, projectId);
}

rt::Value TPSelectProjectController::teamWithId(const std::optional<std::string>& id) {
  return firstWithId(cache().cachedTeams, id);
}

void TPSelectProjectController::cacheProject(const rt::Value& project) {
  // Recorded in cachedSince even when the id is already cached. A running refresh then puts it
  // back in front if its own answers lack it.
  insertUnlessCached(cache().cachedProjects, project);
  cache().cachedSince.push_back(project);
}

void TPSelectProjectController::cacheTeam(const rt::Value& membership) {
  // Not recorded in cachedSince, so the next memberships answer replaces it along with the rest.
  insertUnlessCached(cache().cachedTeams, membership);
}

void TPSelectProjectController::clearCache() { cache() = ProjectCache{}; }

const std::optional<std::string>& TPSelectProjectController::cachedUser() { return cache().cachedUser; }
const rt::Value& TPSelectProjectController::cachedProjects() { return cache().cachedProjects; }
const rt::Value& TPSelectProjectController::cachedTeams() { return cache().cachedTeams; }

std::shared_ptr<appkit::NSAttributedString> TPSelectProjectController::dropDownItemTitle(const std::string& name,
                                                                                         const std::string& label) {
  // An empty label shows the name alone.
  if (label.empty()) return std::make_shared<appkit::NSAttributedString>(name);
  auto title = std::make_shared<appkit::NSMutableAttributedString>();
  appkit::TextAttributes grey;
  grey.foregroundColor = appkit::lightGrayColor()->CGColor();
  title->append(label + "  /  ", grey);
  title->append(name, appkit::TextAttributes{});
  return title;
}

// ---- the sheet ----

TPSelectProjectController::TPSelectProjectController() {
  // The handler for "dismissController:" is bound in loadView instead, next to the Cancel button
  // that sends it.
  setActionHandler("exportArtboardsSelectedChanged:",
                   [this](const rt::ObjectPtr& s) { exportArtboardsSelectedChanged(s); });
  setActionHandler("performPressed:", [this](const rt::ObjectPtr& s) { performPressed(s); });
  setActionHandler("newProjectPressed:", [this](const rt::ObjectPtr& s) { newProjectPressed(s); });
}

std::shared_ptr<TPSelectProjectController> TPSelectProjectController::showWithActionName(
    const std::string& actionName, const std::string& title,
    const std::shared_ptr<appkit::NSViewController>& presentingVC, PerformBlock completion) {
  return tpProtect("+[TPSelectProjectController showWithActionName:title:presentingVC:completion:]",
                   std::shared_ptr<TPSelectProjectController>(), [&] {
                     // Registered again on each call, so showing works before the plug-in load has
                     // registered it.
                     registerSelectProjectNib();
                     auto sheet = instantiateFromNib<TPSelectProjectController>(kSelectProjectNib);
                     if (!sheet) return sheet;
                     sheet->setPerformExportBlock(std::move(completion));
                     sheet->setTitleText(title);
                     sheet->setActionName(actionName);
                     // Without a presenting controller the sheet is built and answered but not
                     // shown.
                     if (presentingVC) presentingVC->presentViewControllerAsSheet(sheet);
                     return sheet;
                   });
}

void TPSelectProjectController::loadView() {
  auto self = shared_from_this();
  // Built in code, not from the nib. The root view holds the subviews, while the controller keeps
  // only weak outlets.
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 440, 220});
  auto title = appkit::NSTextField::labelWithString("");
  title->setFrame({20, 180, 400, 20});
  auto dropdown = std::make_shared<appkit::NSPopUpButton>(gfx::Rect{20, 140, 300, 24});
  auto newProject = appkit::NSButton::buttonWithTitle("New Project", self, "newProjectPressed:");
  newProject->setFrame({330, 140, 90, 24});
  auto all = appkit::NSButton::buttonWithTitle("All artboards", self, "exportArtboardsSelectedChanged:");
  all->setButtonType(appkit::NSButtonType::Radio);
  all->setFrame({20, 100, 180, 18});
  auto selected = appkit::NSButton::buttonWithTitle("Selected artboards", self, "exportArtboardsSelectedChanged:");
  selected->setButtonType(appkit::NSButtonType::Radio);
  // "Selected artboards" starts on, which matches exportArtboardsSelectedOption_ starting at 0.
  selected->setState(appkit::NSControlStateValueOn);
  selected->setFrame({210, 100, 180, 18});
  auto cancel = appkit::NSButton::buttonWithTitle("Cancel", self, "dismissController:");
  cancel->setFrame({230, 16, 90, 28});
  // Left without a title here; viewDidLoad gives it actionName_.
  auto action = appkit::NSButton::buttonWithTitle("", self, "performPressed:");
  action->setFrame({330, 16, 90, 28});
  for (const auto& view :
       std::vector<std::shared_ptr<appkit::NSView>>{title, dropdown, newProject, all, selected, cancel, action})
    root->addSubview(view);
  titleLabel_ = title;
  projectsDropdown_ = dropdown;
  newProjectButton_ = newProject;
  radioButtonArtboardsAll_ = all;
  radioButtonArtboardsSelected_ = selected;
  actionButton_ = action;
  setActionHandler("dismissController:", [this](const rt::ObjectPtr& s) { dismissController(s); });
  setView(root);
}

void TPSelectProjectController::viewDidLoad() {
  tpProtect("-[TPSelectProjectController viewDidLoad]", [&] {
    // Stays disabled until a fill with projects or a finished restore enables it.
    if (auto b = actionButton()) b->setEnabled(false);
    if (auto d = projectsDropdown()) d->removeAllItems();
    if (cacheIsCurrentUsers())
      updateWithProjects(cache().cachedProjects, cache().cachedTeams);
    else
      dropCachedLists();
    // Stamps the cache for the current user before the refresh has answered. Reopening the sheet
    // while the refresh runs then shows whatever the cache holds.
    cache().cachedUser = currentEmail();
    std::weak_ptr<TPSelectProjectController> weak =
        std::static_pointer_cast<TPSelectProjectController>(shared_from_this());
    // The refresh outcome is ignored: error or not, the sheet refills from the cache. The weak
    // pointer lets a closed sheet skip the fill.
    refreshCachedProjects([weak](const std::optional<ns::Error>&) {
      auto self = weak.lock();
      if (!self) return;
      // Puts the restored project back in case the refresh answers left it out.
      if (!self->restoredProject_.isNull()) cacheProject(self->restoredProject_);
      self->updateWithProjects(cache().cachedProjects, cache().cachedTeams);
      // Tried again after the refresh, because a project found in the new lists needs no fetch.
      self->restoreCurrentProject();
    });
    // Runs before restoreCurrentProject. It acts only when the page has no current project id, so
    // both fetches never start for one page.
    restoreLegacyProject();
    restoreCurrentProject();
    if (auto b = actionButton()) b->setTitle(actionName_);
    if (auto l = titleLabel()) l->setStringValue(titleText_);
  });
}

void TPSelectProjectController::restoreLegacyProject() {
  auto page = TPHostAccess::currentPage();
  rt::Value legacy = TPHostAccess::valueForKey(kLegacyPageIdKey, page);
  auto pageId = objectIdText(legacy);
  // Needs a legacy page id and no current project id on the page.
  if (!pageId || tp_pageProjectId(page)) return;
  if (auto b = actionButton()) b->setEnabled(false);
  // The strong capture keeps the sheet alive until the legacy lookup answers.
  auto self = std::static_pointer_cast<TPSelectProjectController>(shared_from_this());
  legacyProjectForPageId(*TPAPIClient::sharedClient(), pageId,
                         [self](const rt::Value& record, const std::optional<ns::Error>& error) {
                           self->restored(record, error);
                         });
}

void TPSelectProjectController::restoreCurrentProject() {
  auto projectId = tp_pageProjectId(TPHostAccess::currentPage());
  // Skips when the page has no project id, when the id is already cached, or when a fetch for that
  // same id is already out.
  if (!projectId || isValidProjectId(projectId) || restoringProjectId_ == projectId) return;
  restoringProjectId_ = projectId;
  if (auto b = actionButton()) b->setEnabled(false);
  auto self = std::static_pointer_cast<TPSelectProjectController>(shared_from_this());
  getObject(*TPAPIClient::sharedClient(), *projectId, "projects",
            [self](const rt::Value& record, const std::optional<ns::Error>& error) { self->restored(record, error); });
}

void TPSelectProjectController::restored(const rt::Value& record, const std::optional<ns::Error>& error) {
  tpProtect("-[TPSelectProjectController restored:]", [&] {
    // Clears the in-flight id and re-enables the button even when the fetch failed.
    restoringProjectId_.reset();
    if (auto b = actionButton()) b->setEnabled(true);
    auto projectId = objectIdText(record["id"]);
    if (error || !projectId) return;
    restoredProject_ = record;
    // The fetched project becomes the page's current project, then it is cached and selected.
    setTp_pageProjectId(TPHostAccess::currentPage(), projectId);
    cacheProject(record);
    updateWithProjects(cache().cachedProjects, cache().cachedTeams);
    selectProjectWithId(*projectId);
  });
}

void TPSelectProjectController::selectProjectWithId(const std::string& projectId) {
  auto dropdown = projectsDropdown();
  if (!dropdown || !projects_.isArray()) return;
  const auto& list = projects_.array();
  // Drop-down item i is projects_[i], because updateWithProjects adds one item for each project in
  // order.
  for (std::size_t i = 0; i < list.size(); ++i)
    if (objectIdText(list[i]["id"]) == projectId) {
      dropdown->selectItemAtIndex(static_cast<long>(i));
      return;
    }
}

void TPSelectProjectController::updateWithProjects(const rt::Value& projects, const rt::Value& teams) {
  if (!projects.isArray() || !teams.isArray()) return;
  auto dropdown = projectsDropdown();
  if (!dropdown) return;
  bool empty = projects.array().empty();
  // An empty list disables the action button, because performPressed needs a selected project.
  if (auto b = actionButton()) b->setEnabled(!empty);
  // Returns before projects_ is replaced and before the items are rebuilt. An empty fill therefore
  // leaves the previous items and list in place.
  if (empty && !didSuggestNewProject_) {
    didSuggestNewProject_ = true;
    std::weak_ptr<TPSelectProjectController> weak =
        std::static_pointer_cast<TPSelectProjectController>(shared_from_this());
    afterDelay(kSuggestNewProjectDelay, [weak] {
      if (auto self = weak.lock()) self->newProjectPressed(nullptr);
    });
    return;
  }
  std::optional<std::string> chosen;
  // Only the first fill consults the page's stored id. This flag is used up even when the page has
  // none.
  if (!didRestorePageProject_) {
    chosen = tp_pageProjectId(TPHostAccess::currentPage());
    didRestorePageProject_ = true;
  }
  // Otherwise the id selected now is carried across. Example: old list [A, B] with B selected and
  // new list [C, A, B] gives B selected, at index 2.
  if (!chosen && !isEmptyList(projects_)) {
    long index = dropdown->indexOfSelectedItem();
    if (index >= 0 && index < static_cast<long>(projects_.array().size()))
      chosen = objectIdText(projects_.array()[static_cast<std::size_t>(index)]["id"]);
  }
  projects_ = projects;
  teams_ = teams;
  dropdown->removeAllItems();
  auto names = teamNames(teams);
  std::shared_ptr<appkit::NSMenuItem> select;
  for (const auto& project : projects.array()) {
    const rt::Value& name = project["name"];
    auto item = std::make_shared<TPMenuItem>(name.isString() ? name.string() : std::string());
    item->setAttributedTitle(dropDownItemTitle(item->title(), ownerLabel(project, names)));
    dropdown->menu()->addItem(item);
    // The first item is the default. An item whose id matches `chosen` replaces it, so an id
    // missing from the new list leaves the first item selected.
    if (!select || (chosen && objectIdText(project["id"]) == chosen)) select = item;
  }
  if (select) dropdown->selectItem(select);
}

void TPSelectProjectController::exportArtboardsSelectedChanged(const rt::ObjectPtr&) {
  auto all = radioButtonArtboardsAll();
  // 1 when "All artboards" is on, otherwise 0. This updates only on a radio click, so before any
  // click the option stays 0.
  exportArtboardsSelectedOption_ = all && all->state() == appkit::NSControlStateValueOn ? 1 : 0;
}

void TPSelectProjectController::performPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPSelectProjectController performPressed:]", [&] {
    if (!performExportBlock_) return;
    auto dropdown = projectsDropdown();
    long index = dropdown ? dropdown->indexOfSelectedItem() : -1;
    // Does nothing without a block or without a selected item that falls inside projects_.
    if (!projects_.isArray() || index < 0 || index >= static_cast<long>(projects_.array().size())) return;
    auto projectId = objectIdText(projects_.array()[static_cast<std::size_t>(index)]["id"]);
    if (!projectId) return;
    // Stores the project on the page before the block runs.
    setTp_pageProjectId(TPHostAccess::currentPage(), projectId);
    // The copy keeps the callable alive even if the call replaces performExportBlock_.
    auto block = performExportBlock_;
    block(exportArtboardsSelectedOption_, *projectId);
  });
}

void TPSelectProjectController::newProjectPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPSelectProjectController newProjectPressed:]", [&] {
    // The delayed suggestion in updateWithProjects calls this too, with a null sender.
    auto controller = TPNewProjectController::fromNib();
    if (!controller) return;
    std::weak_ptr<TPSelectProjectController> weak =
        std::static_pointer_cast<TPSelectProjectController>(shared_from_this());
    controller->setPostProjectCreatedBlock([weak](const rt::Value& project) {
      auto self = weak.lock();
      if (!self) return;
      // The sheet's list with the new project at its head (a sheet that
      // never held a list starts one with it), kept too by a refresh under
      // way whose answer may predate it.
      cache().cachedProjects = self->projects_;
      cacheProject(project);
      // An empty array stands in for missing teams, because updateWithProjects does nothing unless
      // both lists are arrays.
      rt::Value teams = self->teams_.isArray() ? self->teams_ : rt::Value(rt::Value::Array{});
      self->updateWithProjects(cache().cachedProjects, teams);
      // Index 0 is the new project unless a record with its id was already in the list.
      if (auto d = self->projectsDropdown()) d->selectItemAtIndex(0);
    });
    presentViewControllerAsSheet(controller);
  });
}

}  // namespace zelto
