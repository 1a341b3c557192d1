// Scenario verbs of the layout panel's screen tools:
//   more {path: [titles]}          clicks the current window's layout "More"
//                                  button and chooses the item at the end of
//                                  the path of titles, e.g. ["Screen Size",
//                                  "iPhone X"] or ["Portrait/Landscape"]
//   printArtboards                 the current document's name and the
//                                  artboards of its current page (name and
//                                  frame) as a trace line
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/menu.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "plugin/panel/layout_more_button.h"
#include "plugin/panel/panel_controller.h"

namespace zelto::sim {
namespace {

void more(Scene& scene, const rt::Value& step) {
  auto panel = TPPanelController::panelForWindow(scene.document()->window());
  auto button = panel ? panel->outlets().autoLayoutMoreButton : nullptr;
  if (!button) throw rt::Exception("the current window has no layout More button");
  button->performClick(nullptr);
  const auto* shown = appkit::menuUp();
  auto menu = shown ? shown->menu : nullptr;
  std::shared_ptr<appkit::NSMenuItem> item;
  for (const auto& title : step["path"].array()) {
    item = menu ? menu->itemWithTitle(title.string()) : nullptr;
    if (!item) throw rt::Exception("the More menu has no item \"" + title.string() + "\" there");
    menu = item->submenu();
  }
  appkit::closeMenuUp();
  if (item) item->performAction();
  scene.trace().emit("more", rt::Value::dictOf({{"path", step["path"]}}));
}

void printArtboards(Scene& scene, const rt::Value&) {
  auto document = scene.document();
  rt::Value::Array artboards;
  for (const auto& a : document->currentPage()->artboards()) {
    const auto& f = a->frame();
    artboards.push_back(rt::Value::dictOf(
        {{"name", a->name()}, {"frame", rt::Value::Array{f.x, f.y, f.width, f.height}}}));
  }
  scene.trace().emit("artboards",
                     rt::Value::dictOf({{"document", document->displayName()}, {"artboards", artboards}}));
}

[[maybe_unused]] const bool kScreenRows = addSteps({{"more", more}, {"printArtboards", printArtboards}});

}  // namespace
}  // namespace zelto::sim
