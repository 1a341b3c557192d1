/*
 * The preset table lives in one user default, seeded from a built-in table that a function-local
 * static builds once. Every reader checks the kind of each value and answers empty, an empty
 * string or nullopt for anything ill-formed, since the table may come from an import. The editing
 * helpers never change their input. Renaming, cleaning and importing each build and return a new
 * table. Text helpers turn sizes into menu and popup strings.
 */
#include "plugin/layout/screen_presets.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/user_defaults.h"
#include "plugin/foundation/collections.h"

namespace zelto {
namespace {

// The scale key is set only when one is given, so entries built with nullopt have no scale and
// their subtitle shows no "@…x" part.
rt::Value preset(const char* title, std::optional<int> scale, int width, int height) {
  auto p = rt::Value::dictOf({{"title", title}, {"width", width}, {"height", height}});
  if (scale) p.set("scale", *scale);
  return p;
}

// Each name listed under "platforms" gets an entry of the same name under "presets", and the list
// order is the display order.
rt::Value makeBuiltInPresets() {
  const auto ios = rt::Value::arrayOf({
      preset("iPhone 4S", 2, 320, 480),
      preset("iPhone SE", 2, 320, 568),
      preset("iPhone 7", 2, 375, 667),
      preset("iPhone 7+", 3, 414, 736),
      preset("iPhone 8", 2, 375, 736),
      preset("iPhone 8+", 3, 540, 960),
      preset("iPhone X", 3, 375, 812),
      preset("iPad Air", 2, 768, 1024),
      preset("iPad Pro", 2, 1024, 1366),
  });
  const auto android = rt::Value::arrayOf({
      preset("Android Phone", std::nullopt, 360, 640),
      preset("Android Tablet 7''", std::nullopt, 600, 960),
      preset("Android Tablet 9''", std::nullopt, 768, 1024),
      preset("Android Desktop", std::nullopt, 1280, 850),
  });
  const auto web = rt::Value::arrayOf({
      preset("Desktop HD", std::nullopt, 1440, 1024),
      preset("Desktop", std::nullopt, 1024, 1024),
      preset("Tablet Portrait", std::nullopt, 768, 1024),
      preset("Mobile Portrait", std::nullopt, 320, 1024),
  });
  return rt::Value::dictOf({
      {"platforms", rt::Value::arrayOf({"iOS", "Android", "Web"})},
      {"presets", rt::Value::dictOf({{"iOS", ios}, {"Android", android}, {"Web", web}})},
  });
}

// Booleans are numbers to the value type, but never a size.
std::optional<double> numberField(const rt::Value& preset, std::string_view key) {
  if (!preset.isDictionary()) return std::nullopt;
  const auto* v = preset.find(key);
  // Only int and double kinds pass, so a boolean or a numeric string reads as absent; ints come
  // back as doubles.
  if (!v || !(v->isInt() || v->isDouble())) return std::nullopt;
  return v->doubleValue();
}

// A missing or ill-typed number prints as "(null)", e.g. "(null) x 667".
std::string numberText(std::optional<double> number) { return number ? presetNumberText(*number) : "(null)"; }

// The preset is rebuilt field by field. Unknown keys are dropped, and an image name that fails
// isBareResourceName is left out.
rt::Value sanitizedPreset(const rt::Value& p) {
  rt::Value out = rt::Value::Dictionary{};
  if (const auto* t = p.find("title"); t && t->isString()) out.set("title", *t);
  for (const char* key : {"width", "height", "scale"})
    if (const auto* v = p.find(key); v && (v->isInt() || v->isDouble())) out.set(key, *v);
  if (auto image = presetImageName(p)) out.set("image_name", *image);
  return out;
}

}  // namespace

const rt::Value& builtInPresets() {
  static const rt::Value table = makeBuiltInPresets();
  return table;
}

void storeBuiltInPresets() {
  auto& defaults = ns::UserDefaults::standard();
  defaults.setObject(kAutoLayoutPlatformsDefaultsKey, builtInPresets());
  defaults.synchronize();
}

rt::Value storedPresets() {
  auto& defaults = ns::UserDefaults::standard();
  // Only an absent, null value reseeds. A stored value of the wrong kind is returned as it is, and
  // the readers below then treat it as empty.
  if (defaults.objectForKey(kAutoLayoutPlatformsDefaultsKey).isNull()) storeBuiltInPresets();
  return defaults.objectForKey(kAutoLayoutPlatformsDefaultsKey);
}

std::vector<std::string> presetPlatforms(const rt::Value& table) {
  std::vector<std::string> names;
  if (!table.isDictionary()) return names;
  const auto* list = table.find("platforms");
  if (!list || !list->isArray()) return names;
  // Non-string names are skipped, so positions in this list can differ from indexes into the
  // stored array.
  for (const auto& name : list->array())
    if (name.isString()) names.push_back(name.string());
  return names;
}

rt::Value::Array presetsOfPlatform(const rt::Value& table, std::string_view platform) {
  rt::Value::Array out;
  if (!table.isDictionary()) return out;
  const auto* presets = table.find("presets");
  if (!presets || !presets->isDictionary()) return out;
  const auto* list = presets->find(platform);
  if (!list || !list->isArray()) return out;
  for (const auto& p : list->array())
    if (p.isDictionary()) out.push_back(p);
  return out;
}

std::optional<std::string> firstPlatformWithPresets(const rt::Value& table) {
  // A name with an entry under "presets" but missing from "platforms" is never chosen.
  for (const auto& name : presetPlatforms(table))
    if (!presetsOfPlatform(table, name).empty()) return name;
  return std::nullopt;
}

std::string presetTitle(const rt::Value& preset) {
  if (!preset.isDictionary()) return {};
  const auto* t = preset.find("title");
  return t && t->isString() ? t->string() : std::string();
}

std::optional<double> presetWidth(const rt::Value& preset) { return numberField(preset, "width"); }
std::optional<double> presetHeight(const rt::Value& preset) { return numberField(preset, "height"); }
std::optional<double> presetScale(const rt::Value& preset) { return numberField(preset, "scale"); }

bool isBareResourceName(std::string_view name) {
  // Empty names, a leading dot and any ".." are rejected. After that only letters, digits,
  // underscore, hyphen, dot and space are allowed, so slashes never pass. E.g. "frame-1.png"
  // passes, while "a/b" and "../x" do not.
  if (name.empty() || name.front() == '.' || name.find("..") != std::string_view::npos) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ' ';
  });
}

std::optional<std::string> presetImageName(const rt::Value& preset) {
  if (!preset.isDictionary()) return std::nullopt;
  const auto* v = preset.find("image_name");
  if (!v || !v->isString() || !isBareResourceName(v->string())) return std::nullopt;
  return v->string();
}

std::string presetNumberText(double n) {
  // A whole number prints through an int64 value, so 375.0 shows as "375"; other values print as
  // doubles, e.g. "2.5".
  if (n == static_cast<double>(static_cast<std::int64_t>(n))) return rt::Value(static_cast<std::int64_t>(n)).description();
  return rt::Value(n).description();
}

std::string presetMenuSubtitle(const rt::Value& preset) {
  std::string text = numberText(presetWidth(preset)) + " x " + numberText(presetHeight(preset));
  // The scale is appended only when present, e.g. "375 x 667 @2x".
  if (auto scale = presetScale(preset)) text += " @" + numberText(scale) + "x";
  return text;
}

std::string presetPopupText(const rt::Value& preset) {
  return presetTitle(preset) + " (" + numberText(presetWidth(preset)) + " x " + numberText(presetHeight(preset)) +
         ")";
}

std::optional<std::size_t> nextPresetIndex(std::size_t count, std::optional<std::size_t> current) {
  if (count == 0) return std::nullopt;
  // With count 3: none gives 0, 1 gives 2, and 2 wraps to 0.
  if (!current || *current + 1 >= count) return 0;
  return *current + 1;
}

std::optional<std::size_t> previousPresetIndex(std::size_t count, std::optional<std::size_t> current) {
  if (count == 0) return std::nullopt;
  // With count 3: none gives 2, 0 wraps to 2 and 2 gives 1; an index past the end also restarts at
  // the last.
  if (!current || *current == 0 || *current >= count) return count - 1;
  return *current - 1;
}

std::string newPlatformName(const rt::Value& table) {
  const auto names = presetPlatforms(table);
  if (!listContains(names, "New")) return "New";
  // Counts up until a name is free, e.g. with "New" and "New (1)" listed the answer is "New (2)".
  for (long n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "New (%ld)", n);
    if (!listContains(names, name)) return name;
  }
}

std::optional<rt::Value> presetsByRenamingPlatform(const rt::Value& table, std::size_t index,
                                                   const std::string& name) {
  // A malformed table or an index past the end answers the table unchanged; nullopt is kept for a
  // name clash only.
  if (!table.isDictionary() || !table["platforms"].isArray() || index >= table["platforms"].size()) return table;
  const auto& oldName = table["platforms"].at(index);
  if (oldName.isString() && oldName.string() == name) return table;
  const auto& list = table["platforms"].array();
  for (std::size_t i = 0; i < list.size(); ++i)
    if (i != index && list[i].isString() && list[i].string() == name) return std::nullopt;
  rt::Value out = table;
  // The name is replaced at the raw index, even when the old entry there was not a string.
  out.slot("platforms") = arrayByReplacingObjectAtIndexWith(table["platforms"], index, name);
  const auto* presets = table.find("presets");
  // Presets move only when the old name was a string with an entry. Otherwise the new name is
  // listed without presets, which the table allows.
  if (oldName.isString() && presets && presets->isDictionary()) {
    if (const auto* entry = presets->find(oldName.string())) {
      // The entry is read from the original table, so removing the old key from the copy does not
      // lose it. name differs from the old name here, so the set cannot be undone by the removal.
      rt::Value moved = dictionaryByRemovingKey(*presets, oldName.string());
      moved.set(name, *entry);
      out.slot("presets") = std::move(moved);
    }
  }
  return out;
}

rt::Value sanitizedPresets(const rt::Value& imported) {
  rt::Value out = rt::Value::Dictionary{};
  if (!imported.isDictionary()) return out;
  // The name list is kept only when it is an array, and it is filtered to strings.
  if (const auto* list = imported.find("platforms"); list && list->isArray()) {
    rt::Value names = rt::Value::Array{};
    for (const auto& name : presetPlatforms(imported)) names.mutableArray().push_back(name);
    out.set("platforms", std::move(names));
  }
  const auto* presets = imported.find("presets");
  if (!presets || !presets->isDictionary()) return out;
  rt::Value cleaned = rt::Value::Dictionary{};
  // Every platform entry that is an array survives, even one left empty. Entries that are not
  // arrays drop out entirely.
  for (const auto& [platform, list] : presets->dict()) {
    if (!list.isArray()) continue;
    rt::Value kept = rt::Value::Array{};
    for (const auto& p : list.array())
      if (p.isDictionary()) kept.mutableArray().push_back(sanitizedPreset(p));
    cleaned.set(platform, std::move(kept));
  }
  out.set("presets", std::move(cleaned));
  return out;
}

std::optional<rt::Value> presetsByImporting(const rt::Value& working, const rt::Value& imported) {
  if (!imported.isDictionary()) return std::nullopt;
  const rt::Value file = sanitizedPresets(imported);
  // The working table is laid over the file's, so for a platform in both, the working presets are
  // the ones kept.
  rt::Value merged = dictionaryByExtendingWithDictionary(file, working);
  std::vector<std::string> order;
  const auto* presets = merged.find("presets");
  const auto add = [&](const std::string& name) {
    // A name is added once, and only when the merged presets have an entry for it, so listed names
    // without presets drop out.
    if (presets && presets->isDictionary() && presets->contains(name) && !listContains(order, name)) order.push_back(name);
  };
  for (const auto& name : presetPlatforms(working)) add(name);
  for (const auto& name : presetPlatforms(file)) add(name);
  // Entries not yet listed follow in the dictionary's iteration order.
  if (presets && presets->isDictionary())
    for (const auto& entry : presets->dict()) add(entry.first);
  rt::Value names = rt::Value::Array{};
  for (const auto& name : order) names.mutableArray().push_back(name);
  // The merged "platforms" is replaced wholesale by the rebuilt order.
  merged.set("platforms", std::move(names));
  return merged;
}

}  // namespace zelto
