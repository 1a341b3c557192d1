/*
 * Resolves "model_class" names to model classes and decodes dictionaries into model objects. The
 * registry lists the model classes, and the name map is built from it on the first lookup. Before
 * handing a dictionary to TDModel::decodeModelFromDictionary, the static decode helpers make sure
 * a mapping is installed, installing the shared decoder when none is set.
 */
#include "plugin/model/decoder.h"

#include <unordered_map>

#include "plugin/model/action.h"
#include "plugin/model/animation_export_settings.h"
#include "plugin/model/animation_web.h"
#include "plugin/model/app.h"
#include "plugin/model/app_links.h"
#include "plugin/model/bar.h"
#include "plugin/model/color.h"
#include "plugin/model/constraint.h"
#include "plugin/model/data_list.h"
#include "plugin/model/event_listener.h"
#include "plugin/model/font.h"
#include "plugin/model/frame.h"
#include "plugin/model/hover.h"
#include "plugin/model/label.h"
#include "plugin/model/other_views.h"
#include "plugin/model/screen.h"
#include "plugin/model/span.h"
#include "plugin/model/stack.h"
#include "plugin/model/tab_bar.h"
#include "plugin/model/tab_bar_screen.h"
#include "plugin/model/table.h"
#include "plugin/model/text_view.h"
#include "plugin/model/theme.h"
#include "plugin/model/timeline.h"
#include "plugin/model/view.h"
#include "plugin/model/view_constraints.h"
#include "plugin/model/view_padding.h"
#include "plugin/model/view_state.h"

namespace zelto {
namespace {

// Every model class. Only these names resolve.
std::vector<const ModelClass*> makeRegistry() {
  // Adding a model class means adding it here; a class left out cannot be named by a document,
  // since lookup sees only this list.
  return {
      &TDModel::modelClass(),
      &TDModelViewConstraints::modelClass(),
      &TDModelConstraint::modelClass(),
      &TDModelViewPadding::modelClass(),
      &TDModelFrame::modelClass(),
      &TDModelColor::modelClass(),
      &TDModelFont::modelClass(),
      &TDModelBar::modelClass(),
      &TDModelTheme::modelClass(),
      &TDModelDataList::modelClass(),
      &TDModelAppLinks::modelClass(),
      &TDModelApp::modelClass(),
      &TPAnimationExportSettings::modelClass(),
      &TDModelHover::modelClass(),
      &TDModelAnimationWeb::modelClass(),
      &TDModelViewState::modelClass(),
      &TDModelAction::modelClass(),
      &TDModelActionPresentScreen::modelClass(),
      &TDModelActionDismissScreen::modelClass(),
      &TDModelActionScriptAnimation::modelClass(),
      &TDModelActionSelectTab::modelClass(),
      &TDModelActionCallAction::modelClass(),
      &TDModelActionReference::modelClass(),
      &TDModelSubmitAction::modelClass(),
      &TDModelAnimationTimeline::modelClass(),
      &TDModelAnimation::modelClass(),
      &TDModelEventListener::modelClass(),
      &TDModelView::modelClass(),
      &TDModelScreen::modelClass(),
      &TDModelTabBarScreen::modelClass(),
      &TDModelLabel::modelClass(),
      &TDModelTextView::modelClass(),
      &TDModelSpan::modelClass(),
      &TDModelImageView::modelClass(),
      &TDModelMapView::modelClass(),
      &TDModelVideoView::modelClass(),
      &TDModelWebView::modelClass(),
      &TDModelBlurView::modelClass(),
      &TDModelGradientView::modelClass(),
      &TDModelSwitchView::modelClass(),
      &TDModelSliderView::modelClass(),
      &TDModelProgressView::modelClass(),
      &TDModelTabBar::modelClass(),
      &TDModelTabBarItem::modelClass(),
      &TDModelWidget::modelClass(),
      &TDModelCollectionView::modelClass(),
      &TDModelTableView::modelClass(),
      &TDModelCellView::modelClass(),
      &TDModelStackView::modelClass(),
  };
}

}  // namespace

RT_DEFINE_CLASS(TDModelDecoder, rt::Object, "classForModelClassName:")

const std::vector<const ModelClass*>& TDModelDecoder::registeredClasses() {
  // Built once, on the first call, as a function-local static; C++ makes that first initialisation
  // thread-safe.
  static const std::vector<const ModelClass*> classes = makeRegistry();
  return classes;
}

std::shared_ptr<TDModelDecoder> TDModelDecoder::sharedInstance() {
  // One decoder for the whole process, created on the first call; later calls return the same
  // pointer.
  static const auto decoder = std::make_shared<TDModelDecoder>();
  // Registered whenever the model has no mapping, not only when made: once
  // the mapping was cleared, every decode would answer nothing for the rest
  // of the process. A mapping registered in its place is left alone.
  TDModel::setMappingIfNone(decoder);
  return decoder;
}

const ModelClass* TDModelDecoder::classForModelClassName(std::string_view name) const {
  // Keys are views of each class's name(); if two classes share a name, emplace keeps the earlier
  // one in registry order.
  static const std::unordered_map<std::string_view, const ModelClass*> byName = [] {
    std::unordered_map<std::string_view, const ModelClass*> map;
    for (const ModelClass* cls : registeredClasses()) map.emplace(cls->name(), cls);
    return map;
  }();
  auto it = byName.find(name);
  // A name outside the registry gives nullptr, whatever class of that name may exist elsewhere.
  return it == byName.end() ? nullptr : it->second;
}

ModelPtr TDModelDecoder::modelObjectFromDictionary(const rt::Value& dictionary) {
  // Acts only when no mapping is set; an existing mapping, the shared decoder or another, is used
  // as it is.
  if (!TDModel::mapping()) sharedInstance();
  // Anything other than a dictionary, such as an array or a string, yields nullptr without
  // decoding.
  if (!dictionary.isDictionary()) return nullptr;
  return TDModel::decodeModelFromDictionary(dictionary);
}

std::vector<ModelPtr> TDModelDecoder::modelArrayFromDictionaryArray(const rt::Value& dictionaries) {
  std::vector<ModelPtr> out;
  // Entries that do not decode are dropped, so the output can be shorter than the input and
  // positions need not line up: an input of three entries where the second fails gives two
  // objects.
  for (const auto& d : dictionaries.array())
    if (auto m = modelObjectFromDictionary(d)) out.push_back(std::move(m));
  return out;
}

}  // namespace zelto
