/*
 * A button that pops up a menu of layout commands. Arrange Artboards and Portrait/Landscape are
 * forwarded as clicks on tool buttons made in awakeFromNib, and Screen Size shows the screen-size
 * tool's own menu. performAction dispatches the three selector names by hand and passes any other
 * to NSButton. setDisplayingWindow reaches only the screen-size and orientation tools.
 */
#include "plugin/panel/layout_more_button.h"

#include "platform/appkit/menu.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_access.h"
#include "plugin/panel/orientation_button.h"
#include "plugin/panel/screen_size_button.h"
#include "plugin/ui/menu_popup.h"
#include "plugin/ui/menu_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPAutoLayoutMoreButton, appkit::NSButton, "showMenu", "rotatePressed", "arrangePressed",
                "autoLayoutMoreMenu")

namespace {
constexpr const char* kShowMenu = "showMenu";
constexpr const char* kRotatePressed = "rotatePressed";
constexpr const char* kArrangePressed = "arrangePressed";
}  // namespace

void TPAutoLayoutMoreButton::awakeFromNib() {
  // The base awakening runs first, outside tpProtect.
  NSButton::awakeFromNib();
  tpProtect("-[TPAutoLayoutMoreButton awakeFromNib]", [&] {
    setTarget(shared_from_this());
    setAction(kShowMenu);
    setImage(TPHostAccess::imageWithName("starlane_more_button"));
    // The tools are made anew at each awakening, replacing any earlier ones.
    rotateButton_ = TPOrientationButton::make();
    screenSizeButton_ = TPScreenSizeButton::make();
    arrangeButton_ = TPArrangeArtboardsButton::make();
  });
}

void TPAutoLayoutMoreButton::setDisplayingWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  if (screenSizeButton_) screenSizeButton_->setDisplayingWindow(window);
  if (rotateButton_) rotateButton_->setDisplayingWindow(window);
}

bool TPAutoLayoutMoreButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kShowMenu) showMenu();
  else if (action == kRotatePressed) rotatePressed();
  else if (action == kArrangePressed) arrangePressed();
  else return NSButton::performAction(action, sender);
  return true;
}

std::shared_ptr<appkit::NSMenu> TPAutoLayoutMoreButton::autoLayoutMoreMenu() {
  auto menu = appkit::NSMenu::make("More");
  menu->removeAllItems();
  // The items' actions reach this button, as the responder chain from it would.
  auto self = shared_from_this();
  addItemWithTitle(*menu, "Arrange Artboards", "", std::string("autolayout_grid_popup_menu"), kArrangePressed,
                   rt::Value())
      ->setTarget(self);
  addItemWithTitle(*menu, "Portrait/Landscape", "", std::string("autolayout_toggle_popup_menu"), kRotatePressed,
                   rt::Value())
      ->setTarget(self);
  // The item has no action, so it only opens its submenu; without a screen-size tool it has no
  // submenu.
  auto screenSize =
      addItemWithTitle(*menu, "Screen Size", "", std::string("autolayout_device_popup_menu"), "", rt::Value());
  if (screenSizeButton_) screenSize->setSubmenu(screenSizeButton_->screenSizeMenu());
  return menu;
}

void TPAutoLayoutMoreButton::showMenu() {
  tpProtect("-[TPAutoLayoutMoreButton showMenu]", [&] {
    // The menu is anchored below this button.
    popUpMenuBelowView(autoLayoutMoreMenu(), std::static_pointer_cast<appkit::NSView>(shared_from_this()));
  });
}

void TPAutoLayoutMoreButton::rotatePressed() {
  // A missing tool makes the command do nothing.
  if (rotateButton_) rotateButton_->performClick(nullptr);
}

void TPAutoLayoutMoreButton::arrangePressed() {
  if (arrangeButton_) arrangeButton_->performClick(nullptr);
}

}  // namespace zelto
