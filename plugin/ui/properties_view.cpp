/*
 * Implements the selection handling shared by the panel's property views, and the web view's
 * editing of the layer's "url" property. The base view holds its selection only as weak references
 * and returns the layers still alive. It stores properties whenever a text field it is delegate of
 * ends editing. The web subclass refreshes its link field on each new selection and writes the
 * field back through TPHostAccess.
 */
#include "plugin/ui/properties_view.h"

#include "platform/sketch/layer.h"
#include "plugin/foundation/collections.h"
#include "plugin/host/host_access.h"

namespace zelto {

RT_DEFINE_CLASS(TPPropertiesViewBase, appkit::NSStackView, "delegate", "setDelegate:", "selectedLayer",
                "setSelectedLayer:", "selectedLayers", "setSelectedLayers:", "updateForSelectedLayers",
                "storeProperties:", "control:textShouldEndEditing:", "removeFromSuperview")
RT_DEFINE_CLASS(TPPropertiesViewWebview, TPPropertiesViewBase, "linkField", "setLinkField:")

namespace {

constexpr const char* kURLProperty = "url";

}  // namespace

// ---- TPPropertiesViewBase ----

std::vector<std::shared_ptr<sketch::MSLayer>> TPPropertiesViewBase::selectedLayers() const {
  return livingObjects(selectedLayers_);
}

void TPPropertiesViewBase::setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  // Converted to weak references, so a layer deleted elsewhere drops out of selectedLayers()
  // instead of being kept alive.
  selectedLayers_.assign(layers.begin(), layers.end());
}

bool TPPropertiesViewBase::controlTextShouldEndEditing(appkit::NSControl&, appkit::NSTextView& fieldEditor) {
  // Returning true means a store never stops the user from leaving the field.
  storeProperties(fieldEditor.shared_from_this());
  return true;
}

void TPPropertiesViewBase::removeFromSuperview() {
  // Cleared before detaching, so a view that has left the tree holds no selection.
  selectedLayers_.clear();
  NSStackView::removeFromSuperview();
}

std::weak_ptr<appkit::NSTextFieldDelegate> TPPropertiesViewBase::asTextFieldDelegate() {
  // Aliasing constructor: the pointer shares ownership with the view but points at its delegate
  // base, so the weak result expires with the view. shared_from_this throws if the view is not yet
  // owned by a shared_ptr.
  auto self = std::static_pointer_cast<TPPropertiesViewBase>(shared_from_this());
  return std::shared_ptr<appkit::NSTextFieldDelegate>(self, static_cast<appkit::NSTextFieldDelegate*>(this));
}

// ---- TPPropertiesViewWebview ----

void TPPropertiesViewWebview::setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) {
  TPPropertiesViewBase::setSelectedLayers(layers);
  updateForSelectedLayers();
}

void TPPropertiesViewWebview::updateForSelectedLayers() {
  auto layers = selectedLayers();
  auto field = linkField();
  // With zero layers or several, the field keeps whatever it last showed.
  if (layers.size() != 1 || !field) return;
  rt::Value url = TPHostAccess::getZeltoModelProperty(kURLProperty, layers.front());
  // A missing or non-string value shows as an empty field.
  field->setStringValue(url.isString() ? url.string() : std::string());
}

void TPPropertiesViewWebview::storeProperties(const rt::ObjectPtr&) {
  auto layers = selectedLayers();
  // With zero layers or several, nothing is written.
  if (layers.size() != 1) return;
  auto field = linkField();
  TPHostAccess::setZeltoModelProperty(kURLProperty, field ? field->stringValue() : std::string(), layers.front());
}

}  // namespace zelto
