/*
 * Section views log every selection call into one process-wide list as "identifier.call" entries,
 * and a test reset empties that list. The animation header switches between a create button and an
 * edit/trash pair, and maps the timeline mode to the mode pop-up's item and back. When the user
 * picks a mode that differs from the selected layer's stored timeline type, the header asks in a
 * sheet before removing that layer's timeline data. Symbol instances are resolved to their master
 * first.
 */
#include "plugin/panel/panel_sections.h"

#include <algorithm>
#include <cctype>

#include "platform/appkit/alert.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "platform/sketch/symbol.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/host/layer_timeline.h"
#include "plugin/panel/panel_controller.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPSelectionSectionView, TPPropertiesViewBase, "setSelectedLayers:")
RT_DEFINE_CLASS(TPSelectionButton, appkit::NSButton, "setSelectedLayers:")
RT_DEFINE_CLASS(TPSingleLayerSection, appkit::NSView, "setSelectedLayer:")
RT_DEFINE_CLASS(TPPanelAnimationHeader, appkit::NSView, "showCreate", "showEdit", "setMode:", "mode", "modeChanged:")

namespace {

void resetSectionCalls() { sectionCalls().clear(); }
// Registered at static init, so the call log starts empty again between tests.
[[maybe_unused]] const bool kResetSectionCalls = registerTestReset(&resetSectionCalls);

// The count is written as text, e.g. three layers give "setSelectedLayers:3".
std::string countOf(const SectionLayers& layers) { return std::to_string(layers.size()); }

// The mode pop-up's items.
constexpr long kComponentItem = 0;
constexpr long kAnimationItem = 1;

}  // namespace

// A function-local static, built on first use and shared by every section, so entries from all
// sections stay in call order.
std::vector<std::string>& sectionCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void noteSectionCall(const appkit::NSView& section, const std::string& call) {
  // Entries look like "<identifier>.setSelectedLayers:2", so a section with an empty identifier
  // still logs, with nothing before the dot.
  sectionCalls().push_back(section.identifier() + "." + call);
}

void TPSelectionSectionView::setSelectedLayers(const SectionLayers& layers) {
  TPPropertiesViewBase::setSelectedLayers(layers);
  noteSectionCall(*this, "setSelectedLayers:" + countOf(layers));
}

void TPSelectionButton::setSelectedLayers(const SectionLayers& layers) {
  // Copied into the button's own storage; selectedLayers reads it back through livingObjects
  // instead of returning the stored vector.
  layers_.assign(layers.begin(), layers.end());
  noteSectionCall(*this, "setSelectedLayers:" + countOf(layers));
}

SectionLayers TPSelectionButton::selectedLayers() const {
  return livingObjects(layers_);
}

void TPSingleLayerSection::setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  layer_ = layer;
  // A null layer is logged as "nil", so clearing the selection still leaves an entry.
  noteSectionCall(*this, std::string("setSelectedLayer:") + (layer ? layer->name() : "nil"));
}

void TPPanelAnimationHeader::setOutlets(const std::shared_ptr<appkit::NSPopUpButton>& modeButton,
                                        const std::shared_ptr<appkit::NSButton>& createButton,
                                        const std::shared_ptr<appkit::NSButton>& editButton,
                                        const std::shared_ptr<appkit::NSButton>& trashButton) {
  mode_ = modeButton;
  create_ = createButton;
  edit_ = editButton;
  trash_ = trashButton;
}

// Edit and trash are hidden first; the create button is then shown and enabled only if it exists.
void TPPanelAnimationHeader::showCreate() {
  tpProtect("-[TPPanelAnimationHeader showCreate]", [&] {
    setHiddenIfChanged(editButton(), true);
    setHiddenIfChanged(trashButton(), true);
    if (auto create = createButton()) {
      setHiddenIfChanged(create, false);
      create->setEnabled(true);
    }
  });
}

void TPPanelAnimationHeader::showEdit() {
  tpProtect("-[TPPanelAnimationHeader showEdit]", [&] {
    setHiddenIfChanged(editButton(), false);
    setHiddenIfChanged(trashButton(), false);
    setHiddenIfChanged(createButton(), true);
  });
}

void TPPanelAnimationHeader::setMode(long mode) {
  tpProtect("-[TPPanelAnimationHeader setMode:]", [&] {
    auto popup = modeButton();
    // Animation maps to item 1; every other mode maps to item 0. Selecting only on a difference
    // leaves an already-correct pop-up alone.
    const long item = mode == kTimelineModeAnimation ? kAnimationItem : kComponentItem;
    if (popup && popup->indexOfSelectedItem() != item) popup->selectItemAtIndex(item);
  });
}

long TPPanelAnimationHeader::mode() const {
  auto popup = modeButton();
  // The reverse mapping, where anything but item 1 (or a missing pop-up) reads as component mode.
  return popup && popup->indexOfSelectedItem() == kAnimationItem ? kTimelineModeAnimation : kTimelineModeComponent;
}

bool TPPanelAnimationHeader::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Only "modeChanged:" is handled here; every other action goes to NSView.
  if (action != "modeChanged:") return NSView::performAction(action, sender);
  modeChanged(sender);
  return true;
}

void TPPanelAnimationHeader::modeChanged(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelAnimationHeader modeChanged:]", [&] {
    auto document = TPHostAccess::currentDocument();
    const auto selection = document ? document->selectedLayers() : SectionLayers{};
    // Zero or several selected layers leave the pop-up's new choice without any prompt.
    if (selection.size() != 1) return;
    auto layer = selection.front();
    if (auto instance = std::dynamic_pointer_cast<sketch::MSSymbolInstance>(layer))
      if (auto master = instance->symbolMaster()) layer = master;
    const auto type = tp_timelineType(layer);
    // A layer with no timeline type has no data to remove, so nothing is asked.
    if (!type) return;
    const bool isAnimation = *type == "animation";
    // Example: a layer typed "animation" while the pop-up now shows item 0 gives mode() component,
    // so true differs from false and the user is asked to remove the Animation data.
    if (isAnimation == (mode() == kTimelineModeAnimation)) return;
    auto alert = std::make_shared<appkit::NSAlert>();
    alert->setIcon("osx_icon_forApp");
    alert->addButtonWithTitle("Yes");
    alert->addButtonWithTitle("Cancel");
    alert->setMessageText(isAnimation
                              ? "Would you like to remove all of your Animation data, in order to start as an Interaction?"
                              : "Would you like to remove all of your Interaction data, in order to start as an Animation?");
    // Both captures are weak so the open sheet keeps neither the header nor the layer alive.
    std::weak_ptr<TPPanelAnimationHeader> weakSelf = std::static_pointer_cast<TPPanelAnimationHeader>(shared_from_this());
    std::weak_ptr<sketch::MSLayer> weakLayer = layer;
    alert->beginSheetModalForWindow(window(), [weakSelf, weakLayer](long response) {
      tpProtect("-[TPPanelAnimationHeader modeChanged:]", [&] {
        if (response != appkit::NSAlertFirstButtonReturn) {
          // Puts the pop-up back on the layer's own mode.
          if (auto panel = TPPanelController::panelForCurrentWindow()) panel->updateTimelineButtonForSelection();
          return;
        }
        // The layer went away while the sheet was up: nothing to remove.
        auto target = weakLayer.lock();
        if (!target) return;
        tp_removeTimelineData(target);
        // The pop-up keeps the new choice, for the next creation.
        if (auto self = weakSelf.lock()) self->showCreate();
      });
    });
  });
}

}  // namespace zelto
