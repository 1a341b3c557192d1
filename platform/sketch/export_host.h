#pragma once
// What the host offers an exporter: layer duplicates and attributes, tree
// descriptions, symbol detach calls, rendering of page rectangles to image
// files, visual bounds, and document duplicates, saves and closing.
//
// Contract:
// - Attributes live in MSLayer::attributes(), so copies, files and tree
//   descriptions carry them: "rotation" (degrees), "isFlippedHorizontal",
//   "isFlippedVertical", "shadows" ([{enabled, x, y, blur, spread}]),
//   "borders" ([{enabled, thickness, position}], position 0 centre,
//   1 inside, 2 outside), "opacity" (mirrors the style's), "exportFormats"
//   ([{fileFormat, scale}]), "flow" ({destination: artboard objectID,
//   isBack}), "isFixedToViewport", and on artboards "backgroundColor"
//   ({red, green, blue, alpha}) with "includeBackgroundColorInInstance",
//   and "resizesContent" (the artboard resizes its layers with itself).
// - Both export-option forms are answered: "exportOptionsGeneric" and
//   "exportOptions" (each can be removed from MSLayer's selectors); both
//   give an MSExportOptions holding the formats.
// - `duplicate`: a copy with new objectIDs (subtree, attributes and plug-in
//   values copied) placed just above the layer in the same parent.
// - `treeAsDictionaryDescription`: deterministic text of the layer's whole
//   encoding (keys sorted, non-ASCII bytes escaped as \xNN, plug-in values
//   included): equal trees give equal text, any stored change changes it.
// - Symbol instances answer "detachByReplacingWithGroup" (symbol.h),
//   "detachByReplacingWithGroupRecursively:" and
//   "detachByReplacingWithGroupRecursively:withDocument:visitedSymbols:";
//   the last two detach the same way. A test removes a selector to make a
//   call absent.
// - Rendering (layer_rendering.h): `saveArtboardOrSlice` draws the
//   current document's current page; `trimmedRectForLayerAncestry` is the
//   rectangle the renderer paints for the layer.
// - Documents: `duplicateDocumentWithDelegate` answers on a later turn: the
//   copy is added to the document controller and made current, then the
//   callback runs; with `setFailsToDuplicate` the callback runs with no copy
//   made. `duplicateAndReturnError` copies at once (or fails with an error).
//   `saveToURL` writes on a later turn and then calls its completion; a
//   document closed before that turn fails with an error. Save-as makes the
//   path the document's file; save-to leaves the document's file as it was.
//   `close` closes through the controller.
// - `openFileInDefaultApplication` records the path (openedFiles).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/graphics/geometry.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer_rendering.h"
#include "platform/sketch/symbol.h"

namespace sketch {

struct Shadow {
  bool enabled = true;
  double x = 0, y = 0, blur = 0, spread = 0;
  gfx::Color color{0, 0, 0, 0.5};
};
struct Border {
  enum Position { Centre = 0, Inside = 1, Outside = 2 };
  bool enabled = true;
  double thickness = 1;
  int position = Centre;
  gfx::Color color{0.35, 0.35, 0.35, 1};
  int fillType = 0;  // 0 a solid colour; the stand-in draws others in their colour too
};
struct ExportFormat {
  std::string fileFormat = "png";
  double scale = 1;
};

// ---- attributes ----
double rotation(const MSLayer& layer);
void setRotation(MSLayer& layer, double degrees);
bool isFlippedHorizontal(const MSLayer& layer);
bool isFlippedVertical(const MSLayer& layer);
void setFlipped(MSLayer& layer, bool horizontal, bool vertical);
std::vector<Shadow> shadows(const MSLayer& layer);
std::vector<Shadow> enabledShadows(const MSLayer& layer);
void addShadow(MSLayer& layer, const Shadow& shadow);
std::vector<Border> borders(const MSLayer& layer);
std::vector<Border> enabledBorders(const MSLayer& layer);
void addBorder(MSLayer& layer, const Border& border);
// The style's opacity, mirrored into the attributes so copies keep it.
double opacity(const MSLayer& layer);
void setOpacity(MSLayer& layer, double opacity);
std::vector<ExportFormat> exportFormats(const MSLayer& layer);
void setExportFormats(MSLayer& layer, const std::vector<ExportFormat>& formats);
// The host's prototype link: destination artboard objectID, back or not.
struct Flow {
  std::string destination;
  bool isBack = false;
};
std::optional<Flow> flow(const MSLayer& layer);
void setFlow(MSLayer& layer, const std::optional<Flow>& flow);
// The link as the host answers "flow": back or not, and the artboard it
// opens, looked up when asked among the artboards of every page of the
// layer's document (null when that artboard is gone or the layer is in no
// document).
class MSFlowConnection : public rt::Object {
  RT_CLASS(MSFlowConnection)
 public:
  MSFlowConnection(std::weak_ptr<MSDocument> document, Flow flow);
  bool isBackAction() const { return flow_.isBack; }
  std::shared_ptr<MSLayer> destinationArtboard() const;

 private:
  std::weak_ptr<MSDocument> document_;
  Flow flow_;
};
// Null when the layer has no prototype link. Raises when a test asks
// ("flow", host_faults.h).
std::shared_ptr<MSFlowConnection> flowConnection(const MSLayer& layer);
bool isFixedToViewport(const MSLayer& layer);
void setIsFixedToViewport(MSLayer& layer, bool fixed);
// Artboards and masters.
std::optional<gfx::Color> backgroundColor(const MSLayer& artboard);
bool includeBackgroundColorInInstance(const MSLayer& artboard);
void setBackgroundColor(MSLayer& artboard, const std::optional<gfx::Color>& color, bool includeInInstance);
bool resizesContent(const MSLayer& artboard);
void setResizesContent(MSLayer& artboard, bool resizes);

class MSExportOptions : public rt::Object {
  RT_CLASS(MSExportOptions)
 public:
  explicit MSExportOptions(std::vector<ExportFormat> formats) : formats_(std::move(formats)) {}
  const std::vector<ExportFormat>& exportFormats() const { return formats_; }

 private:
  std::vector<ExportFormat> formats_;
};
// Null when the layer answers neither form.
std::shared_ptr<MSExportOptions> exportOptionsGeneric(const MSLayer& layer);

// ---- layers ----
std::shared_ptr<MSLayer> duplicate(const std::shared_ptr<MSLayer>& layer);
std::string treeAsDictionaryDescription(const MSLayer& layer);
// Every symbol instance below the group, depth first.
std::vector<std::shared_ptr<MSSymbolInstance>> allSymbolInstancesInChildren(const MSLayerGroup& group);
// The two further detach calls; null when the instance cannot be detached.
rt::Value detachByReplacingWithGroupRecursively(MSSymbolInstance& instance, bool recursively);
rt::Value detachByReplacingWithGroupRecursively(MSSymbolInstance& instance, bool recursively,
                                                const std::shared_ptr<MSDocumentData>& document);

// ---- documents ----
using DuplicateCallback = std::function<void(const std::shared_ptr<MSDocument>& duplicate)>;
void duplicateDocumentWithDelegate(const std::shared_ptr<MSDocument>& document, DuplicateCallback callback);
std::shared_ptr<MSDocument> duplicateAndReturnError(const std::shared_ptr<MSDocument>& document, ns::Error* error);
enum class SaveOperation { SaveAs, SaveTo };
using SaveCompletion = std::function<void(const std::optional<ns::Error>& error)>;
void saveToURL(const std::shared_ptr<MSDocument>& document, const std::string& path, SaveOperation operation,
               SaveCompletion completion);
bool isClosed(const MSDocument& document);
void close(const std::shared_ptr<MSDocument>& document);
// Tests: the next duplicates fail.
void setFailsToDuplicate(bool fails);

void openFileInDefaultApplication(const std::string& path);
const std::vector<std::string>& openedFiles();

// Tests: no failure set, no file recorded.
void resetExportHost();

}  // namespace sketch
