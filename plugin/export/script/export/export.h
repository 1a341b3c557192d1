#pragma once
// The layer walk: one artboard (or one component root) of the host's layer
// tree into view dictionaries of the model. Skip rules, status bars,
// detached symbol copies, typed views, groups and their masks, tables,
// the common keys of every view (made once per layer and run), fidelity
// screens. Layers the walk cannot express as views become image views.
#include <functional>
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
// A text view or a shape view, else (or when flattened) one image view.
Dict export_layer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer,
                  const std::shared_ptr<sketch::MSLayer>& artboard, const Dict& container, const Dict& dict);
// A plain rectangle as a view with its colour, corners and border, or as an
// image view of its image fill; null when it must be rendered.
Dict simpleViewLayerData(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer,
                         const std::shared_ptr<sketch::MSLayer>& artboard, const Dict& container);

// ---- images ----
// The mask at `index` of the group copy and every layer above it, as one
// image view.
Dict export_mask_layer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& group, std::size_t index,
                       const std::shared_ptr<sketch::MSLayer>& artboard, const Dict& groupDict);
using RenderFunction = std::function<Dict(const std::shared_ptr<sketch::MSLayer>& copy)>;
// Runs `render` with a registered copy of the layer at full opacity, not
// rotated, alone at the page's far corner; the copy is gone afterwards. A
// failure is shown to the user and raised again.
Dict duplicate_and_process_layer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer,
                                 const RenderFunction& render);
// Writes the copy's export rectangle to `path` + scale suffix + extension
// by its format rules; the written file's name.
std::string exportAsSlice(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& copy, const std::string& path,
                          bool useJpg);

// ---- thumbnails ----
// The layer's export rectangle with its larger side `maxSize` pixels.
void export_thumb(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer, double maxSize,
                  const std::string& path);
// At 2x up to 480 points wide, else at 1x; whether the file was written.
bool export_layer_image(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer, const std::string& path);
// The package's "thumb.jpg", 1334 pixels on its larger side.
void generate_thumb(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& artboard);
// In the package's "thumbs/" folder; the file's path when it was written.
std::optional<std::string> generate_artboard_thumb(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& artboard);
std::optional<std::string> generate_group_thumb(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer);

}  // namespace zelto::script
