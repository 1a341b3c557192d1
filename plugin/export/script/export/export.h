#pragma once
// The layer walk: one artboard (or one component root) of the host's layer
// tree into view dictionaries of the model. Skip rules, status bars,
// detached symbol copies, typed views, groups and their masks, tables,
// the common keys of every view (made once per layer and run), fidelity
// screens. Layers the walk cannot express as views become image views.
#include <memory>
#include <optional>
#include <string>

#include "plugin/export/script/send_to_zelto.h"

namespace sketch {
class MSLayer;
}

namespace zelto::script {

// An artboard or a symbol master: its screen dictionary.
Dict processItem(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& artboard);
Dict processArtboard(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& artboard);
Dict processSingleGroup(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer);
// Null when the layer is not exported.
Dict process_layer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer,
                   const std::shared_ptr<sketch::MSLayer>& artboard, const Dict& container);
// The common keys; the same dictionary for every request in a run.
Dict metadataFor(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer, const Dict& container);
Dict process_table(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer, const Dict& dict,
                   const Dict& container, const std::shared_ptr<sketch::MSLayer>& artboard);
Dict createFidelityArtboard(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& artboard, const Dict& screen);
// The file name of an artboard's fidelity image: one name, safe in the
// assets folder, whatever the artboard is called.
std::string fidelityImageName(const std::string& artboardName);

// ---- views of their own kinds; each answers null when it cannot ----
Dict export_layer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer,
                  const std::shared_ptr<sketch::MSLayer>& artboard, const Dict& container, const Dict& dict);
// The mask at `index` of the group copy and every layer above it, as one
// image view.
Dict export_mask_layer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& group, std::size_t index,
                       const Dict& dict);
Dict duplicate_and_process_layer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer, const Dict& dict);
Dict exportShapeView(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer, const Dict& dict);

// ---- thumbnails; each answers the file's path when it wrote one ----
std::optional<std::string> exportArtboardThumbnail(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& artboard);
void exportPackageThumbnail(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& artboard);
std::optional<std::string> exportGroupThumbnail(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto::script
