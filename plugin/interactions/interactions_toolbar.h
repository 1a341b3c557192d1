#pragma once
// The editor's window toolbar, shown on the document window in place of the
// host's while the editor is open. Two variants are laid out in the
// storyboard "Interactions": one for keyframe animations, one for
// components. The toolbar is the target of its items; what the context's
// action hub or the timeline panel can do it asks them directly, and what
// needs the editor controller goes to its `actionsDelegate`.
//
// Contract:
// - Every item outlet is weak (the toolbar's item list owns the items) and
//   may be empty: a variant that lacks an item simply skips what concerns it.
// - Subscribed to its context, the toolbar keeps the play, stop and zoom
//   looks current: while nothing plays every item is enabled; while
//   something plays only the item that started it (in its stop look), the
//   run item while the component runs, the zoom item and the back item are.
// - GIF, video, code export and share do nothing while the hub exports.
#include <memory>
#include <string>

#include "platform/appkit/toolbar.h"
#include "platform/appkit/toolbar_item.h"
#include "plugin/preview/interactions_services.h"

namespace appkit {
class NSButton;
class NSImage;
}  // namespace appkit

namespace zelto {

class TPInteractionsActions;
class TPInteractionsToolbar;

// What the toolbar asks of the editor controller.
class TPInteractionsToolbarDelegate {
 public:
  virtual ~TPInteractionsToolbarDelegate() = default;
  virtual std::string toolbarBackTitle(TPInteractionsToolbar& toolbar) = 0;
  virtual void toolbarBackPressed(TPInteractionsToolbar& toolbar) = 0;
  virtual void toolbarFeedbackPressed(TPInteractionsToolbar& toolbar) = 0;
  virtual void toolbarSettingsPressed(TPInteractionsToolbar& toolbar) = 0;
  virtual void toolbarExportGifPressed(TPInteractionsToolbar& toolbar) = 0;
  virtual void toolbarExportVideoPressed(TPInteractionsToolbar& toolbar) = 0;
  virtual void toolbarExportCodePressed(TPInteractionsToolbar& toolbar) = 0;
  virtual void toolbarRecordPressed(TPInteractionsToolbar& toolbar) = 0;
  virtual void toolbarShareGifLinkPressed(TPInteractionsToolbar& toolbar) = 0;
};

// An item that swaps its laid-out image for a stop image while what it
// started runs. Only the image changes; the label stays as laid out.
class NSToolbarPlayItem : public appkit::NSToolbarItem {
  RT_CLASS(NSToolbarPlayItem)
 public:
  static constexpr const char* kStopImage = "toolbar_stop";
  static constexpr const char* kDarkStopImage = "toolbar_dark_stop";
  using NSToolbarItem::NSToolbarItem;

  // Empty until the item first shows its stop look.
  std::shared_ptr<appkit::NSImage> playImage;
  std::shared_ptr<appkit::NSImage> stopImage;
  std::string playTitle;
  std::string stopTitle;

  // The stop image is chosen by the theme of the first call and kept.
  void showStop();
  // Back to the remembered image; nothing before the first `showStop`.
  void showPlay();
};

// The zoom control: three buttons in the item's view, the percentage as label.
class TPToolbarZoomItem : public appkit::NSToolbarItem {
  RT_CLASS(TPToolbarZoomItem)
 public:
  using NSToolbarItem::NSToolbarItem;
  std::shared_ptr<appkit::NSButton> zoomOutButton;
  std::shared_ptr<appkit::NSButton> zoomInButton;
  std::shared_ptr<appkit::NSButton> zoomButton;
  // The item and its three buttons together.
  void setEnabled(bool on) override;
};

class TPInteractionsToolbar : public appkit::NSToolbar, public TDWindowContextSubscriber {
  RT_CLASS(TPInteractionsToolbar)
 public:
  static constexpr const char* kStoryboard = "Interactions";
  static constexpr const char* kAnimationsIdentifier = "TPAnimationsToolbarWindowController";
  static constexpr const char* kComponentsIdentifier = "TPComponentsToolbarWindowController";
  // How many times the first-use help tip was shown.
  static constexpr const char* kHelpTipKey = "com.zeltoapp.TPInteractionsToolbar.help-tip";

  explicit TPInteractionsToolbar(std::string identifier = "");

  // A new toolbar of the variant for keyframe animations, or for components;
  // null when the storyboard cannot make it.
  static std::shared_ptr<TPInteractionsToolbar> animationsToolbar();
  static std::shared_ptr<TPInteractionsToolbar> componentsToolbar();

  std::weak_ptr<TPInteractionsToolbarDelegate> actionsDelegate;
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  // Subscribes to the context (an earlier one is not left) and binds the zoom buttons.
  void setContext(const std::shared_ptr<TDWindowContext>& context);

  // Outlets; the storyboard fills them.
  std::weak_ptr<TPToolbarZoomItem> zoomItem;
  std::weak_ptr<NSToolbarPlayItem> addTransitionItem;
  std::weak_ptr<NSToolbarPlayItem> playOnceItem;
  std::weak_ptr<NSToolbarPlayItem> playAllItem;
  std::weak_ptr<NSToolbarPlayItem> runComponentItem;
  std::weak_ptr<appkit::NSToolbarItem> backToSketchItem;
  std::weak_ptr<appkit::NSToolbarItem> exportCodeItem;
  std::weak_ptr<appkit::NSToolbarItem> recordItem;
  std::weak_ptr<appkit::NSToolbarItem> shareItem;
  std::weak_ptr<appkit::NSToolbarItem> exportGIFItem;
  std::weak_ptr<appkit::NSToolbarItem> exportVideoItem;
  std::weak_ptr<appkit::NSToolbarItem> helpItem;

  // ---- item actions (the editor menu sends the GIF and video ones too) ----
  void backToSketchPressed(const rt::ObjectPtr& sender);
  void scalePressed(const rt::ObjectPtr& sender);
  void playOnePressed(const rt::ObjectPtr& sender);
  void playAllPressed(const rt::ObjectPtr& sender);
  void exportGifPressed(const rt::ObjectPtr& sender);
  void exportVideoPressed(const rt::ObjectPtr& sender);
  void recordPressed(const rt::ObjectPtr& sender);
  void exportCodePressed(const rt::ObjectPtr& sender);
  void settingsPressed(const rt::ObjectPtr& sender);
  void sharePressed(const rt::ObjectPtr& sender);
  void feedbackPressed(const rt::ObjectPtr& sender);
  void helpPressed(const rt::ObjectPtr& sender);
  void addActionPressed(const rt::ObjectPtr& sender);
  void runComponentPressed(const rt::ObjectPtr& sender);
  void playTransitionPressed(const rt::ObjectPtr& sender);
  void zoomInPressed(const rt::ObjectPtr& sender);
  void zoomOutPressed(const rt::ObjectPtr& sender);
  void zoomPressed(const rt::ObjectPtr& sender);

  // ---- keeping current ----
  void windowContextPlayingStateUpdated(TDWindowContext& context) override;
  void windowContextZoomUpdated(TDWindowContext& context) override;
  // Once per toolbar: finds the zoom item when not connected and targets its buttons.
  void bindZoomButtons();
  // "50%" for a magnification of 0.5; halves round away from zero.
  void updateZoomLabel();
  void updatePlayButtons();
  void updateBackButton();
  // The first-use help tip: shown while the stored count is 2 or less.
  void showHelpTip();
  void enableAll(bool enabled);

  // The window shows this toolbar now.
  bool isInstalled() const { return window() != nullptr; }
  std::string backButtonTitle() const;

 private:
  std::shared_ptr<TPInteractionsActions> hub() const;
  // The transition that the play items would play, when it has keyframes.
  bool hasPlayableTransition() const;
  std::weak_ptr<TDWindowContext> context_;
};

// The plug-in's image of that name, named after it so its holder can tell
// which it shows; null when the bundle has none.
std::shared_ptr<appkit::NSImage> toolbarImageNamed(const std::string& name);

// The magnification as the zoom item shows it.
std::string zoomLabelForMagnification(double magnification);

// Registers the scenes of both toolbar variants; the plug-in's load does it, and each use again.
void registerToolbarScenes();

}  // namespace zelto
