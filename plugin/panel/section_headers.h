#pragma once
// Three small views of the side panel that follow the selection: the
// home-page row, and the Flow and smart-layers section headers, which open
// their sections by themselves while there is something to show and close
// again only what they opened (a section the user opened stays open).
#include <functional>
#include <memory>

#include "plugin/panel/links_panel.h"
#include "plugin/panel/panel_sections.h"
#include "plugin/ui/panel_header.h"

namespace appkit {
class NSStackView;
}

namespace zelto {

// A check box making the selected artboard the home page of the exported
// site; hidden (with its separator) unless one artboard is selected.
class TPPanelSetHomeRow : public TPSingleLayerSection {
  RT_CLASS(TPPanelSetHomeRow)
 public:
  using TPSingleLayerSection::TPSingleLayerSection;

  // Outlets, weak.
  std::shared_ptr<appkit::NSTextField> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<appkit::NSButton> checkbox() const { return checkbox_.lock(); }
  std::shared_ptr<appkit::NSView> relatedBorder() const { return relatedBorder_.lock(); }
  std::shared_ptr<appkit::NSStackView> container() const { return container_.lock(); }
  void setOutlets(const std::shared_ptr<appkit::NSTextField>& title, const std::shared_ptr<appkit::NSButton>& checkbox,
                  const std::shared_ptr<appkit::NSView>& border, const std::shared_ptr<appkit::NSStackView>& container);
  // Told after the row changed height (the panel re-fits).
  void setExpantionDelegate(std::function<void()> didResize) { expantionDelegate_ = std::move(didResize); }

  // YES when the selected layer is an artboard marked as home page.
  bool hasContent() const { return hasContent_; }

  void setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  void updateForLayer();
  void checkboxPressed(const rt::ObjectPtr& sender);
  void hide(bool hidden);
  void updateContainingStacks();

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<appkit::NSTextField> titleLabel_;
  std::weak_ptr<appkit::NSButton> checkbox_;
  std::weak_ptr<appkit::NSView> relatedBorder_;
  std::weak_ptr<appkit::NSStackView> container_;
  std::function<void()> expantionDelegate_;
  bool hasContent_ = false;
};

class TPFlowPanelHeader : public TPPanelHeader {
  RT_CLASS(TPFlowPanelHeader)
 public:
  using TPPanelHeader::TPPanelHeader;

  void setRows(const std::shared_ptr<TPLinksPanel>& links, const std::shared_ptr<TPBreakpointsHeader>& breakpoints,
               const std::shared_ptr<TPPanelSetHomeRow>& homeRow);
  // Expands while a row has content; collapses only what it expanded.
  void updateForPanels();
  bool didAutoExpand() const { return didAutoExpand_; }

 private:
  std::weak_ptr<TPLinksPanel> linksPanel_;
  std::weak_ptr<TPBreakpointsHeader> breakpointsHeader_;
  std::weak_ptr<TPPanelSetHomeRow> setHomeRow_;
  bool didAutoExpand_ = false;
};

class TPSmartLayersPanelHeader : public TPPanelHeader {
  RT_CLASS(TPSmartLayersPanelHeader)
 public:
  using TPPanelHeader::TPPanelHeader;

  // Animation, hover, fixed, video, forms, widgets: the buttons whose
  // highlight tells that the selection carries their setting.
  void setButtons(const std::vector<std::shared_ptr<appkit::NSButton>>& buttons);
  bool hasHighlightedButtons() const;
  // `hasSelection`: the panel has a selection to judge.
  void updateForButtonsWithSelection(bool hasSelection);
  bool didAutoExpand() const { return didAutoExpand_; }

 private:
  std::vector<std::weak_ptr<appkit::NSButton>> buttons_;
  bool didAutoExpand_ = false;
};

}  // namespace zelto
