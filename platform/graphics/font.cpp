#include "platform/graphics/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gfx {

namespace {

// One installed face, as the directory scan found it.
struct Entry {
  std::string file;
  int index = 0;
  std::string postscriptName;
  std::string familyName;
  int weight = 400;  // 400 regular, 700 bold
  bool italic = false;
};

struct Library {
  std::mutex mutex;
  FT_Library ft = nullptr;
  std::vector<Entry> installed;  // sorted by file, so lookups are the same on every run
  std::map<std::pair<std::string, int>, std::unique_ptr<Font::Face>> faces;
  // Per face, each character's glyph and unscaled advance as the file
  // gives them: loading a glyph's outline only to read its advance is most
  // of what setting a line costs. A face is never reloaded, so an entry
  // holds for the process.
  struct Glyph {
    std::uint32_t index = 0;
    long advance = 0;
    bool loaded = false;
  };
  std::unordered_map<const void*, std::unordered_map<char32_t, Glyph>> glyphs;
};

// The font folders of the system and the user. The scan reads each face's
// names through FreeType once; fontconfig's own configuration is not
// loaded, which keeps its parser's allocations out of the process.
std::vector<std::filesystem::path> fontFolders() {
  std::vector<std::filesystem::path> folders{"/usr/share/fonts", "/usr/local/share/fonts"};
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    folders.emplace_back(std::filesystem::path(data) / "fonts");
  if (const char* home = std::getenv("HOME"); home && *home) {
    folders.emplace_back(std::filesystem::path(home) / ".local/share/fonts");
    folders.emplace_back(std::filesystem::path(home) / ".fonts");
  }
  return folders;
}

void scan(Library& lib) {
  std::vector<std::string> files;
  for (const auto& folder : fontFolders()) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      std::string extension = it->path().extension().string();
      for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
      if (extension == ".ttf" || extension == ".otf" || extension == ".ttc" || extension == ".otc")
        files.push_back(it->path().string());
    }
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    long count = 1;
    for (long index = 0; index < count; ++index) {
      FT_Face face = nullptr;
      if (FT_New_Face(lib.ft, file.c_str(), index, &face) != 0) break;
      count = face->num_faces;
      const char* ps = FT_Get_Postscript_Name(face);
      auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
      int weight = os2 ? os2->usWeightClass : (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
      lib.installed.push_back({file, int(index), ps ? ps : "", face->family_name ? face->family_name : "", weight,
                               (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0});
      FT_Done_Face(face);
    }
  }
}

Library& library() {
  static Library* lib = [] {
    auto* l = new Library;  // kept for the process: Cairo's caches refer to the faces
    if (FT_Init_FreeType(&l->ft) != 0)
      l->ft = nullptr;
    else
      scan(*l);
    return l;
  }();
  return *lib;
}

// By PostScript name, else the family's upright face nearest the regular
// weight (the first in file order among equals).
const Entry* find(const Library& lib, std::string_view name) {
  for (const auto& e : lib.installed)
    if (e.postscriptName == name) return &e;
  const Entry* best = nullptr;
  auto score = [](const Entry& e) { return std::abs(e.weight - 400) + (e.italic ? 1000 : 0); };
  for (const auto& e : lib.installed)
    if (e.familyName == name && (!best || score(e) < score(*best))) best = &e;
  return best;
}

const Font::Face* load(Library& lib, const Entry& entry) {
  auto& slot = lib.faces[{entry.file, entry.index}];
  if (slot) return slot.get();
  FT_Face ft = nullptr;
  if (!lib.ft || FT_New_Face(lib.ft, entry.file.c_str(), entry.index, &ft) != 0) return nullptr;
  slot = std::make_unique<Font::Face>(Font::Face{entry.file, entry.index, entry.postscriptName, entry.familyName, ft});
  return slot.get();
}

FT_Face ftFace(const Font::Face& face) { return static_cast<FT_Face>(face.ftFace); }

// Decodes one UTF-8 code point; a stray byte stands for itself.
char32_t next(std::string_view text, std::size_t& i) {
  auto lead = static_cast<unsigned char>(text[i]);
  int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  if (i + length > text.size()) length = 1;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += length;
  return c;
}

}  // namespace

std::optional<Font> Font::withName(std::string_view name, double size) {
  if (name.empty() || name == "System" || !(size > 0) || !std::isfinite(size)) return std::nullopt;
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  const Entry* entry = find(lib, name);
  const Face* face = entry ? load(lib, *entry) : nullptr;
  if (!face) return std::nullopt;
  return Font(face, size);
}

double Font::ascent() const {
  FT_Face f = ftFace(*face_);
  return double(f->ascender) * size_ / f->units_per_EM;
}
double Font::descent() const {
  FT_Face f = ftFace(*face_);
  return -double(f->descender) * size_ / f->units_per_EM;
}
double Font::leading() const {
  FT_Face f = ftFace(*face_);
  return std::max(0.0, double(f->height - f->ascender + f->descender) * size_ / f->units_per_EM);
}

namespace {

// The character's glyph and advance in font units, from the face's table.
const Library::Glyph& glyphOf(std::unordered_map<char32_t, Library::Glyph>& table, FT_Face f, char32_t c) {
  auto [it, added] = table.try_emplace(c);
  if (added) {
    it->second.index = FT_Get_Char_Index(f, c);
    if (FT_Load_Glyph(f, it->second.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
      it->second.advance = f->glyph->advance.x;
      it->second.loaded = true;
    }
  }
  return it->second;
}

// Advances in font units, optionally with the face's pair kerning; without
// `run` only the width is summed.
double setLine(Library& lib, FT_Face f, std::string_view line, double size, double kern, bool kernPairs,
               Font::GlyphRun* run) {
  auto& table = lib.glyphs[f];
  double width = 0;
  const double scale = size / f->units_per_EM;
  const bool pairs = kernPairs && FT_HAS_KERNING(f);
  FT_UInt previous = 0;
  for (std::size_t i = 0; i < line.size();) {
    const Library::Glyph& glyph = glyphOf(table, f, next(line, i));
    FT_Vector delta{0, 0};
    if (pairs && previous && glyph.index && FT_Get_Kerning(f, previous, glyph.index, FT_KERNING_UNSCALED, &delta) == 0)
      width += double(delta.x) * scale;
    if (run) {
      run->glyphs.push_back(glyph.index);
      run->x.push_back(width);
    }
    if (glyph.loaded) width += double(glyph.advance) * scale;
    width += kern;
    previous = glyph.index;
  }
  if (run) run->width = width;
  return width;
}

}  // namespace

double Font::width(std::string_view line, double kern) const {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  return setLine(lib, ftFace(*face_), line, size_, kern, false, nullptr);
}

Font::GlyphRun Font::glyphRun(std::string_view line, double kern) const {
  Library& lib = library();
  std::lock_guard lock(lib.mutex);
  Font::GlyphRun run;
  setLine(lib, ftFace(*face_), line, size_, kern, true, &run);
  return run;
}

}  // namespace gfx
