#pragma once
// The target button a canvas overlay lays over one artboard or layer. Its
// background stays clear; its title is invisible until the mouse is over
// it, then white in a font that is 20 points high on screen at the page's
// zoom (the overlay draws its buttons scaled by the zoom).
#include <memory>

#include "plugin/ui/create_link_button.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

class TPLinkLayerButton : public TPCreateLinkButton {
  RT_CLASS(TPLinkLayerButton)
 public:
  using TPCreateLinkButton::TPCreateLinkButton;

  // Neither calls the inherited looks.
  void updateNotHovered() override;
  // The font follows the current page's zoom.
  void updateHovered() override;
  // The canvas zoomed to `scale`: the title font follows it; the title stays
  // visible only while the button is hovered. A zoom that is not above 0
  // leaves the font as it is.
  void updateForScale(float scale);

  std::shared_ptr<sketch::MSLayer> representedLayer() const { return representedLayer_.lock(); }
  void setRepresentedLayer(const std::shared_ptr<sketch::MSLayer>& layer) { representedLayer_ = layer; }
  bool hovered() const { return hovered_; }
  void setHovered(bool hovered) { hovered_ = hovered; }

 private:
  std::weak_ptr<sketch::MSLayer> representedLayer_;
  bool hovered_ = false;
};

}  // namespace zelto
