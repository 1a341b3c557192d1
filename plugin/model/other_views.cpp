/*
 * Registers the persisted fields and starting values of the small view kinds. Each
 * ZELTO_DEFINE_MODEL names a kind's base, its key prefix and the fields it codes. Each
 * fillDefaultValues runs the base view's defaults first and then sets the kind's own name, size or
 * colours over them. The image's name is coded through accessors rather than a member, so decoding
 * it renames the view the same way an edit does. The controls start at fixed sizes, and the header
 * keeps those sizes from being resized.
 */
#include "plugin/model/other_views.h"

#include "plugin/model/text_properties.h"

namespace zelto {

// ---- image ----

using I = TDModelImageView;

ZELTO_DEFINE_MODEL(TDModelImageView, TDModelView, (ModelOptions{.prefix = "image"}), field("fileName", &I::fileName),
                   field<I>(
                       "imageName", [](const I& i) { return rt::Value(i.imageName()); },
                       [](I& i, const rt::Value& v) {
                         // A non-string value is refused with false and leaves the name as it was.
                         // A string goes through setImageName, so a decoded name also renames the
                         // view.
                         if (!v.isString()) return false;
                         i.setImageName(v.string());
                         return true;
                       }),
                   field("imageMode", &I::imageMode), field("isTintOn", &I::isTintOn),
                   field("tintColor", &I::tintColor))

void TDModelImageView::fillDefaultValues() {
  // The base defaults run first so that the lines below override the base's name and colour
  // instead of being overwritten by them.
  TDModelView::fillDefaultValues();
  viewName = "Image";
  // This goes through the setter, not the member. With an empty name, nameViewAfterText sets
  // viewName to the capitalised ID prefix, which replaces the name set just above.
  setImageName("");
  imageMode = 2;
  tintColor = TDModelColor::blackColor();
}

void TDModelImageView::setImageName(std::string name) {
  imageName_ = std::move(name);
  // The name is stored before this call, so the renaming sees the new name.
  nameViewAfterText(*this, imageName_);
}

// ---- map, video, web, blur, gradient ----

ZELTO_DEFINE_MODEL(TDModelMapView, TDModelView, (ModelOptions{.prefix = "map"}),
                   field("address", &TDModelMapView::address))

void TDModelMapView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "Map";
}

using Video = TDModelVideoView;

// `videoURL` is the view's own field listed again among the video's; the
// base keeps its first place, so the dictionary holds it once.
ZELTO_DEFINE_MODEL(TDModelVideoView, TDModelView, (ModelOptions{.prefix = "video"}),
                   field("videoName", &Video::videoName), field("videoURL", &Video::videoURL),
                   field("noControls", &Video::noControls), field("autoplay", &Video::autoplay),
                   field("allowFullScreen", &Video::allowFullScreen), field("loop", &Video::loop),
                   field("cover", &Video::cover))

void TDModelVideoView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "Video";
  // Videos start on a black background instead of the base view's colour.
  color = TDModelColor::blackColor();
}

ZELTO_DEFINE_MODEL(TDModelWebView, TDModelView, (ModelOptions{.prefix = "webView"}),
                   field("url", &TDModelWebView::url), field("previewInEditor", &TDModelWebView::previewInEditor))

void TDModelWebView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "WebView";
  // Web views start on white.
  color = TDModelColor::whiteColor();
}

ZELTO_DEFINE_MODEL(TDModelBlurView, TDModelView, (ModelOptions{.prefix = "blurView"}),
                   field("isDark", &TDModelBlurView::isDark))

void TDModelBlurView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "Blur";
}

ZELTO_DEFINE_MODEL(TDModelGradientView, TDModelView, (ModelOptions{.prefix = "gradient"}),
                   field("color1", &TDModelGradientView::color1), field("color2", &TDModelGradientView::color2))

void TDModelGradientView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "Gradient";
  // Both ends are black: the first is fully transparent (alpha 0) and the second is half opaque
  // (0.5). The default gradient therefore fades from clear to half-black.
  color1 = TDModelColor::colorWithRed(0, 0, 0, 0);
  color2 = TDModelColor::colorWithRed(0, 0, 0, 0.5f);
}

// ---- controls: fixed sizes ----

ZELTO_DEFINE_MODEL(TDModelSwitchView, TDModelView, (ModelOptions{.prefix = "switch"}),
                   field("defaultValue", &TDModelSwitchView::defaultValue))

void TDModelSwitchView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "Switch";
  // 51 by 31 points. The header marks both of these dimensions as not resizable.
  width = 51;
  height = 31;
}

ZELTO_DEFINE_MODEL(TDModelSliderView, TDModelView, (ModelOptions{.prefix = "slider"}))

void TDModelSliderView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  viewName = "Slider";
  // Only the height of 31 is fixed; the width of 150 is just a starting value.
  width = 150;
  height = 31;
}

ZELTO_DEFINE_MODEL(TDModelProgressView, TDModelView, (ModelOptions{.prefix = "progressBar"}))

void TDModelProgressView::fillDefaultValues() {
  TDModelView::fillDefaultValues();
  // Height 2 is fixed, and the width of 200 is only a start. The name here is lower-case, unlike
  // the other kinds' names.
  viewName = "progressBar";
  width = 200;
  height = 2;
}

// ---- kinds without fields of their own ----

ZELTO_DEFINE_MODEL(TDModelWidget, TDModelView, (ModelOptions{}))
ZELTO_DEFINE_MODEL(TDModelCollectionView, TDModelView, (ModelOptions{}))

}  // namespace zelto
