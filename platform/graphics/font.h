#pragma once
// Installed fonts: the font folders of the system and the user, read and
// measured with FreeType.
//
// Contract: a Font names one installed face at a size. `withName` finds it
// by PostScript name first, then by family name (its upright face nearest
// the regular weight); a name
// no installed font carries answers nothing, and so does "System", which
// names a role, not a font. Metrics are in points at the font's size.
// Faces are loaded once per file and kept for the process (what is
// installed does not change while it runs).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

class Font {
 public:
  static std::optional<Font> withName(std::string_view name, double size);

  const std::string& postscriptName() const { return face_->postscriptName; }
  const std::string& familyName() const { return face_->familyName; }
  double size() const { return size_; }

  double ascent() const;   // above the baseline
  double descent() const;  // below it, positive
  double leading() const;
  // Ascent + descent + leading: the line height text gets when no line
  // height is set.
  double defaultLineHeight() const { return ascent() + descent() + leading(); }
  // The advance width of one line, `kern` added after every character.
  // Pairs are not kerned: the sum of what each character measures alone.
  double width(std::string_view line, double kern = 0) const;

  // One line as the kit sets it: each glyph at its advance from the font
  // file, pairs moved by the face's kerning, `kern` added after every
  // character.
  struct GlyphRun {
    std::vector<std::uint32_t> glyphs;  // indices in the face
    std::vector<double> x;              // each glyph's pen position from the line's start
    double width = 0;                   // the pen after the last glyph
  };
  GlyphRun glyphRun(std::string_view line, double kern = 0) const;

  // The loaded face; Context draws with it.
  struct Face {
    std::string file;
    int index = 0;
    std::string postscriptName;
    std::string familyName;
    void* ftFace = nullptr;  // FT_Face, owned by the process-wide cache
  };
  const Face& face() const { return *face_; }

 private:
  Font(const Face* face, double size) : face_(face), size_(size) {}
  const Face* face_;
  double size_;
};

}  // namespace gfx
