// Scenario verbs of the same-page overlay:
//   same-page {artboard, hover?, press?}
//       selects that artboard and chooses the same-page command in the
//       Plugins menu (an overlay already open stays as it is), then prints
//       the overlay's buttons:
//       the artboard under each, its title and its frame in the container
//       (canvas points); "hover" moves the mouse onto that artboard's
//       button; "press" clicks it through the window and prints the page's
//       same-page groups by artboard name, the popup and whether the overlay
//       is still open
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/event.h"
#include "platform/appkit/menu.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/user_actions.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/links/similar_artboards_overlay.h"

namespace zelto::sim {
namespace {

constexpr const char* kCommandTitle = "Add Breakpoint Artboard";


std::shared_ptr<TPSimilarArtboardButton> buttonOver(const TPSimilarArtboardsContentOverlayView& overlay,
                                                    const std::string& name) {
  for (const auto& button : overlay.artboardButtons())
    if (auto artboard = button->representedArtboard(); artboard && artboard->name() == name) return button;
  throw rt::Exception("the same-page overlay has no button over \"" + name + "\"");
}

void sendMouse(const std::shared_ptr<appkit::NSWindow>& window, appkit::NSEventType type,
               const TPSimilarArtboardButton& button) {
  const gfx::Point point = button.convertPointToView(button.bounds().center(), nullptr);
  window->sendEvent(*appkit::NSEvent::mouseEvent(type, point, 0, 1, window));
}

// The page's stored groups, in stored order, each as the names of its
// artboards in joining order.
rt::Value groupsByName(const std::shared_ptr<sketch::MSPage>& page) {
  rt::Value::Array out;
  const rt::Value stored = TPHostAccess::getZeltoModelProperty("similarScreenIds", page);
  if (!stored.isArray()) return rt::Value(out);
  for (const auto& group : stored.array()) {
    rt::Value::Array names;
    for (const auto& id : group.array()) {
      auto layer = id.isString() ? page->layerWithID(id.string()) : nullptr;
      names.push_back(layer ? rt::Value(layer->name()) : id);
    }
    out.push_back(rt::Value(names));
  }
  return rt::Value(out);
}

// The menu item of the command, found anywhere below the Plugins menu.
bool chooseCommand(const std::shared_ptr<appkit::NSMenu>& menu) {
  if (!menu) return false;
  for (long i = 0; i < menu->numberOfItems(); ++i) {
    auto item = menu->itemAtIndex(i);
    if (item->title() == kCommandTitle && !item->hasSubmenu()) {
      menu->performActionForItemAtIndex(i);
      return true;
    }
    if (chooseCommand(item->submenu())) return true;
  }
  return false;
}

void samePage(Scene& scene, const rt::Value& step) {
  auto document = scene.document();
  auto artboard = scene.layer(step["artboard"]);
  sketch::UserActions(document).selectLayers({artboard});
  if (!chooseCommand(sketch::Application::shared().pluginsMenu()))
    throw rt::Exception(std::string("no menu item titled \"") + kCommandTitle + "\"");
  auto window = document->window();
  auto overlay = TPSimilarArtboardsContentOverlayView::overlayOfWindow(window);
  if (!overlay) {
    auto popup = shownPopup();
    scene.trace().emit("samePage", rt::Value::dictOf({{"artboard", step["artboard"]},
                                                      {"overlay", false},
                                                      {"popup", popup ? rt::Value(popup->text()) : rt::Value()}}));
    return;
  }
  rt::Value::Array buttons;
  for (const auto& button : overlay->artboardButtons()) {
    auto under = button->representedArtboard();
    buttons.push_back(rt::Value::dictOf({{"artboard", under ? rt::Value(under->name()) : rt::Value()},
                                         {"title", button->title()},
                                         {"frame", rectValue(button->frame())}}));
  }
  scene.trace().emit(
      "samePage",
      rt::Value::dictOf({{"artboard", step["artboard"]}, {"overlay", true}, {"buttons", rt::Value(buttons)}}));
  if (step["hover"].isString()) {
    auto button = buttonOver(*overlay, step["hover"].string());
    sendMouse(window, appkit::NSEventType::MouseMoved, *button);
    scene.trace().emit(
        "samePageHover",
        rt::Value::dictOf({{"artboard", step["hover"]}, {"title", button->title()}, {"hovered", button->hovered()}}));
  }
  if (step["press"].isString()) {
    auto button = buttonOver(*overlay, step["press"].string());
    sendMouse(window, appkit::NSEventType::MouseMoved, *button);
    sendMouse(window, appkit::NSEventType::LeftMouseDown, *button);
    sendMouse(window, appkit::NSEventType::LeftMouseUp, *button);
    auto popup = shownPopup();
    auto page = document->currentPage();
    scene.trace().emit("samePagePress", rt::Value::dictOf({{"artboard", step["press"]},
                                                           {"groups", page ? groupsByName(page) : rt::Value()},
                                                           {"popup", popup ? rt::Value(popup->text()) : rt::Value()},
                                                           {"open", overlay->superview() != nullptr}}));
  }
}

[[maybe_unused]] const bool kSamePageRows = addSteps({{"same-page", samePage}});

}  // namespace
}  // namespace zelto::sim
