#pragma once
// Installed fonts as font discovery needs them: find a font by PostScript
// or full name, and the file that holds it. The process-wide resolver uses
// fontconfig; tests install their own.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _FcConfig;  // fontconfig's configuration

namespace zelto {

// A font found by name: what it takes to ask for its file again.
struct InstalledFont {
  std::string postScriptName;
  double pointSize = 0;
};

class InstalledFonts {
 public:
  virtual ~InstalledFonts() = default;
  // The font whose PostScript name or full name is `name`, or nothing.
  virtual std::optional<InstalledFont> fontWithName(const std::string& name, double size) const = 0;
  // The absolute path of the font's file, or nothing.
  virtual std::optional<std::string> fontFilePath(const InstalledFont& font) const = 0;

  // The resolver discovery uses: fontconfig's current configuration until
  // `setShared` replaces it. Answers the previous one so tests can restore it.
  static std::shared_ptr<InstalledFonts> shared();
  static std::shared_ptr<InstalledFonts> setShared(std::shared_ptr<InstalledFonts> fonts);
};

// Fonts of a fontconfig configuration. A PostScript name is tried before a
// full name, and names compare exactly, as the web font table's keys do
// (fontconfig's own listing would ignore case).
class FontconfigInstalledFonts : public InstalledFonts {
 public:
  // The machine's fonts, from a configuration of our own loaded at the
  // first question (the library's global one is never released).
  FontconfigInstalledFonts();
  // Takes a reference on `config`.
  explicit FontconfigInstalledFonts(_FcConfig* config);
  ~FontconfigInstalledFonts() override;
  FontconfigInstalledFonts(const FontconfigInstalledFonts&) = delete;
  FontconfigInstalledFonts& operator=(const FontconfigInstalledFonts&) = delete;

  // A configuration that knows only the given font files (no system or
  // user fonts): for tests and tools. Nothing when a file cannot be added.
  static std::shared_ptr<FontconfigInstalledFonts> withFontFiles(const std::vector<std::string>& paths);

  std::optional<InstalledFont> fontWithName(const std::string& name, double size) const override;
  std::optional<std::string> fontFilePath(const InstalledFont& font) const override;

 private:
  _FcConfig* config() const;
  mutable std::once_flag loaded_;
  mutable _FcConfig* config_ = nullptr;
};

}  // namespace zelto
