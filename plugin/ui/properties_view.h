#pragma once
// The base of the per-model-class property views that the side panel shows
// for the selected layers, and the web view's property view.
//
// Contract: a property view edits the layers the panel hands it and keeps
// none of them alive. As the delegate of its text fields it stores its
// properties whenever the user leaves a field (editing may always end).
// Leaving the view tree drops the selection.
#include <memory>
#include <vector>

#include "platform/appkit/stack_view.h"
#include "platform/appkit/text_field.h"

namespace sketch {
class MSLayer;
}

namespace zelto {

class TPPropertiesViewBase;

// The panel showing a property view. The base view sends neither call;
// subclasses do.
class TPPropertiesViewBaseDelegate {
 public:
  virtual ~TPPropertiesViewBaseDelegate() = default;
  virtual void propertiesViewShouldHide(TPPropertiesViewBase& view) { (void)view; }
  virtual void propertiesViewDidResize(TPPropertiesViewBase& view) { (void)view; }
};

class TPPropertiesViewBase : public appkit::NSStackView, public appkit::NSTextFieldDelegate {
  RT_CLASS(TPPropertiesViewBase)
 public:
  using NSStackView::NSStackView;

  std::shared_ptr<TPPropertiesViewBaseDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TPPropertiesViewBaseDelegate> delegate) { delegate_ = std::move(delegate); }
  // For views that edit a single layer.
  std::shared_ptr<sketch::MSLayer> selectedLayer() const { return selectedLayer_.lock(); }
  void setSelectedLayer(const std::shared_ptr<sketch::MSLayer>& layer) { selectedLayer_ = layer; }
  // The selection still alive, in the order it was set.
  std::vector<std::shared_ptr<sketch::MSLayer>> selectedLayers() const;
  virtual void setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers);

  // Hooks, empty here: refresh the controls from the selection; write the
  // controls' values into the selection.
  virtual void updateForSelectedLayers() {}
  virtual void storeProperties(const rt::ObjectPtr& sender) { (void)sender; }

  // Stores the properties (the field editor as sender) and lets editing end.
  bool controlTextShouldEndEditing(appkit::NSControl& control, appkit::NSTextView& fieldEditor) override;
  void removeFromSuperview() override;

  // This view as the delegate of its text fields.
  std::weak_ptr<appkit::NSTextFieldDelegate> asTextFieldDelegate();

 private:
  std::weak_ptr<TPPropertiesViewBaseDelegate> delegate_;
  std::weak_ptr<sketch::MSLayer> selectedLayer_;
  std::vector<std::weak_ptr<sketch::MSLayer>> selectedLayers_;
};

// The web view layer's properties: the address of the page it embeds,
// kept as the layer's model property "url".
class TPPropertiesViewWebview : public TPPropertiesViewBase {
  RT_CLASS(TPPropertiesViewWebview)
 public:
  using TPPropertiesViewBase::TPPropertiesViewBase;

  std::shared_ptr<appkit::NSTextField> linkField() const { return linkField_.lock(); }
  void setLinkField(const std::shared_ptr<appkit::NSTextField>& field) { linkField_ = field; }

  // Stores the layers and refreshes the view.
  void setSelectedLayers(const std::vector<std::shared_ptr<sketch::MSLayer>>& layers) override;
  // With exactly one layer selected: its stored "url" (empty when none)
  // into the field; otherwise the field is left as it is.
  void updateForSelectedLayers() override;
  // With exactly one layer selected: the field's text as its "url".
  void storeProperties(const rt::ObjectPtr& sender) override;

 private:
  std::weak_ptr<appkit::NSTextField> linkField_;
};

}  // namespace zelto
