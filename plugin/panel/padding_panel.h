#pragma once
// The padding editor: one, two or four inputs for the paddings of the
// selected groups (a side blank where they differ), and the actions that
// add padding to a group or wrap loose layers in a new padded group, and
// take it away. It lives in the side panel under its header and in the
// padding button's popover ("TPPaddingPopoverView").
#include <memory>
#include <string>
#include <vector>

#include "plugin/panel/panel_sections.h"
#include "plugin/ui/panel_header.h"
#include "plugin/ui/property_label.h"
#include "plugin/ui/suffix_text_field.h"

namespace sketch {
class MSLayer;
class MSLayerGroup;
}  // namespace sketch

namespace zelto {

class TDModelViewPadding;

inline constexpr const char* kTPPaddingPopoverNib = "TPPaddingPopoverView";

// Shared by the padding editor and the layout toolbar buttons.
// One layer selected, a group and not a stack group.
bool selectionIsSinglePlainGroup(const SectionLayers& layers);
// Every layer has the first one's parent group.
bool selectionSharesParent(const SectionLayers& layers);
// "Padding Group", or "Padding Group <n>" counted from the groups beside it.
void chooseNameForPaddingGroup(const std::shared_ptr<sketch::MSLayer>& group);
// The current document's selection moved into a new group, which becomes
// the selection and gets a padding-group name; null when nothing was grouped.
std::shared_ptr<sketch::MSLayerGroup> groupSelectionForPadding();
// Registers the popover's editor nib unless a builder is there already.
void registerPaddingPopoverNibIfNeeded();

class TPPaddingPanelHeader : public TPPanelHeader {
  RT_CLASS(TPPaddingPanelHeader)
 public:
  using TPPanelHeader::TPPanelHeader;
  std::shared_ptr<appkit::NSButton> toggleInputsButton() const { return toggleInputsButton_.lock(); }
  void setToggleInputsButton(const std::shared_ptr<appkit::NSButton>& button) { toggleInputsButton_ = button; }
  // The inherited ones, with the toggle button following along.
  void hideAllActions(bool hide);
  void showAddOnly();
  void showAddWithGroupOnly();
  void showTrashOnly();

 private:
  void setToggleHidden(bool hidden);
  std::weak_ptr<appkit::NSButton> toggleInputsButton_;
};

class TPPaddingPanel : public TPSelectionSectionView,
                       public TPPropertyClickLabelDelegate,
                       public TPPanelHeaderDelegate {
  RT_CLASS(TPPaddingPanel)
 public:
  using TPSelectionSectionView::TPSelectionSectionView;
  // The panel with its header, inputs and labels, as its nib makes it.
  static std::shared_ptr<TPPaddingPanel> make(gfx::Rect frame);
  void awakeFromNib() override;

  void setSelectedLayers(const SectionLayers& layers) override;
  const SectionLayers& currentLayers() const { return layers_; }
  void updateForLayers();
  int userInput() const { return userInput_; }
  void setUserInput(int mode);
  void toggleInputMode();
  void toggleInputFieldsPressed(const rt::ObjectPtr& sender);
  void propertyLabelClicked(TPPropertyLabel& label) override;
  void controlTextDidChange(const ns::Notification& notification) override;
  bool controlTextShouldEndEditing(appkit::NSControl& control, appkit::NSTextView& text) override;
  void applyUpdates();
  void applyValuesForPadding(TDModelViewPadding& padding) const;

  void headerAddPressed(TPPanelHeader& header) override;
  void headerTrashPressed(TPPanelHeader& header) override;
  void removePressed(const rt::ObjectPtr& sender);
  bool canAddPadding() const;
  void addPadding();
  void removePadding();
  void setInputFirstResporder();
  // The header's toggle button follows the panel.
  void setHidden(bool hidden);
  static bool groupHasBackground(const std::shared_ptr<sketch::MSLayer>& group);
  // The back-most layer, not text, covers the group to within a point.
  static bool backgroundFillsGroup(const sketch::MSLayerGroup& group);
  static void autofillPaddingIfRequired(const std::shared_ptr<sketch::MSLayer>& layer);

  // Outlets.
  std::weak_ptr<TPPaddingPanelHeader> header;
  std::weak_ptr<TDSuffixTextField> allInput, horizontalInput, verticalInput, topInput, rightInput, bottomInput,
      leftInput;
  std::weak_ptr<appkit::NSView> modeContainerSingle, modeContainerDouble, modeContainerFour;
  std::vector<std::weak_ptr<TPPropertyLabel>> labels;

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::vector<std::shared_ptr<TDSuffixTextField>> inputs() const;
  SectionLayers layers_;
  int userInput_ = 0;
};

}  // namespace zelto
