/*
 * Fills a horizontal thumbnail strip from a folder. loadImagesInPath lists and decodes the
 * matching files on a global queue, then passes the images to layoutImages on the main run loop.
 * layoutImages rebuilds one row of bordered, rounded image views and sizes the strip.
 * updateContainingScrollView then centres a row narrower than the scroll view and makes the strip
 * the clip view's document. The background work holds the strip only weakly, and loadsPending_
 * counts loads whose images have not yet been laid out.
 */
#include "plugin/ui/thumbs_preview_view.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPThumbsPreviewView, appkit::NSView, "loadImagesInPath:filterNames:", "layoutImages:",
                "updateContainingScrollView", "containingScrollView", "imageViews")

namespace {

// Listing stops at the first error and keeps the names read so far, so a missing or unreadable
// folder gives an empty list.
std::vector<std::string> folderEntryNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
  return names;
}

}  // namespace

void TPThumbsPreviewView::loadImagesInPath(const std::string& folder,
                                           const std::optional<std::vector<std::string>>& filterNames) {
  // The work holds the strip weakly: a strip that goes away is never touched.
  std::weak_ptr<TPThumbsPreviewView> weakSelf = std::static_pointer_cast<TPThumbsPreviewView>(shared_from_this());
  // Copied by value, so the background work owns its own list of names.
  std::vector<std::string> wanted = filterNames.value_or(std::vector<std::string>{});
  // Raised here and lowered only in the main-run-loop block, which skips the decrement along with
  // the layout when the strip is gone.
  ++loadsPending_;
  ns::dispatchGlobal([weakSelf, folder, wanted] {
    std::vector<std::shared_ptr<appkit::NSImage>> images;
    for (const auto& name : folderEntryNames(folder)) {
      // Checked for each entry, so a strip released in the middle of listing stops decoding early
      // and nothing is posted back.
      if (weakSelf.expired()) return;  // nobody left to wait for it
      if (std::find(wanted.begin(), wanted.end(), name) == wanted.end()) continue;
      auto image = appkit::NSImage::imageWithContentsOfFile((std::filesystem::path(folder) / name).string());
      // Files that fail to decode or are not valid images are left out.
      if (image && image->isValid()) images.push_back(std::move(image));
    }
    ns::RunLoop::main().async([weakSelf, images] {
      if (auto self = weakSelf.lock()) {
        --self->loadsPending_;
        self->layoutImages(images);
      }
    });
  });
}

void TPThumbsPreviewView::layoutImages(const std::vector<std::shared_ptr<appkit::NSImage>>& images) {
  // Old thumbnails are removed first, so each load replaces the row instead of adding to it.
  for (const auto& view : imageViews_) view->removeFromSuperview();
  imageViews_.clear();
  auto window = this->window();
  // Outside a window there is no screen to divide by: one point.
  double borderWidth = window && window->backingScaleFactor() > 0 ? 1 / window->backingScaleFactor() : 1;
  auto borderColor = TPUITheme::sharedInstance()->panelControlBorder();
  double x = kMargin;
  for (const auto& image : images) {
    gfx::Size size = image->size();
    // Zero-height images are skipped so the width division below stays defined.
    if (size.height <= 0) continue;
    // Example: a 1600 by 900 image gives round(177.8) = 178 points wide, and a 3000 by 1000 image
    // gives 300, capped at 200. After a 178-wide thumbnail, x moves from 10 to 198.
    double w = std::min(kMaxThumbWidth, std::round(size.width * kThumbHeight / size.height));
    auto view = appkit::NSImageView::imageViewWithImage(image);
    view->setFrame({x, kMargin, w, kThumbHeight});
    addSubview(view);
    imageViews_.push_back(view);
    x += w + kMargin;
    setTnBorderColor(*view, borderColor);
    setTnBorderWidth(*view, borderWidth);
    setTnCornerRadius(*view, kCornerRadius);
  }
  auto scroll = containingScrollView();
  // Height follows the scroll view's bounds, or 0 without a scroll view; the width is the row's
  // end, trailing margin included.
  setFrameSize({x, scroll ? scroll->bounds().height : 0});
  updateContainingScrollView();
}

void TPThumbsPreviewView::updateContainingScrollView() {
  auto scroll = containingScrollView();
  if (!scroll) return;
  auto clip = scroll->contentView();
  if (!clip) return;
  if (scroll->frame().width > frame().width) {
    // Example: a 600-wide clip and a 398-wide strip move every thumbnail right by round(101) =
    // 101.
    double offset = std::round((clip->frame().width - frame().width) / 2);
    for (const auto& view : imageViews_) {
      gfx::Rect f = view->frame();
      view->setFrameOrigin({f.x + offset, f.y});
    }
    // Widening the strip to the scroll view's width makes the check above false on a later call,
    // so the thumbnails are not shifted twice.
    setFrameSize({scroll->frame().width, frame().height});
  }
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  clip->addSubview(self);
  clip->setDocumentView(self);
  clip->setBackgroundColor(tdBackgroundColor(*this));
}

}  // namespace zelto
