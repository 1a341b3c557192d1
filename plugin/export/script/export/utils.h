#pragma once
// The script's small services: the page's export id, the values it reads
// from layers, and the registry of the layer copies a run makes.
#include <memory>
#include <optional>
#include <string>

#include "plugin/export/script/send_to_zelto.h"

namespace zelto::script {

inline constexpr const char* kShouldIgnoreLayer = "kShouldIgnoreLayer";
inline constexpr const char* kZeltoPageIDKey = "com.zeltoapp.zeltoPageID";

// The host's console.
void log(const std::string& line);

// The exported page's export id, made and stored on first use.
std::string zeltoPageID(ExportScriptState& s);

rt::Value valueForKey(const std::string& key, const std::shared_ptr<sketch::MSLayer>& layer);
// The layer's model class name (kViewTypeKey), when one is set.
std::optional<std::string> viewTypeOf(const std::shared_ptr<sketch::MSLayer>& layer);

// A file name made from `wanted` (white space becomes "-", then lower case,
// only a-z, 0-9 and "-" kept) and taken in the run's pool: the name itself
// when free, else the first free of name-1, name-2, … Never a name the run
// already gave, so no image overwrites another.
std::string validImageName(ExportScriptState& s, const std::string& wanted);
// The same, and listed with the artboard being processed, whose screen
// keeps its images by these names.
std::string takeImageName(ExportScriptState& s, const std::string& wanted);

// A copy is registered once it can be removed from a parent.
void registerClone(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& copy);
// Removes the copy from its parent and from the registry.
void removeClone(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& copy);
// Every registered copy leaves its parent; the registry is then empty.
void removeAllClones(ExportScriptState& s);

}  // namespace zelto::script
