#pragma once
// Screen-size presets: named device sizes grouped by platform. The whole
// table is one user default,
//
//   { "platforms": [name, …],                 display order
//     "presets":   { name: [preset, …], … } }  a listed name may lack an entry
//
// and a preset is { "title", "width", "height", optional "scale" and
// "image_name" }. Presets are matched by equality of all their fields.
// The table can come from an imported file, so every reader here treats a
// value of the wrong kind as absent.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.h"

namespace zelto {

inline constexpr const char* kAutoLayoutPlatformsDefaultsKey = "com.zeltoapp.autolayout.platforms";
// Posted (object nil) when the editor saved a new table.
inline constexpr const char* kAutoLayoutNewPresetsSavedNotification = "kAutoLayoutNewPresetsSavedNotification";

// The built-in table, made once per process.
const rt::Value& builtInPresets();
// Writes the built-in table to the user default and synchronises.
void storeBuiltInPresets();
// The stored table; the first call with nothing stored stores the built-in one.
rt::Value storedPresets();

// ---- reading a table ----

// The listed platform names (strings only).
std::vector<std::string> presetPlatforms(const rt::Value& table);
// The platform's presets (dictionaries only); none when it has no entry.
rt::Value::Array presetsOfPlatform(const rt::Value& table, std::string_view platform);
// The first listed platform that has presets.
std::optional<std::string> firstPlatformWithPresets(const rt::Value& table);

// ---- reading a preset ----

std::string presetTitle(const rt::Value& preset);  // empty when missing
std::optional<double> presetWidth(const rt::Value& preset);
std::optional<double> presetHeight(const rt::Value& preset);
std::optional<double> presetScale(const rt::Value& preset);
// The image name when it is a bare resource name; a path or anything
// else that could reach outside the bundle's images counts as absent.
std::optional<std::string> presetImageName(const rt::Value& preset);
bool isBareResourceName(std::string_view name);

// A size or scale as the menus show it: "375", "2.5".
std::string presetNumberText(double number);
// "375 x 667", then " @2x" when the preset has a scale.
std::string presetMenuSubtitle(const rt::Value& preset);
// "iPad Air (768 x 1024)".
std::string presetPopupText(const rt::Value& preset);

// Stepping through a list of `count` items from `current` (none when not
// found), wrapping at both ends. Nothing for an empty list.
std::optional<std::size_t> nextPresetIndex(std::size_t count, std::optional<std::size_t> current);
std::optional<std::size_t> previousPresetIndex(std::size_t count, std::optional<std::size_t> current);

// ---- changing a table (each answers a changed copy) ----

// "New", else the first "New (n)" with n = 1, 2, … that is not listed.
std::string newPlatformName(const rt::Value& table);
// The platform at `index` renamed, its presets moved with it. Nothing when
// `name` is listed at another index: that platform's presets would be
// replaced. A rename onto its own name answers the table unchanged.
std::optional<rt::Value> presetsByRenamingPlatform(const rt::Value& table, std::size_t index, const std::string& name);
// Only the well-formed parts of an imported table: entries of the wrong
// kind and preset fields of the wrong kind are dropped.
rt::Value sanitizedPresets(const rt::Value& imported);
// The working table extended by an imported one: the working table's
// platforms keep their presets, platforms only in the file are added. The
// list then holds the platforms that have presets: the working order
// first, then the file's, then any other in name order. Nothing when the
// imported value is not a dictionary.
std::optional<rt::Value> presetsByImporting(const rt::Value& working, const rt::Value& imported);

}  // namespace zelto
