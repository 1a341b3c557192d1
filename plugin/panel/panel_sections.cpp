#include "plugin/panel/panel_sections.h"

#include "platform/sketch/layer.h"
#include "plugin/foundation/test_reset.h"

namespace zelto {

RT_DEFINE_CLASS(TPSelectionSectionView, TPPropertiesViewBase, "setSelectedLayers:")
RT_DEFINE_CLASS(TPLinksPanel, TPSelectionSectionView, "hasContent")
RT_DEFINE_CLASS(TPSelectionButton, appkit::NSButton, "setSelectedLayers:")
RT_DEFINE_CLASS(TPStarlaneMoreButton, TPSelectionButton)
RT_DEFINE_CLASS(TPStarlaneObjectButton, TPSelectionButton)
RT_DEFINE_CLASS(TPSingleLayerSection, appkit::NSView, "setSelectedLayer:")
RT_DEFINE_CLASS(TPSimilarArtboardsButton, TPSingleLayerSection)
RT_DEFINE_CLASS(TPPanelAnimationHeader, appkit::NSView, "showCreate", "showEdit", "setMode:")

namespace {

void resetSectionCalls() { sectionCalls().clear(); }
[[maybe_unused]] const bool kReset = registerTestReset(&resetSectionCalls);

std::string countOf(const SectionLayers& layers) { return std::to_string(layers.size()); }

}  // namespace

std::vector<std::string>& sectionCalls() {
  static std::vector<std::string> calls;
  return calls;
}

void noteSectionCall(const appkit::NSView& section, const std::string& call) {
  sectionCalls().push_back(section.identifier() + "." + call);
}

void TPSelectionSectionView::setSelectedLayers(const SectionLayers& layers) {
  TPPropertiesViewBase::setSelectedLayers(layers);
  noteSectionCall(*this, "setSelectedLayers:" + countOf(layers));
}

void TPSelectionButton::setSelectedLayers(const SectionLayers& layers) {
  layers_.assign(layers.begin(), layers.end());
  noteSectionCall(*this, "setSelectedLayers:" + countOf(layers));
}

SectionLayers TPSelectionButton::selectedLayers() const {
  SectionLayers alive;
  for (const auto& weak : layers_)
    if (auto layer = weak.lock()) alive.push_back(layer);
  return alive;
}

void TPSingleLayerSection::setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) {
  layer_ = layer;
  noteSectionCall(*this, std::string("setSelectedLayer:") + (layer ? layer->name() : "nil"));
}

TPPanelAnimationHeader::TPPanelAnimationHeader(gfx::Rect frame)
    : NSView(frame),
      create_(appkit::NSButton::buttonWithTitle("Create")),
      edit_(appkit::NSButton::buttonWithTitle("Edit")),
      trash_(appkit::NSButton::buttonWithTitle("Delete")),
      mode_(std::make_shared<appkit::NSSegmentedControl>()) {
  mode_->setSegmentCount(2);
}

void TPPanelAnimationHeader::awakeFromNib() {
  for (const auto& view : std::vector<std::shared_ptr<appkit::NSView>>{create_, edit_, trash_, mode_}) addSubview(view);
  showCreate();
}

void TPPanelAnimationHeader::showCreate() {
  create_->setHidden(false);
  edit_->setHidden(true);
  trash_->setHidden(true);
}

void TPPanelAnimationHeader::showEdit() {
  create_->setHidden(true);
  edit_->setHidden(false);
  trash_->setHidden(false);
}

void TPPanelAnimationHeader::setMode(long mode) { mode_->setSelectedSegment(mode == 1 ? 0 : 1); }

long TPPanelAnimationHeader::mode() const { return mode_->selectedSegment() == 0 ? 1 : 0; }

}  // namespace zelto
