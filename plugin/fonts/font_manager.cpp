/*
 * Finds the fonts an app's text models use, records them in the app's theme as font objects plus a
 * name-to-CSS mapping, and copies the files of installed fonts that are not web fonts into an
 * assets folder. collectFontsForApp drives a run: discoverFontsForApp walks the screens' subviews
 * through discoverFontsForModel, which deduplicates names and passes each font that is installed
 * or in the web font table to addFont. addFont prefers a web table entry; otherwise it lists the
 * installed font's file path and stores its collected name and MD5. The same path list later
 * yields the same collected names at copy time, so the font objects and the copied files agree.
 */
#include "plugin/fonts/font_manager.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/foundation/file_manager.h"
#include "plugin/fonts/web_font_table.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/model/label.h"
#include "plugin/model/span.h"
#include "plugin/model/text_view.h"
#include "plugin/model/theme.h"

namespace zelto {
namespace {

// Names may keep the hidden-font dot the host gives them; the table has
// no such keys.
std::string_view tableName(std::string_view name) {
  // Only one leading dot is dropped, so "..X" becomes ".X".
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  return name;
}

template <class T>
bool contains(const std::vector<T>& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool isLeftOutFontFile(const std::string& path) {
  // A suffix test, not an extension test: any path whose last letters are "dfont" is left out.
  return path.starts_with("/System/Library/Fonts/") || path.ends_with("dfont");
}

}  // namespace

// The table is a function-local static, so the first call builds it and later calls only answer
// it.
void TPFontManager::load() { WebFontTable::shared(); }

std::vector<std::string> TPFontManager::collectedFileNames(const std::vector<std::string>& fontFilesPaths) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const std::string& path : fontFilesPaths) {
    std::filesystem::path file = std::filesystem::path(path).filename();
    std::string name = file.string();
    // The counter restarts at 2 for each path and climbs past every name already taken. For
    // example, "/a/Foo.ttf", "/b/Foo.ttf" and "/c/Foo-2.ttf" give "Foo.ttf", "Foo-2.ttf" and
    // "Foo-2-2.ttf".
    for (int n = 2; taken.contains(name); ++n)
      name = file.stem().string() + "-" + std::to_string(n) + file.extension().string();
    taken.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

void TPFontManager::collectFontsForApp(TDModelApp& app, const std::string& assetLibPath) {
  if (!ns::fileExists(assetLibPath)) ns::createDirectory(assetLibPath, true);
  std::vector<std::string> paths = discoverFontsForApp(app);
  // Names come from the whole list in its order, which is also the order addFont saw, so names[i]
  // equals the fileName given to the font at paths[i].
  std::vector<std::string> names = collectedFileNames(paths);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string destination = (std::filesystem::path(assetLibPath) / names[i]).string();
    // An existing destination is kept as it is, even if it holds another file, and a source
    // without read permission is skipped without notice.
    if (::access(paths[i].c_str(), R_OK) == 0 && !ns::fileExists(destination))
      ns::copyItem(paths[i], destination);
  }
}

std::vector<std::string> TPFontManager::discoverFontsForApp(TDModelApp& app) {
  std::vector<std::string> fontFilesPaths;
  std::vector<std::string> fontNames;
  std::vector<std::shared_ptr<TDModelFont>> fontObjects;
  // Starts as an empty dictionary, so an app with no web fonts still stores a dictionary in its
  // theme.
  rt::Value fontsCssMapping = rt::Value::dictOf();
  for (const auto& screen : app.screens) {
    if (!screen) continue;
    for (const auto& view : screen->currentSubviews())
      discoverFontsForModel(view, fontFilesPaths, fontNames, fontObjects, fontsCssMapping);
  }
  // The theme's list and mapping are replaced, not merged, so fonts no longer used drop out of the
  // theme.
  if (!app.theme) app.theme = TDModel::create<TDModelTheme>();
  app.theme->fonts = std::move(fontObjects);
  app.theme->fontsCssMapping = std::move(fontsCssMapping);
  return fontFilesPaths;
}

void TPFontManager::discoverFontsForModel(const ModelPtr& model, std::vector<std::string>& fontFilesPaths,
                                          std::vector<std::string>& fontNames,
                                          std::vector<std::shared_ptr<TDModelFont>>& fontObjects,
                                          rt::Value& fontsCssMapping) {
  if (!model) return;
  auto* label = dynamic_cast<TDModelLabel*>(model.get());
  // Only these three model types count as text. Any other model goes to the container branch
  // below.
  bool isText = label || dynamic_cast<TDModelTextView*>(model.get()) || dynamic_cast<TDModelSpan*>(model.get());
  if (isText) {
    auto* text = dynamic_cast<TDModelWithTextProperties*>(model.get());
    std::optional<std::string> name = text->font ? TDModelLabel::fixFontNameForMacOS(text->font) : std::nullopt;
    // fontNames acts as the visited set. A name met again, even on another screen, is not looked
    // up a second time.
    if (name && !contains(fontNames, *name)) {
      fontNames.push_back(*name);
      std::optional<InstalledFont> installed = InstalledFonts::shared()->fontWithName(*name, kFontLookupSize);
      // A name that is neither installed nor in the table stays in fontNames but yields no font
      // object.
      if (installed || WebFontTable::shared().lookup(tableName(*name)))
        addFont(installed, *name, fontFilesPaths, fontObjects, fontsCssMapping);
    }
    // Only labels descend into spans. The return below means a text model's subviews are never
    // walked.
    if (label && label->spans) {
      for (const auto& span : *label->spans)
        discoverFontsForModel(span, fontFilesPaths, fontNames, fontObjects, fontsCssMapping);
    }
    return;
  }
  if (auto* view = dynamic_cast<TDModelView*>(model.get())) {
    for (const auto& subview : view->currentSubviews())
      discoverFontsForModel(subview, fontFilesPaths, fontNames, fontObjects, fontsCssMapping);
  }
}

void TPFontManager::addFont(const std::optional<InstalledFont>& font, const std::string& name,
                            std::vector<std::string>& fontFilesPaths,
                            std::vector<std::shared_ptr<TDModelFont>>& fontObjects, rt::Value& fontsCssMapping) {
  auto fontObject = TDModel::create<TDModelFont>();
  fontObject->familyName = name;

  // A table entry wins even when the font is installed, so no file is collected for it.
  if (const WebFontEntry* entry = WebFontTable::shared().lookup(tableName(name))) {
    fontObject->cssLink = entry->cssLink;
    // Only record entries set a weight. The mapping value is whatever the table built: a bare link
    // string or a dictionary.
    if (entry->isRecord()) fontObject->weight = std::string(entry->weight);
    fontsCssMapping.set(name, entry->value);
    fontObjects.push_back(std::move(fontObject));
    return;
  }

  std::optional<std::string> path = font ? getFontPathOfFont(*font) : std::nullopt;
  // A left-out file ends the call before the object is pushed, so that font gets no theme entry at
  // all.
  if (path && isLeftOutFontFile(*path)) return;
  // A second name that resolves to an already listed file still gets an object, but one without
  // fileName or md5.
  if (path && !contains(fontFilesPaths, *path)) {
    fontFilesPaths.push_back(*path);
    // Another file of the same name may have come first: the object names
    // the file as the assets library will hold it.
    fontObject->fileName = collectedFileNames(fontFilesPaths).back();
    // An unreadable file leaves md5 unset and keeps the object.
    if (auto bytes = ns::readFile(*path)) fontObject->md5 = md5(*bytes);
  }
  // Also reached when the installed font's file path was not found, leaving an object with only
  // its family name.
  fontObjects.push_back(std::move(fontObject));
}

std::optional<std::string> TPFontManager::getFontPathOfFont(const InstalledFont& font) {
  return InstalledFonts::shared()->fontFilePath(font);
}

}  // namespace zelto
