#pragma once
// Toolbar items and table cell views: the small containers the plug-in
// styles (an item's image, a cell's text field and image view).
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
  const std::string& itemIdentifier() const { return identifier_; }
  const std::string& label() const { return label_; }
  void setLabel(std::string label) { label_ = std::move(label); }
  const std::shared_ptr<NSImage>& image() const { return image_; }
  void setImage(std::shared_ptr<NSImage> image) { image_ = std::move(image); }
  const std::shared_ptr<NSView>& view() const { return view_; }
  void setView(std::shared_ptr<NSView> view) { view_ = std::move(view); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

 private:
  std::string identifier_;
  std::string label_;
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
