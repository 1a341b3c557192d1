/*
 * Builds and drives the custom-link sheet on top of the sharing controller. presentCustomLinkSheet
 * finds the current panel, makes a sheet from the storyboard scene registered here, sets its
 * delegate and layer, and presents it. loadView builds the base view and then runs awakeFromNib
 * again to fill the field and checkbox from the layer; addControls lays out the controls and hides
 * the sharing parts. performPressed hands the URL and optional target to the delegate and
 * dismisses the sheet. Delegate and layer are held weakly, so the presenter must keep both alive.
 */
#include "plugin/panel/custom_link_controller.h"

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/responder.h"
#include "platform/sketch/layer.h"
#include "plugin/cloud/sheet_support.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/layer_actions.h"
#include "plugin/model/action.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/ui/alert.h"
#include "plugin/ui/help_controller.h"
#include "plugin/ui/text_fields.h"

namespace zelto {

RT_DEFINE_CLASS(TPCustomLinkController, TDShareController, "setDelegate:", "setSelectedLayer:", "performPressed:",
                "helpPressed:", "openInNewTabPressed:")

void registerCustomLinkScene() {
  appkit::NSStoryboard::registerController(kZeltoPluginStoryboard, kCustomLinkControllerIdentifier,
                                           [] { return std::make_shared<TPCustomLinkController>(); });
}

namespace {
// Presenters that ask the storyboard by identifier find the scene from load on.
[[maybe_unused]] const bool kSceneRegistered = (registerCustomLinkScene(), true);
}  // namespace

std::shared_ptr<TPCustomLinkController> instantiateCustomLinkController() {
  // Registering again first lets this work after the storyboards were reset; a controller of
  // another type casts to null.
  return tpProtect("instantiateCustomLinkController", std::shared_ptr<TPCustomLinkController>(), [] {
    registerCustomLinkScene();
    auto storyboard = appkit::NSStoryboard::storyboardWithName(kZeltoPluginStoryboard);
    return std::dynamic_pointer_cast<TPCustomLinkController>(
        storyboard->instantiateControllerWithIdentifier(kCustomLinkControllerIdentifier));
  });
}

std::shared_ptr<TPCustomLinkController> presentCustomLinkSheet(
    const std::shared_ptr<TPCustomLinkControllerDelegate>& delegate, const std::shared_ptr<sketch::MSLayer>& layer) {
  return tpProtect("presentCustomLinkSheet", std::shared_ptr<TPCustomLinkController>(), [&] {
    auto panel = TPPanelController::panelForCurrentWindow();
    // The panel is checked first, so no sheet is made when there is nowhere to present it.
    auto sheet = panel ? instantiateCustomLinkController() : nullptr;
    if (!sheet) return sheet;
    // Both are set before presentSheet so they are in place when the loaded view's awakening reads
    // them.
    sheet->setDelegate(delegate);
    sheet->setSelectedLayer(layer);
    panel->presentSheet(sheet);
    return sheet;
  });
}

TPCustomLinkController::TPCustomLinkController() {
  // The handlers capture this, so they stay valid only while the controller lives.
  setActionHandler("performPressed:", [this](const rt::ObjectPtr& s) { performPressed(s); });
  setActionHandler("openInNewTabPressed:", [this](const rt::ObjectPtr& s) { openInNewTabPressed(s); });
}

void TPCustomLinkController::loadView() {
  TDShareController::loadView();
  // The view's own nib wakes its owner as it loads, after the presenter
  // has set the layer: that is the awakening that fills the sheet.
  awakeFromNib();
}

void TPCustomLinkController::addControls(appkit::NSView& root) {
  auto self = shared_from_this();
  // Fixed 480 by 180 layout, with the field at y 120 and the checkbox at y 88.
  root.setFrame({0, 0, 480, 180});
  if (auto field = textField()) {
    field->setFrame({20, 120, 440, 24});
    field->setPlaceholderString("https://");
  }
  auto box = appkit::NSButton::checkboxWithTitle("Open in New Tab", self, "openInNewTabPressed:");
  box->setFrame({20, 88, 200, 18});
  root.addSubview(box);
  openInNewTab_ = box;
  // Reroutes the base's perform button to performPressed:, which the constructor maps to a
  // handler.
  if (auto perform = performButton()) perform->setAction("performPressed:");
  // The sharing parts of the base layout have no place in this sheet.
  for (const auto& unused : std::initializer_list<std::shared_ptr<appkit::NSView>>{
           shareButton(), copiedLabel(), errorLabel(), statusLabel(), requireLoginCheckbox(), manageAccessButton(),
           dismissButton(), progressIndicator()})
    setShown(unused, false);
  const std::pair<const char*, std::shared_ptr<appkit::NSView>> outlets[] = {
      {"textField", textField()},     {"openInNewTab", openInNewTab()}, {"performButton", performButton()},
      {"cancelButton", cancelButton()}, {"helpButton", helpButton()},
  };
  // Null outlets are skipped; the rest carry these names as identifiers.
  for (const auto& [name, outlet] : outlets)
    if (outlet) outlet->setIdentifier(name);
}

void TPCustomLinkController::awakeFromNib() {
  tpProtect("-[TPCustomLinkController awakeFromNib]", [&] {
    if (!isViewLoaded()) return;
    auto field = textField();
    auto box = openInNewTab();
    std::shared_ptr<TDModelActionPresentScreen> link;
    // Only the layer's first present-screen action is read.
    if (auto layer = selectedLayer())
      if (auto actions = tp_actionsOfClass(layer, TDModelActionPresentScreen::modelClass()); actions && !actions->empty())
        link = std::dynamic_pointer_cast<TDModelActionPresentScreen>(actions->front());
    if (!link) {
      if (box) box->setState(appkit::NSControlStateValueOn);
      return;
    }
    // A link without a URL clears the field.
    if (field) field->setStringValue(link->customURL.value_or(""));
    // Any non-empty target counts as a new tab, not only "_blank"; an empty string reads as off.
    const bool newTab = link->customURLOpenIn && !link->customURLOpenIn->empty();
    if (box) box->setState(newTab ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
  });
}

void TPCustomLinkController::performPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPCustomLinkController performPressed:]", [&] {
    auto field = textField();
    // A missing field reads as an empty URL and beeps.
    const std::string url = field ? field->stringValue() : std::string();
    if (url.empty()) {
      appkit::NSBeep();
      return;
    }
    auto box = openInNewTab();
    std::optional<std::string> target;
    // An unticked box gives no target at all rather than an empty string.
    if (box && box->state() == appkit::NSControlStateValueOn) target = kCustomLinkNewTabTarget;
    // Holding self keeps the controller alive through the delegate call and the dismissal.
    auto self = std::static_pointer_cast<TPCustomLinkController>(shared_from_this());
    // Without a live delegate the URL is dropped, but the sheet still closes.
    if (auto receiver = delegate()) receiver->controllerDidEnterURLAsString(*self, url, target);
    dismissController(self);
  });
}

void TPCustomLinkController::helpPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPCustomLinkController helpPressed:]", [&] {
    // A sender that is not a view passes a null view to the help.
    TDHelpController::showWithText(kCustomLinkHelpText, std::dynamic_pointer_cast<appkit::NSView>(sender));
  });
}

// The checkbox toggles itself; its state is read when the URL is handed on.
void TPCustomLinkController::openInNewTabPressed(const rt::ObjectPtr&) {}

}  // namespace zelto
