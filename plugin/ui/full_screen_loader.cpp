/*
 * The loader's view tree is built in code and registered as a nib. addLoaderToWindow instantiates
 * it, stretches it over the content view, sets the title, adds it, fades it in and attaches it to
 * the window under a static key, which keeps it alive. The tag set in the constructor is what
 * blocks a second loader. dismiss drops both the registration and the tag before its fade, so a
 * new loader can appear at once. The fade-out's completion holds the loader strongly until it
 * removes itself.
 */
#include "plugin/ui/full_screen_loader.h"

#include "platform/appkit/animation.h"
#include "platform/appkit/image.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/context.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPFullScreenLoader, appkit::NSView, "dismiss", "fadeIn", "logoImage", "titleLabel",
                "progressIndicator")

namespace {

// The window's loader lives under this key, retained by the window.
const char kLoaderKey = 0;

// The mark over the title: a rounded square with the initial, drawn at any scale.
std::shared_ptr<appkit::NSImage> loaderLogo() {
  // The drawing block gets the point size and a scale, so the bitmap is rendered at that pixel
  // density; the corner radius is a quarter of the width, 16 points at 64.
  return appkit::NSImage::imageWithSize({64, 64}, [](gfx::Size points, int scale) {
    gfx::Bitmap bitmap = gfx::Bitmap::withPointSize(points, scale);
    gfx::Context context(bitmap);
    context.setFillColor(gfx::Color::fromRGB255(52, 92, 246));
    context.fillRoundedRect({0, 0, points.width, points.height}, points.width / 4);
    gfx::TextAttributes letter;
    // The letter is 60% of the height, 38.4 points at 64, set in a box 80% tall that is offset by
    // 14% of the height.
    letter.size = points.height * 0.6;
    letter.weight = gfx::FontWeight::Bold;
    letter.color = gfx::Color::white();
    letter.alignment = gfx::TextAlignment::Center;
    context.drawText("Z", letter, {0, points.height * 0.14, points.width, points.height * 0.8});
    return bitmap;
  });
}

// The nib's layout: logo, title and spinner centred, following the window's size.
std::vector<rt::ObjectPtr> buildLoaderNib(const rt::ObjectPtr&) {
  // Flexible margins on all four sides keep each subview's size and keep it centred as the loader
  // is resized.
  constexpr appkit::NSAutoresizingMaskOptions kCentred = appkit::NSViewMinXMargin | appkit::NSViewMaxXMargin |
                                                         appkit::NSViewMinYMargin | appkit::NSViewMaxYMargin;
  auto loader = std::make_shared<TPFullScreenLoader>(gfx::Rect{0, 0, 600, 400});
  loader->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);

  auto logo = appkit::NSImageView::imageViewWithImage(loaderLogo());
  // Positions are centred in the 600-wide design frame: logo x 268 = (600 − 64) / 2, title x 100 =
  // (600 − 400) / 2, spinner x 284 = (600 − 32) / 2.
  logo->setFrame({268, 230, 64, 64});
  auto title = appkit::NSTextField::labelWithString("");
  title->setFont(appkit::NSFont::systemFontOfSize(16, appkit::NSFont::Weight::Medium));
  title->setAlignment(appkit::NSTextAlignment::Center);
  title->setFrame({100, 186, 400, 24});
  auto spinner = std::make_shared<appkit::NSProgressIndicator>(gfx::Rect{284, 138, 32, 32});
  spinner->setStyle(appkit::NSProgressIndicatorStyle::Spinning);
  // Hidden until fadeIn starts it.
  spinner->setDisplayedWhenStopped(false);
  for (const auto& v : std::vector<std::shared_ptr<appkit::NSView>>{logo, title, spinner}) {
    v->setAutoresizingMask(kCentred);
    loader->addSubview(v);
  }
  loader->setLogoImage(logo);
  loader->setTitleLabel(title);
  loader->setProgressIndicator(spinner);
  return {loader};
}

}  // namespace

void registerFullScreenLoaderNib() { appkit::NSNib::registerNib("TPFullScreenLoader", buildLoaderNib); }

namespace {

// Registered again before every load: a registry cleared by tests or the
// host must not lose the loader.
std::shared_ptr<TPFullScreenLoader> loadLoaderFromNib() {
  registerFullScreenLoaderNib();
  return instantiateFromNib<TPFullScreenLoader>("TPFullScreenLoader");
}

}  // namespace

TPFullScreenLoader::TPFullScreenLoader(gfx::Rect frame) : NSView(frame) { setTag(kLoaderTag); }

void TPFullScreenLoader::addLoaderToWindow(const std::shared_ptr<appkit::NSWindow>& window, const std::string& title) {
  // Nothing is added for a null window, a window without a content view, or a content view that
  // already holds a tagged loader.
  auto content = window ? window->contentView() : nullptr;
  if (!content || content->viewWithTag(kLoaderTag)) return;
  auto loader = loadLoaderFromNib();
  if (!loader) return;
  // The content bounds replace the design frame; the autoresizing mask then follows later resizes.
  loader->setFrame(content->bounds());
  if (auto label = loader->titleLabel()) label->setStringValue(title);
  content->addSubview(loader);
  loader->fadeIn();
  setLoader(loader, window);
}

void TPFullScreenLoader::addTimelineLoaderToWindow(const std::shared_ptr<appkit::NSWindow>& window,
                                                   const std::string& title) {
  addLoaderToWindow(window, title);
}

void TPFullScreenLoader::removeLoaderForWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  if (auto loader = loaderForWindow(window)) loader->dismiss();
}

std::shared_ptr<TPFullScreenLoader> TPFullScreenLoader::loaderForWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  if (!window) return nullptr;
  return window->associated<std::shared_ptr<TPFullScreenLoader>>(&kLoaderKey);
}

void TPFullScreenLoader::setLoader(const std::shared_ptr<TPFullScreenLoader>& loader,
                                   const std::shared_ptr<appkit::NSWindow>& window) {
  if (!window) return;
  // An empty std::any clears the association, so the window stops retaining the old loader.
  window->setAssociatedObject(&kLoaderKey, loader ? std::any(loader) : std::any());
}

void TPFullScreenLoader::fadeIn() {
  setAlphaValue(0);
  // shared_from_this needs the loader to be owned by a shared_ptr, as the nib builder's
  // make_shared instance is.
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& context) {
    context.setDuration(kFadeInDuration);
    appkit::animator(self).setAlphaValue(1);
  });
  if (auto spinner = progressIndicator()) spinner->startAnimation(nullptr);
}

void TPFullScreenLoader::dismiss() {
  if (dismissing_) return;
  dismissing_ = true;
  auto self = std::static_pointer_cast<TPFullScreenLoader>(shared_from_this());
  // Only the loader that is still registered clears the registration, so dismissing an old loader
  // never detaches a newer one.
  if (auto window = this->window(); window && loaderForWindow(window) == self) setLoader(nullptr, window);
  // A fading loader no longer counts as the window's loader.
  setTag(0);
  std::shared_ptr<appkit::NSView> title = titleLabel();
  std::shared_ptr<appkit::NSView> logo = logoImage();
  appkit::NSAnimationContext::runAnimationGroup(
      [&](appkit::NSAnimationContext& context) {
        context.setDuration(kFadeOutDuration);
        appkit::animator(self).setAlphaValue(0);
        if (title) appkit::animator(title).setAlphaValue(0);
        if (logo) appkit::animator(logo).setAlphaValue(0);
      },
      [self] { self->removeFromSuperview(); });
}

void TPFullScreenLoader::drawRect(gfx::Context& context, const gfx::Rect&) {
  context.setFillColor(appkit::systemColors(*this).textBackground);
  context.fillRect(bounds());
}

}  // namespace zelto
