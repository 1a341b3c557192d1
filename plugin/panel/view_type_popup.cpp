/*
 * Translates between the side panel's view-type titles and the model classes stored on layers,
 * fills the popup for a layer, and runs the panel's actions that use them. titleTable drives the
 * popup's items and the title-to-class direction, while reverseTable names stored classes for
 * display, including two that the popup cannot pick. When a title is chosen, layerTypeSelected
 * turns it into a class and stores it on the single selected layer. It also sets the isPassword
 * value for text layers and then calls updatePropertiesView. That call swaps in the properties
 * view for the class and resizes the panel around it.
 */
#include "plugin/panel/view_type_popup.h"

#include <map>
#include <utility>

#include "platform/appkit/control.h"
#include "platform/appkit/menu.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/layout/view_type.h"
#include "plugin/panel/constraints_editor.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/pin_panel.h"
#include "plugin/ui/properties_view.h"
#include "plugin/ui/property_views.h"
#include "plugin/ui/view_utils.h"

namespace zelto {
namespace {

// The first popup title, mapped to the empty class; showViewTypeOfLayer also selects it when a
// layer's class yields no title.
constexpr const char* kNoViewType = "-";
// Shares TDModelTextView with "Text Input"; the layer's isPassword value picks which of the two is
// shown.
constexpr const char* kPasswordTitle = "Password Input";
constexpr const char* kImageViewType = "TDModelImageView";
// reverseTable names this class, but titleForModelClass skips it, so widgets never get a popup
// title.
constexpr const char* kWidgetViewType = "TDModelWidget";

// In the nib's order.
const std::vector<std::pair<std::string, std::string>>& titleTable() {
  // A vector rather than a map keeps the nib's order and lets two titles map to one class; lookups
  // scan it in order.
  static const std::vector<std::pair<std::string, std::string>> table{
      {kNoViewType, ""},
      {"Container View", "TDModelView"},
      {"Image", kImageViewType},
      {"Image (Flatten)", kImageViewType},
      {"Web View", "TDModelWebView"},
      {"Map", "TDModelMapView"},
      {"Table", "TDModelTableView"},
      {"Table Cell", "TDModelCellView"},
      {"Switch", "TDModelSwitchView"},
      {"Blur View", "TDModelBlurView"},
      {"Progress Bar", "TDModelProgressView"},
      {"Slider", "TDModelSliderView"},
      {"Video", "TDModelVideoView"},
      {"Text", "TDModelLabel"},
      {"Text Input", "TDModelTextView"},
      {kPasswordTitle, "TDModelTextView"},
      {"Tab Bar Screen", "TDModelTabBarScreen"},
  };
  return table;
}

// "Stack View" can be shown but not chosen: stacks are made by the stack tools.
const std::map<std::string, std::string, std::less<>>& reverseTable() {
  // The transparent comparator lets viewTypeName look up a string_view without building a string.
  // "Stack View" and "Widget" appear only here.
  static const std::map<std::string, std::string, std::less<>> table{
      {"TDModelView", "Container View"},       {kImageViewType, "Image"},
      {"TDModelWebView", "Web View"},          {"TDModelMapView", "Map"},
      {"TDModelTableView", "Table"},           {"TDModelCellView", "Table Cell"},
      {"TDModelSwitchView", "Switch"},         {"TDModelBlurView", "Blur View"},
      {"TDModelProgressView", "Progress Bar"}, {"TDModelSliderView", "Slider"},
      {"TDModelVideoView", "Video"},           {"TDModelLabel", "Text"},
      {"TDModelTextView", "Text Input"},       {"TDModelTabBarScreen", "Tab Bar Screen"},
      {"TDModelStackView", "Stack View"},      {kWidgetViewType, "Widget"},
  };
  return table;
}

// Only feeds log messages.
std::string hostClassName(const std::shared_ptr<sketch::MSLayer>& layer) {
  return layer ? layer->objcClass().name() : "(null)";
}

}  // namespace

const std::vector<std::string>& viewTypeTitles() {
  // Built once from the first members of titleTable, so all 17 titles keep the nib's order.
  static const std::vector<std::string> titles = [] {
    std::vector<std::string> out;
    for (const auto& [title, modelClass] : titleTable()) out.push_back(title);
    return out;
  }();
  return titles;
}

std::optional<std::string> viewTypeName(std::string_view modelClass) {
  auto found = reverseTable().find(modelClass);
  return found != reverseTable().end() ? std::optional(found->second) : std::nullopt;
}

std::optional<std::string> modelClassFromTitle(const std::optional<std::string>& title) {
  return tpProtect("-[TPPanelController modelClassFromTitle:]", [&]() -> std::optional<std::string> {
    if (!title) {
      tpLogWarning("-[TPPanelController modelClassFromTitle:]", "modelClassFromTitle: nil param");
      return std::nullopt;
    }
    // First match wins; e.g. "Image (Flatten)" yields TDModelImageView.
    for (const auto& [known, modelClass] : titleTable())
      if (known == *title) return modelClass;
    tpLogWarning("-[TPPanelController modelClassFromTitle:]",
                 "modelClassFromTitle: could not find model class title for: '" + *title + "'");
    // An unknown title gives the empty class rather than none, so the caller stores "" just as it
    // does for "-".
    return std::string();
  });
}

std::optional<std::string> titleForModelClass(const std::optional<std::string>& modelClass,
                                              const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect("-[TPPanelController titleForModelClass:layer:]", [&]() -> std::optional<std::string> {
    if (!modelClass) return std::nullopt;
    // The image class depends on the layer's kind: a shape group reads "Image", and a group or
    // text layer reads "Image (Flatten)". Any other layer falls through to reverseTable, which
    // also gives "Image".
    if (*modelClass == kImageViewType && layer) {
      if (layer->isKindOfClass("MSShapeGroup")) return std::string("Image");
      if (layer->isKindOfClass("MSLayerGroup") || tp_isTextLayer(layer)) return std::string("Image (Flatten)");
    }
    // Checked before the class and after the image case: a text layer with isPassword set reads
    // "Password Input" unless its class is the image class.
    if (tp_isTextLayer(layer) && TPHostAccess::valueForKey(kIsPasswordKey, layer).boolValue())
      return std::string(kPasswordTitle);
    if (*modelClass != kWidgetViewType)
      if (auto name = viewTypeName(*modelClass)) return name;
    // An empty class (stored for "-") returns none without a warning.
    if (!modelClass->empty())
      tpLogWarning("-[TPPanelController titleForModelClass:layer:]",
                   "No title for model class '" + *modelClass + "', Sketch class '" + hostClassName(layer) + "'");
    return std::nullopt;
  });
}

void showViewTypeOfLayer(appkit::NSPopUpButton& popup, const std::shared_ptr<sketch::MSLayer>& layer) {
  // Items are rebuilt on every call, so a disabled extra item added for an earlier layer does not
  // linger.
  popup.removeAllItems();
  popup.addItemsWithTitles(viewTypeTitles());
  popup.setEnabled(true);
  const std::string title = titleForModelClass(tp_viewType(layer), layer).value_or(kNoViewType);
  // A title outside the list, such as "Stack View" for TDModelStackView, is appended disabled so
  // it shows but cannot be picked again.
  if (!popup.itemWithTitle(title)) {
    popup.addItemWithTitle(title);
    popup.lastItem()->setEnabled(false);
  }
  popup.selectItemWithTitle(title);
}

// ---- the panel's actions ----

void TPPanelController::layerTypeSelected(const rt::ObjectPtr&) {
  constexpr const char* kMethod = "-[TPPanelController layerTypeSelected:]";
  tpProtect(kMethod, [&] {
    auto document = TPHostAccess::currentDocument();
    const auto& popup = outlets_.viewTypePopup;
    if (!document || !popup) return;
    const auto selection = document->selectedLayers();
    // Acts only on exactly one selected layer; a multiple selection changes nothing.
    if (selection.size() != 1) return;
    const auto& layer = selection[0];
    // With no selected item the title is none, so modelClassFromTitle logs it and none is stored.
    const std::optional<std::string> title =
        popup->selectedItem() ? std::optional(popup->titleOfSelectedItem()) : std::nullopt;
    const auto modelClass = modelClassFromTitle(title);
    setTp_viewType(layer, modelClass);
    // An empty view type reads back as none; only a lost class is news.
    const auto stored = tp_viewType(layer);
    // Choosing "-" stores "", which reads back as none; value_or("") then compares equal and
    // nothing is logged.
    if (modelClass && *modelClass != stored.value_or(""))
      tpLogWarning(kMethod, "Value Not Stored!!! '" + *modelClass + "' != '" + stored.value_or("(null)") +
                                "' for class " + hostClassName(layer));
    // Picking any other title clears the flag, e.g. going from "Password Input" to "Text Input"
    // writes 0; a missing title also compares unequal and writes 0.
    if (tp_isTextLayer(layer)) TPHostAccess::setValue(rt::Value(title == kPasswordTitle ? 1 : 0), kIsPasswordKey, layer);
    updatePropertiesView(modelClass, layer);
  });
}

void TPPanelController::dontExportChanged(const rt::ObjectPtr& sender) {
  tpProtect("-[TPPanelController dontExportChanged:]", [&] {
    // The sender may be something other than a button; the outlet is used then. Unlike the type
    // popup, this writes to every selected layer.
    auto checkbox = std::dynamic_pointer_cast<appkit::NSButton>(sender);
    if (!checkbox) checkbox = outlets_.dontExportCheckbox;
    if (!checkbox) return;
    const int ignore = checkbox->state() == appkit::NSControlStateValueOn ? 1 : 0;
    for (const auto& layer : selectedLayers()) TPHostAccess::setValue(rt::Value(ignore), kShouldIgnoreLayer, layer);
  });
}

void TPPanelController::updatePropertiesView(const std::optional<std::string>& modelClass,
                                             const std::shared_ptr<sketch::MSLayer>&) {
  tpProtect("-[TPPanelController updatePropertiesView:layer:]", [&] {
    auto& o = outlets_;
    auto shown =
        modelClass && propertiesManager_ ? propertiesManager_->dequeueViewForModelClass(*modelClass) : nullptr;
    // The same view again only gets its layers refreshed; the layout stays as is.
    if (shown == o.propertiesView) {
      if (shown) shown->setSelectedLayers(selectedLayers());
      return;
    }
    if (o.propertiesView) o.propertiesView->removeFromSuperview();
    o.propertiesView = shown;
    if (shown) o.view->addSubview(shown);
    // The panel grows by the properties view's height, e.g. an original 300 plus a 120-point view
    // gives 420.
    setHeight(*o.view, panelOriginalHeight_ + (shown ? height(*shown) : 0));
    // The properties view sits below the title and view-type containers; a missing container
    // counts as 0.
    if (shown)
      setTop(*shown, (o.titleContainer ? height(*o.titleContainer) : 0) +
                         (o.viewTypeContainer ? height(*o.viewTypeContainer) : 0));
    // The pin panel rests on the constraints view while that view is visible, and at 0 otherwise.
    if (o.pinPanel)
      setBottom(*o.pinPanel,
                o.constraintsView && !o.constraintsView->isHidden() ? height(*o.constraintsView) : 0);
    updatePropertiesTableFrame();
    // Layers are handed over only after the view is placed.
    if (shown) shown->setSelectedLayers(selectedLayers());
  });
}

}  // namespace zelto
