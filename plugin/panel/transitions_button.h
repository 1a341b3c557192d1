#pragma once
// The panel's link button: it stands for the link of one layer. A click
// starts a new link through the canvas link overlay when the layer has
// none, or pops up a menu to edit or remove the link it has. Editing a URL
// link goes through the external-link sheet, whose URL the button stores.
//
// A layer holds one link (layer_links.h): every change here drops the
// layer's link actions first, and the layer's other actions stay.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/control.h"
#include "platform/foundation/notification_center.h"
#include "plugin/panel/custom_link_controller.h"

namespace appkit {
class NSMenu;
}
namespace sketch {
class MSLayer;
}

namespace zelto {

inline constexpr const char* kTransitionsOverlayMenuImage = "starlane_overlay_popup_menu";
inline constexpr const char* kTransitionsRemoveMenuImage = "starlane_x_popup_menu";
inline constexpr const char* kTransitionsLinkMenuImage = "starlane_link_popup_menu";

class TPTransitionsButton : public appkit::NSButton, public TPCustomLinkControllerDelegate {
  RT_CLASS(TPTransitionsButton)
 public:
  using NSButton::NSButton;
  ~TPTransitionsButton() override;

  // Targets itself with `transitionPressed` and refreshes on every link
  // change, whoever posts it, until the button goes.
  void awakeFromNib() override;

  // The layer whose link the button shows, held weakly; none: a click does
  // nothing.
  std::shared_ptr<sketch::MSLayer> selectedLayer() const { return selectedLayer_.lock(); }
  void setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  // Highlighted and enabled while the layer has a link; not highlighted
  // without one or without a layer.
  void updateForLayer();

  // The click: the overlay menu for a single overlay link, the
  // dismiss-overlay menu for a single dismiss-overlay link, the link menu
  // for a link with a title, else a new link on the canvas.
  void transitionPressed();
  // What the layer's first link leads to: "Back", its URL, "Anchor" or the
  // name of its artboard on the current page (the empty string when the
  // artboard is not there); none without a link.
  std::optional<std::string> menuTitleForExistingLink() const;
  // The layer's first present-screen action is a URL link.
  bool canEditLink() const;

  // The menus a click pops up, built afresh; every item targets the button.
  std::shared_ptr<appkit::NSMenu> overlayMenu();
  std::shared_ptr<appkit::NSMenu> dismissOverlayMenu();
  std::shared_ptr<appkit::NSMenu> linkMenu(const std::string& existingLinkTitle);

  // The menu items' actions.
  void editOverlay(const rt::ObjectPtr& sender);
  void removeOverlay(const rt::ObjectPtr& sender);
  void menuRemoveLink(const rt::ObjectPtr& sender);
  void menuEditObjectSettings(const rt::ObjectPtr& sender);

  // Stores the URL as the one link of the layer the sheet was opened for,
  // as typed, and announces it.
  void controllerDidEnterURLAsString(TPCustomLinkController& controller, const std::string& url,
                                     const std::optional<std::string>& target) override;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  void popUp(const std::shared_ptr<appkit::NSMenu>& menu);
  void addItem(appkit::NSMenu& menu, const std::string& title, const char* image, const char* action);

  std::weak_ptr<sketch::MSLayer> selectedLayer_;
  ns::NotificationCenter::Token observer_ = 0;
};

}  // namespace zelto
