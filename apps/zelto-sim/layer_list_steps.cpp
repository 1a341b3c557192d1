// Scenario verbs of the host's layer list:
//   layerList                      reloads the current document's layer list
//                                  (the plug-in's hooks run for every row)
//                                  and prints each row that carries a
//                                  timeline button: its layer, the button's
//                                  frame in the cell, whether it shows the
//                                  selected icon, and its menu's titles
//   layerListMenu {layer, title}   clicks the timeline button of that layer's
//                                  row and chooses the menu item of that title
//   printTimelineHeader            the current window's panel timeline header:
//                                  which buttons show and the mode
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer_list.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/timeline/timeline_layer_list_button.h"

namespace zelto::sim {
namespace {

const char kListKey = 0;

// One list per document, kept with it, so that reloads reuse its rows as
// the host's do.
std::shared_ptr<sketch::MSLayerList> listOf(Scene& scene) {
  auto document = scene.document();
  auto list = document->associated<std::shared_ptr<sketch::MSLayerList>>(&kListKey);
  if (!list) {
    list = std::make_shared<sketch::MSLayerList>(document);
    document->setAssociatedObject(&kListKey, list);
  }
  return list;
}

std::shared_ptr<TPTimelineLayerListButton> buttonOfRow(const std::shared_ptr<sketch::MSLayerListRowView>& row) {
  return TPTimelineLayerListButton::getButtonForCell(row->viewAtColumn(0).object());
}

void layerList(Scene& scene, const rt::Value&) {
  auto list = listOf(scene);
  list->reload();
  rt::Value::Array rows;
  for (const auto& row : list->rows()) {
    auto button = buttonOfRow(row);
    if (!button) continue;
    const gfx::Rect f = button->frame();
    rt::Value::Array titles;
    if (auto menu = button->menuForLayer(button->relatedLayer()))
      for (const auto& item : menu->items()) titles.push_back(item->title());
    rows.push_back(rt::Value::dictOf({{"layer", row->node() ? row->node()->name() : ""},
                                      {"frame", rt::Value::arrayOf({f.x, f.y, f.width, f.height})},
                                      {"selected", button->selected()},
                                      {"menu", rt::Value(titles)}}));
  }
  scene.trace().emit("layerList", rt::Value::dictOf({{"rows", rt::Value(rows)}}));
}

void layerListMenu(Scene& scene, const rt::Value& step) {
  auto list = listOf(scene);
  auto row = list->rowForLayer(scene.layer(step["layer"]));
  auto button = row ? buttonOfRow(row) : nullptr;
  if (!button) throw rt::Exception("the row of \"" + step["layer"].string() + "\" has no timeline button");
  button->performClick(nullptr);
  if (!appkit::chooseFromMenuUp(step["title"].string()))
    throw rt::Exception("the timeline menu has no item \"" + step["title"].string() + "\"");
}

void printTimelineHeader(Scene& scene, const rt::Value&) {
  auto panel = TPPanelController::panelForWindow(scene.document()->window());
  auto header = panel ? panel->outlets().interactionHeader : nullptr;
  if (!header) throw rt::Exception("the current window has no panel timeline header");
  auto shown = [](const std::shared_ptr<appkit::NSButton>& button) { return button && !button->isHidden(); };
  scene.trace().emit("timelineHeader", rt::Value::dictOf({{"create", shown(header->createButton())},
                                                          {"edit", shown(header->editButton())},
                                                          {"trash", shown(header->trashButton())},
                                                          {"mode", header->mode()}}));
}

[[maybe_unused]] const bool kLayerListRows = addSteps({{"layerList", layerList},
                                              {"layerListMenu", layerListMenu},
                                              {"printTimelineHeader", printTimelineHeader}});

}  // namespace
}  // namespace zelto::sim
