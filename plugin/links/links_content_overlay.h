#pragma once
// The canvas link overlay: over the canvas of one document window it offers
// a target button per artboard of the current page (and, for a plain link
// from one layer, per top-level layer of that layer's artboard), a top bar
// with back, external and cancel buttons, and a line from the source layer
// to the mouse. A press stores the link on every source layer, posts
// kTPLinksContentOverlayViewUpdatedActions once, confirms for 3 s and
// closes.
//
// Contract:
// - Opened by `createOverlayForCurrentDocument` only; at most one per
//   window. A second request while it is open answers the open overlay in
//   its own link type.
// - The source layers are the document's selection when it opens; they
//   never change while it is open.
// - A plain link (type 0) also lays the layer-list hover bar over the
//   host's layer list; a selection change to another layer of the source's
//   artboard offers an anchor link in an alert sheet on the window.
// - A layer whose link points to an artboard of the page (or back) is
//   offered that link's removal in a pop-up menu, shown last in the set-up
//   and waited for; its "Cancel" closes the overlay, which then does not
//   open.
// - Closing (a stored link, cancel, Esc, the menu's "Cancel") removes the
//   overlay, its layer-list bar and its window reference; destruction also
//   drops every observation it made.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "plugin/links/canvas_overlay.h"
#include "plugin/links/layer_list_overlay.h"
#include "plugin/panel/custom_link_controller.h"

namespace appkit {
class NSMenu;
class NSTextField;
}  // namespace appkit

namespace zelto {

class TPLinkLayerButton;

class TPLinksContentOverlayView : public TPCanvasOverlayView,
                                  public TPCustomLinkControllerDelegate,
                                  public TPLayerListOverlayOwner {
  RT_CLASS(TPLinksContentOverlayView)
 public:
  static constexpr const char* kNibName = "TPLinksContentOverlayView";
  // Seconds the confirmation popups stay.
  static constexpr double kPopupDelay = 3;
  static constexpr const char* kOverlayModeTitle = "Link to an Overlay";
  static constexpr const char* kBackLinkTitle = "BACK LINK";
  static constexpr const char* kDismissOverlayTitle = "DISMISS OVERLAY";
  static constexpr const char* kBackLinkName = "Back";

  TPLinksContentOverlayView();
  ~TPLinksContentOverlayView() override;

  // The links library's load: registers the nib and the create-link
  // command's opener.
  static void load();
  static void registerNib();

  // Opens the overlay of the given link type over the current document's
  // window; null without a window or a selection.
  static std::shared_ptr<TPLinksContentOverlayView> createOverlayForCurrentDocument(long linkType);
  // The overlay the window holds, if any.
  static std::shared_ptr<TPLinksContentOverlayView> overlayOfWindow(const std::shared_ptr<appkit::NSWindow>& window);

  // NO when nothing is selected.
  bool setupWithDocument(const std::shared_ptr<sketch::MSDocument>& document, long type);
  void updateSelectedLayer();
  void setupArtboardsButtons() override;

  void updateLayersButtonsLayout() override;
  std::shared_ptr<sketch::MSLayer> lineSourceLayer() const override;
  bool drawsTargetFrame() const override { return true; }

  // ---- button actions ----
  void addScreenLinkPressed(const std::shared_ptr<TPLinkLayerButton>& button);
  void addAnchorLinkPressed(const std::shared_ptr<TPLinkLayerButton>& button);
  void addBackLinkPressed(const rt::ObjectPtr& sender);
  void addCustomLinkPressed(const rt::ObjectPtr& sender);
  void addDismissOverlay(const rt::ObjectPtr& sender);
  void cancelPressed(const rt::ObjectPtr& sender);
  void createArtboardLink(const rt::ObjectPtr& sender);
  void createAnchorLinkWithSourceLayer(const std::shared_ptr<sketch::MSLayer>& source,
                                       const std::shared_ptr<sketch::MSLayer>& target);

  // ---- the existing link ----
  // The existing link's target artboard name, "Back", or none.
  std::optional<std::string> menuTitleForExistingLink() const;
  std::shared_ptr<appkit::NSMenu> removeLinkMenu(const std::string& name);
  void showMenuForRemoveLink(const std::string& name);
  void menuRemoveLink(const rt::ObjectPtr& sender);
  void menuCancelRemoveLink(const rt::ObjectPtr& sender);

  void cancel() override;

  void controllerDidEnterURLAsString(TPCustomLinkController& controller, const std::string& url,
                                     const std::optional<std::string>& target) override;
  std::vector<std::shared_ptr<sketch::MSLayer>> selectedLayers() const override { return selectedLayers_; }

  void removeFromSuperview() override;

  // ---- fields ----
  long linkType() const { return linkType_; }
  const std::vector<std::shared_ptr<TPLinkLayerButton>>& artboardButtons() const { return artboardButtons_; }
  const std::shared_ptr<appkit::NSView>& topBarView() const { return topBarView_; }
  std::shared_ptr<appkit::NSTextField> controllerTitleLabel() const { return controllerTitleLabel_.lock(); }
  std::shared_ptr<TPCreateLinkButton> backLinkButton() const { return backLinkButton_.lock(); }
  std::shared_ptr<TPCreateLinkButton> externalLinkButton() const { return externalLinkButton_.lock(); }
  std::shared_ptr<TPCreateLinkButton> cancelButton() const { return cancelButton_.lock(); }
  const std::shared_ptr<sketch::MSLayer>& linkTargetArtboard() const { return linkTargetArtboard_; }
  const std::shared_ptr<TPLayerListOverlay>& layerListOverlay() const { return layerListOverlay_; }
  bool isHandlingSelectedLayer() const { return isHandlingSelectedLayer_; }
  bool observesSelection() const { return selectionToken_.has_value(); }

  // The nib's outlets.
  void setOutlets(std::shared_ptr<appkit::NSView> topBar, const std::shared_ptr<appkit::NSTextField>& titleLabel,
                  const std::shared_ptr<TPCreateLinkButton>& back, const std::shared_ptr<TPCreateLinkButton>& external,
                  const std::shared_ptr<TPCreateLinkButton>& cancel);

 private:
  std::shared_ptr<TPLinksContentOverlayView> self();
  std::shared_ptr<TPLinkLayerButton> makeTargetButton(const std::shared_ptr<sketch::MSLayer>& layer,
                                                      const std::string& title, const char* action, double zoom,
                                                      gfx::Point scroll);
  // Replaces the link of every source layer with one made per layer.
  template <class MakeLink>
  void storeOnEverySource(const MakeLink& makeLink);
  // The notification, the popup, then closing.
  void finishStoring(const std::shared_ptr<sketch::MSLayer>& object, const std::string& popup);
  void offerAnchorLink(const std::shared_ptr<sketch::MSLayer>& source, const std::shared_ptr<sketch::MSLayer>& target);
  void stopObservingSelection();
  void removeLayerListOverlay();

  long linkType_ = 0;
  std::vector<std::shared_ptr<sketch::MSLayer>> selectedLayers_;
  std::vector<std::shared_ptr<TPLinkLayerButton>> artboardButtons_;
  std::shared_ptr<appkit::NSView> topBarView_;
  std::weak_ptr<appkit::NSTextField> controllerTitleLabel_;
  std::weak_ptr<TPCreateLinkButton> backLinkButton_;
  std::weak_ptr<TPCreateLinkButton> externalLinkButton_;
  std::weak_ptr<TPCreateLinkButton> cancelButton_;
  std::shared_ptr<sketch::MSLayer> linkTargetArtboard_;
  std::shared_ptr<TPLayerListOverlay> layerListOverlay_;
  bool isHandlingSelectedLayer_ = false;
  std::optional<ns::NotificationCenter::Token> selectionToken_;
};

}  // namespace zelto
