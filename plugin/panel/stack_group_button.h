#pragma once
// The layout tab's stack button: one press makes a stack of the selection
// (a plain group becomes one, anything else is wrapped in a new group) and
// opens the stack editor in a popover below it; a selected stack just opens
// its settings.
#include <memory>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/popover.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

class TPStackPanel;

class TPStackGroupButton : public appkit::NSButton {
  RT_CLASS(TPStackGroupButton)
 public:
  using NSButton::NSButton;

  // The default, horizontal-stack and vertical-stack images, once per process.
  static void loadImages();
  void awakeFromNib() override;
  void setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers);
  const std::vector<std::shared_ptr<sketch::MSLayer>>& selectedLayers() const { return layers_; }
  void updateForLayers();
  bool selectedSingleStackGroup() const;
  std::shared_ptr<sketch::MSLayer> currentSelectedStackGroup() const;
  void turnGroupToStack(const std::shared_ptr<sketch::MSLayer>& group);

  void pressed(const rt::ObjectPtr& sender);
  void showStackGroupPopup();
  const std::shared_ptr<appkit::NSPopover>& popover() const { return popover_; }
  const std::shared_ptr<TPStackPanel>& popoverView() const { return popoverView_; }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::vector<std::shared_ptr<sketch::MSLayer>> layers_;
  std::shared_ptr<TPStackPanel> popoverView_;
  std::shared_ptr<appkit::NSPopover> popover_;
};

}  // namespace zelto
