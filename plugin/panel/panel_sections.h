#pragma once
// The sections of the side panel that other tools fill in. Until they do,
// each keeps what the panel hands it and nothing more, so the panel's
// hand-over can run in full: the selection, the single layer, the header
// refreshes. Every hand-over is also noted, in order, in `sectionCalls`.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/control.h"
#include "plugin/ui/panel_header.h"
#include "plugin/panel/breakpoints_header.h"
#include "plugin/panel/constraints_editor.h"
#include "plugin/panel/pin_panel.h"
#include "plugin/panel/similar_artboards_button.h"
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

// Timeline modes, as the interactions editor numbers them.
inline constexpr long kTimelineModeAnimation = 0;  // a keyframe animation, type "animation"
inline constexpr long kTimelineModeComponent = 1;  // states and transitions, type "component"

// The header of the timeline section: create, or edit and trash, and the
// mode pop-up (item 0 component, item 1 keyframe animation). The panel sets
// its buttons and mode on every selection update and handles the three
// buttons; the header handles a change of mode, asking before it throws
// away a timeline of the other kind. Its controls belong to its view (the
// nib adds them); the header only points at them.
class TPPanelAnimationHeader : public appkit::NSView {
  RT_CLASS(TPPanelAnimationHeader)
 public:
  using NSView::NSView;
  void setOutlets(const std::shared_ptr<appkit::NSPopUpButton>& modeButton,
                  const std::shared_ptr<appkit::NSButton>& createButton,
                  const std::shared_ptr<appkit::NSButton>& editButton,
                  const std::shared_ptr<appkit::NSButton>& trashButton);
  void showCreate();
  void showEdit();
  // Mode 0 (keyframe animation) selects item 1, any other mode item 0.
  void setMode(long mode);
  // 0 while item 1 is selected, else 1 (no selection included).
  long mode() const;
  // The pop-up's action. The answer of the alert it may show arrives on a
  // later turn of the main run loop.
  void modeChanged(const rt::ObjectPtr& sender);

  std::shared_ptr<appkit::NSPopUpButton> modeButton() const { return mode_.lock(); }
  std::shared_ptr<appkit::NSButton> createButton() const { return create_.lock(); }
  std::shared_ptr<appkit::NSButton> editButton() const { return edit_.lock(); }
  std::shared_ptr<appkit::NSButton> trashButton() const { return trash_.lock(); }

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<appkit::NSPopUpButton> mode_;
  std::weak_ptr<appkit::NSButton> create_, edit_, trash_;
};

}  // namespace zelto
