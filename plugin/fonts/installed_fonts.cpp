/*
 * Implements the installed-font resolver over fontconfig, together with the process-wide slot that
 * discovery reads. shared and setShared guard one static slot with a mutex, and setShared hands
 * back the resolver it replaced. FontconfigInstalledFonts loads its configuration on the first
 * query through a once flag, or takes one it is given. Both of its lookups go through findFont,
 * which lists candidate fonts for one property and keeps the first whose value matches exactly.
 */
#include "plugin/fonts/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <mutex>

namespace zelto {
namespace {

std::mutex sharedMutex;
std::shared_ptr<InstalledFonts>& sharedSlot() {
  // setShared also comes through here, so replacing the resolver before any query first creates
  // the default one and then answers it.
  static std::shared_ptr<InstalledFonts> fonts = std::make_shared<FontconfigInstalledFonts>();
  return fonts;
}

bool hasStringValue(FcPattern* font, const char* object, const std::string& wanted) {
  FcChar8* value = nullptr;
  // A pattern may hold several values for one property. Each index is tried until fontconfig
  // reports no match.
  for (int i = 0; FcPatternGetString(font, object, i, &value) == FcResultMatch; ++i) {
    if (wanted == reinterpret_cast<const char*>(value)) return true;
  }
  return false;
}

std::optional<std::string> firstString(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(font, object, 0, &value) != FcResultMatch) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value));
}

// The first listed font whose `object` has exactly the value `name`, asked
// for through `answer`.
template <class Answer>
auto findFont(FcConfig* config, const char* object, const std::string& name, Answer answer)
    -> decltype(answer(static_cast<FcPattern*>(nullptr))) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FULLNAME, FC_FILE, nullptr);
  // The listed fonts are only candidates; hasStringValue then requires a byte-for-byte equal
  // value.
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  decltype(answer(static_cast<FcPattern*>(nullptr))) result;
  // The search stops at the first candidate whose answer is non-empty. A matching font whose
  // answer is empty lets the search go on to later fonts.
  for (int i = 0; fonts && i < fonts->nfont && !result; ++i) {
    if (hasStringValue(fonts->fonts[i], object, name)) result = answer(fonts->fonts[i]);
  }
  // The font set may be null when listing fails. The pattern and object set are freed in either
  // case.
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return result;
}

}  // namespace

std::shared_ptr<InstalledFonts> InstalledFonts::shared() {
  std::lock_guard lock(sharedMutex);
  return sharedSlot();
}

std::shared_ptr<InstalledFonts> InstalledFonts::setShared(std::shared_ptr<InstalledFonts> fonts) {
  std::lock_guard lock(sharedMutex);
  std::swap(sharedSlot(), fonts);
  return fonts;
}

FontconfigInstalledFonts::FontconfigInstalledFonts() = default;

FontconfigInstalledFonts::FontconfigInstalledFonts(_FcConfig* config) : config_(config) {
  // Spends the once flag with an empty action, so config() never replaces the supplied
  // configuration, even a null one.
  std::call_once(loaded_, [] {});
  // withFontFiles drops its own reference right after construction, so this reference is what
  // keeps the configuration alive until the destructor.
  if (config_) FcConfigReference(config_);
}

FcConfig* FontconfigInstalledFonts::config() const {
  // Should loading fail, fontconfig falls back on its global configuration.
  std::call_once(loaded_, [this] { config_ = FcInitLoadConfigAndFonts(); });
  return config_;
}

FontconfigInstalledFonts::~FontconfigInstalledFonts() {
  if (config_) FcConfigDestroy(config_);
}

std::shared_ptr<FontconfigInstalledFonts> FontconfigInstalledFonts::withFontFiles(
    const std::vector<std::string>& paths) {
  FcConfig* config = FcConfigCreate();
  if (!config) return nullptr;
  bool added = true;
  for (const std::string& path : paths)
    added = added && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(path.c_str()));
  std::shared_ptr<FontconfigInstalledFonts> fonts;
  if (added) fonts = std::make_shared<FontconfigInstalledFonts>(config);
  // Drops the creation reference. On success the object's own reference remains; on failure this
  // call frees the configuration.
  FcConfigDestroy(config);
  return fonts;
}

std::optional<InstalledFont> FontconfigInstalledFonts::fontWithName(const std::string& name, double size) const {
  auto answer = [&](FcPattern* font) -> std::optional<InstalledFont> {
    auto postScriptName = firstString(font, FC_POSTSCRIPT_NAME);
    if (!postScriptName) return std::nullopt;
    // The answer always carries the PostScript name, even after a full-name match, because
    // fontFilePath looks fonts up only by PostScript name.
    return InstalledFont{*postScriptName, size};
  };
  if (auto font = findFont(config(), FC_POSTSCRIPT_NAME, name, answer)) return font;
  return findFont(config(), FC_FULLNAME, name, answer);
}

std::optional<std::string> FontconfigInstalledFonts::fontFilePath(const InstalledFont& font) const {
  return findFont(config(), FC_POSTSCRIPT_NAME, font.postScriptName,
                  [](FcPattern* match) { return firstString(match, FC_FILE); });
}

}  // namespace zelto
