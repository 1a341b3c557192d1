/*
 * Drives the padding button of the layout panel. setSelectedLayers keeps the selection and
 * updateForLayers refreshes the button's state, its image and tooltip, and any open popover. A
 * press opens an undo group, picks one of four cases that turn the selection into a padded group,
 * then shows a transient popover holding a padding panel loaded from a nib. The popover and its
 * panel are built lazily on the first show and reused for later ones. The two images live in a
 * static cache shared by every button.
 */
#include "plugin/panel/padding_button.h"

#include <algorithm>

#include "platform/appkit/image.h"
#include "platform/appkit/view_controller.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/layer_selection.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/layer_properties.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/view_type.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPPaddingButton, appkit::NSButton, "pressed:", "setSelectedLayers:", "showPaddingPopup")

namespace {

constexpr const char* kPaddingPressed = "pressed:";
constexpr const char* kDarkImage = "dark_panel_tab_auto_layout_padding";
constexpr const char* kBrightImage = "panel_tab_auto_layout_padding";

// normal follows the theme in effect at first load; selected is the dark image tinted with the
// theme's selected-icon colour.
struct PaddingImages {
  std::shared_ptr<appkit::NSImage> normal, selected;
};
PaddingImages& paddingImages() {
  static PaddingImages shared;
  return shared;
}
void resetPaddingImages() { paddingImages() = {}; }
// loadImages returns early once normal is set, so without this reset hook a test would keep the
// images cached under an earlier theme.
[[maybe_unused]] const bool kResetImages = registerTestReset(&resetPaddingImages);

}  // namespace

void TPPaddingButton::loadImages() {
  tpProtect("+[TPPaddingButton loadImages]", [] {
    auto& shared = paddingImages();
    if (shared.normal) return;
    auto theme = TPUITheme::sharedInstance();
    shared.normal = TPHostAccess::imageWithName(theme->type() == TPUITheme::Dark ? kDarkImage : kBrightImage);
    // If the dark image is missing, selected stays null and selectedImage returns null.
    if (auto dark = TPHostAccess::imageWithName(kDarkImage))
      shared.selected = imageTintedWithColor(*dark, theme->panelSelectedIconTint());
  });
}

std::shared_ptr<appkit::NSImage> TPPaddingButton::defaultImage() { return paddingImages().normal; }
std::shared_ptr<appkit::NSImage> TPPaddingButton::selectedImage() { return paddingImages().selected; }

void TPPaddingButton::awakeFromNib() {
  NSButton::awakeFromNib();
  loadImages();
  setImage(defaultImage());
  setTarget(shared_from_this());
  setAction(kPaddingPressed);
}

bool TPPaddingButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == kPaddingPressed) {
    pressed(sender);
    return true;
  }
  return NSButton::performAction(action, sender);
}

void TPPaddingButton::setSelectedLayers(const SectionLayers& layers) {
  layers_ = layers;
  updateForLayers();
}

void TPPaddingButton::updateForLayers() {
  // An open popover follows the new selection and closes once nothing is selected.
  if (popover_ && popover_->isShown()) {
    if (popoverView_) popoverView_->setSelectedLayers(layers_);
    if (layers_.empty()) popover_->close();
  }
  setToolTip("Add Padding to Group");
  if (layers_.empty()) {
    setEnabled(false);
    setImage(defaultImage());
    return;
  }
  setEnabled(true);
  // Only the first selected layer decides the image and tooltip.
  if (!tp_getProperty(layers_[0], "padding").isNull()) {
    setImage(selectedImage());
    setToolTip("Edit Group Padding");
  } else {
    setImage(defaultImage());
  }
}

// Also true for an empty selection, since all_of holds on an empty range.
bool TPPaddingButton::selectedMultipleGroups() const {
  return std::all_of(layers_.begin(), layers_.end(), tp_isPlainGroup);
}

// Grouping is wanted only when the layers share a parent and at least one of them is not a plain
// group.
bool TPPaddingButton::shouldGroup() const {
  return selectionSharesParent(layers_) && !std::all_of(layers_.begin(), layers_.end(), tp_isPlainGroup);
}

// Any layer that is not an MSLayerGroup counts as having no background.
bool TPPaddingButton::groupHasBackground(const std::shared_ptr<sketch::MSLayer>& group) {
  auto g = std::dynamic_pointer_cast<sketch::MSLayerGroup>(group);
  return g && TPPaddingPanel::backgroundFillsGroup(*g);
}

void TPPaddingButton::autofillPaddingIfRequired(const std::shared_ptr<sketch::MSLayer>& layer) {
  // Existing padding is kept; only groups without padding are autofilled.
  if (tp_isGroup(layer) && !tp_padding(layer)) tp_autofillPadding(layer);
}

void TPPaddingButton::pressed(const rt::ObjectPtr&) {
  tpProtect("-[TPPaddingButton pressed:]", [&] {
    TPHostAccess::undoGroupBegin();
    // The branches are tried in order: a single plain group, then several groups, then a single
    // layer whose parent group already has padding (the parent is selected and edited), and last a
    // selection that gets wrapped in a new group.
    if (selectionIsSinglePlainGroup(layers_)) {
      autofillPaddingIfRequired(layers_[0]);
      showPaddingPopup();
      tpLogEvent("Pressed Padding for Group with Autofill");
    } else if (selectedMultipleGroups()) {
      showPaddingPopup();
      tpLogEvent("Pressed Padding for Multiple Groups");
    } else if (auto parent = layers_.size() == 1 ? layers_[0]->parentGroup() : nullptr; parent && tp_padding(parent)) {
      sketch::selectLayer(parent, true, false);
      showPaddingPopup();
      tpLogEvent("Pressed Padding for Group Content");
    } else if (!layers_.empty() && shouldGroup()) {
      auto group = groupSelectionForPadding();
      // If grouping yields nothing, no popover opens.
      if (!group) return;
      if (!groupHasBackground(group)) tp_addBackgroundRect(group);
      autofillPaddingIfRequired(group);
      showPaddingPopup();
      tpLogEvent("Pressed Padding for Layers");
    }
  });
}

void TPPaddingButton::showPaddingPopup() {
  tpProtect("-[TPPaddingButton showPaddingPopup]", [&] {
    // The nib view is instantiated only if not already present, and the popover is kept, so later
    // presses reuse both.
    if (!popover_) {
      registerPaddingPopoverNibIfNeeded();
      if (!popoverView_) popoverView_ = instantiateFromNib<TPPaddingPanel>(kTPPaddingPopoverNib);
      auto controller = std::make_shared<appkit::NSViewController>();
      controller->setView(popoverView_);
      popover_ = std::make_shared<appkit::NSPopover>();
      popover_->setContentViewController(controller);
      popover_->setBehavior(appkit::NSPopoverBehavior::Transient);
    }
    // The panel is refreshed on every show, since the selection may have changed since the popover
    // was built.
    if (popoverView_) popoverView_->setSelectedLayers(layers_);
    popover_->showRelativeToRect(bounds(), std::static_pointer_cast<appkit::NSView>(shared_from_this()),
                                 appkit::NSRectEdge::MaxY);
  });
}

}  // namespace zelto
