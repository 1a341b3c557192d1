#pragma once
// TDModelApp: the root of one site or prototype — its screens, free views,
// components, theme and links, the hosted site's settings as the cloud
// service reports them, and a registry of the IDs used inside it, from
// which it makes objects with short IDs (screen_3, OpenScreen_2). It keeps
// screen and action names unique and runs the fix-ups over its screens.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "plugin/model/app_links.h"
#include "plugin/model/screen.h"
#include "plugin/model/theme.h"

namespace zelto {

class TDModelApp : public TDModel {
  ZELTO_MODEL(TDModelApp)
 public:
  // ---- persisted ----
  std::string appVersion = "1.0";
  std::string name = "Untitled";
  std::string ownerName = "Unknown";
  std::optional<std::string> appID;  // the app's ID on the cloud service
  std::string ownerID = "Unknown";
  std::vector<std::shared_ptr<TDModelScreen>> screens;  // in order; a new app has one
  std::vector<TDModelViewPtr> views;                     // free views; a new app has one
  std::shared_ptr<TDModelTheme> theme;     // "Default Theme"
  std::shared_ptr<TDModelAppLinks> links;  // its own fields are not persisted
  std::int32_t codeLanguage = 0;
  std::optional<std::string> githubRepoOwner;
  std::optional<std::string> githubRepoName;
  std::optional<std::string> lastKnownFilePath;  // file URL of the package it was last saved in or opened from
  std::optional<std::string> sketchPageID;
  bool swipeScreensDisabled = false;
  bool uniqueVarsPerScreen = false;
  rt::Value similarScreenIds;  // a list; absent by default
  std::optional<std::string> widgetSnippet;
  std::optional<std::string> fontFallbacks;
  std::optional<std::string> customMetaTags;
  bool isComponent = false;
  bool isPrivate = false;
  std::optional<std::vector<TDModelViewPtr>> components;  // exported components

  // ---- not persisted ----
  std::optional<std::string> sketchPluginVersion;  // set when a package is read
  // Server metadata, filled by `fillMetadata`.
  std::optional<std::string> slug, domain, metaTitle, metaTagDescription, metaTagLanguage, metaTagImageURL,
      metaFaviconImageURL, analyticsSnippet, latestReleaseShortId, assetsZipFileUrl;
  bool isCustomSlug = false, isWhiteLabel = false, isPortfolio = false, isPublished = false,
       isEnabledMetaTagsFacebook = false, isEnabledMetaTagsTwitter = false;
  std::int64_t liveReleaseVersion = 0, latestReleaseVersion = 0, assetsVersion = 0;
  std::optional<double> appServerLastUpdate;  // seconds since 1970
  // ID prefix -> the IDs recorded under it (a prefix counts duplicates).
  // Absent until first needed, then built from the app's contents.
  std::optional<std::map<std::string, std::vector<std::string>>> existingIDsByPrefix;

  void fillDefaultValues() override;

  // Takes a cloud service record. Only the keys the record carries with a
  // value change anything: a missing key and a key carried as null (server
  // records carry nulls routinely) both keep the local value. A value of
  // the wrong kind clears its field to absent, no or 0, except
  // "sketch_page_id", which only a text replaces, and "updated_at", where a
  // text that does not parse gives no date. `name` and `appVersion` always
  // have a value: only a text replaces them. Anything but a dictionary
  // changes nothing.
  void fillMetadata(const rt::Value& record);

  // Both are apps with the same `appID`; an app without one equals only
  // itself.
  bool isEqual(const rt::Object& other) const override;
  std::size_t hash() const override;
  // The base copy, plus the server values that do not persist.
  ModelPtr copy() override;

  // ---- IDs ----
  // The class's prefix, "_" and the first free counter from the number of
  // IDs recorded under the prefix on; not recorded until used.
  std::string generateUniqueIDForClass(const ModelClass& cls);
  // A new object with a generated, recorded ID (views also get the
  // matching name: image_2 is "Image 2").
  ModelPtr createInstanceOfModelClass(const ModelClass& cls);
  template <class T>
  std::shared_ptr<T> createInstanceOfModelClass() {
    return std::static_pointer_cast<T>(createInstanceOfModelClass(T::modelClass()));
  }
  // Rebuilds the registry from every model object in the app.
  void updateModelIDsMap();

  // ---- screen and action names ----
  // The legal form of the suggestion when it is free; else that form (or
  // the screen class's ID prefix) numbered 1, 2, 3 … until free of every
  // screen name and action name, regardless of case.
  std::string uniqueVarNameForScreen(const TDModelScreen& screen, const std::optional<std::string>& suggestedName);
  std::vector<std::optional<std::string>> allScreenNames() const;
  // Free of every screen name, regardless of case.
  bool isLegalScreenVarName(const std::string& name) const;
  // The legal form of the suggestion when no action has exactly that name;
  // else that form (or the action class's display name) numbered 1, 2, 3 ….
  std::string uniqueNameForAction(const TDModelAction& action, const std::optional<std::string>& suggestedName);
  // Every named action of every screen, screen by screen.
  std::vector<std::string> allActionNames();
  // Names unnamed screens after their view names, then every screen names
  // its unnamed subviews.
  void fillMissingVarNamesRecursive();

  // ---- walks over screens (and components) ----
  void markFormsAccordingToSubmitButtons();
  void enforceChildrenNamesDistinctFromParents();
  void fixModelAfterSketchExport();
  // The last home screen's name; without one, the first screen's.
  std::optional<std::string> homepageVarId() const;
  // Whether any screen is a tab-bar screen.
  bool hasTabBar() const;

  // The document package calls it when its package moved: links to the old
  // location are no longer valid.
  void handleFileLocationChange();

  // ---- coding and notifications, under the busy mark ----
  rt::Value toDictionary() override;
  // Compact JSON of a copy, so applied states write their permanent values.
  std::optional<std::string> toJson() override;
  using TDModel::postUpdateNotificationType;
  void postUpdateNotificationType(unsigned type, const rt::Value& userInfo) override;
  void postStateUpdatedNotification() override;

 private:
  void addItemID(const std::string& id);
  // Set while encoding or posting; re-entry is a programming error.
  bool raceFlag_ = false;
};

}  // namespace zelto
