// Scenario verbs of the website tools' More button and of the hints over
// the website buttons (the current window's panel):
//   more-menu {choose?}      clicks the More button and prints a "moreMenu"
//                            line: the selection and the items of the menu
//                            that is up. With "choose" it then chooses that
//                            item and prints a "moreMenuItem" line: the
//                            message shown, the sheet on the panel, the
//                            selected layers' fixed-position marks and
//                            links, and the page's home artboards
//   browser-hint {show?, artboard?, hide?, advance?}
//                            "show": "popup" shows the browser preview
//                            popup (of that artboard, else the page's
//                            first) or "shimmer" the shimmering label;
//                            "hide" hides the one named. Then "advance"
//                            seconds pass, and a "browserHint" line gives
//                            both hints' state
#include "apps/zelto-sim/panel_scene.h"
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/shimmer_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_links.h"
#include "plugin/host/smart_layer_values.h"
#include "plugin/model/model.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/panel/starlane_more_button.h"
#include "plugin/website/browser_hints.h"

namespace zelto::sim {
namespace {

rt::Value names(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  rt::Value::Array out;
  for (const auto& layer : layers) out.push_back(layer->name());
  return rt::Value(out);
}

void moreMenu(Scene& scene, const rt::Value& step) {
  auto button = panelOf(scene)->outlets().moreButton;
  if (!button) throw rt::Exception("the panel has no More button");
  appkit::closeMenuUp();
  button->performClick(nullptr);
  settle();
  const appkit::MenuUp* up = appkit::menuUp();
  if (!up || up->view.lock() != button) throw rt::Exception("the More button showed no menu");
  rt::Value::Array items;
  for (const auto& item : up->menu->items()) items.push_back(item->title());
  const auto layers = button->selectedLayers();
  scene.trace().emit("moreMenu", rt::Value::dictOf({{"selection", names(layers)}, {"items", rt::Value(items)}}));
  if (!step["choose"].isString()) return;

  const std::string title = step["choose"].string();
  hidePopup();
  if (!appkit::chooseFromMenuUp(title)) throw rt::Exception("the More menu has no item \"" + title + "\"");
  settle();
  rt::Value::Dictionary fixed, links;
  for (const auto& layer : layers) {
    fixed[layer->name()] = tp_isFixedPosition(layer);
    rt::Value::Array classes;
    for (const auto& link : tp_presentAndDismissActions(layer)) classes.push_back(link->objcClass().name());
    links[layer->name()] = rt::Value(classes);
  }
  rt::Value::Array homes;
  if (auto page = scene.document()->currentPage())
    for (const auto& artboard : page->artboards())
      if (tp_isAppRoot(artboard)) homes.push_back(artboard->name());
  auto popup = shownPopup();
  scene.trace().emit("moreMenuItem", rt::Value::dictOf({{"item", title},
                                                        {"popup", popup ? rt::Value(popup->text()) : rt::Value()},
                                                        {"sheet", sheetOnPanel(scene)},
                                                        {"fixed", rt::Value(fixed)},
                                                        {"links", rt::Value(links)},
                                                        {"home", rt::Value(homes)}}));
}

void browserHint(Scene& scene, const rt::Value& step) {
  auto popup = TPBrowserPreviewPopup::sharedInstance();
  auto shimmer = TPPreviewShimmerHint::sharedInstance();
  if (!popup || !shimmer) throw rt::Exception("the hints did not load");
  rt::Value started;
  const std::string show = step["show"].isString() ? step["show"].string() : "";
  if (show == "popup") {
    std::shared_ptr<sketch::MSLayer> artboard;
    if (step.contains("artboard")) artboard = scene.layer(step["artboard"]);
    started = popup->showHintForCurrentWindowAndArtboard(artboard);
  } else if (show == "shimmer") {
    shimmer->showHintForCurrentWindow();
  } else if (!show.empty()) {
    throw rt::Exception("browser-hint shows \"popup\" or \"shimmer\", not \"" + show + "\"");
  }
  const std::string hide = step["hide"].isString() ? step["hide"].string() : "";
  if (hide == "popup") popup->hide();
  if (hide == "shimmer") shimmer->hide();
  ns::RunLoop::main().advance(step.contains("advance") ? step["advance"].doubleValue() : 0);

  rt::Value picture;
  if (auto content = popup->browserContent(); content && content->image()) {
    const gfx::Rect f = content->frame();
    picture = rt::Value::dictOf({{"size", rt::Value::arrayOf({content->image()->size().width,
                                                              content->image()->size().height})},
                                 {"frame", rt::Value::arrayOf({f.x, f.y, f.width, f.height})}});
  }
  auto shimmerView = shimmer->shimmerView();
  rt::Value line = rt::Value::dictOf(
      {{"popup", rt::Value::dictOf({{"visible", popup->isVisible()},
                                    {"alpha", popup->alphaValue()},
                                    {"frame", rt::Value::arrayOf({popup->frame().x, popup->frame().y,
                                                                  popup->frame().width, popup->frame().height})},
                                    {"picture", picture}})},
       {"shimmer", rt::Value::dictOf({{"visible", shimmer->isVisible()},
                                      {"shimmering", shimmerView && shimmerView->isShimmering()}})}});
  if (!started.isNull()) line.set("started", started);
  scene.trace().emit("browserHint", line);
}

[[maybe_unused]] const bool kMoreMenuRows = addSteps({{"more-menu", moreMenu}, {"browser-hint", browserHint}});

}  // namespace
}  // namespace zelto::sim
