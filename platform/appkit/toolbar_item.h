#pragma once
// Toolbar items and table cell views: the small containers the plug-in
// styles (an item's image, a cell's text field and image view).
//
// A toolbar item is pressed through `sendAction`, as a click would: an
// enabled item sends its action to its target (held weakly) through the
// application; a disabled one, or one without an action, sends nothing.
#include <memory>
#include <string>

#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"

namespace appkit {

class NSImage;

class NSToolbarItem : public rt::Object {
  RT_CLASS(NSToolbarItem)
 public:
  explicit NSToolbarItem(std::string identifier = "") : identifier_(std::move(identifier)) {}
  ~NSToolbarItem() override = default;
  const std::string& itemIdentifier() const { return identifier_; }
  const std::string& label() const { return label_; }
  void setLabel(std::string label) { label_ = std::move(label); }
  const std::shared_ptr<NSImage>& image() const { return image_; }
  void setImage(std::shared_ptr<NSImage> image) { image_ = std::move(image); }
  const std::shared_ptr<NSView>& view() const { return view_; }
  void setView(std::shared_ptr<NSView> view) { view_ = std::move(view); }
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool on) { enabled_ = on; }
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(std::string toolTip) { toolTip_ = std::move(toolTip); }
  rt::ObjectPtr target() const { return target_.lock(); }
  void setTarget(const rt::ObjectPtr& target) { target_ = target; }
  const std::string& action() const { return action_; }
  void setAction(std::string selector) { action_ = std::move(selector); }
  // A click on the item: answers whether the action was performed.
  bool sendAction();

 private:
  std::string identifier_;
  std::string label_;
  std::string toolTip_;
  std::weak_ptr<rt::Object> target_;
  std::string action_;
  std::shared_ptr<NSImage> image_;
  std::shared_ptr<NSView> view_;
  bool enabled_ = true;
};

// A row's cell: outlets to its text field and image view (weak: the cell's
// subviews own them).
class NSTableCellView : public NSView {
  RT_CLASS(NSTableCellView)
 public:
  using NSView::NSView;
  std::shared_ptr<NSTextField> textField() const { return textField_.lock(); }
  void setTextField(const std::shared_ptr<NSTextField>& field) { textField_ = field; }
  std::shared_ptr<NSImageView> imageView() const { return imageView_.lock(); }
  void setImageView(const std::shared_ptr<NSImageView>& view) { imageView_ = view; }
  const rt::Value& objectValue() const { return objectValue_; }
  void setObjectValue(rt::Value value) { objectValue_ = std::move(value); }

 private:
  std::weak_ptr<NSTextField> textField_;
  std::weak_ptr<NSImageView> imageView_;
  rt::Value objectValue_;
};

}  // namespace appkit
