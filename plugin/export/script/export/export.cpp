#include "plugin/export/script/export/export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/foundation/file_manager.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/export_host.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_coding.h"
#include "platform/sketch/layer_style.h"
#include "platform/sketch/shapes.h"
#include "plugin/export/export_detach.h"
#include "plugin/export/export_keys.h"
#include "plugin/export/export_walk_services.h"
#include "plugin/export/script/export/color.h"
#include "plugin/export/script/export/dialog.h"
#include "plugin/export/script/export/predicates.h"
#include "plugin/export/script/export/text.h"
#include "plugin/export/script/export/utils.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/foundation/value_digest.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/host/layer_tree.h"
#include "plugin/model/view_constraints.h"

namespace zelto::script {

using sketch::MSLayer;
using sketch::MSLayerGroup;

namespace {

Dict makeDict(rt::Value value = rt::Value::Dictionary{}) { return std::make_shared<rt::Value>(std::move(value)); }

const std::vector<std::shared_ptr<MSLayer>>& sublayers(const std::shared_ptr<MSLayer>& layer) {
  static const std::vector<std::shared_ptr<MSLayer>> none;
  auto group = std::dynamic_pointer_cast<MSLayerGroup>(layer);
  return group ? group->layers() : none;
}

// Characters outside ASCII become backslash-u escapes (surrogate pairs above
// the basic plane), and a backslash is doubled, so the text reads back whole.
std::string nonLossyASCII(const std::string& text) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  auto escape = [&](unsigned unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\\') out += '\\';
      out += char(c);
      ++i;
      continue;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    unsigned point = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
    std::size_t j = i + 1;
    for (int k = 0; k < extra && j < text.size(); ++k, ++j) point = (point << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
    if (extra == 0) point = 0xFFFD;  // a stray continuation byte
    if (point > 0xFFFF) {
      point -= 0x10000;
      escape(0xD800 + (point >> 10));
      escape(0xDC00 + (point & 0x3FF));
    } else {
      escape(point);
    }
    i = j;
  }
  return out;
}

rt::Value frameDictionary(const gfx::Rect& r) {
  return rt::Value::dictOf(
      {{"model_class", "TDModelFrame"}, {"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
}

// A rectangle's corner radius as the view draws it: scaled, and at most
// half the view's smaller side.
double cappedCornerRadius(const MSLayer& rectangle, const rt::Value& view, double scaleFactor) {
  double width = numberOrZero(view["width"]), height = numberOrZero(view["height"]);
  return std::min(sketch::cornerRadiusFloat(rectangle) * scaleFactor, std::min(width, height) / 2);
}

// A group with an enabled shadow gets a new, empty style, so its copy's
// rectangle is its layers'.
void removeGroupEffects(const std::shared_ptr<MSLayer>& layer) {
  if (!std::dynamic_pointer_cast<MSLayerGroup>(layer) || sketch::enabledShadows(*layer).empty()) return;
  rt::Value attributes = layer->attributes();
  attributes.erase("shadows");
  attributes.erase("borders");
  layer->setAttributes(attributes);
  sketch::setOpacity(*layer, 1);
}

// What metadataFor measures on a copy of the layer, not turned, without
// group effects, moved to the top of the page at its own place: its frame
// in its container, its absolute rectangle and its export rectangle. A
// layer not turned and without group effects whose export rectangle needs
// no measuring of its drawing answers the same in place, without a copy.
std::optional<std::tuple<gfx::Rect, gfx::Rect, gfx::Rect>> rectanglesInPlace(const std::shared_ptr<MSLayer>& layer) {
  if (sketch::rotation(*layer) != 0) return std::nullopt;
  if (std::dynamic_pointer_cast<MSLayerGroup>(layer) && !sketch::enabledShadows(*layer).empty()) return std::nullopt;
  std::optional<gfx::Rect> exportRect;
  try {
    exportRect = TPExport::quickExportRect(layer);
  } catch (...) {
    return std::nullopt;  // measured on the copy, the failure is reported there
  }
  if (!exportRect) return std::nullopt;
  return std::make_tuple(layer->frame(), layer->absoluteRect(), *exportRect);
}

// A copy of the layer made for export and registered with the run.
std::shared_ptr<MSLayer> exportCopy(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer) {
  auto copy = tpDuplicateForExport(layer);
  if (!copy) throw rt::Exception(rt::kInternalInconsistencyException, "The layer could not be copied for export");
  registerClone(s, copy);
  return copy;
}

// Called from a handler: the copy leaves the document, the user is told,
// and the failure goes on to the run's wrapper, which ends the run.
[[noreturn]] void failWithCopy(ExportScriptState& s, const std::shared_ptr<MSLayer>& copy, const std::string& title) {
  std::string message = rt::describeCurrentException();
  if (copy) removeClone(s, copy);
  showAlert(title, message);
  throw;
}

rt::Value statusBarType(const ExportScriptState& s) {
  if (s.current_screen_has_white_status) return 3;
  if (s.current_screen_has_status) return 0;
  return 1;
}

// The child's own keys are copied (the run keeps its dictionary for later
// asks), but its subviews move into the list with it: copying them at every
// level of the walk would copy each subtree once per ancestor.
void addSubview(rt::Value& list, const Dict& child) {
  if (!child) return;
  if (!child->isDictionary() || !child->contains("subviews")) {
    list.mutableArray().push_back(*child);
    return;
  }
  rt::Value subviews = std::move(child->mutableDict()["subviews"]);
  child->erase("subviews");
  rt::Value view = *child;
  view.set("subviews", std::move(subviews));
  list.mutableArray().push_back(std::move(view));
}

rt::Value backgroundColorOf(const std::shared_ptr<MSLayer>& artboard) {
  auto color = sketch::backgroundColor(*artboard);
  if (color && sketch::includeBackgroundColorInInstance(*artboard)) return colorDictionary(*color);
  return rt::Value();
}

// Marks the layers being walked as the run's own copies until the scope
// ends.
class WalkingCopies {
 public:
  explicit WalkingCopies(ExportScriptState& s) : s_(s), before_(std::exchange(s.walkingCopies, true)) {}
  ~WalkingCopies() { s_.walkingCopies = before_; }
  WalkingCopies(const WalkingCopies&) = delete;
  WalkingCopies& operator=(const WalkingCopies&) = delete;

 private:
  ExportScriptState& s_;
  bool before_;
};

// A group inside a copy the walk made, that the group walk would not
// change. (A detached symbol is copied still: the copy marks its layers
// with the ids they came from.)
bool isWalkableInPlace(const ExportScriptState& s, const std::shared_ptr<MSLayer>& layer) {
  if (!s.walkingCopies) return false;
  if (!sketch::enabledShadows(*layer).empty()) return false;
  const auto& layers = sublayers(layer);
  return std::none_of(layers.begin(), layers.end(), [](const auto& sublayer) { return isMask(sublayer); });
}

Dict processGroup(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer, const std::shared_ptr<MSLayer>& artboard,
                  const Dict& container, Dict dict, const std::shared_ptr<MSLayer>& detached) {
  bool groupFlag = !zeltoTimelineType(layer).has_value();
  tpGroupResizeToFitChildren(layer);
  // A group inside a copy of the run is walked as it is, unless the walk
  // would change it (effects to remove, masks to show): its subtree was
  // copied once already.
  std::shared_ptr<MSLayer> copy = layer;
  if (!isWalkableInPlace(s, layer)) {
    copy = exportCopy(s, layer);
    removeGroupEffects(copy);
  }
  WalkingCopies walkingCopies(s);

  rt::Value children = rt::Value::Array{};
  rt::Value maskColor;
  const auto layers = sublayers(copy);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto& sublayer = layers[i];
    if (isMask(sublayer) && i > 0) {
      // A mask above the bottom clips only what lies above it: one image.
      if (auto image = export_layer(s, layer, artboard, container, dict)) dict = image;
      removeClone(s, copy);
      if (detached) removeClone(s, detached);
      return dict;
    }
    if (isMask(sublayer) && isRectangle(sublayer)) {
      groupFlag = false;
      const auto& below = sublayers(sublayer);
      auto cornerSource = below.empty() ? sublayer : below.front();
      if (!sublayer->isVisible()) {
        sublayer->setIsVisible(true);
        sketch::setOpacity(*sublayer, 0);
        tpGroupResizeToFitChildren(copy);
        TPExport::updateConstraintsFromFrame(copy);
        dict = metadataFor(s, copy, container);
      }
      if (auto maskDict = process_layer(s, sublayer, artboard, dict)) {
        maskColor = (*maskDict)["color"];
        addSubview(children, maskDict);
      }
      dict->set("cornersRadius", cappedCornerRadius(*cornerSource, *dict, s.export_scale_factor));
      dict->set("maskToBounds", true);
      continue;
    }
    if (isMask(sublayer)) {
      if (!sublayer->isVisible()) continue;
      addSubview(children, export_mask_layer(s, copy, i, artboard, dict));
      break;
    }
    addSubview(children, process_layer(s, sublayer, artboard, dict));
  }
  if (copy != layer) removeClone(s, copy);

  auto type = viewTypeOf(layer);
  static const char* kGroupClasses[] = {"TDModelStackView", "TDModelVideoView", "TDModelWidget", "TDModelTextView"};
  bool own = type && std::any_of(std::begin(kGroupClasses), std::end(kGroupClasses), [&](const char* c) { return *type == c; });
  dict->set("model_class", own ? *type : std::string("TDModelView"));
  dict->set("isGroup", groupFlag);
  dict->set("color", maskColor.isNull() ? clearColor() : maskColor);
  if (zeltoTimelineType(layer))
    if (auto thumb = generate_group_thumb(s, layer)) dict->set("thumbLocalPath", *thumb);
  dict->set("sketch_id", layer->objectID());
  dict->set("subviews", std::move(children));
  return dict;
}

}  // namespace

Dict processItem(ExportScriptState& s, const std::shared_ptr<MSLayer>& artboard) { return processArtboard(s, artboard); }

Dict processArtboard(ExportScriptState& s, const std::shared_ptr<MSLayer>& artboard) {
  s.export_scale_factor = TPExport::scaleFactorForArtboard(artboard, true);
  auto thumb = generate_artboard_thumb(s, artboard);
  std::string cacheKey = TPExport::sharedInstance()->exportCacheKeyForArtboard(artboard);

  gfx::Rect rect = artboard->absoluteRect();
  double f = s.export_scale_factor;
  auto screen = makeDict(rt::Value::dictOf({{"sketch_id", artboard->objectID()},
                                            {"modelID", artboard->objectID()},
                                            {"name", artboard->name()},
                                            {"viewName", artboard->name()},
                                            {"x", rect.x * f},
                                            {"y", rect.y * f},
                                            {"width", rect.width * f},
                                            {"height", rect.height * f},
                                            {"model_class", "TDModelScreen"},
                                            {"absolute_export_x", rect.x},
                                            {"absolute_export_y", rect.y},
                                            {"exportCacheKey", cacheKey}}));
  if (thumb) screen->set("thumbLocalPath", *thumb);
  const rt::Value properties = TPExport::propertiesCopyFor(artboard);
  for (const auto& [key, value] : properties.dict()) screen->set(key, value);

  s.current_screen_has_status = false;
  s.current_screen_has_white_status = false;
  s.artboard_taken_image_names.clear();

  rt::Value subviews = rt::Value::Array{};
  for (const auto& layer : std::vector<std::shared_ptr<MSLayer>>(sublayers(artboard)))
    addSubview(subviews, process_layer(s, layer, artboard, screen));
  screen->set("subviews", std::move(subviews));
  screen->set("imageFilenames", rt::Value::Array(s.artboard_taken_image_names.begin(), s.artboard_taken_image_names.end()));
  rt::Value background = backgroundColorOf(artboard);
  screen->set("color", background.isNull() ? whiteColor() : background);
  screen->set("statusBarType", statusBarType(s));
  return screen;
}

Dict processSingleGroup(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer) {
  s.export_scale_factor = 1;
  gfx::Rect rect = layer->absoluteRect();
  auto dict = makeDict(rt::Value::dictOf({{"sketch_id", layer->objectID()},
                                          {"modelID", layer->objectID()},
                                          {"name", layer->name()},
                                          {"viewName", layer->name()},
                                          {"x", rect.x},
                                          {"y", rect.y},
                                          {"width", rect.width},
                                          {"height", rect.height},
                                          {"model_class", "TDModelView"},
                                          {"absolute_export_x", rect.x},
                                          {"absolute_export_y", rect.y}}));
  const rt::Value properties = TPExport::propertiesCopyFor(layer);
  for (const auto& [key, value] : properties.dict()) dict->set(key, value);
  rt::Value subviews = rt::Value::Array{};
  for (const auto& sublayer : std::vector<std::shared_ptr<MSLayer>>(sublayers(layer)))
    addSubview(subviews, process_layer(s, sublayer, layer, dict));
  dict->set("subviews", std::move(subviews));
  rt::Value background = isArtboardExactly(layer) ? backgroundColorOf(layer) : rt::Value();
  dict->set("color", background.isNull() ? clearColor() : background);
  dict->set("statusBarType", 1);
  return dict;
}

Dict process_layer(ExportScriptState& s, const std::shared_ptr<MSLayer>& original,
                   const std::shared_ptr<MSLayer>& artboard, const Dict& container) {
  std::shared_ptr<MSLayer> layer = original;
  // Hidden layers stay out of a page, except inside components and in
  // animation runs. One that a breakpoint shows stays in as well: users
  // expect it at the widths where it appears (its alpha is 0 here).
  if (!layer->isVisible() && !tpIsInsideComponent(layer) && !s.isExportForAnimation && !isShownByBreakpoint(layer))
    return nullptr;
  if (shouldIgnore(layer) || isSlice(layer)) return nullptr;
  if (isHotspot(layer) && (s.isExportForAnimation || TPExport::sketchNativeLinkAction(layer).isNull())) return nullptr;
  if (isStatusBar(layer)) {
    s.current_screen_has_status = true;
    s.current_screen_has_white_status = isWhiteStatusBar(layer);
    return nullptr;
  }

  std::shared_ptr<MSLayer> detached;
  if (isSymbolInstance(layer) && !should_flatten_layer(s, layer)) {
    auto copy = exportCopy(s, layer);
    detached = zeltoDetachSymbolForExport(copy);
    if (!detached) detached = copy;
    if (detached != copy) {
      std::erase(s.global_clones, copy);
      registerClone(s, detached);
    }
    tpGroupResizeToFitChildren(detached);
    layer = detached;
  }
  struct RemoveDetached {
    ExportScriptState& s;
    const std::shared_ptr<MSLayer>& detached;
    ~RemoveDetached() {
      if (detached) removeClone(s, detached);
    }
  } removeDetached{s, detached};

  Dict dict = metadataFor(s, layer, container);
  auto type = viewTypeOf(layer);
  if (isHotspot(layer)) {
    dict->set("model_class", "TDModelView");
    dict->set("color", clearColor());
  } else if (type && isSimpleModelClass(*type)) {
    dict->set("model_class", *type);
    if (*type == "TDModelSwitchView") {
      dict->set("width", 51);
      dict->set("height", 31);
    } else if (*type == "TDModelSliderView") {
      dict->set("height", 31);
      dict->set("width", std::max(50.0, numberOrZero((*dict)["width"])));
    } else if (*type == "TDModelProgressView") {
      dict->set("height", 2);
      dict->set("width", std::max(2.0, numberOrZero((*dict)["width"])));
    }
  } else if (type == "TDModelTableView") {
    dict = process_table(s, layer, dict, container, artboard);
  } else if (isGroup(layer) && !should_flatten_layer(s, layer) && sketch::rotation(*layer) == 0) {
    dict = processGroup(s, layer, artboard, container, dict, detached);
  } else if (auto result = export_layer(s, layer, artboard, container, dict)) {
    dict = result;
  }
  return dict;
}

Dict metadataFor(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer, const Dict& container) {
  // The entry is made at the first look, so the id is hashed once; it stays
  // empty until the metadata is known and goes again on a failure.
  auto [entry, made] = s.cachedMetadata.try_emplace(layer->objectID());
  if (!made && entry->second) return entry->second;
  Dict& cached = entry->second;

  std::shared_ptr<MSLayer> copy;
  try {
    auto type = viewTypeOf(layer);
    bool useFrame = type && *type != "TDModelImageView";

    // The frame in the container, the absolute rectangle and the export
    // rectangle of the layer not turned, without group effects, at the top
    // of the page at its own place.
    gfx::Rect frameInContainer, absolute, exportRect;
    if (auto rects = rectanglesInPlace(layer)) {
      std::tie(frameInContainer, absolute, exportRect) = *rects;
    } else {
      copy = exportCopy(s, layer);
      sketch::setRotation(*copy, 0);
      removeGroupEffects(copy);
      frameInContainer = copy->frame();
      absolute = copy->absoluteRect();
      copy->removeFromParent();
      s.currentPage->addLayer(copy);
      copy->setFrame(absolute);
      exportRect = TPExport::exportRect(copy);
      removeClone(s, copy);
    }
    gfx::Rect used = useFrame ? absolute : exportRect;
    double x = std::round(used.x) - std::round(numberOrZero((*container)["absolute_export_x"]));
    double y = std::round(used.y) - std::round(numberOrZero((*container)["absolute_export_y"]));
    double width = std::round(used.width), height = std::round(used.height);

    double f = s.export_scale_factor;
    rt::Value properties = TPExport::propertiesCopyFor(layer);
    // Read before the properties are moved into the metadata.
    std::optional<rt::Value> scaledConstraints;
    if (f != 1 && properties["constraints"].isDictionary()) {
      if (auto constraints = std::dynamic_pointer_cast<TDModelViewConstraints>(
              TDModel::decodeModelFromDictionary(properties["constraints"])))
        scaledConstraints = constraints->cloneWithScaleFactor(f)->toDictionary();
    }
    // Made with room for the properties, its own keys in their order, so no
    // entry moves while it fills.
    rt::Value::Dictionary entries;
    entries.reserve(12 + (properties.isDictionary() ? properties.size() : 0));
    entries.try_emplace("absolute_export_x", std::round(exportRect.x));
    entries.try_emplace("absolute_export_y", std::round(exportRect.y));
    entries.try_emplace("alpha", layer->isVisible() ? sketch::opacity(*layer) : 0.0);
    entries.try_emplace("height", std::round(height * f));
    entries.try_emplace("locked", layer->isLocked());
    entries.try_emplace("originalFrame", frameDictionary(frameInContainer));
    entries.try_emplace("rotation", -sketch::rotation(*layer));
    entries.try_emplace("sketch_id", layer->objectID());
    entries.try_emplace("viewName", nonLossyASCII(layer->name()));
    entries.try_emplace("width", std::round(width * f));
    entries.try_emplace("x", std::round(x * f));
    entries.try_emplace("y", std::round(y * f));
    if (properties.isDictionary())
      for (auto& [key, value] : properties.mutableDict()) entries.insert_or_assign(key, std::move(value));
    auto dict = makeDict(std::move(entries));
    if (scaledConstraints) dict->set("constraints", std::move(*scaledConstraints));
    if (TPExport::needsToTranslateSketchResizing(layer, s.isExportForAnimation)) {
      dict->set("constraints", TPExport::translateSketchResizing(layer, *dict, *container));
      dict->set("overrideBorderPosition", "inside");
    }
    cached = dict;
    return dict;
  } catch (...) {
    s.cachedMetadata.erase(layer->objectID());
    failWithCopy(s, copy, "Something went wrong in zelto plugin - layer metadata");
  }
}

Dict process_table(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer, const Dict& dict, const Dict& container,
                   const std::shared_ptr<MSLayer>& artboard) {
  tpGroupResizeToFitChildren(layer);
  auto copy = exportCopy(s, layer);
  removeGroupEffects(copy);
  auto rows = sublayers(copy);
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->frame().y < b->frame().y; });

  rt::Value cells = rt::Value::Array{};
  double topSpacing = 0;
  double f = s.export_scale_factor;
  WalkingCopies walkingCopies(s);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const gfx::Rect& frame = rows[i]->frame();
    double gap = i + 1 < rows.size() ? std::max(0.0, (rows[i + 1]->frame().y - frame.y - frame.height) * f) : 0;
    double bottomSpacing = gap / 2;
    Dict row = process_layer(s, rows[i], artboard, dict);
    if (!row) {
      topSpacing = 0;
      continue;
    }
    row->set("y", topSpacing);
    row->set("height", numberOrZero((*row)["height"]) + bottomSpacing);
    std::string viewName = (*row)["viewName"].isString() ? (*row)["viewName"].string() : "";
    std::string lower = viewName;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string rowID = (*row)["sketch_id"].isString() ? (*row)["sketch_id"].string() : "";
    cells.mutableArray().push_back(rt::Value::dictOf({{"x", 0},
                                                      {"y", 0},
                                                      {"subviews", rt::Value::arrayOf({*row})},
                                                      {"height", numberOrZero((*row)["height"]) + topSpacing},
                                                      {"width", (*dict)["width"]},
                                                      {"sketch_id", rowID + "-Cell"},
                                                      {"viewName", lower.find("cell") == std::string::npos ? viewName + " Cell" : viewName},
                                                      {"userChangedViewName", 1},
                                                      {"locked", (*row)["locked"]},
                                                      {"model_class", "TDModelCellView"},
                                                      {"color", clearColor()},
                                                      {"absolute_export_x", (*row)["absolute_export_x"]},
                                                      {"absolute_export_y", (*row)["absolute_export_y"]}}));
    topSpacing = bottomSpacing;
  }
  removeClone(s, copy);

  double height = std::min(numberOrZero((*dict)["height"]), numberOrZero((*container)["height"]) - numberOrZero((*dict)["y"]));
  dict->set("height", std::max(height, 20.0));
  dict->set("model_class", "TDModelTableView");
  dict->set("hasSeperator", false);
  dict->set("color", clearColor());
  dict->set("cells", cells);
  return dict;
}

std::string fidelityImageName(const std::string& artboardName) {
  return "fidelity 0 " + TPExport::safePathComponent(artboardName);
}

Dict createFidelityArtboard(ExportScriptState& s, const std::shared_ptr<MSLayer>& artboard, const Dict& screen) {
  std::string imageName = fidelityImageName(artboard->name());
  gfx::Rect rect = TPExport::exportRect(artboard);
  export_thumb(s, artboard, std::max(rect.width, rect.height), s.assetsDirectory + "/" + imageName + ".jpg");
  rt::Value width = (*screen)["width"], height = (*screen)["height"];
  std::string viewName = artboard->name() + " fidelity";
  rt::Value image = rt::Value::dictOf({{"model_class", "TDModelImageView"},
                                       {"imageName", imageName},
                                       {"imageMode", 3},
                                       {"x", 0},
                                       {"y", 0},
                                       {"width", width},
                                       {"height", height},
                                       {"viewName", viewName}});
  return makeDict(rt::Value::dictOf({{"sketch_id", artboard->objectID() + "fidelity"},
                                     {"name", viewName},
                                     {"viewName", viewName},
                                     {"x", (*screen)["x"]},
                                     {"y", (*screen)["y"]},
                                     {"width", width},
                                     {"height", height},
                                     {"model_class", "TDModelScreen"},
                                     {"statusBarType", 1},
                                     {"subviews", rt::Value::arrayOf({image})}}));
}

// ---- images ----

namespace {

// A scale as the file name shows it: "2", "1.5".
std::string scaleText(double scale) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, scale);
  return error == std::errc() ? std::string(buffer, end) : std::to_string(scale);
}

// The host renders the rectangle of the current page into the file whose
// extension names the format; whether it wrote the file.
bool saveRect(ExportScriptState& s, const gfx::Rect& rect, double scale, const std::string& path) {
  sketch::MSExportRequest request;
  request.rect = rect;
  request.scale = scale;
  request.shouldTrim = false;
  request.saveForWeb = true;
  return s.doc && sketch::saveArtboardOrSlice(*s.doc, request, path);
}

// What a copy off the canvas draws: its encoding without what is never
// drawn (ids, names, plug-in values). Nothing for a copy whose drawing
// depends on more than it holds (a symbol instance draws its master).
std::optional<rt::Value> drawnContent(const sketch::MSLayer& copy) {
  std::function<bool(rt::Value&)> strip = [&](rt::Value& layer) {
    if (layer["class"] == rt::Value("MSSymbolInstance")) return false;
    for (const char* key : {"objectID", "name", "userInfo"}) layer.erase(key);
    if (layer["layers"].isArray())
      for (auto& child : layer.mutableDict()["layers"].mutableArray())
        if (!strip(child)) return false;
    return true;
  };
  rt::Value content = sketch::LayerCoding::encode(copy);
  if (!strip(content)) return std::nullopt;
  return content;
}

// Renders the copy's rectangle to `file`. A copy that draws what an
// earlier one of the run drew, into the same rectangle at the same scale
// and format, gets that image's file again: copies off the canvas all
// stand at the same place, so equal content gives equal pixels. SVG files
// are made anew each time (their text is not the same for equal drawings).
bool saveRenderedCopy(ExportScriptState& s, const std::shared_ptr<MSLayer>& copy, const gfx::Rect& rect, double scale,
                      const std::string& file) {
  const std::string extension = std::filesystem::path(file).extension().string();
  std::optional<rt::Value> content;
  if (extension != ".svg") content = drawnContent(*copy);
  const std::uint64_t digest = content ? tpValueDigest(*content) : 0;
  s.reusedImageMd5s.erase(file);
  if (content) {
    auto [from, to] = s.renderedImages.equal_range(digest);
    for (auto it = from; it != to; ++it) {
      RenderedImage& earlier = it->second;
      if (earlier.rect != rect || earlier.scale != scale || earlier.extension != extension || earlier.content != *content)
        continue;
      if (!earlier.bytes) earlier.bytes = ns::readFile(earlier.file);
      if (!earlier.bytes) break;
      if (!ns::writeFileUnlessHeld(file, *earlier.bytes)) break;
      if (earlier.md5.empty()) earlier.md5 = md5(*earlier.bytes);
      s.reusedImageMd5s[file] = earlier.md5;
      return true;
    }
  }
  if (!saveRect(s, rect, scale, file)) return false;
  if (content)
    s.renderedImages.emplace(digest, RenderedImage{std::move(*content), rect, scale, extension, file, std::nullopt, {}});
  return true;
}

void setMd5OfFile(const ExportScriptState& s, const Dict& dict, const std::string& path) {
  if (auto known = s.reusedImageMd5s.find(path); known != s.reusedImageMd5s.end())
    dict->set("md5", known->second);
  else if (auto data = ns::readFile(path))
    dict->set("md5", md5(*data));
}

bool isOpaqueBitmap(const std::shared_ptr<MSLayer>& layer) {
  auto bitmap = std::dynamic_pointer_cast<sketch::MSBitmapLayer>(layer);
  return bitmap && isExactly(layer, "MSBitmapLayer") && bitmap->image() && !bitmap->image()->hasAlpha();
}

void setImageViewKeys(const Dict& dict, const std::string& name, const std::shared_ptr<MSLayer>& layer) {
  dict->set("imageName", name);
  dict->set("imageMode", 3);
  dict->set("userChangedViewName", 1);
  dict->set("sketch_original_class", layer->objcClass().name());
}

// The layer as one image view: it and what it holds, drawn off the canvas.
Dict renderedLayerView(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer,
                       const std::shared_ptr<MSLayer>& artboard, const Dict& container) {
  std::string name = takeImageName(s, artboard->name() + "-" + nonLossyASCII(layer->name()));
  return duplicate_and_process_layer(s, layer, [&](const std::shared_ptr<MSLayer>& copy) {
    Dict dict = metadataFor(s, layer, container);
    dict->set("model_class", "TDModelImageView");
    dict->set("color", clearColor());
    setImageViewKeys(dict, name, layer);
    std::string fileName = exportAsSlice(s, copy, s.assetsDirectory + "/" + name, isOpaqueBitmap(layer));
    dict->set("fileName", fileName);
    setMd5OfFile(s, dict, s.assetsDirectory + "/" + fileName);
    return dict;
  });
}

// A thumbnail in the package's "thumbs/" folder, named after the layer.
std::optional<std::string> generateLayerThumb(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer) {
  std::string path = s.exportDirectory + "/thumbs/" + validImageName(s, layer->name()) + ".jpg";
  if (!export_layer_image(s, layer, path)) return std::nullopt;
  return path;
}

}  // namespace

Dict export_layer(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer, const std::shared_ptr<MSLayer>& artboard,
                  const Dict& container, const Dict& dict) {
  if (!should_flatten_layer(s, layer)) {
    Dict view = isText(layer) ? processTextLayer(s, layer, dict) : simpleViewLayerData(s, layer, artboard, container);
    if (view) return view;
  }
  return renderedLayerView(s, layer, artboard, container);
}

Dict export_mask_layer(ExportScriptState& s, const std::shared_ptr<MSLayer>& group, std::size_t index,
                       const std::shared_ptr<MSLayer>& artboard, const Dict& groupDict) {
  std::string name = takeImageName(s, artboard->name() + " " + nonLossyASCII(group->name()));
  Dict dict = duplicate_and_process_layer(s, group, [&](const std::shared_ptr<MSLayer>& copy) {
    // Only the mask and what it clips belong to this image.
    std::vector<std::shared_ptr<MSLayer>> hidden;
    const auto layers = sublayers(copy);
    for (std::size_t i = 0; i < index && i < layers.size(); ++i)
      if (layers[i]->isVisible()) {
        layers[i]->setIsVisible(false);
        hidden.push_back(layers[i]);
      }
    Dict view = metadataFor(s, group, groupDict);
    view->set("model_class", "TDModelImageView");
    view->set("color", clearColor());
    view->set("sketch_id", group->objectID());
    std::string fileName = exportAsSlice(s, copy, s.assetsDirectory + "/" + name, false);
    view->set("fileName", fileName);
    setMd5OfFile(s, view, s.assetsDirectory + "/" + fileName);
    for (const auto& layer : hidden) layer->setIsVisible(true);
    return view;
  });
  setImageViewKeys(dict, name, group);
  return dict;
}

Dict duplicate_and_process_layer(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer, const RenderFunction& render) {
  std::shared_ptr<MSLayer> copy;
  try {
    copy = exportCopy(s, layer);
    // Opacity and rotation stay with the view (`alpha`, `rotation`), out of
    // its pixels.
    const double opacity = sketch::opacity(*layer);
    if (opacity != 1) sketch::setOpacity(*copy, 1);
    sketch::setRotation(*copy, 0);
    // Far off every artboard, so none clips it and nothing else is drawn.
    copy->removeFromParent();
    s.currentPage->addLayer(copy);
    copy->setOrigin({s.export_offset, s.export_offset});
    Dict result = render(copy);
    if (sketch::opacity(*copy) != opacity) sketch::setOpacity(*copy, opacity);
    removeClone(s, copy);
    return result;
  } catch (...) {
    failWithCopy(s, copy, "Something went wrong in zelto plugin");
  }
}

std::string exportAsSlice(ExportScriptState& s, const std::shared_ptr<MSLayer>& copy, const std::string& path,
                          bool useJpg) {
  std::string extension = ".png";
  if (useJpg || TPExport::shouldUseJpgExport(copy)) extension = ".jpg";
  if (TPExport::shouldUseSvgExport(copy)) extension = ".svg";
  // The layer's own export format decides; then a component's image scale;
  // then small images and text get twice the pixels.
  double scale = TPExport::userScale(copy);
  if (scale <= 0) {
    scale = 1;
    if (double timeline = TPExport::timelineScale(copy); timeline > 0)
      scale = timeline;
    else if (extension == ".png" && TPExport::shouldExportRetina(copy))
      scale = 2;
  }
  std::string file = path;
  if (scale != 1) file += "@" + scaleText(scale) + "x";
  file += extension;
  saveRenderedCopy(s, copy, TPExport::exportRect(copy), s.export_scale_factor * scale, file);
  return std::filesystem::path(file).filename().string();
}

Dict simpleViewLayerData(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer,
                         const std::shared_ptr<MSLayer>& artboard, const Dict& container) {
  auto style = tpStyle(layer);
  auto fills = style ? style->enabledFills() : std::vector<std::shared_ptr<sketch::MSStyleFill>>{};
  auto borders = sketch::enabledBorders(*layer);
  if (borders.size() > 1 || !sketch::enabledShadows(*layer).empty()) return nullptr;
  try {
    if (sketch::hasDashPattern(*layer) || sketch::startDecorationType(*layer) || sketch::endDecorationType(*layer))
      return nullptr;
  } catch (...) {
    // A host without line decorations has none.
  }
  if (sketch::blur(*layer).isEnabled || fills.size() > 1 || !sketch::enabledInnerShadows(*layer).empty()) return nullptr;
  if (!isExactly(layer, "MSShapeGroup") && !isExactly(layer, "MSRectangleShape")) return nullptr;
  auto shape = shapeOf(layer);
  if (!shape || sketch::edited(*shape) || !shape->isKindOfClass("MSRectangleShape")) return nullptr;
  if (isExactly(shape, "MSRectangleShape") && sketch::cornerRadiusString(*shape).find(';') != std::string::npos)
    return nullptr;

  // Built aside and written into the run's dictionary only when the layer
  // is a view, so an image made instead carries none of these keys.
  Dict dict = metadataFor(s, layer, container);
  rt::Value view = *dict;
  view.set("color", clearColor());
  view.set("cornersRadius", cappedCornerRadius(*shape, view, s.export_scale_factor));
  std::string modelClass = "TDModelView";
  if (fills.size() == 1) {
    const auto& fill = *fills.front();
    if (fill.fillType() == sketch::MSStyleFill::Solid && fill.color()) {
      view.set("color", colorDictionary(fill.color()->color()));
    } else if (TPExport::isImageCover(layer)) {
      std::string name = takeImageName(s, artboard->name() + " " + nonLossyASCII(layer->name()));
      rt::Value image = TPExport::exportImageFill(layer, s.assetsDirectory + "/" + name);
      if (image.isNull()) return nullptr;
      for (const auto& [key, value] : image.dict()) view.set(key, value);
      modelClass = "TDModelImageView";
    } else {
      return nullptr;
    }
  }
  if (borders.size() == 1) {
    const sketch::Border& border = borders.front();
    if (border.fillType != sketch::MSStyleFill::Solid) return nullptr;
    static const char* const kPositions[] = {"center", "inside", "outside"};
    view.set("borderColor", colorDictionary(border.color));
    view.set("borderWidth", border.thickness * s.export_scale_factor);
    rt::Value position = border.position >= 0 && border.position <= 2 ? kPositions[border.position] : "center";
    if (view["overrideBorderPosition"].isString()) position = view["overrideBorderPosition"];
    view.set("borderPosition", position);
  }
  view.set("model_class", modelClass);
  *dict = std::move(view);
  return dict;
}

// ---- thumbnails ----

void export_thumb(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer, double maxSize, const std::string& path) {
  gfx::Rect rect = TPExport::exportRect(layer);
  double side = std::max(rect.width, rect.height);
  if (side > 0) saveRect(s, rect, maxSize / side, path);
}

bool export_layer_image(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer, const std::string& path) {
  gfx::Rect rect = TPExport::exportRect(layer);
  return saveRect(s, rect, rect.width <= 480 ? 2 : 1, path);
}

void generate_thumb(ExportScriptState& s, const std::shared_ptr<MSLayer>& artboard) {
  export_thumb(s, artboard, 1334, s.exportDirectory + "/thumb.jpg");
}

std::optional<std::string> generate_artboard_thumb(ExportScriptState& s, const std::shared_ptr<MSLayer>& artboard) {
  return generateLayerThumb(s, artboard);
}

std::optional<std::string> generate_group_thumb(ExportScriptState& s, const std::shared_ptr<MSLayer>& layer) {
  return generateLayerThumb(s, layer);
}

}  // namespace zelto::script
