#pragma once
// The "More" button of the panel's website tools. A click pops up one menu
// built from the selection of that moment: hover effect, entrance
// animation, fixed position, home page, widgets, widget refresh and the
// overlay link of a single layer. The sheets come from the "Starlane"
// storyboard and read the selection themselves; the button itself only
// sets and clears the fixed-position mark, picks the home artboard and
// removes overlay links.
#include <memory>
#include <string_view>

#include "plugin/panel/panel_sections.h"

namespace appkit {
class NSMenu;
}

namespace zelto {

class TPStarlaneMoreButton : public TPSelectionButton {
  RT_CLASS(TPStarlaneMoreButton)
 public:
  using TPSelectionButton::TPSelectionButton;
  // Its own target with the action "clicked:", and layer-backed.
  void awakeFromNib() override;

  void clicked(const rt::ObjectPtr& sender);
  // Builds the menu and pops it up at (0, half the height), nothing preselected.
  void showMenu();
  // The menu for the selection as it is now.
  std::shared_ptr<appkit::NSMenu> moreMenu();

  // ---- selection tests ----
  bool selectionContainsArtboard() const;
  bool selectionIsSingleArtboard() const;
  bool selectionAreWidgets() const;
  // At least one selected layer carries the mark.
  bool selectionHasFixedPosition() const;

  // ---- item actions (the menu item is the sender) ----
  void hoverEffect(const rt::ObjectPtr& sender);
  void addAnimation(const rt::ObjectPtr& sender);
  void editOverlay(const rt::ObjectPtr& sender);
  void widgetMarket(const rt::ObjectPtr& sender);
  void refreshWidget(const rt::ObjectPtr& sender);
  // Only the first selected layer, and only when it is an artboard: it
  // becomes its page's one home artboard.
  void setAsHome(const rt::ObjectPtr& sender);
  void fixPosition(const rt::ObjectPtr& sender);
  void unfixPosition(const rt::ObjectPtr& sender);
  // The canvas link overlay in its link-to-an-overlay mode.
  void createOverlay(const rt::ObjectPtr& sender);
  // The first selected layer loses its open, close and submit actions.
  void removeOverlay(const rt::ObjectPtr& sender);

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  void addOverlayItems(appkit::NSMenu& menu);
  void setFixedPosition(bool fixed);
};

}  // namespace zelto
