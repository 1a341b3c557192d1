// Scenario verbs of the canvas link overlay:
//   link {layer, mode?, menu?}   selects the layer and opens the overlay:
//                                mode 0 (default) through the plug-in's
//                                "Create Link" command, mode 1 as the More
//                                menu's "Show Overlay" does. "menu" answers
//                                the remove-link menu if it pops up (an
//                                item title; without it the menu closes
//                                unchosen). "hover" moves the pointer onto
//                                that target's button. Prints the overlay:
//                                title, back
//                                and external buttons, every target button
//                                (title, container frame) and the line
//                                (origin frame, origin)
//   link-press {target: name | back | external: url | newTab? | dismiss |
//               cancel}         presses that button of the open overlay
//                                (for "external" the sheet is filled and
//                                confirmed) and prints the source layers'
//                                stored actions and whether it is still open
#include "apps/zelto-sim/control_driving.h"
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/control.h"
#include "platform/appkit/event.h"
#include "platform/appkit/window.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/text_field.h"
#include "platform/runtime/exception.h"
#include "platform/sketch/application.h"
#include "platform/sketch/document.h"
#include "platform/sketch/user_actions.h"
#include "plugin/host/layer_actions.h"
#include "plugin/host/link_overlay_entry.h"
#include "plugin/links/links_content_overlay.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/ui/link_layer_button.h"
#include "plugin/ui/link_line_view.h"

namespace zelto::sim {
namespace {


// Returns the first button whose layer has this exact name. Buttons with no layer are skipped, and
// a name with no match throws instead of returning null.
std::shared_ptr<TPLinkLayerButton> buttonFor(const TPLinksContentOverlayView& overlay, const std::string& name) {
  for (const auto& candidate : overlay.artboardButtons()) {
    auto layer = candidate->representedLayer();
    if (layer && layer->name() == name) return candidate;
  }
  throw rt::Exception("the overlay has no target button for \"" + name + "\"");
}

std::shared_ptr<TPLinksContentOverlayView> openOverlay(Scene& scene) {
  auto overlay = TPLinksContentOverlayView::overlayOfWindow(scene.document()->window());
  // An overlay view that has been taken out of its superview counts as closed.
  if (!overlay || !overlay->superview()) throw rt::Exception("no link overlay is open");
  return overlay;
}

// The plug-in's "Create Link" item of the Plugins menu, as a user picks it.
void chooseCreateLink() {
  // Searches the menu and its submenus depth first. Only an item titled "Create Link" with no
  // submenu counts, and a null submenu ends that branch.
  std::function<bool(const std::shared_ptr<appkit::NSMenu>&)> choose = [&](const auto& menu) {
    if (!menu) return false;
    for (long i = 0; i < menu->numberOfItems(); ++i) {
      auto item = menu->itemAtIndex(i);
      if (item->title() == "Create Link" && !item->hasSubmenu()) {
        menu->performActionForItemAtIndex(i);
        return true;
      }
      if (choose(item->submenu())) return true;
    }
    return false;
  };
  // Starts from the host's Plugins menu, as a user would.
  if (!choose(sketch::Application::shared().pluginsMenu())) throw rt::Exception("no \"Create Link\" command");
}

void link(Scene& scene, const rt::Value& step) {
  auto document = scene.document();
  // Selects the layer through the host's user actions, so the command below sees it as the single
  // selection.
  sketch::UserActions(document).selectLayers({scene.layer(step["layer"])});
  // With no "mode", the step opens the overlay through the Create Link menu command.
  const long mode = step.contains("mode") ? step["mode"].intValue() : kLinkTypePlain;
  // The count of menus waited on is taken before the command. A higher count afterwards means this
  // step popped a menu.
  const std::size_t menusBefore = appkit::waitedMenus().size();
  // The answer is queued before the command runs, so the menu finds it when it pops up.
  if (step["menu"].isString()) appkit::pushMenuAnswer(step["menu"].string());
  if (mode == kLinkTypePlain)
    chooseCreateLink();
  else
    linkOverlayOpener()(mode);
  // An answer the menu never asked for must not answer a later one.
  if (appkit::pendingMenuAnswers() > 0 && appkit::waitedMenus().size() == menusBefore) appkit::resetWaitedMenus();

  rt::Value::Array menu;
  // Only the newest waited menu is reported. Separators show as "-" so the item positions stay
  // visible.
  if (appkit::waitedMenus().size() > menusBefore)
    for (const auto& item : appkit::waitedMenus().back().menu->items())
      menu.push_back(item->isSeparatorItem() ? std::string("-") : item->title());

  auto overlay = TPLinksContentOverlayView::overlayOfWindow(document->window());
  // When nothing opened, the trace still shows which menu popped up and then stops.
  if (!overlay || !overlay->superview()) {
    scene.trace().emit("link", rt::Value::dictOf({{"layer", step["layer"]}, {"open", false}, {"menu", rt::Value(menu)}}));
    return;
  }
  if (step["hover"].isString()) {
    auto target = buttonFor(*overlay, step["hover"].string());
    auto window = document->window();
    // The button's centre is converted to window coordinates, and a mouse-moved event is sent so
    // the overlay sets its hovered button.
    const gfx::Point at = target->convertPointToView(target->bounds().center(), nullptr);
    window->sendEvent(*appkit::NSEvent::mouseEvent(appkit::NSEventType::MouseMoved, at, 0, 1, window));
  }
  rt::Value::Array buttons;
  for (const auto& button : overlay->artboardButtons()) {
    auto layer = button->representedLayer();
    // "anchor" is true for buttons whose action adds an anchor link rather than a plain link.
    buttons.push_back(rt::Value::dictOf({{"layer", layer ? layer->name() : std::string()},
                                         {"title", button->title()},
                                         {"anchor", button->action() == "addAnchorLinkPressed:"},
                                         {"frame", rectValue(button->frame())}}));
  }
  // Any of these views can be missing. The trace then shows empty titles or null instead of
  // failing.
  auto line = overlay->lineView();
  auto hovered = std::dynamic_pointer_cast<TPLinkLayerButton>(overlay->hoveredButton());
  auto title = overlay->controllerTitleLabel();
  auto back = overlay->backLinkButton();
  auto external = overlay->externalLinkButton();
  scene.trace().emit(
      "link", rt::Value::dictOf({
                  {"layer", step["layer"]},
                  {"open", true},
                  {"mode", overlay->linkType()},
                  {"zoom", overlay->lastScaleSet()},
                  {"title", title ? title->stringValue() : std::string()},
                  {"back", back ? back->title() : std::string()},
                  {"external", external ? external->title() : std::string()},
                  {"layerListBar", overlay->layerListOverlay() != nullptr},
                  {"menu", rt::Value(menu)},
                  {"buttons", rt::Value(buttons)},
                  {"lineOriginFrame", line ? rectValue(line->lineOriginFrame()) : rt::Value()},
                  {"lineOrigin", line ? rt::Value::arrayOf({line->lineOrigin().x, line->lineOrigin().y}) : rt::Value()},
                  {"hovered", hovered ? hovered->title() : rt::Value()},
              }));
}

void fillExternalSheet(const std::string& url, bool newTab) {
  auto panel = TPPanelController::panelForCurrentWindow();
  auto presenter = panel ? panel->sheetPresenter() : nullptr;
  // The loop keeps overwriting, so the last custom-link sheet among the presented controllers
  // wins.
  std::shared_ptr<TPCustomLinkController> sheet;
  if (presenter)
    for (const auto& shown : presenter->presentedViewControllers())
      if (auto custom = std::dynamic_pointer_cast<TPCustomLinkController>(shown)) sheet = custom;
  if (!sheet) throw rt::Exception("the external-link sheet is not up");
  // Types the URL into the sheet's field.
  typeInto(sheet->textField(), url, false);
  const bool on = sheet->openInNewTab()->state() == appkit::NSControlStateValueOn;
  // The new-tab box is clicked only when its state differs from the one asked for, since clicking
  // toggles it.
  if (on != newTab) sheet->openInNewTab()->performClick(nullptr);
  // Confirms the sheet with its perform button.
  sheet->performButton()->performClick(nullptr);
}

void linkPress(Scene& scene, const rt::Value& step) {
  auto overlay = openOverlay(scene);
  // The source layers are read before the press, so the report covers the layers the overlay was
  // linking from.
  const auto sources = overlay->selectedLayers();
  std::string pressed;
  // Checked in this order, so a step with both "target" and "back" presses the target.
  if (step["target"].isString()) {
    pressed = step["target"].string();
    buttonFor(*overlay, pressed)->performClick(nullptr);
  } else if (step.contains("back")) {
    pressed = "back";
    overlay->backLinkButton()->performClick(nullptr);
  } else if (step.contains("dismiss")) {
    // "dismiss" presses the same external-link button as "external" does, but leaves the sheet
    // alone.
    pressed = "dismiss";
    overlay->externalLinkButton()->performClick(nullptr);
  } else if (step["external"].isString()) {
    pressed = "external";
    overlay->externalLinkButton()->performClick(nullptr);
    fillExternalSheet(step["external"].string(), step["newTab"].boolValue());
  } else if (step.contains("cancel")) {
    pressed = "cancel";
    overlay->cancelButton()->performClick(nullptr);
  } else {
    throw rt::Exception("link-press needs \"target\", \"back\", \"external\", \"dismiss\" or \"cancel\"");
  }
  rt::Value::Array stored;
  for (const auto& layer : sources) {
    rt::Value::Array actions;
    // A layer with no action list reports an empty array. Each stored action is shown as its full
    // dictionary.
    if (auto list = tp_actions(layer))
      for (const auto& action : *list) actions.push_back(action->toDictionary());
    stored.push_back(rt::Value::dictOf({{"layer", layer->name()}, {"actions", rt::Value(actions)}}));
  }
  // "open" is true only while the overlay is still in a superview after the press.
  scene.trace().emit("linkPress", rt::Value::dictOf({{"pressed", pressed},
                                                     {"stored", rt::Value(stored)},
                                                     {"open", overlay->superview() != nullptr}}));
}

// Registers both verbs when the program starts.
[[maybe_unused]] const bool kLinkRows = addSteps({{"link", link}, {"link-press", linkPress}});

}  // namespace
}  // namespace zelto::sim
