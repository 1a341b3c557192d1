// Scenario verb of the side panel's link button (the current window's
// panel, which hands it the single selected layer):
//   link-button {press?, item?}   with "press" clicks the button; then prints
//                                 a "linkButton" line: the button's layer and
//                                 look, the menu that is up (title, items) or
//                                 null, and whether the canvas link overlay
//                                 was asked for (it lies over the window).
//                                 With "item" it then chooses that item of
//                                 the menu that is up and prints a
//                                 "linkButtonItem" line: the layer's links
//                                 and the sheet on the panel, if any
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "apps/zelto-sim/stored_values.h"
#include "platform/appkit/control.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/window.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/host/layer_links.h"
#include "plugin/model/model.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/transitions_button.h"

namespace zelto::sim {
namespace {

std::shared_ptr<TPTransitionsButton> linkButton(Scene& scene) {
  auto panel = panelOf(scene);
  auto button = panel->outlets().transitionsButton;
  if (!button) throw rt::Exception("the panel has no link button");
  return button;
}

bool viewOfClassUnder(const appkit::NSView& root, std::string_view className) {
  if (root.isKindOfClass(className)) return true;
  for (const auto& child : root.subviews())
    if (child && viewOfClassUnder(*child, className)) return true;
  return false;
}

bool linkOverlayIsUp(Scene& scene) {
  auto window = scene.document()->window();
  return window && window->contentView() && viewOfClassUnder(*window->contentView(), "TPLinksContentOverlayView");
}

// A link as its record reads, without its generated identifiers.
rt::Value linkSummary(const ModelPtr& link) {
  return storedKeys(link->toDictionary(), {"model_class", "screenId", "customURL", "customURLOpenIn", "anchorTargetId",
                                           "isOverlay", "presentationType", "trigger"});
}

void linkButtonStep(Scene& scene, const rt::Value& step) {
  auto button = linkButton(scene);
  const bool press = step.contains("press") && step["press"].boolValue();
  if (press) {
    appkit::closeMenuUp();
    button->performClick(nullptr);
    settle();
  }
  rt::Value menu;
  if (const appkit::MenuUp* up = appkit::menuUp(); up && up->view.lock() == button) {
    rt::Value::Array items;
    for (const auto& item : up->menu->items()) items.push_back(item->title());
    menu = rt::Value::dictOf({{"title", up->menu->title()}, {"items", rt::Value(items)}});
  }
  auto layer = button->selectedLayer();
  scene.trace().emit("linkButton", rt::Value::dictOf({{"pressed", press},
                                                      {"layer", layer ? rt::Value(layer->name()) : rt::Value()},
                                                      {"highlighted", button->isHighlighted()},
                                                      {"menu", menu},
                                                      {"overlay", linkOverlayIsUp(scene)}}));
  if (!step["item"].isString()) return;
  const std::string title = step["item"].string();
  if (!appkit::chooseFromMenuUp(title)) throw rt::Exception("the link button's menu has no item \"" + title + "\"");
  settle();
  rt::Value::Array links;
  if (layer)
    for (const auto& link : tp_presentAndDismissActions(layer)) links.push_back(linkSummary(link));
  scene.trace().emit("linkButtonItem", rt::Value::dictOf({{"item", title},
                                                          {"links", rt::Value(links)},
                                                          {"highlighted", button->isHighlighted()},
                                                          {"sheet", sheetOnPanel(scene)}}));
}

[[maybe_unused]] const bool kLinkButtonRows = addSteps({{"link-button", linkButtonStep}});

}  // namespace
}  // namespace zelto::sim
