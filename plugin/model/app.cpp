/*
 * Implements the app record: its coded fields and defaults, the copy of server metadata into it,
 * and a map of taken model IDs by prefix from which new models get numbered IDs. It also chooses
 * unique screen and action names, passes each fix-up walk to every screen and component, and sets
 * a busy mark that guards coding and notifications against re-entry. The ID map is built from the
 * app's contents on first need and grows with each created model.
 */
#include "plugin/model/app.h"

#include <algorithm>
#include <cassert>
#include <cctype>

#include "platform/foundation/json.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/model/tab_bar_screen.h"

namespace zelto {
namespace {

// Marks the app busy for one call; entering a second call while the mark is
// set (say, from an observer of the app's own notification) is a bug.
class BusyMark {
 public:
  // The mark holds from construction to destruction, so it is also cleared when the wrapped call
  // throws.
  explicit BusyMark(bool& flag) : flag_(flag) {
    assert(!flag_ && "TDModelApp re-entered while busy");
    flag_ = true;
  }
  ~BusyMark() { flag_ = false; }
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;

 private:
  bool& flag_;
};

// ---- reading one key of a server record ----
// A key that the record lacks, or carries as null (server records carry
// nulls routinely), leaves its field as it is; a value of the wrong kind
// clears it. Only the keys the table marks "only when present" are kept
// also when the value is unusable.

// The key's value, or nullptr when it is missing or null.
const rt::Value* present(const rt::Value& record, std::string_view key) {
  // A key that the record carries as null is treated exactly like a missing one.
  const rt::Value* v = record.find(key);
  return v && !v->isNull() ? v : nullptr;
}

void readText(const rt::Value& record, std::string_view key, std::optional<std::string>& field) {
  const rt::Value* v = present(record, key);
  if (!v) return;
  field = stringOrNone(*v);
}

void readText(const rt::Value& record, std::string_view key, std::string& field) {
  const rt::Value* v = present(record, key);
  // For a plain text field, a value of another kind leaves the field as it was, unlike the
  // optional overload above.
  if (v && v->isString()) field = v->string();
}

// Replaced by a text only: the app keeps its own otherwise.
void readTextWhenPresent(const rt::Value& record, std::string_view key, std::optional<std::string>& field) {
  const rt::Value* v = present(record, key);
  if (v && v->isString()) field = v->string();
}

// Numbers and numeric strings; anything else reads as no / 0.
void readFlag(const rt::Value& record, std::string_view key, bool& field) {
  if (const rt::Value* v = present(record, key)) field = v->boolValue();
}

void readInteger(const rt::Value& record, std::string_view key, std::int64_t& field) {
  if (const rt::Value* v = present(record, key)) field = v->intValue();
}

// A text that does not parse gives no date; a null one is no date at all
// and keeps the one stored.
void readDate(const rt::Value& record, std::string_view key, std::optional<double>& field) {
  const rt::Value* v = present(record, key);
  if (!v) return;
  // Example: "updated_at": 42 clears the date, while a missing key or a null leaves it.
  field = v->isString() ? TDModel::dateFromString(v->string()) : std::nullopt;
}

// image_2 gives "Image 2".
std::string viewNameForID(std::string id) {
  std::replace(id.begin(), id.end(), '_', ' ');
  // Only the first character is uppercased; an empty ID stays empty.
  if (!id.empty()) id[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(id[0])));
  return id;
}

// The legal form of `base` followed by 1, 2, 3 … that `isTaken` lets pass.
template <class Taken>
std::string firstFreeNumbered(const std::string& base, Taken isTaken) {
  // Numbering starts at 1, so the bare base is never offered. The loop ends only when `isTaken`
  // lets a candidate pass, and it is asked about the legal form, not the raw base plus number.
  for (int n = 1;; ++n) {
    std::string candidate = toLegalVarName(base + std::to_string(n));
    if (!isTaken(candidate)) return candidate;
  }
}

// Decoded lists may hold null elements; the walks pass over them.
template <class T, class F>
void forEachPresent(const std::vector<std::shared_ptr<T>>& list, F f) {
  for (const auto& item : list)
    if (item) f(*item);
}

}  // namespace

// The field list names what coding and copies carry; server metadata that fillMetadata writes,
// such as slug or domain, is not in it.
ZELTO_DEFINE_MODEL(TDModelApp, TDModel, (ModelOptions{}),
                   field("appVersion", &TDModelApp::appVersion), field("name", &TDModelApp::name),
                   field("ownerName", &TDModelApp::ownerName), field("appID", &TDModelApp::appID),
                   field("ownerID", &TDModelApp::ownerID), field("screens", &TDModelApp::screens),
                   field("views", &TDModelApp::views), field("theme", &TDModelApp::theme),
                   field("links", &TDModelApp::links), field("codeLanguage", &TDModelApp::codeLanguage),
                   field("githubRepoOwner", &TDModelApp::githubRepoOwner),
                   field("githubRepoName", &TDModelApp::githubRepoName),
                   field("lastKnownFilePath", &TDModelApp::lastKnownFilePath),
                   field("sketchPageID", &TDModelApp::sketchPageID),
                   field("swipeScreensDisabled", &TDModelApp::swipeScreensDisabled),
                   field("uniqueVarsPerScreen", &TDModelApp::uniqueVarsPerScreen),
                   field("similarScreenIds", &TDModelApp::similarScreenIds),
                   field("widgetSnippet", &TDModelApp::widgetSnippet),
                   field("fontFallbacks", &TDModelApp::fontFallbacks),
                   field("customMetaTags", &TDModelApp::customMetaTags),
                   field("isComponent", &TDModelApp::isComponent), field("isPrivate", &TDModelApp::isPrivate),
                   field("components", &TDModelApp::components))

void TDModelApp::fillDefaultValues() {
  TDModel::fillDefaultValues();
  appVersion = "1.0";
  name = "Untitled";
  ownerName = "Unknown";
  ownerID = "Unknown";
  theme = TDModel::create<TDModelTheme>();
  theme->name = "Default Theme";
  screens = {createInstanceOfModelClass<TDModelScreen>()};
  views = {createInstanceOfModelClass<TDModelView>()};
  links = TDModel::create<TDModelAppLinks>();
  // Built afresh from the contents when first needed, so a decoded app
  // counts the IDs it was decoded with.
  existingIDsByPrefix.reset();
}

void TDModelApp::fillMetadata(const rt::Value& record) {
  if (!record.isDictionary()) return;  // no record (null, a list): nothing to copy
  // Each key goes through its helper's rule, so a partial record updates only the keys it carries.
  readText(record, "id", appID);
  readText(record, "assets_file_url", assetsZipFileUrl);
  readText(record, "version", appVersion);
  readInteger(record, "assets_file_version", assetsVersion);
  readText(record, "github_repo_name", githubRepoName);
  readText(record, "github_repo_owner", githubRepoOwner);
  readTextWhenPresent(record, "sketch_page_id", sketchPageID);
  readText(record, "slug", slug);
  readFlag(record, "is_custom_slug", isCustomSlug);
  readFlag(record, "is_white_label", isWhiteLabel);
  readFlag(record, "is_portfolio", isPortfolio);
  readFlag(record, "is_published", isPublished);
  readFlag(record, "is_private", isPrivate);
  readText(record, "name", name);
  readText(record, "domain", domain);
  readText(record, "meta_title", metaTitle);
  readText(record, "meta_description", metaTagDescription);
  readText(record, "meta_language", metaTagLanguage);
  readText(record, "meta_image_url", metaTagImageURL);
  readText(record, "meta_favicon_url", metaFaviconImageURL);
  readFlag(record, "is_meta_enabled_facebook", isEnabledMetaTagsFacebook);
  readFlag(record, "is_meta_enabled_twitter", isEnabledMetaTagsTwitter);
  readText(record, "analytics_snippet", analyticsSnippet);
  readInteger(record, "live_release_version", liveReleaseVersion);
  readInteger(record, "latest_release_version", latestReleaseVersion);
  readText(record, "latest_release_short_id", latestReleaseShortId);
  readDate(record, "updated_at", appServerLastUpdate);
}

bool TDModelApp::isEqual(const rt::Object& other) const {
  if (this == &other) return true;
  auto* app = dynamic_cast<const TDModelApp*>(&other);
  // Apps are equal by appID alone, and only when it is set: two distinct apps with no appID are
  // never equal.
  return app && appID && app->appID == appID;
}

// An app without appID hashes as the empty text, which keeps equal apps at equal hashes.
std::size_t TDModelApp::hash() const { return std::hash<std::string>{}(appID.value_or("")); }

ModelPtr TDModelApp::copy() {
  auto out = std::dynamic_pointer_cast<TDModelApp>(TDModel::copy());
  if (!out) return nullptr;
  // These four are carried over by hand after the base copy; appID is also in the field list.
  out->appServerLastUpdate = appServerLastUpdate;
  out->assetsZipFileUrl = assetsZipFileUrl;
  out->assetsVersion = assetsVersion;
  out->appID = appID;
  return out;
}

// ---- IDs ----

void TDModelApp::addItemID(const std::string& id) {
  // The prefix is the text before the first "_", or the whole ID when it has none: "image_2" files
  // under "image". The map must already exist; createInstanceOfModelClass calls this after
  // generateUniqueIDForClass has built it.
  if (id.empty()) return;
  (*existingIDsByPrefix)[id.substr(0, id.find('_'))].push_back(id);
}

void TDModelApp::updateModelIDsMap() {
  // emplace starts from an empty map, so a rebuild forgets IDs no longer present; the app's own ID
  // is counted first.
  existingIDsByPrefix.emplace();
  addItemID(modelID);
  for (const auto& name : fieldNames())
    enumerateModelsForItem(valueForKey(name), [this](const ModelPtr& m) { addItemID(m->modelID); });
}

std::string TDModelApp::generateUniqueIDForClass(const ModelClass& cls) {
  if (!existingIDsByPrefix) updateModelIDsMap();
  const std::string& prefix = cls.beautyIDPrefix();
  const std::vector<std::string>& taken = (*existingIDsByPrefix)[prefix];
  // The search starts past the count. With image_1 and image_3 taken, it tries image_3 and then
  // answers image_4, so a gap like image_2 is not refilled.
  for (std::size_t n = taken.size() + 1;; ++n) {
    std::string id = prefix + "_" + std::to_string(n);
    if (!listContains(taken, id)) return id;
  }
}

ModelPtr TDModelApp::createInstanceOfModelClass(const ModelClass& cls) {
  ModelPtr object = cls.make();
  object->modelID = generateUniqueIDForClass(cls);
  // Registering the new ID at once makes the next call for the same class count it.
  addItemID(object->modelID);
  if (auto view = std::dynamic_pointer_cast<TDModelView>(object)) view->viewName = viewNameForID(object->modelID);
  return object;
}

// ---- screen and action names ----

std::string TDModelApp::uniqueVarNameForScreen(const TDModelScreen& screen,
                                               const std::optional<std::string>& suggestedName) {
  const std::string legal = toLegalVarName(suggestedName.value_or(""));
  // A legal suggestion is checked only against screen names, case ignored, so it may equal an
  // action name; the numbered fallback avoids both.
  if (!legal.empty() && isLegalScreenVarName(legal)) return legal;
  std::vector<std::string> taken;
  for (const auto& name : allScreenNames())
    if (name) taken.push_back(asciiLowercase(*name));
  for (const auto& name : allActionNames()) taken.push_back(asciiLowercase(name));
  return firstFreeNumbered(legal.empty() ? screen.beautyIDPrefix() : legal,
                           [&](const std::string& candidate) { return listContains(taken, asciiLowercase(candidate)); });
}

std::vector<std::optional<std::string>> TDModelApp::allScreenNames() const {
  std::vector<std::optional<std::string>> names;
  forEachPresent(screens, [&](const TDModelScreen& screen) { names.push_back(screen.variableID); });
  return names;
}

bool TDModelApp::isLegalScreenVarName(const std::string& name) const {
  const std::string wanted = asciiLowercase(name);
  for (const auto& taken : allScreenNames())
    if (taken && asciiLowercase(*taken) == wanted) return false;
  return true;
}

std::string TDModelApp::uniqueNameForAction(const TDModelAction& action,
                                            const std::optional<std::string>& suggestedName) {
  const std::string legal = toLegalVarName(suggestedName.value_or(""));
  const std::vector<std::string> taken = allActionNames();  // letter case counts
  if (!legal.empty() && !listContains(taken, legal)) return legal;
  // Without a suggestion, the base is the class's display name: an unnamed present-screen action
  // gets the legal form of Open1, or of Open2 if that is taken.
  return firstFreeNumbered(legal.empty() ? TDModelAction::prettyName(action.model()) : legal,
                           [&](const std::string& candidate) { return listContains(taken, candidate); });
}

std::vector<std::string> TDModelApp::allActionNames() {
  std::vector<std::string> names;
  // Only screens are walked, not components; empty names are skipped and duplicates kept.
  for (const auto& screen : screens) {
    if (!screen) continue;
    screen->enumerateActionsWithBlock([&](const TDModelViewPtr&, const TDModelActionPtr& action) {
      if (action && !action->name.empty()) names.push_back(action->name);
    });
  }
  return names;
}

void TDModelApp::fillMissingVarNamesRecursive() {
  for (const auto& screen : screens) {
    // An empty variableID counts as missing and is filled like an absent one.
    if (!screen || (screen->variableID && !screen->variableID->empty())) continue;
    std::optional<std::string> suggestion;
    if (!screen->viewName.empty()) suggestion = screen->viewName;
    // Each name is stored before the next screen is named, so later screens see it among
    // allScreenNames and cannot repeat it.
    screen->variableID = uniqueVarNameForScreen(*screen, suggestion);
  }
  // Sub-views are named only after every screen has its name.
  forEachPresent(screens, [](TDModelScreen& screen) { screen.fillMissingVarNamesForSubViewsRecursive(); });
}

// ---- walks ----

void TDModelApp::markFormsAccordingToSubmitButtons() {
  forEachPresent(screens, [](TDModelScreen& screen) { screen.markFormsAccordingToSubmitButtons(); });
}

void TDModelApp::enforceChildrenNamesDistinctFromParents() {
  forEachPresent(screens, [](TDModelScreen& screen) { screen.enforceChildrenNamesDistinctFromParents(); });
  // Components are optional; without them only the screens are walked.
  if (components)
    forEachPresent(*components, [](TDModelView& component) { component.enforceChildrenNamesDistinctFromParents(); });
}

void TDModelApp::fixModelAfterSketchExport() {
  forEachPresent(screens, [](TDModelScreen& screen) { screen.fixBordersAfterSketchExport(); });
  if (components) forEachPresent(*components, [](TDModelView& component) { component.fixBordersAfterSketchExport(); });
}

std::optional<std::string> TDModelApp::homepageVarId() const {
  // A null first screen gives nothing, even when another screen is the root.
  if (screens.empty() || !screens.front()) return std::nullopt;
  std::optional<std::string> home = screens.front()->variableID;
  // The first screen is the default; when several screens are marked root, the last one wins.
  forEachPresent(screens, [&](const TDModelScreen& screen) {
    if (screen.isAppRoot) home = screen.variableID;
  });
  return home;
}

bool TDModelApp::hasTabBar() const {
  // A null screen casts to null and counts as no tab bar.
  return std::any_of(screens.begin(), screens.end(),
                     [](const auto& screen) { return std::dynamic_pointer_cast<TDModelTabBarScreen>(screen) != nullptr; });
}

void TDModelApp::handleFileLocationChange() {
  // A moved file marks the stored share and code-export links invalid and forgets the GitHub
  // repository.
  links->lastShareLinkValid = false;
  links->lastCodeExportLinkValid = false;
  githubRepoOwner.reset();
  githubRepoName.reset();
}

// ---- coding and notifications ----

rt::Value TDModelApp::toDictionary() {
  // Coding holds the busy mark, so anything that reaches back into this app's coding or
  // notifications during it trips the assert in BusyMark.
  BusyMark mark(raceFlag_);
  return TDModel::toDictionary();
}

std::optional<std::string> TDModelApp::toJson() {
  // Coding a copy means the busy mark taken is the copy's, not this app's; a failed copy gives no
  // JSON.
  ModelPtr copied = copy();
  if (!copied) return std::nullopt;
  return ns::toJSON(copied->toDictionary());
}

void TDModelApp::postUpdateNotificationType(unsigned type, const rt::Value& userInfo) {
  BusyMark mark(raceFlag_);
  TDModel::postUpdateNotificationType(type, userInfo);
}

void TDModelApp::postStateUpdatedNotification() {
  BusyMark mark(raceFlag_);
  TDModel::postStateUpdatedNotification();
}

}  // namespace zelto
