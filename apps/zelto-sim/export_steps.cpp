// Scenario verbs of the export:
//   export {entry: "preview" | "handoff" | "code" | "layer"}   runs the entry
//       point; traces what reached the completion and whether the masters
//       are as before
//   package                     the current page's package: screens in
//                               order and files with sizes and MD5, images
//                               also with their format and pixel size
//   clear-export-cache          the Plugins menu command
//   prepare-for-other-tools {output, artboards?}   a prepared copy saved at
//                               the output path (artboard names; all when
//                               absent)
//   has-layout                  whether the document uses the plug-in's layout
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "apps/zelto-sim/steps.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/image_io.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/export_host.h"
#include "plugin/export/tp_export.h"
#include "plugin/export/zelto_api.h"
#include "plugin/model/app_document.h"
#include "plugin/model/screen.h"

namespace zelto::sim {
namespace {

namespace fs = std::filesystem;

// Maps each symbol master's objectID to a description of its whole layer tree. runExport takes one
// snapshot before the entry point and one after. Comparing the two maps with == checks both the
// set of IDs and each description, so an added or removed master, or any change inside one, makes
// them unequal.
std::map<std::string, std::string> masterDescriptions(const std::shared_ptr<sketch::MSDocument>& document) {
  std::map<std::string, std::string> out;
  for (const auto& master : document->documentData()->allSymbols())
    out[master->objectID()] = sketch::treeAsDictionaryDescription(*master);
  return out;
}

// An absent error gives a null Value. Callers only set "error" when an error exists, so a
// successful run has no "error" key at all.
rt::Value errorFields(const std::optional<ns::Error>& error) {
  if (!error) return rt::Value();
  return rt::Value::dictOf(
      {{"domain", error->domain}, {"code", error->code}, {"text", error->localizedDescription()}});
}

// The masters are described before the entry point runs, so that the comparison afterwards can
// tell whether the export left them untouched.
void runExport(Scene& scene, const rt::Value& step) {
  auto document = scene.document();
  auto before = masterDescriptions(document);
  // A missing or non-string "entry" falls back to "preview".
  std::string entry = step["entry"].isString() ? step["entry"].string() : "preview";
  rt::Value result = rt::Value::dictOf({{"entry", entry}});
  // The completion captures result by reference and may run later from the run loop, so result
  // must not be emitted until the loop has drained. "path" is only set when a document arrived and
  // it has a file URL.
  auto onDocument = [&](const std::shared_ptr<TDAppDocument>& d, const std::optional<ns::Error>& e) {
    if (d && d->fileURL()) result.set("path", *d->fileURL());
    if (e) result.set("error", errorFields(e));
  };
  // Each entry name selects a different TPExport call. Any other name throws before anything runs
  // or is traced.
  if (entry == "preview")
    TPExport::createPreviewWithCompletion(onDocument);
  else if (entry == "handoff")
    TPExport::exportSpecsWithCompletion(onDocument);
  else if (entry == "code")
    TPExport::exportHTMLForEmail(false, onDocument);
  else if (entry == "layer")
    TPExport::exportSelectionForInteractionsWithCompletion(
        [&](const std::string& path, const std::optional<ns::Error>& e) {
          // Unlike the document completions, the layer completion always sets "path", even when an
          // error comes with it.
          result.set("path", path);
          if (e) result.set("error", errorFields(e));
        });
  else
    throw rt::Exception("export: unknown entry \"" + entry + "\"");
  // Draining the main run loop lets asynchronously scheduled completions fire before result is
  // read. Without this, "path" and "error" could still be missing when the trace line is written.
  ns::RunLoop::main().runUntilIdle();
  // The platform is read after the run, so it reflects whatever the export set.
  result.set("platform", TPExport::sharedInstance()->platform);
  // True only when exactly the same master IDs exist and every master's description is unchanged.
  result.set("mastersAsBefore", masterDescriptions(document) == before);
  scene.trace().emit("export", result);
}

// An image file's format ("png", "jpeg", "gif", "svg") and size in pixels
// (an SVG's in points, as it declares them); nothing for other files.
rt::Value imageFields(const rt::Value::Bytes& bytes) {
  // The format comes from the file's bytes, not its name, so a misnamed file is still reported by
  // its content.
  const gfx::ImageFormat format = gfx::sniffImageFormat(bytes);
  if (format == gfx::ImageFormat::Unknown) return rt::Value();
  // Unknown has already returned above, so any format that is not PNG, JPEG or GIF is named "svg"
  // here.
  const char* name = format == gfx::ImageFormat::PNG    ? "png"
                     : format == gfx::ImageFormat::JPEG ? "jpeg"
                     : format == gfx::ImageFormat::GIF  ? "gif"
                                                        : "svg";
  rt::Value fields = rt::Value::dictOf({{"format", name}});
  // For an SVG the size comes from its declared dimensions. For a bitmap it comes from decoding
  // the image. If either yields nothing, the fields hold only "format".
  std::optional<gfx::Size> size;
  if (format == gfx::ImageFormat::SVG)
    size = gfx::svgIntrinsicSize(bytes);
  else if (auto bitmap = gfx::readImageData(bytes))
    size = gfx::Size{double(bitmap->width()), double(bitmap->height())};
  if (size) {
    fields.set("width", size->width);
    fields.set("height", size->height);
  }
  return fields;
}

// Builds one trace line from two views of the same export path: the screens recorded in the
// package's document, and the raw files on disk.
void package(Scene& scene, const rt::Value&) {
  std::string path = TPExport::exportPathForSelectedPageOf(scene.document());
  rt::Value screens = rt::Value::Array{};
  // If the package does not open, "screens" stays an empty array. A screen without an
  // exportCacheKey reports "".
  if (auto document = TDAppDocument::open(path))
    for (const auto& screen : document->appModel->screens)
      screens.mutableArray().push_back(rt::Value::dictOf({{"modelID", screen->modelID.str()},
                                                          {"exportCacheKey", screen->exportCacheKey.value_or("")},
                                                          {"imageFilenames", screen->imageFilenames}}));
  // Collecting into a std::map sorts the files by relative path. The emitted list is therefore in
  // the same order whatever order the directory walk returns.
  std::map<std::string, rt::Value> files;
  // recursive_directory_iterator throws on a missing path, so a page that was never exported gives
  // an empty "files" list instead of an exception.
  if (fs::exists(path))
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // Reads the whole file as binary. The extra parentheses stop the declaration being parsed as
      // a function.
      rt::Value::Bytes bytes((std::istreambuf_iterator<char>(in)), {});
      rt::Value info = rt::Value::dictOf({{"size", static_cast<std::int64_t>(bytes.size())}, {"md5", ns::md5Hex(bytes)}});
      const rt::Value image = imageFields(bytes);
      // Adds "format", "width" and "height" alongside "size" and "md5" when the bytes are a
      // recognised image.
      for (const auto& [key, value] : image.dict()) info.set(key, value);
      // Keys are relative to the package, e.g. "images/a.png", so the trace does not depend on
      // where the package lives.
      files[fs::relative(entry.path(), path).string()] = info;
    }
  rt::Value fileList = rt::Value::Array{};
  // The name is added only now, after sorting, so each entry carries its own key.
  for (auto& [name, info] : files) {
    info.set("name", name);
    fileList.mutableArray().push_back(info);
  }
  scene.trace().emit("package", rt::Value::dictOf({{"screens", screens}, {"files", fileList}}));
}

// Invokes the menu command's class method by name through the runtime. The run loop is then
// drained so any work it queues finishes before the trace line.
void clearExportCache(Scene& scene, const rt::Value&) {
  rt::NSClassFromString("TPSketch")->performClassSelector("clearExportCache");
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("clear-export-cache");
}

// Artboard names become object IDs through scene.layer. When "artboards" is missing or not an
// array, ids stays a null Value, which is the "all artboards" case.
void prepareForOtherTools(Scene& scene, const rt::Value& step) {
  auto document = scene.document();
  rt::Value ids;
  if (step["artboards"].isArray()) {
    ids = rt::Value::Array{};
    for (const auto& name : step["artboards"].array()) ids.mutableArray().push_back(scene.layer(name)->objectID());
  }
  // scene.outputPath reads a "path" key, so "output" is rewrapped under that key.
  rt::Value outputStep = rt::Value::dictOf({{"path", step["output"]}});
  std::string output = scene.outputPath(outputStep);
  // Only the file name is traced, e.g. "out.sketch" from a full path, so the trace does not depend
  // on the output directory.
  rt::Value result = rt::Value::dictOf({{"output", fs::path(output).filename().string()}});
  ZeltoAPI::prepareForExportWithInputDocument(
      document, output, ids, [&](const std::shared_ptr<sketch::MSDocument>& copy, const std::optional<ns::Error>& e) {
        // "prepared" is true only when a copy arrived and no error came with it.
        result.set("prepared", copy != nullptr && !e);
        if (e) result.set("error", errorFields(e));
      });
  // The completion is asynchronous, so the loop is drained before result is emitted.
  ns::RunLoop::main().runUntilIdle();
  scene.trace().emit("prepare-for-other-tools", result);
}

// Reports the plug-in's own check of the current document.
void hasLayout(Scene& scene, const rt::Value&) {
  scene.trace().emit("has-layout",
                     rt::Value::dictOf({{"hasLayout", ZeltoAPI::doesDocumentHaveZeltoProperties(scene.document())}}));
}

// Registration happens during static initialisation. The bool exists only so addSteps runs.
[[maybe_unused]] const bool kExportRows = addSteps({{"export", runExport},
                                              {"package", package},
                                              {"clear-export-cache", clearExportCache},
                                              {"prepare-for-other-tools", prepareForOtherTools},
                                              {"has-layout", hasLayout}});

}  // namespace
}  // namespace zelto::sim
