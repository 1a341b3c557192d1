#pragma once
// The Flow section of the side panel: shows and edits the link of the
// selected layers. A drop-down titled with the current link lists the
// page's artboards and the special targets; an overlay check box, an
// edit-transition button and an open-target button sit below it; the
// section header's add button opens the canvas link overlay and its trash
// button removes the links.
//
// The section keeps nothing of its own beyond the selection the panel hands
// it: every refresh reads the layers' stored actions again. Every choice
// writes one link per layer (earlier open-screen, close-screen and submit
// actions go; the layer's other actions stay, in order, ahead of it).
//
// Contract with the nib: outlets are weak (the section's own subviews and
// its header own the controls); `awakeFromNib` wires the controls and
// starts following kTPLinksContentOverlayViewUpdatedActions, from any
// object, for the section's lifetime.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/foundation/notification_center.h"
#include "plugin/model/model.h"
#include "plugin/panel/custom_link_controller.h"
#include "plugin/ui/panel_header.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

// Represented objects of the drop-down's special items (the artboard items
// carry the artboard's objectID).
inline constexpr const char* kExternalLinkID = "kExternalLinkID";
inline constexpr const char* kBackLinkID = "kBackLinkID";
inline constexpr const char* kDismissOverlayID = "kDismissOverlayID";

class TPLinksPanel : public appkit::NSView, public TPCustomLinkControllerDelegate, public TPPanelHeaderDelegate {
  RT_CLASS(TPLinksPanel)
 public:
  using Layers = std::vector<std::shared_ptr<sketch::MSLayer>>;

  // The section with its controls laid out in `frame` (the nib's part).
  static std::shared_ptr<TPLinksPanel> make(gfx::Rect frame);
  using NSView::NSView;
  ~TPLinksPanel() override;

  // ---- outlets (weak) ----
  std::shared_ptr<TPPanelHeader> header() const { return header_.lock(); }
  // Makes the section the header's delegate.
  void setHeader(const std::shared_ptr<TPPanelHeader>& header);
  std::shared_ptr<appkit::NSPopUpButton> artboardsDropDown() const { return artboardsDropDown_.lock(); }
  std::shared_ptr<appkit::NSButton> overlayCheckbox() const { return overlayCheckbox_.lock(); }
  std::shared_ptr<appkit::NSButton> editTransitionButton() const { return editTransitionButton_.lock(); }
  std::shared_ptr<appkit::NSButton> openTargetButton() const { return openTargetButton_.lock(); }
  void setOutlets(const std::shared_ptr<appkit::NSPopUpButton>& dropDown,
                  const std::shared_ptr<appkit::NSButton>& overlayCheckbox,
                  const std::shared_ptr<appkit::NSButton>& editTransitionButton,
                  const std::shared_ptr<appkit::NSButton>& openTargetButton);
  // Told after the section was shown or hidden, so the panel re-fits.
  void setExpantionDelegate(std::function<void()> didToggle) { expantionDelegate_ = std::move(didToggle); }

  void awakeFromNib() override;

  // ---- the panel's calls ----
  // True when the selection is non-empty and a selected layer has an
  // open-screen or close-screen action.
  bool hasContent() const { return hasContent_; }
  const Layers& selectedLayers() const { return selectedLayers_; }
  // Keeps the layers (none: nothing selected) and refreshes.
  void setSelectedLayers(const Layers& layers);
  // Every control from the selection's links.
  void updateForLayers();

  // ---- header and sheet delegates ----
  void headerAddPressed(TPPanelHeader& header) override;
  void headerTrashPressed(TPPanelHeader& header) override;
  void controllerDidEnterURLAsString(TPCustomLinkController& controller, const std::string& url,
                                     const std::optional<std::string>& target) override;

  // ---- actions of the controls and menu items ----
  void overlayCheckboxPressed(const rt::ObjectPtr& sender);
  void editTransitionPressed(const rt::ObjectPtr& sender);
  // Opens a web link's address in the browser (http and https only), or
  // selects an artboard link's target on the current page.
  void openTargetPressed(const rt::ObjectPtr& sender);
  void dropDownItemSelected(const rt::ObjectPtr& sender);

  // The text the drop-down shows for one link action: the URL, "Anchor
  // link", the target artboard's name on the current page, "Back Link",
  // "Dismiss Overlay", or "Broken Link".
  static std::string titleForAction(const ModelPtr& action);

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::shared_ptr<TPLinksPanel> self();
  void hide(bool hidden);
  void updateDropDownWithTitle(const std::string& title, bool isExternalLink);
  void createLink();
  void addLinkToArtboardWithID(const std::string& artboardID);
  void addDismissOverlayLink();
  void addBackLink();
  void editExternalLink();
  void removeLink();
  // A fresh link from `make` on every selected layer, after its earlier links.
  void storeLinkOnSelectedLayers(const std::function<ModelPtr()>& make);

  Layers selectedLayers_;
  bool hasContent_ = false;
  std::weak_ptr<TPPanelHeader> header_;
  std::weak_ptr<appkit::NSPopUpButton> artboardsDropDown_;
  std::weak_ptr<appkit::NSButton> overlayCheckbox_;
  std::weak_ptr<appkit::NSButton> editTransitionButton_;
  std::weak_ptr<appkit::NSButton> openTargetButton_;
  std::function<void()> expantionDelegate_;
  std::optional<ns::NotificationCenter::Token> linksObserver_;
};

}  // namespace zelto
