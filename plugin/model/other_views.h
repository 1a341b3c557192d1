#pragma once
// The small view kinds: each a view with a few fields and defaults of its
// own. Only images are drawn by the plug-in; the others travel as data to
// the consumers of the exported model.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "plugin/model/view.h"

namespace zelto {

class TDModelImageView : public TDModelView {
  ZELTO_MODEL(TDModelImageView)
 public:
  std::optional<std::string> fileName;  // the image file's name in the assets library
  // 0 centred at natural size, 1 fill keeping the aspect (cropped), 2 fit
  // inside keeping the aspect, 3 stretched.
  std::int32_t imageMode = 2;
  bool isTintOn = false;
  std::shared_ptr<TDModelColor> tintColor;

  void fillDefaultValues() override;

  // The image's name in the assets library.
  const std::string& imageName() const { return imageName_; }
  // Also names the view "Image: <name>" unless the user named it, or
  // "Image" for an empty name.
  void setImageName(std::string name);

 private:
  std::string imageName_;
};

class TDModelMapView : public TDModelView {
  ZELTO_MODEL(TDModelMapView)
 public:
  std::string address;  // the place shown

  void fillDefaultValues() override;
};

class TDModelVideoView : public TDModelView {
  ZELTO_MODEL(TDModelVideoView)
 public:
  // The link itself is the view's `videoURL`.
  std::string videoName;
  bool noControls = false;
  bool autoplay = false;
  bool allowFullScreen = true;
  bool loop = false;
  bool cover = false;

  void fillDefaultValues() override;
};

class TDModelWebView : public TDModelView {
  ZELTO_MODEL(TDModelWebView)
 public:
  std::string url;  // the page shown
  bool previewInEditor = false;

  void fillDefaultValues() override;
};

class TDModelBlurView : public TDModelView {
  ZELTO_MODEL(TDModelBlurView)
 public:
  bool isDark = false;

  void fillDefaultValues() override;
};

class TDModelGradientView : public TDModelView {
  ZELTO_MODEL(TDModelGradientView)
 public:
  std::shared_ptr<TDModelColor> color1;  // from
  std::shared_ptr<TDModelColor> color2;  // to

  void fillDefaultValues() override;
};

class TDModelSwitchView : public TDModelView {
  ZELTO_MODEL(TDModelSwitchView)
 public:
  bool defaultValue = true;  // on at start

  void fillDefaultValues() override;
  bool resizableWidth() const override { return false; }
  bool resizableHeight() const override { return false; }
};

class TDModelSliderView : public TDModelView {
  ZELTO_MODEL(TDModelSliderView)
 public:
  void fillDefaultValues() override;
  bool resizableHeight() const override { return false; }
};

class TDModelProgressView : public TDModelView {
  ZELTO_MODEL(TDModelProgressView)
 public:
  void fillDefaultValues() override;
  bool resizableHeight() const override { return false; }
};

// A website widget layer; its code is the view's `widgetSnippet`.
class TDModelWidget : public TDModelView {
  ZELTO_MODEL(TDModelWidget)
};

class TDModelCollectionView : public TDModelView {
  ZELTO_MODEL(TDModelCollectionView)
};

}  // namespace zelto
