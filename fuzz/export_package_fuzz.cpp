// Arbitrary bytes as the package file ("app.zeltoSketchExport") of two
// export packages, the page's cached one and the one just written, merged
// as an export does: cached screens put back in order, the themes' fonts
// merged, the package saved and its unused images removed; then the fonts
// its text names are looked up in the web font table.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "plugin/export/tp_export.h"
#include "plugin/fonts/font_manager.h"
#include "plugin/fonts/installed_fonts.h"
#include "plugin/fonts/web_font_table.h"
#include "plugin/model/app_document.h"
#include "plugin/model/screen.h"
#include "plugin/model/theme.h"

namespace {

using namespace zelto;
namespace fs = std::filesystem;

// Fonts whose names start with "Installed" are installed, in a folder of
// their own: what a machine has installed is no input.
class FuzzFonts : public InstalledFonts {
 public:
  std::optional<InstalledFont> fontWithName(const std::string& name, double size) const override {
    if (name.rfind("Installed", 0) != 0) return std::nullopt;
    return InstalledFont{name, size};
  }
  std::optional<std::string> fontFilePath(const InstalledFont& font) const override {
    return "/nonexistent/fonts/" + font.postScriptName + ".ttf";
  }
};

fs::path writePackage(const fs::path& folder, const std::string& name, std::string_view model) {
  fs::path package = folder / name;
  fs::create_directories(package / TDAppDocument::kAssetsFolderName);
  std::ofstream(package / TDAppDocument::kModelFileName, std::ios::binary).write(model.data(), model.size());
  std::ofstream(package / TDAppDocument::kAssetsFolderName / "image.png", std::ios::binary) << "not used";
  return package;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::prepareEnvironment();
  InstalledFonts::setShared(std::make_shared<FuzzFonts>());
  WebFontTable::shared();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelto::fuzz::Input input(data, size);
  // The first two bytes split the rest: the new package's file, then the
  // cached one's (the same file when nothing is left for it).
  std::size_t split = input.byte();
  split = split << 8 | input.byte();
  std::string_view fresh = input.take(split);
  std::string_view cached = input.size() ? input.rest() : fresh;

  const fs::path work = zelto::fuzz::makeFolder("export");
  const fs::path freshPath = writePackage(work, "Page.quillon", fresh);
  const fs::path cachedPath = writePackage(work / "cache", "Page.quillon", cached);

  auto exporter = TPExport::sharedInstance();
  exporter->cachedOldAppDoc = TDAppDocument::open(cachedPath.string());
  exporter->cachedArtboardIDs.clear();
  exporter->sortedArtboardIDs.clear();
  if (exporter->cachedOldAppDoc) {
    // Every other cached screen is kept, and they are sorted in reverse.
    const auto& screens = exporter->cachedOldAppDoc->appModel->screens;
    for (std::size_t i = 0; i < screens.size(); ++i) {
      if (i % 2 == 0) exporter->cachedArtboardIDs.push_back(screens[i]->modelID.str());
      exporter->sortedArtboardIDs.insert(exporter->sortedArtboardIDs.begin(), screens[i]->modelID.str());
    }
  }
  if (auto document = exporter->loadDocAndMergeCacheOnPath(freshPath.string())) {
    TPFontManager::discoverFontsForApp(*document->appModel);
    const auto& theme = document->appModel->theme;
    if (theme && theme->fonts)
      for (const auto& font : *theme->fonts)
        if (font && font->familyName) WebFontTable::shared().lookup(*font->familyName);
  }
  WebFontTable::shared().lookup(fresh);
  exporter->cachedOldAppDoc.reset();
  exporter->cachedArtboardIDs.clear();
  exporter->sortedArtboardIDs.clear();
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}
