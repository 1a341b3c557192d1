/*
 * Loads, caches and shows an image view's picture. A load resolves the wanted name (the data's
 * first, then the model's) through the delegate to a path. It renders SVG at the current size and
 * reads other files through a process-wide least-recently-used cache keyed by path. The completion
 * then applies content mode and tint, or the default image on failure. Each load stores a fresh
 * token and completions compare it; asset notifications empty the cache and refresh every view,
 * and frame changes re-render SVG or ask the delegate for a larger file.
 */
#include "plugin/preview/image_view.h"

#include <cmath>
#include <filesystem>
#include <list>
#include <map>
#include <optional>

#include "platform/appkit/color.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/app_document.h"
#include "plugin/model/color.h"
#include "plugin/ui/image_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TDImageView, appkit::NSImageView, "contentMode", "setContentMode:")
RT_DEFINE_CLASS(TDUIImageView, TDUIView, "refreshImage:", "loadImage", "reloadImage", "wantedImageNameOrURL",
                "loadImageFromFileOrUrlWithCompletion:", "loadImageUrl:withCompletion:", "setImageAndTint:",
                "setDefaultImage", "updateContentModeFromModel", "handleSizeChange", "currentImageSize")

// ---- the shared cache ----

namespace {

// Least recently used first out once the decoded sizes pass the limit.
class ImageCache {
 public:
  // A hit moves the path to the back of the order list, marking it most recently used.
  TDUIImageView::Image get(const std::string& path) {
    auto it = entries_.find(path);
    if (it == entries_.end()) return nullptr;
    order_.splice(order_.end(), order_, it->second.position);
    return it->second.image;
  }
  void put(const TDUIImageView::Image& image, const std::string& path) {
    if (!image) return;
    // An entry already under this path goes first, so its cost is not counted twice.
    remove(path);
    std::size_t cost = costOf(*image);
    order_.push_back(path);
    entries_[path] = {image, cost, std::prev(order_.end())};
    // Evicts from the front while over the limit but stops at one entry, which is the newest: a
    // single image costing 60,000,000 stays cached alone above the 52,428,800 limit.
    total_ += cost;
    while (total_ > TDUIImageView::kCacheCostLimit && order_.size() > 1) remove(order_.front());
  }
  void remove(const std::string& path) {
    auto it = entries_.find(path);
    if (it == entries_.end()) return;
    total_ -= it->second.cost;
    order_.erase(it->second.position);
    entries_.erase(it);
  }
  void clear() {
    entries_.clear();
    order_.clear();
    total_ = 0;
  }
  std::size_t total() const { return total_; }

 private:
  static std::size_t costOf(const appkit::NSImage& image) {
    // Four bytes per pixel: a 1000 by 500 bitmap costs 2,000,000. Without a bitmap, the point size
    // is used.
    if (const auto& bitmap = image.bitmap()) return std::size_t(bitmap->width()) * std::size_t(bitmap->height()) * 4;
    return std::size_t(image.size().width * image.size().height * 4);
  }
  struct Entry {
    TDUIImageView::Image image;
    std::size_t cost = 0;
    std::list<std::string>::iterator position;
  };
  std::map<std::string, Entry, std::less<>> entries_;
  std::list<std::string> order_;
  std::size_t total_ = 0;
};

// The document's assets changing empties the cache. A test that resets the
// notification centre resets this afterwards, which observes again.
void observeAssetsUpdates(ImageCache& cache) {
  // Kept across calls so that registering again first removes the earlier observer, and the cache
  // never has two.
  static std::optional<ns::NotificationCenter::Token> token;
  auto& center = ns::NotificationCenter::defaultCenter();
  if (token) center.removeObserver(*token);
  token = center.addObserver(TDUIViewAssetsUpdatedNotification, nullptr,
                             [&cache](const ns::Notification&) { cache.clear(); });
}

ImageCache& localImagesCache() {
  static auto* cache = [] {
    auto* made = new ImageCache;
    observeAssetsUpdates(*made);
    return made;
  }();
  return *cache;
}

void resetImageCache() {
  localImagesCache().clear();
  observeAssetsUpdates(localImagesCache());
}
[[maybe_unused]] const bool kResetImageCache = registerTestReset(&resetImageCache);

bool isWebAddress(const std::string& name) { return name.starts_with("http://") || name.starts_with("https://"); }
bool isSVG(const std::string& path) { return path.ends_with(".svg"); }

TDUIImageView::Image defaultImage() {
  static auto* image = new TDUIImageView::Image(tdImageNamed("EmptyImage"));
  return *image;
}

}  // namespace

TDUIImageView::Image TDUIImageView::cachedLocalImageForUrl(const std::string& path) {
  return localImagesCache().get(path);
}
void TDUIImageView::cacheLocalImage(const Image& image, const std::string& path) {
  localImagesCache().put(image, path);
}
void TDUIImageView::clearCachedLocalImageForUrl(const std::string& path) { localImagesCache().remove(path); }
std::size_t TDUIImageView::cachedCostForTesting() { return localImagesCache().total(); }

// ---- the inner view ----

void TDImageView::setFrame(const gfx::Rect& frame) {
  // A frame of {NaN, 0, 40, NaN} is set as {1, 0, 40, 1}.
  auto fix = [](double v) { return std::isnan(v) ? 1.0 : v; };
  NSImageView::setFrame({fix(frame.x), fix(frame.y), fix(frame.width), fix(frame.height)});
}

void TDImageView::drawRect(gfx::Context& context, const gfx::Rect&) {
  if (image()) zelto::drawInRect(*image(), context, bounds(), contentMode);
}

// ---- making ----

TDUIImageView::~TDUIImageView() {
  if (assetsObserver_) ns::NotificationCenter::defaultCenter().removeObserver(assetsObserver_);
}

void TDUIImageView::initWithModel(const TDModelViewPtr& model) {
  // setDefaultImage dereferences imageView(), so the inner view is set first.
  setInternalView(std::make_shared<TDImageView>());
  setDefaultImage();
  localImagesCache();  // the cache empties itself before the views reload
  // Held weakly so the observer block does not keep the view alive; the destructor removes the
  // observer.
  std::weak_ptr<TDUIImageView> weak = std::static_pointer_cast<TDUIImageView>(shared_from_this());
  assetsObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
      TDUIViewAssetsUpdatedNotification, nullptr, [weak](const ns::Notification&) {
        if (auto self = weak.lock()) self->refreshImage();
      });
  // Set before and again after the base defaults, so optionalNewContainer never takes an image
  // view as a drop container.
  canContainViews = false;
  TDUIView::initWithModel(model);
}

void TDUIImageView::fillDefaultValues() {
  TDUIView::fillDefaultValues();
  canContainViews = false;
}

std::shared_ptr<TDImageView> TDUIImageView::imageView() const {
  return std::dynamic_pointer_cast<TDImageView>(internalView());
}

const TDModelImageView* TDUIImageView::imageModel() const {
  return dynamic_cast<const TDModelImageView*>(representedModel().get());
}

// ---- updates ----

void TDUIImageView::updateFromModel() {
  TDUIView::updateFromModel();
  if (!shouldUseAnimator()) loadImage();
}

void TDUIImageView::updateFromData() {
  auto m = representedModel();
  // Without a data field path, or with an empty one, data never picks the image.
  if (!m || !m->relatedDataField || m->relatedDataField->empty()) return;
  rt::Value data = relevantData();
  auto value = data.isNull() ? std::nullopt : objectForPath(data, *m->relatedDataField);
  if (value && value->isNull()) value.reset();
  // A null counts as no value; with no value and no earlier data image, the model's image already
  // applies.
  if (!value && !dataImageFileOrUrl_) return;
  if (value)
    dataImageFileOrUrl_ = value->isString() ? value->string() : value->description();
  else
    dataImageFileOrUrl_.reset();  // the model's own image applies again
  loadImage();
}

std::optional<std::string> TDUIImageView::wantedImageNameOrURL() const {
  if (dataImageFileOrUrl_) return dataImageFileOrUrl_;
  if (auto* m = imageModel()) return m->imageName();
  return std::nullopt;
}

// ---- loading ----

void TDUIImageView::loadImage() {
  // Equal optionals, both empty included, mean the wanted name already shows. A failed load does
  // not record the wanted name, so the next call tries again.
  if (currentImageNameOrURL_ == wantedImageNameOrURL()) return;
  startLoad();
}

void TDUIImageView::reloadImage() {
  // Dropping the cached entry forces a fresh read from disk. Unlike loadImage, this always loads.
  if (currentImagePath_) clearCachedLocalImageForUrl(*currentImagePath_);
  startLoad();
}

void TDUIImageView::startLoad() {
  // A new object per load; only the completion whose token is still current applies its result.
  auto token = std::make_shared<rt::Object>();
  loadImageContext_ = token;
  std::weak_ptr<TDUIImageView> weak = std::static_pointer_cast<TDUIImageView>(shared_from_this());
  loadImageFromFileOrUrlWithCompletion([weak, token](const Image& image) {
    auto self = weak.lock();
    if (!self || self->loadImageContext_ != token) return;  // superseded
    if (image) {
      // Only a real image takes the model's content mode; the default image keeps mode 4 from
      // setDefaultImage.
      self->updateContentModeFromModel();
      self->setImageAndTint(image);
    } else {
      self->setDefaultImage();
    }
  });
}

void TDUIImageView::loadImageFromFileOrUrlWithCompletion(const Completion& completion) {
  auto wanted = wantedImageNameOrURL();
  // Completes at once with no image, leaving the current name and path as they were.
  if (!wanted || wanted->empty()) {
    completion(nullptr);
    return;
  }
  const std::string name = *wanted;
  if (isWebAddress(name)) {
    // An empty path makes handleSizeChange return at once for web images.
    currentImagePath_ = std::string();
    // A fetch may finish after a later load began: its result is dropped
    // whole, name included.
    std::weak_ptr<TDUIImageView> weak = std::static_pointer_cast<TDUIImageView>(shared_from_this());
    loadImageUrl(name, [weak, token = loadImageContext_, name, completion](const Image& image) {
      auto self = weak.lock();
      if (!self || self->loadImageContext_ != token) return;
      // A failed fetch clears the current name, so the next loadImage retries.
      self->currentImageNameOrURL_ = image ? std::optional<std::string>(name) : std::nullopt;
      completion(image);
    });
    return;
  }
  auto d = uiDelegate();
  if (!d) {
    completion(nullptr);
    return;
  }
  // Stored before any read, so a later reloadImage or handleSizeChange works from this path even
  // when the load fails.
  currentImagePath_ = d->pathToAssetWithName(name, TDAssetType::Image);
  const auto& path = currentImagePath_;
  if (path && isSVG(*path)) {
    // SVG bypasses the cache and is rendered at the current unrotated size; setFrame renders it
    // again when that size changes.
    auto image = renderSVG(*path);
    // A file that cannot be read is tried again when the assets change.
    if (image) currentImageNameOrURL_ = name;
    completion(image);
    return;
  }
  Image image = path ? cachedLocalImageForUrl(*path) : nullptr;
  if (!image) {
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!path || !std::filesystem::is_regular_file(*path, error)) {
      completion(nullptr);
      return;
    }
    auto read = TDImage::initWithContentsOfFile(*path);
    // A file that exists but does not decode counts as missing, so the
    // name is tried again when the assets change.
    if (!read || !read->bitmap() || read->size().width <= 0 || read->size().height <= 0) {
      completion(nullptr);
      return;
    }
    image = read;
    cacheLocalImage(image, *path);
  }
  // Reached by a cache hit or a fresh decode; the name is recorded before completing, so loadImage
  // treats it as shown.
  currentImageNameOrURL_ = name;
  completion(image);
}

// Completes synchronously with no image, so the default image shows and the current name is
// cleared.
void TDUIImageView::loadImageUrl(const std::string&, const Completion& completion) { completion(nullptr); }

TDUIImageView::Image TDUIImageView::renderSVG(const std::string& path) {
  return TDImage::initWithSVGFilePath(path, unrotatedFrame().size(), imageView());
}

// ---- showing ----

void TDUIImageView::setImageAndTint(const Image& image) {
  auto* m = imageModel();
  Image shown = image;
  // Tinting needs both the flag and a colour; otherwise the image, the default one included, is
  // shown untouched.
  if (image && m && m->isTintOn && m->tintColor)
    shown = imageTintedWithColor(*image, appkit::NSColor::withColor(colorFromModelColor(*m->tintColor)));
  imageView()->setImage(shown);
}

void TDUIImageView::setDefaultImage() {
  imageView()->contentMode = 4;
  setImageAndTint(defaultImage());
}

void TDUIImageView::updateContentModeFromModel() {
  auto* m = imageModel();
  if (!m) return;
  // The model numbers its modes differently from the inner view, so each is translated; unknown
  // values fall back to natural size.
  switch (m->imageMode) {
    case 1: imageView()->contentMode = 2; break;  // fill
    case 2: imageView()->contentMode = 1; break;  // fit
    case 3: imageView()->contentMode = 0; break;  // stretch
    default: imageView()->contentMode = 4; break;  // natural size, centred
  }
}

// ---- size ----

void TDUIImageView::setFrame(const gfx::Rect& frame) {
  // Taken before the base call, so only a real resize, not a move, reaches the work below.
  gfx::Size old = unrotatedFrame().size();
  TDUIView::setFrame(frame);
  if (auto inner = imageView()) inner->setFrame(bounds());
  if (unrotatedFrame().size() == old) return;
  auto d = uiDelegate();
  auto wanted = wantedImageNameOrURL();
  // Resolved from the wanted name; web addresses and empty names yield no path and go to
  // handleSizeChange.
  auto path = d && wanted && !wanted->empty() && !isWebAddress(*wanted)
                  ? d->pathToAssetWithName(*wanted, TDAssetType::Image)
                  : std::nullopt;
  if (path && isSVG(*path)) {
    if (auto image = renderSVG(*path)) setImageAndTint(image);
  } else {
    handleSizeChange();
  }
}

gfx::Size TDUIImageView::currentImageSize() const {
  auto inner = imageView();
  auto image = inner ? inner->image() : nullptr;
  if (!image) return {0, 0};
  if (const auto& bitmap = image->bitmap()) return {double(bitmap->width()), double(bitmap->height())};
  return image->size();
}

void TDUIImageView::handleSizeChange() {
  // Skips web images, unresolved paths, views being dragged and detached views.
  if (!currentImagePath_ || currentImagePath_->empty() || isDragging() || !superview()) return;
  gfx::Size image = currentImageSize(), b = bounds().size();
  // No reload while the image has at least as many pixels as points in both directions: a 300 by
  // 200 image in 250 by 250 bounds falls short in height, so the delegate is asked.
  if (image.width >= b.width && image.height >= b.height) return;
  auto d = uiDelegate();
  if (d && d->viewRequiresImageSize(*this, b, *currentImagePath_)) reloadImage();
}

void TDUIImageView::viewDidEndDragging(bool dragged) {
  // Captured before the base class handles the end of the drag; handleSizeChange skipped the
  // resize while dragging, so it runs once here.
  bool resized = isResizeDrag();
  TDUIView::viewDidEndDragging(dragged);
  if (resized) handleSizeChange();
}

}  // namespace zelto
