#pragma once
// The export script's main file: its script-wide state, the paths of the
// package, the model file, the page run over the artboards under a modal
// progress alert, the single-layer run and the entries the runner calls by
// name. A state is made fresh for every entry call, as a fresh engine
// starts every script-wide variable at its initial value.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/runtime/value.h"

namespace sketch {
class MSDocument;
class MSLayer;
class MSPage;
}  // namespace sketch

namespace zelto {
class STSketchPluginContext;
}

namespace zelto::script {

inline constexpr int TPExportCodePlatformIOS = 0;
inline constexpr int TPExportCodePlatformWeb = 1;
inline constexpr int TPExportCodePlatformHandoff = 2;

// A view dictionary of the model under construction. Shared, so a layer
// asked for twice in a run gives the same dictionary to every holder.
using Dict = std::shared_ptr<rt::Value>;

// An image the run rendered from a copy off the canvas, with what the copy
// drew, so a copy drawing the same gets the same file.
struct RenderedImage {
  rt::Value content;
  gfx::Rect rect;
  double scale = 1;
  std::string extension;
  std::string file;
  // The file's bytes, read when the image is first given again, and their
  // MD5 then.
  std::optional<rt::Value::Bytes> bytes;
  std::string md5;
};

struct ExportScriptState {
  std::shared_ptr<sketch::MSDocument> doc;
  std::shared_ptr<STSketchPluginContext> context;
  std::shared_ptr<sketch::MSPage> currentPage;
  std::string scriptVersion = "1.09.09";

  std::string exportDirectory;
  std::string modelFilePath;
  std::string assetsDirectory;

  // Every image and thumbnail name taken in the run; looked up for each
  // new name, so a set.
  std::unordered_set<std::string> taken_image_names;
  std::vector<std::string> artboard_taken_image_names;

  bool isExportCodePlatformWeb = false;
  bool isExportCodeForDownload = false;
  bool isExportCodeForPublish = false;
  bool isExportCodeForEmail = false;
  bool isExportCodeForHandoff = false;
  bool isExportCodeForPreview = false;
  bool isAutoLayoutPreview = false;
  bool isExportSingleLayer = false;
  bool isExportForAnimation = false;

  double export_scale_factor = 1.0;
  double export_offset = 999999;
  bool flattenExportables = true;

  bool current_screen_has_status = false;
  bool current_screen_has_white_status = false;

  std::unordered_map<std::string, Dict> cachedMetadata;
  // The images rendered in this run, by the digest of what their copy drew.
  std::unordered_multimap<std::uint64_t, RenderedImage> renderedImages;
  // The MD5 of each image file given again from one of those, by path, so
  // the file is not read back for it.
  std::unordered_map<std::string, std::string> reusedImageMd5s;
  // The walk is inside a copy the run made: the groups it meets are copies.
  bool walkingCopies = false;
  // Layer copies made during the run; every one leaves the document when
  // the run ends, however it ends.
  std::vector<std::shared_ptr<sketch::MSLayer>> global_clones;
};

// Makes the package's folders for the page (or for one layer's package).
void updatePaths(ExportScriptState& s, const std::optional<std::string>& layerName = std::nullopt);
// Writes the model file; its path, or nothing when the model could not be
// serialised (the user has been told).
std::optional<std::string> writeJson(ExportScriptState& s, rt::Value::Array items, const rt::Value::Array& fonts);

void sendToZelto(ExportScriptState& s);
void sendComponentToZelto(ExportScriptState& s);
void sendToZeltoSafe(ExportScriptState& s);
void sendComponentToZeltoSafe(ExportScriptState& s);

// Registers the entries with the host's scripting bridge under their names.
void registerScriptEntries();

}  // namespace zelto::script
