#pragma once
// The sections of the side panel that other tools fill in. Until they do,
// each keeps what the panel hands it and nothing more, so the panel's
// hand-over can run in full: the selection, the single layer, the header
// refreshes. Every hand-over is also noted, in order, in `sectionCalls`.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "plugin/ui/panel_header.h"
#include "plugin/panel/breakpoints_header.h"
#include "plugin/panel/constraints_editor.h"
#include "plugin/panel/pin_panel.h"
#include "plugin/ui/properties_view.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

using SectionLayers = std::vector<std::shared_ptr<sketch::MSLayer>>;

// "<identifier>.<call>" for each hand-over since the last reset.
std::vector<std::string>& sectionCalls();
void noteSectionCall(const appkit::NSView& section, const std::string& call);

// A section given the whole selection.
class TPSelectionSectionView : public TPPropertiesViewBase {
  RT_CLASS(TPSelectionSectionView)
 public:
  using TPPropertiesViewBase::TPPropertiesViewBase;
  void setSelectedLayers(const SectionLayers& layers) override;
};

class TPLinksPanel : public TPSelectionSectionView {
  RT_CLASS(TPLinksPanel)
 public:
  using TPSelectionSectionView::TPSelectionSectionView;
  bool hasContent() const { return false; }
};

// A button given the whole selection.
class TPSelectionButton : public appkit::NSButton {
  RT_CLASS(TPSelectionButton)
 public:
  using NSButton::NSButton;
  void setSelectedLayers(const SectionLayers& layers);
  SectionLayers selectedLayers() const;

 private:
  std::vector<std::weak_ptr<sketch::MSLayer>> layers_;
};
class TPStarlaneMoreButton : public TPSelectionButton {
  RT_CLASS(TPStarlaneMoreButton)
 public:
  using TPSelectionButton::TPSelectionButton;
};
// The video, form and widget tools; the words of its title ("video",
// "form", "widget") say which. What each click leads to is only noted.
class TPStarlaneObjectButton : public TPSelectionButton {
  RT_CLASS(TPStarlaneObjectButton)
 public:
  using TPSelectionButton::TPSelectionButton;
  // Every selected layer already is an object of the button's kind.
  bool isSelectedAnObject() const;
  void showMenuForRemove();
  void showMenuForCreateFormElement();
  void createVideo();
  void createWidget();
};

// The canvas link overlay; starting it is only noted, as
// "TPLinksContentOverlayView.createOverlayForCurrentDocument:<type>".
class TPLinksContentOverlayView {
 public:
  static void createOverlayForCurrentDocument(long type);
};

// A row or button given the single selected layer (or none). The home-page
// row and the Flow and smart-layers headers are in section_headers.h.
class TPSingleLayerSection : public appkit::NSView {
  RT_CLASS(TPSingleLayerSection)
 public:
  using NSView::NSView;
  void setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer);
  std::shared_ptr<sketch::MSLayer> selectedLayer() const { return layer_.lock(); }

 private:
  std::weak_ptr<sketch::MSLayer> layer_;
};
class TPSimilarArtboardsButton : public TPSingleLayerSection {
  RT_CLASS(TPSimilarArtboardsButton)
 public:
  using TPSingleLayerSection::TPSingleLayerSection;
};

// The component-timeline header: create, or edit and trash, and the mode.
class TPPanelAnimationHeader : public appkit::NSView {
  RT_CLASS(TPPanelAnimationHeader)
 public:
  explicit TPPanelAnimationHeader(gfx::Rect frame = {});
  void awakeFromNib() override;
  void showCreate();
  void showEdit();
  void setMode(long mode);
  // 0 Animation, 1 Interaction: the mode `setMode` set.
  long mode() const;
  const std::shared_ptr<appkit::NSButton>& createButton() const { return create_; }
  const std::shared_ptr<appkit::NSButton>& editButton() const { return edit_; }
  const std::shared_ptr<appkit::NSButton>& trashButton() const { return trash_; }
  const std::shared_ptr<appkit::NSSegmentedControl>& modeButton() const { return mode_; }

 private:
  std::shared_ptr<appkit::NSButton> create_, edit_, trash_;
  std::shared_ptr<appkit::NSSegmentedControl> mode_;
};

}  // namespace zelto
