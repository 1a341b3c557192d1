#pragma once
// A horizontal strip of screen thumbnails inside a scroll view: the images
// are listed and decoded off the main thread, then laid out in one row,
// 100 points high, centred when narrower than the scroll view.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/view.h"

namespace appkit {
class NSImage;
class NSImageView;
class NSScrollView;
}  // namespace appkit

namespace zelto {

class TPThumbsPreviewView : public appkit::NSView {
  RT_CLASS(TPThumbsPreviewView)
 public:
  static constexpr double kMargin = 10;
  static constexpr double kThumbHeight = 100;
  static constexpr double kMaxThumbWidth = 200;
  static constexpr double kCornerRadius = 2;

  using NSView::NSView;

  // Returns at once; the files of `folder` named in `filterNames` are laid
  // out in the folder's listing order once decoded.
  void loadImagesInPath(const std::string& folder, const std::optional<std::vector<std::string>>& filterNames);
  // Replaces the strip's thumbnails with these images, in order.
  void layoutImages(const std::vector<std::shared_ptr<appkit::NSImage>>& images);
  // Centres a short row and installs the strip as the scroll view's document.
  void updateContainingScrollView();

  std::shared_ptr<appkit::NSScrollView> containingScrollView() const { return containingScrollView_.lock(); }
  void setContainingScrollView(const std::shared_ptr<appkit::NSScrollView>& view) { containingScrollView_ = view; }
  const std::vector<std::shared_ptr<appkit::NSImageView>>& imageViews() const { return imageViews_; }
  // Whether pictures asked for are still being read off the main thread.
  bool isLoading() const { return loadsPending_ > 0; }
  void setImageViews(std::vector<std::shared_ptr<appkit::NSImageView>> views) { imageViews_ = std::move(views); }

 private:
  std::weak_ptr<appkit::NSScrollView> containingScrollView_;
  std::vector<std::shared_ptr<appkit::NSImageView>> imageViews_;
  int loadsPending_ = 0;  // main thread only
};

}  // namespace zelto
