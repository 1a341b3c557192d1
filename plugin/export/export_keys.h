#pragma once
// Export cache keys, export duplicates that remember their source, the two
// questions the image export asks of a layer, and the collection of what
// detaching symbols changes in masters during an export, with its undoing.
#include <memory>
#include <string>

#include "platform/runtime/value.h"
#include "plugin/host/layer_timeline.h"

namespace sketch {
class MSExportOptions;
class MSLayer;
}  // namespace sketch

namespace zelto {

// Base64 SHA-256 of the layer's tree description (plug-in values
// included); a date-derived hexadecimal text, never matching a stored key,
// when the description cannot be had.
std::string tpCacheHash(const std::shared_ptr<sketch::MSLayer>& layer);
// Stores on the artboard the digest of its nested instances' masters
// ("<master id><master hash>", sorted, joined by ","), so a master edit
// changes the artboard's own hash. Call it before tpCacheHash.
void tpUpdateNestedSymbolsCacheKey(const std::shared_ptr<sketch::MSLayer>& artboard);

// A visible copy placed beside the layer; it and its descendants map back
// to the source through tpOriginalID.
std::shared_ptr<sketch::MSLayer> tpDuplicateForExport(const std::shared_ptr<sketch::MSLayer>& layer);
void tp_getExportLayerIDFrom(const std::shared_ptr<sketch::MSLayer>& copy, const std::shared_ptr<sketch::MSLayer>& source);

// The layer or a descendant has an enabled shadow or border.
bool tp_exceedsFrame(const std::shared_ptr<sketch::MSLayer>& layer);
std::shared_ptr<sketch::MSExportOptions> tp_exportOptions(const std::shared_ptr<sketch::MSLayer>& layer);

// ---- the collection ----
// Starts afresh (what an earlier collection held is dropped, not undone).
void tp_startCollectingSymbolToRestore();
// Removes the generated backgrounds, puts back what was recorded of the
// masters' layers, returns stashed constraints and ends the collection.
// Nothing happens while no collection runs.
void tp_restoreCollectedSymbols();
bool tp_isCollectingSymbols();
// Recorded only while a collection runs.
void tp_collectGeneratedBackground(const std::shared_ptr<sketch::MSLayer>& background);
void tp_collectStashedMaster(const std::shared_ptr<sketch::MSLayer>& master);
// Keeps the layer's plug-in values and resizing flags as they are now
// (the first record of a layer wins), so the restore puts them back.
void tp_recordLayerBeforeChange(const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto
