#pragma once
// TPFontManager: finds the fonts an exported app's text uses, records them
// in the app's theme, and copies the files of installed fonts that the web
// cannot supply into the export package's assets library. Class methods
// only; nothing is kept between runs.
//
// A font in the web font table becomes a web font (its table value goes
// into the theme's `fontsCssMapping`, no file is collected). Any other
// installed font becomes a file font, unless its file lies in the system's
// own font folder or is a font suitcase: those are left out.
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "plugin/fonts/installed_fonts.h"
#include "plugin/model/app.h"
#include "plugin/model/font.h"

namespace zelto {

class TPFontManager {
 public:
  TPFontManager() = delete;

  // The size installed fonts are looked up at; nothing depends on it.
  static constexpr double kFontLookupSize = 16;

  // Builds the web font table, so that no export pays for it.
  static void load();

  // Creates the assets-library folder when missing, discovers the app's
  // fonts and copies each collected font file into the folder under its
  // collected file name. Existing items are never replaced; unreadable
  // sources and failed copies are skipped. No failure reaches the caller.
  static void collectFontsForApp(TDModelApp& app, const std::string& assetLibPath);

  // Walks the views of every screen (not the screens themselves), then
  // replaces the theme's `fonts` and `fontsCssMapping` (creating the theme
  // when absent). Answers the collected font file paths in the order their
  // fonts were first met.
  static std::vector<std::string> discoverFontsForApp(TDModelApp& app);

  // One step of the walk: labels, text inputs and spans record their font
  // (a label then visits its spans); other views visit their subviews.
  static void discoverFontsForModel(const ModelPtr& model, std::vector<std::string>& fontFilesPaths,
                                    std::vector<std::string>& fontNames,
                                    std::vector<std::shared_ptr<TDModelFont>>& fontObjects,
                                    rt::Value& fontsCssMapping);

  // Records one font name, found installed as `font` (or not installed).
  static void addFont(const std::optional<InstalledFont>& font, const std::string& name,
                      std::vector<std::string>& fontFilesPaths,
                      std::vector<std::shared_ptr<TDModelFont>>& fontObjects, rt::Value& fontsCssMapping);

  static std::optional<std::string> getFontPathOfFont(const InstalledFont& font);

  // The file names the collected files take in the assets library, one per
  // path: the file's own name, except that a file whose name an earlier,
  // different file already took gets "<stem>-<n><extension>" (n from 2),
  // so that two fonts never end up as one file.
  static std::vector<std::string> collectedFileNames(const std::vector<std::string>& fontFilesPaths);
};

}  // namespace zelto
