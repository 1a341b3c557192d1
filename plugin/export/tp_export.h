#pragma once
// The export façade: its entry points start an export run of the embedded
// script through the script runner and keep the caller's completion; the
// script calls back with the run's result and for the services below.
// Every page is exported into a package folder of its own, which is also
// the page's export cache: unchanged artboards are skipped and their
// screens merged back from the previous package.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"
#include "plugin/foundation/config.h"

namespace sketch {
struct AttributedString;
class MSArtboardGroup;
class MSDocument;
class MSLayer;
class MSPage;
}  // namespace sketch

namespace zelto {

class TDAppDocument;
class TDModelScreen;

inline constexpr const char* kTPExportErrorDomain = "TPExport";
inline constexpr long kExportCancelledCode = -999;
inline constexpr long kExportMergeFailedCode = 1;
// A run that ended without reporting, or a start while a run is under way.
inline constexpr long kExportNoResultCode = 2;
inline constexpr const char* kExportNoResultText = "The export ended without a result";
inline constexpr const char* kSingleLayerErrorDomain = "com.zeltoapp.Export";
inline constexpr const char* kPluginTempFolderName = "com.zeltoapp.ZeltoSketchPlugin";

class TPExport : public rt::Object {
  RT_CLASS(TPExport)
 public:
  using DocCompletion =
      std::function<void(const std::shared_ptr<TDAppDocument>& document, const std::optional<ns::Error>& error)>;
  using FileCompletion = std::function<void(const std::string& path, const std::optional<ns::Error>& error)>;

  static std::shared_ptr<TPExport> sharedInstance();
  // Class load: the host's export classes, the script's entry points by
  // name, and the manual detach of the plug-in menu.
  static void load();

  // ---- entry points: each returns when the script's run has ended, and
  // its completion has then been called exactly once ----
  static void createPreviewWithCompletion(DocCompletion completion);
  static void exportHTMLForEmail(bool email, DocCompletion completion);
  static void exportSpecsWithCompletion(DocCompletion completion);
  static void exportSelectionForInteractionsWithCompletion(FileCompletion completion);

  // ---- results, called by the script ----
  static void exportCompletedWithPath(const std::string& path, bool shouldPublish = false, bool shouldDownload = false,
                                      bool isExportCodeForPreview = false, bool email = false, bool handoff = false);
  static void exportCancelled();
  static void exportFailedWithError(const ns::Error& error);
  static void exportSingleLayerCompletedWithPath(const std::string& path);

  // ---- services for the script ----
  std::shared_ptr<sketch::MSPage> exportedPage() const;
  static std::shared_ptr<sketch::MSLayer> layerForExport();
  // Pretty JSON of the model dictionary without its top-level bridged host
  // objects; nothing when it cannot be serialised (the user is told).
  std::optional<std::string> dataWithJSONObject(const rt::Value& dictionary) const;
  static void createDirectoryAtURL(const std::string& path);
  static void updateConstraintsFromFrame(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool shouldShowCloudAlertForPage(const std::shared_ptr<sketch::MSPage>& /*page*/) { return false; }
  static void didShowCloudAlertForPage(const std::shared_ptr<sketch::MSPage>& page);
  void cacheRect(const gfx::Rect& rect, const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& absoluteRect);
  gfx::Rect cachedRectForLayer(const std::shared_ptr<sketch::MSLayer>& layer, const gfx::Rect& absoluteRect) const;
  // The key the screen of this artboard is stored with: the one worked out
  // before the run changed anything, else a fresh one.
  std::string exportCacheKeyForArtboard(const std::shared_ptr<sketch::MSLayer>& artboard) const;

  // ---- per-layer rules for the script's walk (export_walk_services.cpp) ----
  // The layer's model properties, a copy (an artboard's without `modelID`),
  // with the host's own prototype link appended to its "actions".
  static rt::Value propertiesCopyFor(const std::shared_ptr<sketch::MSLayer>& layer);
  // The host's prototype link as an action dictionary; null for none.
  static rt::Value sketchNativeLinkAction(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool shouldExportFidelityCheckScreens(const std::shared_ptr<sketch::MSDocument>& document);

  // ---- images (export_image_services.cpp) ----
  static double scaleFactorForArtboard(const std::shared_ptr<sketch::MSLayer>& artboard, bool allowCustom);
  // The rectangle, in page coordinates, a layer's image covers, shadows and
  // borders included: from the run's cache (shifted with the layer), else
  // the frame when nothing is drawn outside it, else the host's trimmed
  // bounds joined with the frame (then cached).
  static gfx::Rect exportRect(const std::shared_ptr<sketch::MSLayer>& layer);
  // The same when it needs no measuring of the drawing (cached, the frame,
  // or a plain shape's frame); nothing otherwise. Failures pass through.
  static std::optional<gfx::Rect> quickExportRect(const std::shared_ptr<sketch::MSLayer>& layer);
  // Empty when the layer draws outside its frame.
  static gfx::Rect fastExportRect(const std::shared_ptr<sketch::MSLayer>& layer, bool absolute);
  // A plain shape group's frame on whole points; empty for anything else.
  static gfx::Rect fastShapeExportRect(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool shouldUseJpgExport(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool shouldUseSvgExport(const std::shared_ptr<sketch::MSLayer>& layer);
  // The first export format's scale; -1 when there is none.
  static double userScale(const std::shared_ptr<sketch::MSLayer>& layer);
  // A component's stored image scale when above 1; else -1.
  static double timelineScale(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool shouldExportRetina(const std::shared_ptr<sketch::MSLayer>& layer);
  // Writes the first enabled fill's image from its own pixels to `path`
  // + ".png" (with alpha) or ".jpg"; the image view keys, or null.
  static rt::Value exportImageFill(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& path);

  // ---- flatten and view rules (export_flatten_services.cpp) ----
  // A group without layout or text anywhere inside and over 100 layers.
  static bool shouldFlattenShapeGroup(const std::shared_ptr<sketch::MSLayer>& layer);
  // Both stop at the first layer with layout or text; until then they count
  // every layer they visit into `nestedLayerCount`.
  static bool cantFlattenDueToLayoutOrText(const std::shared_ptr<sketch::MSLayer>& group, int& nestedLayerCount);
  static bool hasPinsOrStackOrText(const std::shared_ptr<sketch::MSLayer>& layer, int& nestedLayerCount);
  static bool shapeWhichCanExportAsView(const std::shared_ptr<sketch::MSLayer>& layer, bool allowImageFill);
  // A view-able rectangle whose fill is an image set to fill it.
  static bool isImageCover(const std::shared_ptr<sketch::MSLayer>& layer);
  static bool needsToTranslateSketchResizing(const std::shared_ptr<sketch::MSLayer>& layer, bool isExportForAnimation);
  // The host's resizing of a layer without constraints as a constraints
  // dictionary (marked translated); null on failure.
  static rt::Value translateSketchResizing(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& metadata,
                                           const rt::Value& parentMeta);

  // ---- services for the rest of the plug-in ----
  static bool exportLayer(const std::shared_ptr<sketch::MSLayer>& layer, const std::string& path, float scale);
  static gfx::Rect exportLRectForLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  // The artboard rendered at `scale` to "artboardPreviewImage.png" in the
  // plug-in folder; the path of that file, or nothing.
  static std::optional<std::string> exportArtboard(const std::shared_ptr<sketch::MSLayer>& artboard, float scale);
  // The plug-in's folder in the user's own temporary folder (the one set
  // below, else $TMPDIR, else a private folder under /tmp); with `unique`,
  // a fresh folder inside it.
  static std::string pluginTempFolderWithUniqueFolder(bool unique);
  // The temporary folder the plug-in's folder is made in, in place of
  // $TMPDIR; empty: back to $TMPDIR.
  static void setTemporaryDirectory(const std::string& folder);

  // ---- styled spans of text layers (export_text_spans.cpp) ----
  struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
  };
  // Nothing for a text in one style; else {"spans": the span dictionaries in
  // text order, "lineHeight": the label's corrected line height}.
  static rt::Value textLayerSpans(const std::shared_ptr<sketch::MSLayer>& layer, const rt::Value& modelDict);
  // The sorted, distinct bounds of the text's style runs, 0 and its length
  // included.
  static std::vector<std::size_t> textLayerSpansStart(const std::shared_ptr<sketch::MSLayer>& layer);
  // One span holding only what differs from its label (its line height is
  // settled across all spans afterwards).
  static rt::Value spanDictForRange(TextRange range, const sketch::AttributedString& attString,
                                    const rt::Value& parentModelDict, int index);
  // The label's line height; spans whose own equals it lose theirs.
  static rt::Value spansLineHeightCorrection(rt::Value& spans, const rt::Value& parentLabelDict);

  // ---- the package and the cache ----
  static std::string exportPathForSelectedPageOf(const std::shared_ptr<sketch::MSDocument>& document);
  static std::string exportPathForSelectedPageOf(const std::shared_ptr<sketch::MSDocument>& document,
                                                 const std::optional<std::string>& layerName);
  // One safe folder name for a name taken from the document.
  static std::string safePathComponent(const std::string& name);
  static void cacheDocWithThumbsLinks(TDAppDocument& document);
  static void clearExportCache();

  void loadCachedOldAppForCurrentPage();
  std::vector<std::shared_ptr<sketch::MSArtboardGroup>> artboardsForExport();
  void addLinkedArtboardsToArray(std::vector<std::shared_ptr<sketch::MSArtboardGroup>>& list,
                                 const std::vector<std::shared_ptr<sketch::MSArtboardGroup>>& startingFrom) const;
  void filterCachedArtboards(std::vector<std::shared_ptr<sketch::MSArtboardGroup>>& list);
  bool cacheContainsArtboard(const std::shared_ptr<sketch::MSArtboardGroup>& artboard);
  std::map<std::string, std::shared_ptr<TDModelScreen>> cachedScreens() const;
  std::vector<std::string> takenImageNamesByCache() const;
  std::shared_ptr<TDAppDocument> loadDocAndMergeCacheOnPath(const std::string& path);
  static void removeUnusedImagesForDoc(TDAppDocument& document);

  // ---- state ----
  std::int32_t platform = 1;
  std::shared_ptr<sketch::MSDocument> exportedDocument;
  std::shared_ptr<TDAppDocument> cachedOldAppDoc;
  std::vector<std::string> cachedArtboardIDs;
  std::vector<std::string> sortedArtboardIDs;
  std::optional<std::map<std::string, gfx::Rect>> exportRectCache;
  std::optional<std::map<std::string, gfx::Point>> exportRectCacheOffset;

  const DocCompletion& docCompletionBlock() const { return docCompletionBlock_; }
  const FileCompletion& fileCompletionBlock() const { return fileCompletionBlock_; }
  bool isRunning() const { return running_; }

  // Tests: the instance as at load.
  void resetForTesting();

 private:
  enum class Kind { Page, Layer };
  static void runExport(Kind kind, const std::function<void(TPExport&)>& before, void (*runner)(),
                        const std::function<void(TPExport&)>& after);
  void clearRunState();
  // The first screen of each artboard id in the previous export, which is
  // the one the unchanged filter compares with.
  std::unordered_map<std::string, const TDModelScreen*> firstCachedScreens() const;
  bool cacheContainsArtboard(const std::shared_ptr<sketch::MSArtboardGroup>& artboard,
                             const std::unordered_map<std::string, const TDModelScreen*>& firstScreens);

  DocCompletion docCompletionBlock_;
  FileCompletion fileCompletionBlock_;
  bool running_ = false;
  // Keys of the run's candidate artboards as the filter worked them out.
  std::unordered_map<std::string, std::string> preRunCacheKeys_;
};

}  // namespace zelto
