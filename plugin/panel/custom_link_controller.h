#pragma once
// The external-link sheet: the user types a URL for a link and chooses
// whether it opens in a new browser tab. Its presenters (the canvas link
// overlay, the Flow section, the panel link button) store the link
// themselves from what the delegate is handed.
//
// The presenter makes the sheet from the storyboard "ZeltoPlugin" under
// "TPCustomLinkController" (`instantiateCustomLinkController`), sets
// `delegate` and `selectedLayer`, then presents it as a sheet of the current
// window's side panel. When the view loads the sheet shows the layer's
// first present-screen action's URL and target; a layer without one
// starts with the box ticked and the field as it is.
//
// The URL is handed on exactly as typed: no trimming, no check of its form.
// An empty field only beeps and keeps the sheet open; a cancelled sheet
// hands nothing on.
#include <memory>
#include <optional>
#include <string>

#include "plugin/cloud/share_controller.h"

namespace appkit {
class NSButton;
}
namespace sketch {
class MSLayer;
}

namespace zelto {

class TPCustomLinkController;

inline constexpr const char* kCustomLinkControllerIdentifier = "TPCustomLinkController";
inline constexpr const char* kCustomLinkNewTabTarget = "_blank";
inline constexpr const char* kCustomLinkHelpText =
    "A custom link can be a link to any URL. Make sure it's a valid URL and starts with http:// or https:// "
    "(recommended).";

class TPCustomLinkControllerDelegate {
 public:
  virtual ~TPCustomLinkControllerDelegate() = default;
  // The URL as typed; the target is "_blank" for a new tab, else none.
  virtual void controllerDidEnterURLAsString(TPCustomLinkController& controller, const std::string& url,
                                             const std::optional<std::string>& target) = 0;
};

// Registers the sheet's scene with the storyboard "ZeltoPlugin" (done at
// load; again by the call below after a test forgot the storyboards).
void registerCustomLinkScene();
// Registers the scene and makes a fresh sheet; null (logged) on failure.
std::shared_ptr<TPCustomLinkController> instantiateCustomLinkController();
// What every presenter does: a fresh sheet with the delegate and layer set,
// presented as a sheet of the current window's side panel. Answers the
// sheet, or null when there is no such panel (nothing is shown then).
std::shared_ptr<TPCustomLinkController> presentCustomLinkSheet(
    const std::shared_ptr<TPCustomLinkControllerDelegate>& delegate, const std::shared_ptr<sketch::MSLayer>& layer);

class TPCustomLinkController : public TDShareController {
  RT_CLASS(TPCustomLinkController)
 public:
  TPCustomLinkController();

  std::shared_ptr<TPCustomLinkControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<TPCustomLinkControllerDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<sketch::MSLayer> selectedLayer() const { return selectedLayer_.lock(); }
  void setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) { selectedLayer_ = layer; }
  // The "open in a new tab" checkbox.
  std::shared_ptr<appkit::NSButton> openInNewTab() const { return openInNewTab_.lock(); }

  // Fills the field and the checkbox from the selected layer once the view
  // is there; the storyboard's first awakening, before the view, does
  // nothing.
  void awakeFromNib() override;
  void performPressed(const rt::ObjectPtr& sender);
  void helpPressed(const rt::ObjectPtr& sender) override;
  void openInNewTabPressed(const rt::ObjectPtr& sender);

  void loadView() override;

 protected:
  void addControls(appkit::NSView& root) override;

 private:
  std::weak_ptr<TPCustomLinkControllerDelegate> delegate_;
  std::weak_ptr<sketch::MSLayer> selectedLayer_;
  std::weak_ptr<appkit::NSButton> openInNewTab_;
};

}  // namespace zelto
