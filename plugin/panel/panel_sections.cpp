#include "plugin/panel/panel_sections.h"

#include <algorithm>
#include <cctype>

#include "platform/sketch/layer.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"

namespace zelto {

RT_DEFINE_CLASS(TPSelectionSectionView, TPPropertiesViewBase, "setSelectedLayers:")
RT_DEFINE_CLASS(TPLinksPanel, TPSelectionSectionView, "hasContent")
RT_DEFINE_CLASS(TPSelectionButton, appkit::NSButton, "setSelectedLayers:")
RT_DEFINE_CLASS(TPStarlaneMoreButton, TPSelectionButton)
RT_DEFINE_CLASS(TPStarlaneObjectButton, TPSelectionButton, "isSelectedAnObject", "showMenuForRemove",
                "showMenuForCreateFormElement", "createVideo", "createWidget")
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

bool TPStarlaneObjectButton::isSelectedAnObject() const {
  std::string words = title();
  std::transform(words.begin(), words.end(), words.begin(), [](unsigned char c) { return std::tolower(c); });
  std::vector<std::string> kinds;
  if (words.find("video") != std::string::npos) kinds.push_back("TDModelVideoView");
  if (words.find("form") != std::string::npos) kinds.push_back("TDModelTextView");
  if (words.find("widget") != std::string::npos) kinds.push_back("TDModelWidget");
  const auto layers = selectedLayers();
  if (layers.empty() || kinds.empty()) return false;
  return std::all_of(layers.begin(), layers.end(), [&](const std::shared_ptr<sketch::MSLayer>& layer) {
    const rt::Value stored = TPHostAccess::valueForKey(kViewTypeKey, layer);
    return stored.isString() && std::find(kinds.begin(), kinds.end(), stored.string()) != kinds.end();
  });
}

void TPStarlaneObjectButton::showMenuForRemove() { noteSectionCall(*this, "showMenuForRemove"); }
void TPStarlaneObjectButton::showMenuForCreateFormElement() { noteSectionCall(*this, "showMenuForCreateFormElement"); }
void TPStarlaneObjectButton::createVideo() { noteSectionCall(*this, "createVideo"); }
void TPStarlaneObjectButton::createWidget() { noteSectionCall(*this, "createWidget"); }

void TPLinksContentOverlayView::createOverlayForCurrentDocument(long type) {
  sectionCalls().push_back("TPLinksContentOverlayView.createOverlayForCurrentDocument:" + std::to_string(type));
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
