/*
 * Three panel views that follow the selection. The home row shows a checkbox for a selected
 * artboard and writes the home-page flag across the page's artboards. For any other layer it hides
 * itself and its border, then re-fits its stack and notifies the panel. The Flow header and the
 * smart-layers header each work out whether their rows have something to show and pass that to
 * followContent. followContent expands a collapsed section and remembers doing so, so that it
 * later collapses only sections it opened itself.
 */
#include "plugin/panel/section_headers.h"

#include "platform/appkit/stack_view.h"
#include "platform/appkit/text_field.h"
#include "platform/sketch/document.h"
#include "platform/sketch/layer.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/smart_layer_values.h"
#include "plugin/host/host_access.h"
#include "plugin/host/host_views.h"
#include "plugin/host/layer_predicates.h"
#include "plugin/ui/stack_fitting.h"

namespace zelto {

// Registers the three classes with the runtime, each with its selector names.
RT_DEFINE_CLASS(TPPanelSetHomeRow, TPSingleLayerSection, "updateForLayer", "checkboxPressed:", "hide:",
                "updateContainingStacks", "hasContent")
RT_DEFINE_CLASS(TPFlowPanelHeader, TPPanelHeader, "updateForPanels")
RT_DEFINE_CLASS(TPSmartLayersPanelHeader, TPPanelHeader, "updateForButtonsWithSelection:", "hasHighlightedButtons")

namespace {

// How long the home-page popups stay visible.
constexpr double kHomeMessageSeconds = 3.0;

// Opens the header's section while `content` holds and closes it when it no
// longer does, but only if the header opened it.
void followContent(TPPanelHeader& header, bool content, bool& didAutoExpand) {
  // Without an expand button there is nothing to open or close.
  auto button = header.expandButton();
  if (!button) return;
  if (content) {
    // A section that is already open is left alone and not marked auto-expanded, so it is never
    // collapsed automatically later.
    if (button->state() == appkit::NSControlStateValueOff) {
      button->expand();
      didAutoExpand = true;
    }
  } else if (didAutoExpand) {
    button->collapse();
    didAutoExpand = false;
  }
}

}  // namespace

// ---- home-page row ----

void TPPanelSetHomeRow::setOutlets(const std::shared_ptr<appkit::NSTextField>& title,
                                   const std::shared_ptr<appkit::NSButton>& checkbox,
                                   const std::shared_ptr<appkit::NSView>& border,
                                   const std::shared_ptr<appkit::NSStackView>& container) {
  titleLabel_ = title;
  checkbox_ = checkbox;
  relatedBorder_ = border;
  container_ = container;
}

void TPPanelSetHomeRow::setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  TPSingleLayerSection::setSelectedLayer(layer);
  updateForLayer();
}

void TPPanelSetHomeRow::updateForLayer() {
  tpProtect("-[TPPanelSetHomeRow updateForLayer]", [&] {
    // Reset first, so any layer that is not an artboard reports no content.
    hasContent_ = false;
    auto layer = selectedLayer();
    auto box = checkbox();
    if (tp_isArtboard(layer)) {
      if (auto title = titleLabel()) title->setAlphaValue(1.0);
      const bool home = tp_isAppRoot(layer);
      if (box) box->setState(home ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
      // Content is true only for the home artboard; the Flow header reads this flag.
      hasContent_ = home;
      hide(false);
    } else {
      if (box) box->setState(appkit::NSControlStateValueOff);
      hide(true);
    }
  });
}

void TPPanelSetHomeRow::checkboxPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPPanelSetHomeRow checkboxPressed:]", [&] {
    auto layer = selectedLayer();
    auto box = checkbox();
    // The checkbox is turned back off here, so a click without an artboard leaves it unchecked.
    if (!tp_isArtboard(layer)) {
      showPopupWithText("Please Select an Artboard to Set as Home Page", kHomeMessageSeconds);
      if (box) box->setState(appkit::NSControlStateValueOff);
      return;
    }
    if (box && box->state() == appkit::NSControlStateValueOn) {
      // Clears the flag on every artboard of the current page first, so at most one artboard there
      // stays marked as home.
      if (auto page = TPHostAccess::currentPage())
        for (const auto& artboard : page->artboards()) setTp_isAppRoot(artboard, false);
      setTp_isAppRoot(layer, true);
      showPopupWithText(layer->name() + " is now set as the Home page", kHomeMessageSeconds);
    } else {
      // Unchecking clears only this artboard's flag.
      setTp_isAppRoot(layer, false);
    }
  });
}

void TPPanelSetHomeRow::hide(bool hidden) {
  tpProtect("-[TPPanelSetHomeRow hide:]", [&] {
    // If visibility is unchanged, it returns early and skips the re-fit and the delegate call.
    if (isHidden() == hidden) return;
    setHidden(hidden);
    if (auto border = relatedBorder()) border->setHidden(hidden);
    updateContainingStacks();
  });
}

void TPPanelSetHomeRow::updateContainingStacks() {
  tpProtect("-[TPPanelSetHomeRow updateContainingStacks]", [&] {
    if (auto stack = container()) fitStackViewHeight(*stack);
    // The delegate runs after the stack is re-fitted, so the panel sees the new height.
    if (expantionDelegate_) expantionDelegate_();
  });
}

bool TPPanelSetHomeRow::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Only checkboxPressed: is handled here; every other action goes to the base section.
  if (action != "checkboxPressed:") return TPSingleLayerSection::performAction(action, sender);
  checkboxPressed(sender);
  return true;
}

// ---- Flow header ----

void TPFlowPanelHeader::setRows(const std::shared_ptr<TPLinksPanel>& links,
                                const std::shared_ptr<TPBreakpointsHeader>& breakpoints,
                                const std::shared_ptr<TPPanelSetHomeRow>& homeRow) {
  linksPanel_ = links;
  breakpointsHeader_ = breakpoints;
  setHomeRow_ = homeRow;
}

void TPFlowPanelHeader::updateForPanels() {
  noteSectionCall(*this, "updateForPanels");
  auto breakpoints = breakpointsHeader_.lock();
  auto links = linksPanel_.lock();
  auto home = setHomeRow_.lock();
  // Rows whose weak pointers have expired count as having no content.
  const bool content = (breakpoints && breakpoints->hasContent()) || (links && links->hasContent()) ||
                       (home && home->hasContent());
  followContent(*this, content, didAutoExpand_);
}

// ---- smart-layers header ----

void TPSmartLayersPanelHeader::setButtons(const std::vector<std::shared_ptr<appkit::NSButton>>& buttons) {
  // The buttons are stored weakly, so the header never keeps them alive; buttons that are gone
  // count as not highlighted.
  buttons_.assign(buttons.begin(), buttons.end());
}

bool TPSmartLayersPanelHeader::hasHighlightedButtons() const {
  for (const auto& weak : buttons_)
    if (auto button = weak.lock(); button && button->isHighlighted()) return true;
  return false;
}

void TPSmartLayersPanelHeader::updateForButtonsWithSelection(bool hasSelection) {
  noteSectionCall(*this, hasSelection ? "updateForButtonsWithSelection:YES" : "updateForButtonsWithSelection:NO");
  // Without a selection the section closes if it was auto-opened, even while buttons are still
  // highlighted.
  followContent(*this, hasSelection && hasHighlightedButtons(), didAutoExpand_);
}

}  // namespace zelto
