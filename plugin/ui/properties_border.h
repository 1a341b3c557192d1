#pragma once
// The light-grey framed background that the panel's nibs put behind rows
// and sections: a one-point border line at the top and the bottom and a
// horizontal fill gradient between them, each of which the nib may hide.
//
// The lines and the fill are made once, the first time the view has a
// layer; a view 2 points high or less at that moment gets only its top
// line, whatever size it grows to later.
#include <memory>

#include "platform/appkit/layer.h"
#include "platform/appkit/view.h"

namespace zelto {

class TPPropertiesBorder : public appkit::NSView {
  RT_CLASS(TPPropertiesBorder)
 public:
  using NSView::NSView;

  // Nib settings.
  bool hideTopBorder = false;
  bool hideBottomBorder = false;
  bool hideFill = false;
  bool displaysSwitchOnImage = false;  // kept for the nib; the drawing ignores it

  static gfx::Color borderColor();  // white 209/255
  static gfx::Color fillColor();    // white 241/255

  const std::shared_ptr<appkit::CAGradientLayer>& topBorderLayer() const { return topBorderLayer_; }
  const std::shared_ptr<appkit::CAGradientLayer>& bottomBorderLayer() const { return bottomBorderLayer_; }
  const std::shared_ptr<appkit::CAGradientLayer>& fillLayer() const { return fillLayer_; }

  void awakeFromNib() override;
  void viewDidMoveToSuperview() override;
  void layout() override;
  void setFrame(const gfx::Rect& frame) override;
  void setupLayers();
  void updateFrames();

 private:
  std::shared_ptr<appkit::CAGradientLayer> topBorderLayer_, bottomBorderLayer_, fillLayer_;
};

}  // namespace zelto
