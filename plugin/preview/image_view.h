#pragma once
// The image live view: finds the file of the model's image name (or of a
// name taken from the preview's data) through its delegate, loads it into a
// process-wide cache, renders SVG at the view's size, tints it when asked
// and draws it by one of four content modes; until an image is found it
// shows the default image. Outgrowing its pixels, it asks its delegate for
// a sharper file and reloads.
//
// Loads complete within the call; a load token drops results of a load
// that another one superseded. Web addresses show the default image: the
// preview never fetches from the network.
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "plugin/model/other_views.h"
#include "plugin/preview/ui_view.h"

namespace zelto {

// Draws its image into its bounds by a content mode: 0 stretch, 1 fit,
// 2 fill, 4 natural size centred.
class TDImageView : public appkit::NSImageView {
  RT_CLASS(TDImageView)
 public:
  using NSImageView::NSImageView;
  int contentMode = 4;
  void awakeFromNib() override { contentMode = 4; }
  void setFrame(const gfx::Rect& frame) override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
};

class TDUIImageView : public TDUIView {
  RT_CLASS(TDUIImageView)
 public:
  using Image = std::shared_ptr<appkit::NSImage>;
  using Completion = std::function<void(const Image&)>;

  ~TDUIImageView() override;
  // Makes the inner view with the default image, then binds the model.
  void initWithModel(const TDModelViewPtr& model) override;
  void fillDefaultValues() override;

  std::shared_ptr<TDImageView> imageView() const;
  const std::optional<std::string>& currentImagePath() const { return currentImagePath_; }
  const std::optional<std::string>& dataImageFileOrUrl() const { return dataImageFileOrUrl_; }
  const std::optional<std::string>& currentImageNameOrURL() const { return currentImageNameOrURL_; }

  void updateFromModel() override;
  void updateFromData() override;
  void refreshImage() { loadImage(); }
  void loadImage();
  void reloadImage();
  std::optional<std::string> wantedImageNameOrURL() const;
  void loadImageFromFileOrUrlWithCompletion(const Completion& completion);
  // Web addresses: the preview fetches nothing and completes with no image.
  virtual void loadImageUrl(const std::string& url, const Completion& completion);
  void setImageAndTint(const Image& image);
  void setDefaultImage();
  void updateContentModeFromModel();
  void setFrame(const gfx::Rect& frame) override;
  void handleSizeChange();
  // The pixel size of the image shown (its first representation).
  gfx::Size currentImageSize() const;
  void viewDidEndDragging(bool dragged) override;

  // The shared cache of decoded files by path: costed by decoded size and
  // limited to 50 MiB, the least recently used going first; emptied when
  // the document's assets change.
  static Image cachedLocalImageForUrl(const std::string& path);
  static void cacheLocalImage(const Image& image, const std::string& path);
  static void clearCachedLocalImageForUrl(const std::string& path);
  static constexpr std::size_t kCacheCostLimit = 52'428'800;
  // Tests: the total cost held now.
  static std::size_t cachedCostForTesting();

 private:
  const TDModelImageView* imageModel() const;
  void startLoad();
  // An SVG file rendered at the view's current size.
  Image renderSVG(const std::string& path);

  std::optional<std::string> currentImagePath_;
  std::optional<std::string> dataImageFileOrUrl_;
  std::optional<std::string> currentImageNameOrURL_;
  rt::ObjectPtr loadImageContext_;
  std::uint64_t assetsObserver_ = 0;
};

}  // namespace zelto
