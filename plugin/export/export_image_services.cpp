/*
 * Works out export geometry and image settings for layers. It covers the scale of an artboard, the
 * rectangle to export, the format and scale the user chose, and writing an image fill to disk as
 * an image-view dictionary. exportRect tries cheaper rectangles first: the shared instance's
 * cache, then the plain frame, then a rounded shape rectangle. Only then does it compute the
 * trimmed rectangle, which it caches under the layer and its absolute rectangle. The format
 * questions all read only the first export format of the layer.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "platform/foundation/file_manager.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/shapes.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/script/export/color.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/view_type.h"

namespace zelto {

using sketch::MSLayer;

namespace {

// The layer's export formats when it answers them; empty otherwise.
std::vector<sketch::ExportFormat> formatsOf(const std::shared_ptr<MSLayer>& layer) {
  // A null layer has no options, which gives the empty list.
  auto options = tp_exportOptions(layer);
  return options ? options->exportFormats() : std::vector<sketch::ExportFormat>{};
}

bool firstFormatIs(const std::shared_ptr<MSLayer>& layer, const char* fileFormat) {
  auto formats = formatsOf(layer);
  // Only the first format decides; later formats are ignored.
  return !formats.empty() && formats.front().fileFormat == fileFormat;
}

}  // namespace

double TPExport::scaleFactorForArtboard(const std::shared_ptr<MSLayer>& artboard, bool allowCustom) {
  return tpProtect("+[TPExport scaleFactorForArtboard:allowCustom:]", 1.0, [&] {
    // Web and hand-off pages keep their points; only native screens are
    // brought to a device's width.
    if (sharedInstance()->platform != 0 || !artboard) return 1.0;
    // Device screen widths in points; an artboard whose width, times a factor, rounds to one of
    // these takes that factor.
    static constexpr std::array<double, 10> kDeviceWidths = {320, 375, 414, 480, 568, 667, 736, 768, 1024, 1366};
    const gfx::Rect& frame = artboard->frame();
    // A factor of 1 is tried first, so an artboard at a device width keeps 1; a width of 750 fails
    // 1, 2 and 3, then 750 / 2 = 375 matches, giving 0.5; a width of 1242 gives 1/3 through 414.
    for (double factor : {1.0, 2.0, 3.0, 1.0 / 2, 1.0 / 3}) {
      double width = std::round(frame.width * factor);
      if (std::find(kDeviceWidths.begin(), kDeviceWidths.end(), width) != kDeviceWidths.end()) return factor;
    }
    // A zero, negative or NaN width keeps scale 1.
    if (!(frame.width > 0)) return 1.0;
    // A wider-than-tall artboard is brought to 667, any other to 375; a portrait width of 1000
    // gives 0.375, which without allowCustom becomes 0.5, while a width of 400 gives 0.9375 and so
    // 1.0.
    double factor = (frame.width > frame.height ? 667.0 : 375.0) / frame.width;
    if (allowCustom) return factor;
    return factor > 0.75 ? 1.0 : 0.5;
  });
}

std::optional<gfx::Rect> TPExport::quickExportRect(const std::shared_ptr<MSLayer>& layer) {
  // A cached rectangle of zero width means nothing usable is cached.
  if (gfx::Rect cached = sharedInstance()->cachedRectForLayer(layer, layer->absoluteRect()); cached.width > 0)
    return cached;
  // Each cheaper rectangle counts only when its width is positive.
  if (gfx::Rect fast = fastExportRect(layer, true); fast.width > 0) return fast;
  if (gfx::Rect shape = fastShapeExportRect(layer); shape.width > 0) return shape;
  return std::nullopt;
}

gfx::Rect TPExport::exportRect(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport exportRect:]", gfx::Rect{}, [&] {
    if (auto quick = quickExportRect(layer)) return *quick;
    // The slow trimmed rectangle is cached, so the next call for the same layer and position is
    // answered by quickExportRect.
    gfx::Rect trimmed = exportLRectForLayer(layer);
    sharedInstance()->cacheRect(trimmed, layer, layer->absoluteRect());
    return trimmed;
  });
}

gfx::Rect TPExport::fastExportRect(const std::shared_ptr<MSLayer>& layer, bool absolute) {
  return tpProtect("+[TPExport fastExportRect:absolute:]", gfx::Rect{}, [&] {
    // Shadows and borders draw outside the frame, so the frame cannot be used and the empty
    // rectangle sends the caller on.
    if (tp_exceedsFrame(layer)) return gfx::Rect{};
    return absolute ? layer->absoluteRect() : layer->frame();
  });
}

gfx::Rect TPExport::fastShapeExportRect(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport fastShapeExportRect:]", gfx::Rect{}, [&] {
    auto group = std::dynamic_pointer_cast<sketch::MSShapeGroup>(layer);
    if (!group || !tpStyle(layer)) return gfx::Rect{};
    if (!sketch::enabledShadows(*layer).empty() || !sketch::enabledBorders(*layer).empty()) return gfx::Rect{};
    // Only a group with exactly one child and no clipping mask is measured this way.
    if (group->layers().size() != 1 || group->layers().front()->hasClippingMask()) return gfx::Rect{};
    gfx::Rect r = layer->absoluteRect();
    // Rounded outward to whole points: x 10.4 with maxX 20.2 gives x 10 and width 11.
    double x = std::floor(r.x), y = std::floor(r.y);
    return gfx::Rect{x, y, std::ceil(r.maxX()) - x, std::ceil(r.maxY()) - y};
  });
}

bool TPExport::shouldUseJpgExport(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport shouldUseJpgExport:]", [&] { return firstFormatIs(layer, "jpg"); });
}

bool TPExport::shouldUseSvgExport(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport shouldUseSvgExport:]", [&] { return firstFormatIs(layer, "svg"); });
}

double TPExport::userScale(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport userScale:]", -1.0, [&] {
    auto formats = formatsOf(layer);
    // -1 stands for "no user scale", and any scale not above -1 also gives -1.
    return !formats.empty() && formats.front().scale > -1 ? formats.front().scale : -1.0;
  });
}

double TPExport::timelineScale(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport timelineScale:]", -1.0, [&] {
    rt::Value scale = tp_getProperty(layer, "timelineImageScale");
    // Only a numeric scale above 1 counts; anything else gives -1.
    return scale.isNumber() && scale.doubleValue() > 1 ? scale.doubleValue() : -1.0;
  });
}

bool TPExport::shouldExportRetina(const std::shared_ptr<MSLayer>& layer) {
  return tpProtect("+[TPExport shouldExportRetina:]", [&] {
    auto formats = formatsOf(layer);
    // Retina when the first format asks for more than 1x, for any text layer, or when the longer
    // side is under 300 points.
    if (!formats.empty() && formats.front().scale > 1) return true;
    if (tp_isTextLayer(layer)) return true;
    const gfx::Rect& frame = layer->frame();
    return std::max(frame.width, frame.height) < 300;
  });
}

rt::Value TPExport::exportImageFill(const std::shared_ptr<MSLayer>& layer, const std::string& path) {
  return tpProtect("+[TPExport exportImageFill:path:]", [&]() -> rt::Value {
    auto style = tpStyle(layer);
    auto fills = style ? style->enabledFills() : std::vector<std::shared_ptr<sketch::MSStyleFill>>{};
    if (fills.empty() || !fills.front()->image()) return rt::Value();
    const auto& image = fills.front()->image();
    // An image with alpha is written as PNG, any other as JPEG, and the file extension follows the
    // same choice.
    bool alpha = image->hasAlpha();
    auto data = image->representationUsingType(alpha ? sketch::MSImageData::FileType::PNG
                                                     : sketch::MSImageData::FileType::JPEG,
                                               0.9);
    std::string file = path + (alpha ? ".png" : ".jpg");
    // Empty data or a failed write gives a null value, and no dictionary refers to a missing file.
    if (data.empty() || !ns::writeFileAtomically(file, data)) return rt::Value();
    // imageName is the bare last path component, while fileName carries the extension of the file
    // written.
    return rt::Value::dictOf({{"model_class", "TDModelImageView"},
                              {"color", script::clearColor()},
                              {"imageName", std::filesystem::path(path).filename().string()},
                              {"imageMode", 1},
                              {"userChangedViewName", true},
                              {"sketch_original_class", layer->objcClass().name()},
                              {"md5", md5(data)},
                              {"fileName", std::filesystem::path(file).filename().string()}});
  });
}

}  // namespace zelto
