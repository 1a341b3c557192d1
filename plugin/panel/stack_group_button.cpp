/*
 * Implements the layout tab's stack button. Three images are cached once per process in a shared
 * static that test reset can clear. The panel feeds the selection through setSelectedLayers, which
 * updateForLayers turns into the button's image, tooltip and enabled state, and which is forwarded
 * to the popover editor while it is open. A press begins an undo group, makes a stack when needed
 * through TPStackPanel's static helpers, then shows the popover. The popover and its TPStackPanel
 * are built lazily on first show and reused.
 */
#include "plugin/panel/stack_group_button.h"

#include "platform/appkit/nib.h"
#include "platform/appkit/view_controller.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/layout/padding.h"
#include "plugin/layout/stack_settings.h"
#include "plugin/panel/stack_panel.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"

namespace zelto {

RT_DEFINE_CLASS(TPStackGroupButton, appkit::NSButton, "pressed:", "setSelectedLayers:", "showStackGroupPopup")

namespace {

constexpr const char* kStackPressed = "pressed:";

// One shared set of images for every stack button; loaded guards against reloading.
struct StackImages {
  bool loaded = false;
  std::shared_ptr<appkit::NSImage> standard, horizontal, vertical;
};

StackImages& stackImages() {
  static StackImages shared;
  return shared;
}

void resetStackImages() { stackImages() = {}; }
// Registered at static initialisation: a test reset clears loaded, so the next loadImages builds
// the images again.
[[maybe_unused]] const bool kResetStackImages = registerTestReset(&resetStackImages);

}  // namespace

void TPStackGroupButton::loadImages() {
  tpProtect("+[TPStackGroupButton loadImages]", [] {
    auto& i = stackImages();
    if (i.loaded) return;
    auto theme = TPUITheme::sharedInstance();
    const auto tint = theme->panelSelectedIconTint();
    // The standard image is chosen by theme when first loaded and stays cached, so a later theme
    // change keeps it until a reset.
    i.standard = TPHostAccess::imageWithName(theme->type() == TPUITheme::Dark ? "dark_panel_tab_auto_layout_stack"
                                                                              : "panel_tab_auto_layout_stack");
    i.horizontal = imageNamedTint("dark_panel_tab_auto_layout_stack_h", tint);
    // The vertical image uses the same base name as the dark standard image, tinted with the
    // selection colour.
    i.vertical = imageNamedTint("dark_panel_tab_auto_layout_stack", tint);
    i.loaded = true;
  });
}

void TPStackGroupButton::awakeFromNib() {
  NSButton::awakeFromNib();
  loadImages();
  setImage(stackImages().standard);
  setTarget(shared_from_this());
  setAction(kStackPressed);
}

bool TPStackGroupButton::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Every action other than "pressed:" goes to NSButton.
  if (action != kStackPressed) return NSButton::performAction(action, sender);
  pressed(sender);
  return true;
}

void TPStackGroupButton::setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  layers_ = layers;
  updateForLayers();
}

bool TPStackGroupButton::selectedSingleStackGroup() const { return layers_.size() == 1 && tp_isStackGroup(layers_[0]); }

std::shared_ptr<sketch::MSLayer> TPStackGroupButton::currentSelectedStackGroup() const {
  return layers_.empty() ? nullptr : layers_[0];
}

void TPStackGroupButton::updateForLayers() {
  if (popover_ && popover_->isShown()) {
    // While the popover is open, the editor follows the new selection, and the popover closes once
    // the selection is no longer a single stack.
    if (popoverView_) popoverView_->setSelectedLayers(layers_);
    if (!selectedSingleStackGroup()) popover_->close();
  }
  setToolTip("Create a Stacked Group");
  const auto& i = stackImages();
  // Disabled only when nothing is selected; any non-empty selection can be stacked.
  setEnabled(!layers_.empty());
  if (selectedSingleStackGroup()) {
    // Stack type 1 shows the horizontal image; any other type shows the vertical one.
    setImage(tp_stackGroupType(currentSelectedStackGroup()) == 1 ? i.horizontal : i.vertical);
    setToolTip("Stacked Group Settings");
  } else {
    setImage(i.standard);
  }
}

void TPStackGroupButton::turnGroupToStack(const std::shared_ptr<sketch::MSLayer>& group) {
  TPStackPanel::turnGroupToStack(group);
  updateForLayers();
}

void TPStackGroupButton::pressed(const rt::ObjectPtr&) {
  tpProtect("-[TPStackGroupButton pressed:]", [&] {
    // The undo group is begun on every press, before the branch is chosen.
    TPHostAccess::undoGroupBegin();
    if (selectedSingleStackGroup()) {
      showStackGroupPopup();
    } else if (layers_.size() == 1 && tp_isGroup(layers_[0]) && !tp_padding(layers_[0])) {
      TPLogging::shared()->logMixpanelEvent("Pressed Create Stack from Group");
      turnGroupToStack(layers_[0]);
      showStackGroupPopup();
    } else if (!layers_.empty()) {
      // A padded group lands here too: it is wrapped, not made a stack.
      TPLogging::shared()->logMixpanelEvent("Pressed Create Stack from Layers");
      // groupSelection may give null, in which case turnGroupToStack does nothing and only the
      // popover opens.
      turnGroupToStack(TPStackPanel::groupSelection());
      showStackGroupPopup();
    }
  });
}

void TPStackGroupButton::showStackGroupPopup() {
  tpProtect("-[TPStackGroupButton showStackGroupPopup]", [&] {
    // The popover and its editor are created once and then reused on every later show.
    if (!popover_) {
      if (!popoverView_) {
        registerStackPopoverNibIfNeeded();
        popoverView_ = appkit::NSNib::firstObjectOfClass<TPStackPanel>(kStackPopoverNib);
      }
      auto controller = std::make_shared<appkit::NSViewController>();
      controller->setView(popoverView_);
      popover_ = std::make_shared<appkit::NSPopover>();
      // Transient: the popover closes by itself when the user interacts outside it.
      popover_->setBehavior(appkit::NSPopoverBehavior::Transient);
      popover_->setContentViewController(controller);
    }
    popover_->showRelativeToRect(bounds(), std::static_pointer_cast<appkit::NSView>(shared_from_this()),
                                 appkit::NSRectEdge::MaxY);
    // After showing: moving the editor into the popover drops its selection.
    if (popoverView_) popoverView_->setSelectedLayers(layers_);
  });
}

}  // namespace zelto
