#pragma once
// The layout toolbar's padding button: one press pads what is selected (a
// group measured from its geometry, or loose layers wrapped in a new group
// with a grey background) and opens the padding editor in a popover below
// the button.
#include <memory>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/popover.h"
#include "plugin/panel/padding_panel.h"

namespace zelto {

class TPPaddingButton : public appkit::NSButton {
  RT_CLASS(TPPaddingButton)
 public:
  using NSButton::NSButton;
  // Loaded once for every button; a later theme change keeps them.
  static void loadImages();
  static std::shared_ptr<appkit::NSImage> defaultImage();
  static std::shared_ptr<appkit::NSImage> selectedImage();

  void awakeFromNib() override;
  void setSelectedLayers(const SectionLayers& layers);
  const SectionLayers& selectedLayers() const { return layers_; }
  void updateForLayers();
  void pressed(const rt::ObjectPtr& sender);
  void showPaddingPopup();

  // Every selected layer is a plain group (also when nothing is selected).
  bool selectedMultipleGroups() const;
  // One parent for all, and at least one of them is not a plain group.
  bool shouldGroup() const;
  // Unlike the editor's test, a group of one layer can pass.
  static bool groupHasBackground(const std::shared_ptr<sketch::MSLayer>& group);
  // Unlike the editor, stores nothing when the geometry gives no padding.
  static void autofillPaddingIfRequired(const std::shared_ptr<sketch::MSLayer>& layer);
  std::shared_ptr<sketch::MSLayer> currentSelectedGroup() const { return layers_.empty() ? nullptr : layers_[0]; }

  const std::shared_ptr<TPPaddingPanel>& popoverView() const { return popoverView_; }
  void setPopoverView(std::shared_ptr<TPPaddingPanel> view) { popoverView_ = std::move(view); }
  const std::shared_ptr<appkit::NSPopover>& popover() const { return popover_; }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  SectionLayers layers_;
  std::shared_ptr<TPPaddingPanel> popoverView_;
  std::shared_ptr<appkit::NSPopover> popover_;
};

}  // namespace zelto
