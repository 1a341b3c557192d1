#pragma once
// The side panel's same-page button: it opens the same-page overlay for the
// selected artboard (or says to select one) and is highlighted while that
// artboard already has same-page artboards. It changes with the panel's
// selection updates only, not when the overlay joins or detaches.
#include <memory>
#include <string_view>

#include "platform/appkit/control.h"

namespace sketch {
class MSArtboardGroup;
class MSLayer;
}  // namespace sketch

namespace zelto {

class TPSimilarArtboardsButton : public appkit::NSButton {
  RT_CLASS(TPSimilarArtboardsButton)
 public:
  using NSButton::NSButton;

  // Loaded from the panel's nib: its own target, with the action `pressed`.
  void awakeFromNib() override;
  // Opens the overlay through the plug-in's same-page command.
  void pressed();
  // The panel's single selected layer (or none): kept only when it is an
  // artboard; then `updateForLayer`.
  void setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  void updateForLayer();

  std::shared_ptr<sketch::MSArtboardGroup> selectedLayer() const { return selectedLayer_.lock(); }
  std::shared_ptr<sketch::MSArtboardGroup> selectedArtboard() const { return selectedLayer(); }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<sketch::MSArtboardGroup> selectedLayer_;
};

}  // namespace zelto
