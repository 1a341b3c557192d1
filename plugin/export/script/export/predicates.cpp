/*
 * Answers the walk's yes-or-no questions about host layers: class tests by exact runtime class,
 * shape tests that look through a shape group's single path, name prefix and suffix rules, model
 * properties read through the host, and the flatten decision that combines these with the run's
 * settings. The functions keep no state of their own.
 */
#include "plugin/export/script/export/predicates.h"

#include <array>
#include <string_view>

#include "platform/sketch/export_host.h"
#include "platform/sketch/layer.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/script/export/utils.h"
#include "plugin/export/script/send_to_zelto.h"
#include "plugin/export/tp_export.h"
#include "plugin/host/host_access.h"

namespace zelto::script {

// A null layer answers false. isMemberOfClass tests the exact class, so a subclass of className
// answers false, and every predicate built on this one inherits that.
bool isExactly(const std::shared_ptr<sketch::MSLayer>& layer, const char* className) {
  return layer && layer->isMemberOfClass(rt::NSClassFromString(className));
}

bool isGroup(const std::shared_ptr<sketch::MSLayer>& layer) {
  return isExactly(layer, "MSLayerGroup") || isExactly(layer, "MSArtboardGroup") || isExactly(layer, "MSSymbolMaster");
}

bool isMask(const std::shared_ptr<sketch::MSLayer>& layer) { return layer && layer->hasClippingMask(); }

bool isRectangle(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (isExactly(layer, "MSRectangleShape")) return true;
  // A shape group counts only when shapeOf finds exactly one child and that child is exactly a
  // rectangle; a group of two rectangles gives null from shapeOf and so answers false.
  return isExactly(layer, "MSShapeGroup") && isExactly(shapeOf(layer), "MSRectangleShape");
}

std::shared_ptr<sketch::MSLayer> shapeOf(const std::shared_ptr<sketch::MSLayer>& layer) {
  auto group = std::dynamic_pointer_cast<sketch::MSShapeGroup>(layer);
  if (!group) return layer;
  // Zero or several children give null, so callers must check the result before use.
  return group->layers().size() == 1 ? group->layers().front() : nullptr;
}

bool isSymbolInstance(const std::shared_ptr<sketch::MSLayer>& layer) { return isExactly(layer, "MSSymbolInstance"); }
bool isText(const std::shared_ptr<sketch::MSLayer>& layer) { return isExactly(layer, "MSTextLayer"); }
bool isSlice(const std::shared_ptr<sketch::MSLayer>& layer) { return isExactly(layer, "MSSliceLayer"); }
bool isHotspot(const std::shared_ptr<sketch::MSLayer>& layer) { return isExactly(layer, "MSHotspotLayer"); }
bool isArtboardExactly(const std::shared_ptr<sketch::MSLayer>& layer) { return isExactly(layer, "MSArtboardGroup"); }

// viewTypeOf gives an empty optional when no type is stored, and that never equals the string, so
// untyped layers are not tables.
bool isTable(const std::shared_ptr<sketch::MSLayer>& layer) { return viewTypeOf(layer) == "TDModelTableView"; }

bool isSimpleModelClass(const std::string& viewType) {
  static constexpr std::array<std::string_view, 8> kTypes = {
      "TDModelWebView",     "TDModelMapView",    "TDModelSwitchView", "TDModelBlurView",
      "TDModelProgressView", "TDModelSliderView", "TDModelVideoView",  "TDModelWidget"};
  for (auto type : kTypes)
    if (type == viewType) return true;
  return false;
}

bool isStatusBar(const std::shared_ptr<sketch::MSLayer>& layer) { return layer->name().starts_with("Status Bar/"); }
bool isWhiteStatusBar(const std::shared_ptr<sketch::MSLayer>& layer) {
  return layer->name().starts_with("Status Bar/W");
}

bool isShownByBreakpoint(const std::shared_ptr<sketch::MSLayer>& layer) {
  rt::Value breakpoints = TPHostAccess::getZeltoModelProperty("breakpoints", layer);
  if (!breakpoints.isDictionary()) return false;
  // The width keys are not read. One breakpoint whose "hidden" is a number equal to zero is
  // enough; a missing or non-numeric "hidden" does not count, so {320: {hidden: 1}, 768: {}}
  // answers false.
  for (const auto& [width, fields] : breakpoints.dict()) {
    const rt::Value& hidden = fields["hidden"];
    if (hidden.isNumber() && !hidden.boolValue()) return true;
  }
  return false;
}

bool shouldIgnore(const std::shared_ptr<sketch::MSLayer>& layer) {
  if (layer->name().ends_with("-zelto")) return true;
  rt::Value ignore = valueForKey(kShouldIgnoreLayer, layer);
  // Every stored value ignores the layer except null, a false boolean and the integer 0; the
  // string "no" or the integer 2 both ignore it.
  return !ignore.isNull() && !(ignore.isBool() && !ignore.boolValue()) && !(ignore.isInt() && ignore.intValue() == 0);
}

bool should_flatten_layer(ExportScriptState& s, const std::shared_ptr<sketch::MSLayer>& layer) {
  // Rules run in order and the first true one decides, so image-typed views, text in an animation
  // export, "+zelto" names and flipped layers flatten even with flattenExportables off.
  if (viewTypeOf(layer) == "TDModelImageView") return true;
  if (s.isExportForAnimation && isText(layer)) return true;
  if (layer->name().ends_with("+zelto")) return true;
  if (sketch::isFlippedHorizontal(*layer) || sketch::isFlippedVertical(*layer)) return true;
  if (!s.flattenExportables) return false;
  try {
    auto options = tp_exportOptions(layer);
    if (options && !options->exportFormats().empty()) return true;
  } catch (...) {
    // Formats that cannot be read count as none.
  }
  // Reached only with flattenExportables on and no export format found.
  return TPExport::shouldFlattenShapeGroup(layer);
}

}  // namespace zelto::script
