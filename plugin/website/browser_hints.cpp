/*
 * Shows two hints beside the website buttons, which are found through a callback. One is a
 * browser-shaped popup that fades in with an exported picture of an artboard and scrolls it when
 * it is taller than the page area. The other is a shimmering "preview in the browser" label. Both
 * views are built by code registered as nibs, made once and cached in a process-wide `Shared`,
 * which a test reset clears. The popup's `showing_` counter marks the newest request, so late
 * export blocks and animation completions from earlier requests do nothing.
 */
#include "plugin/website/browser_hints.h"

#include "platform/appkit/animation.h"
#include "platform/appkit/color.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/shimmer_view.h"
#include "platform/appkit/text_field.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/context.h"
#include "platform/sketch/layer.h"
#include "plugin/export/tp_export.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPBrowserPreviewPopup, appkit::NSView, "showHintForCurrentWindowAndArtboard:", "showImage:",
                "isVisible", "hide")
RT_DEFINE_CLASS(TPPreviewShimmerHint, appkit::NSView, "showHintForCurrentWindow", "isVisible", "hide")

namespace {

constexpr const char* kPopupNib = "TPBrowserPreviewPopup";
constexpr const char* kShimmerNib = "TPPreviewShimmerHint";

// The popup's nib: a browser window with a title bar over the page area,
// and below it a small arrow pointing down at the buttons. The popup stands
// 9 points right of the buttons and 10 below their top: the window's right
// edge lies that margin in, so it lines up with theirs, and the arrow
// fills the bottom.
constexpr gfx::Size kPopupSize{300, 236};
constexpr double kRightMargin = 9;
constexpr double kArrowHeight = 10;
constexpr double kTitleBarHeight = 26;
// With these numbers the page area starts at (6, 16) and is 300 − 9 − 12 = 279 wide and 236 − 10 −
// 26 − 10 = 190 tall.
constexpr gfx::Rect kPageArea{6, kArrowHeight + 6, kPopupSize.width - kRightMargin - 12,
                              kPopupSize.height - kArrowHeight - kTitleBarHeight - 10};

constexpr double kFadeDuration = 0.2;
// Seconds of scrolling per page-area height of picture.
constexpr double kScrollSecondsPerPage = 3;

// The cached popup and shimmer views, and the callback that locates the buttons; all are empty
// until first use.
struct Shared {
  std::shared_ptr<TPBrowserPreviewPopup> popup;
  std::shared_ptr<TPPreviewShimmerHint> shimmer;
  std::function<TPWebsiteButtonsPlace()> finder;
};
Shared& shared() {
  static Shared instances;
  return instances;
}
// Detaches both views before clearing, so a test leaves no stale subviews in a window.
void resetShared() {
  if (auto popup = shared().popup) popup->removeFromSuperview();
  if (auto shimmer = shared().shimmer) shimmer->removeFromSuperview();
  shared() = {};
}
[[maybe_unused]] const bool kResetShared = registerTestReset(&resetShared);

// Without a finder the place is empty, so both hints decline to show.
TPWebsiteButtonsPlace websiteButtons() { return shared().finder ? shared().finder() : TPWebsiteButtonsPlace{}; }

std::vector<rt::ObjectPtr> buildPopup(const rt::ObjectPtr&) {
  auto popup = std::make_shared<TPBrowserPreviewPopup>(gfx::Rect{{0, 0}, kPopupSize});
  popup->setIdentifier("browserPreviewPopup");
  auto page = std::make_shared<appkit::NSView>(kPageArea);
  page->setIdentifier("browserViewport");
  // Clipping hides the part of a tall picture outside the page area while it scrolls.
  page->setClipsToBounds(true);
  setTdBackgroundColor(*page, appkit::NSColor::whiteColor());
  auto content = std::make_shared<appkit::NSImageView>(gfx::Rect{0, 0, kPageArea.width, kPageArea.height});
  content->setIdentifier("browserContent");
  // Scaling each axis independently needs the frame to keep the picture's aspect ratio;
  // `showImage` resizes the frame to ensure that.
  content->setImageScaling(appkit::NSImageScaling::AxesIndependently);
  page->addSubview(content);
  popup->addSubview(page);
  popup->setBrowserContent(content);
  return {popup};
}

std::vector<rt::ObjectPtr> buildShimmerHint(const rt::ObjectPtr&) {
  auto hint = std::make_shared<TPPreviewShimmerHint>(gfx::Rect{8, 2, 224, 24});
  hint->setIdentifier("previewShimmerHint");
  auto label = appkit::NSTextField::labelWithString("Preview your site in the browser");
  label->setAlignment(appkit::NSTextAlignment::Center);
  label->setFont(appkit::NSFont::systemFontOfSize(11, appkit::NSFont::Weight::Medium));
  auto shimmer = std::make_shared<appkit::ShimmerView>(gfx::Rect{0, 3, 224, 18});
  shimmer->addSubview(label);
  hint->addSubview(shimmer);
  hint->setOutlets(label, shimmer);
  return {hint};
}

template <class T>
std::shared_ptr<T> loadOnce(std::shared_ptr<T>& slot, const char* nib, appkit::NSNib::Builder build) {
  // Later calls return the cached view. If instantiation fails, the slot stays null and the next
  // call tries again.
  if (slot) return slot;
  // Registers the builder only when the nib is absent, so `sharedInstance` works even without
  // `registerBrowserHintNibs`.
  if (!appkit::NSNib::nibNamed(nib)) appkit::NSNib::registerNib(nib, std::move(build));
  slot = instantiateFromNib<T>(nib);
  return slot;
}

// Sets at once, ending a running animation of the same property.
void setAlphaAtOnce(const std::shared_ptr<appkit::NSView>& view, double alpha) {
  appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& context) {
    context.setDuration(0);
    appkit::animator(view).setAlphaValue(alpha);
  });
}

void setFrameAtOnce(const std::shared_ptr<appkit::NSView>& view, const gfx::Rect& frame) {
  appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& context) {
    context.setDuration(0);
    appkit::animator(view).setFrame(frame);
  });
}

}  // namespace

// Registers both builders under their nib names ahead of use.
void registerBrowserHintNibs() {
  appkit::NSNib::registerNib(kPopupNib, buildPopup);
  appkit::NSNib::registerNib(kShimmerNib, buildShimmerHint);
}

void setWebsiteButtonsFinder(std::function<TPWebsiteButtonsPlace()> finder) { shared().finder = std::move(finder); }

// ---- the browser popup ----

std::shared_ptr<TPBrowserPreviewPopup> TPBrowserPreviewPopup::sharedInstance() {
  return tpProtect("+[TPBrowserPreviewPopup sharedInstance]", std::shared_ptr<TPBrowserPreviewPopup>(),
                   [] { return loadOnce(shared().popup, kPopupNib, buildPopup); });
}

void TPBrowserPreviewPopup::hide() {
  tpProtect("-[TPBrowserPreviewPopup hide]", [&] { removeFromSuperview(); });
}

bool TPBrowserPreviewPopup::showHintForCurrentWindowAndArtboard(const std::shared_ptr<sketch::MSLayer>& artboard) {
  return tpProtect("-[TPBrowserPreviewPopup showHintForCurrentWindowAndArtboard:]", false, [&] {
    // A new request number; the block below only acts if no later request has replaced it.
    const unsigned showing = ++showing_;
    auto self = std::static_pointer_cast<TPBrowserPreviewPopup>(shared_from_this());
    removeFromSuperview();
    // Starts invisible and detached, so `showImage` can fade it in from zero.
    setAlphaAtOnce(self, 0);

    const TPWebsiteButtonsPlace place = websiteButtons();
    auto window = place.panelView ? place.panelView->window() : nullptr;
    auto host = window ? window->contentView() : nullptr;
    // Returns false when there is no finder, no buttons view or no window content view to attach
    // to.
    if (!place.buttons || !host) return false;
    const gfx::Rect anchor = place.buttons->convertRectToView(place.buttons->bounds(), host.get());
    const gfx::Size size = frame().size();
    // The 9 and 10 equal `kRightMargin` and `kArrowHeight`. For buttons with maxX 500 and a width
    // of 300, x is 209, so the window's right edge lands at 509 − 9 = 500, flush with the buttons.
    setFrameOrigin({anchor.maxX() - size.width + 9, anchor.maxY() - 10});
    setWantsLayer(true);
    host->addSubview(self);

    auto page = TPHostAccess::currentPage();
    const auto artboards = page ? page->artboards() : std::vector<std::shared_ptr<sketch::MSArtboardGroup>>{};
    // A page without artboards leaves nothing to picture, so the call reports false.
    if (artboards.empty()) return false;
    std::shared_ptr<sketch::MSLayer> shown = artboard ? artboard : artboards.front();
    const float width = static_cast<float>(shown->frame().width);
    // Exports at the page area's width. For example, a 1440-point artboard in the 279-point area
    // gives a scale of about 0.194; a zero width falls back to 1.
    const float scale = browserContent_ && width > 0 ? static_cast<float>(browserContent_->frame().width) / width : 1;

    // The host document is only touched on the main thread: the picture is
    // made a turn later, not on a queue of its own.
    std::weak_ptr<TPBrowserPreviewPopup> weakSelf = self;
    std::weak_ptr<sketch::MSLayer> weakArtboard = shown;
    ns::RunLoop::main().async([weakSelf, weakArtboard, showing, scale] {
      tpProtect("-[TPBrowserPreviewPopup showHintForCurrentWindowAndArtboard:]_block_invoke", [&] {
        auto popup = weakSelf.lock();
        auto board = weakArtboard.lock();
        // Skips the export when the popup or artboard is gone or a newer request has started.
        if (!popup || !board || popup->showing_ != showing) return;
        const auto path = TPExport::exportArtboard(board, scale);
        auto image = path ? appkit::NSImage::imageWithContentsOfFile(*path) : nullptr;
        if (image && image->size().width != 0) popup->showImage(image);
      });
    });
    return true;
  });
}

void TPBrowserPreviewPopup::showImage(const std::shared_ptr<appkit::NSImage>& image) {
  tpProtect("-[TPBrowserPreviewPopup showImage:]", [&] {
    auto content = browserContent_;
    auto viewport = content ? content->superview() : nullptr;
    // Ignores a missing picture, a missing image view or viewport, or a zero width.
    if (!image || !content || !viewport || image->size().width <= 0) return;
    // A picture shown since supersedes a pending one and ends its scroll.
    const unsigned showing = ++showing_;
    content->setImage(image);
    const gfx::Rect was = content->frame();
    // Keeps the aspect ratio at the page width. For example, a 279 × 1000 picture stays 1000 tall,
    // and it is placed at y = 190 − 1000 = −810, so its top meets the top of the page area.
    const double height = image->size().height / image->size().width * was.width;
    const double viewportHeight = viewport->frame().height;
    // Tops of picture and page area meet.
    setFrameAtOnce(content, {was.x, viewportHeight - height, was.width, height});
    setTdBackgroundColor(*content, appkit::NSColor::whiteColor());

    auto self = std::static_pointer_cast<TPBrowserPreviewPopup>(shared_from_this());
    std::weak_ptr<TPBrowserPreviewPopup> weakSelf = self;
    appkit::NSAnimationContext::runAnimationGroup(
        [&](appkit::NSAnimationContext& context) {
          context.setDuration(kFadeDuration);
          appkit::animator(self).setAlphaValue(1.0);
        },
        [weakSelf, showing] {
          auto popup = weakSelf.lock();
          if (!popup || popup->showing_ != showing) return;
          auto picture = popup->browserContent_;
          auto area = picture ? picture->superview() : nullptr;
          // A picture no taller than the page area stays put.
          if (!area || !(area->frame().height < picture->frame().height)) return;
          // Bottoms meet: the page scrolls past inside the frame.
          const gfx::Rect from = picture->frame();
          appkit::NSAnimationContext::runAnimationGroup([&](appkit::NSAnimationContext& context) {
            // Three seconds per page-area height: 1000 points of picture in a 190-point area
            // scroll for about 15.8 seconds.
            context.setDuration(kScrollSecondsPerPage * from.height / area->frame().height);
            appkit::animator(picture).setFrame({from.x, 0, from.width, from.height});
          });
        });
  });
}

// The browser frame: a rounded window with a grey title bar holding three
// dots and an address field, and an arrow below it.
void TPBrowserPreviewPopup::drawRect(gfx::Context& context, const gfx::Rect&) {
  const gfx::Rect b = bounds();
  // The window body leaves the arrow's strip at the bottom and the margin on the right, matching
  // `kPageArea`.
  const gfx::Rect body{b.x, b.y + kArrowHeight, b.width - kRightMargin, b.height - kArrowHeight};
  const gfx::Color chrome = gfx::Color::fromWhite255(232);
  context.setFillColor(chrome);
  context.fillRoundedRect(body, 8);
  // The arrow is a triangle 16 points wide under the body, with its tip 38 points in from the
  // body's right edge at the bottom of the view.
  context.moveTo({body.maxX() - 46, body.y});
  context.lineTo({body.maxX() - 30, body.y});
  context.lineTo({body.maxX() - 38, b.y});
  context.closePath();
  context.fillPath();
  context.strokeRoundedRect(body.insetBy(0.5, 0.5), 8, 1, gfx::Color::fromWhite255(190));
  // Centres the 9-point dots in the title bar, which is 26 tall, 15 points apart.
  const double dotsY = body.maxY() - kTitleBarHeight / 2 - 4.5;
  const gfx::Color dots[] = {gfx::Color::fromRGB255(255, 95, 87), gfx::Color::fromRGB255(254, 188, 46),
                             gfx::Color::fromRGB255(40, 200, 64)};
  for (int i = 0; i < 3; ++i) {
    context.setFillColor(dots[i]);
    context.fillEllipse({body.x + 12 + i * 15, dotsY, 9, 9});
  }
  context.setFillColor(gfx::Color::white());
  // The address field runs from 62 points in to 18 points short of the right edge, with 5 points
  // above and below in the title bar.
  context.fillRoundedRect({body.x + 62, body.maxY() - kTitleBarHeight + 5, body.width - 80, kTitleBarHeight - 10}, 4);
}

// ---- the shimmer hint ----

std::shared_ptr<TPPreviewShimmerHint> TPPreviewShimmerHint::sharedInstance() {
  return tpProtect("+[TPPreviewShimmerHint sharedInstance]", std::shared_ptr<TPPreviewShimmerHint>(),
                   [] { return loadOnce(shared().shimmer, kShimmerNib, buildShimmerHint); });
}

void TPPreviewShimmerHint::setOutlets(std::shared_ptr<appkit::NSTextField> label,
                                      std::shared_ptr<appkit::ShimmerView> shimmer) {
  label_ = std::move(label);
  shimmer_ = std::move(shimmer);
}

void TPPreviewShimmerHint::showHintForCurrentWindow() {
  tpProtect("-[TPPreviewShimmerHint showHintForCurrentWindow]", [&] {
    const TPWebsiteButtonsPlace place = websiteButtons();
    if (!place.buttons) return;
    // The hint lives inside the buttons view, so it moves with them.
    place.buttons->addSubview(std::static_pointer_cast<appkit::NSView>(shared_from_this()));
    // Copies the panel's background so the hint blends with it.
    if (place.panelView) setTdBackgroundColor(*this, tdBackgroundColor(*place.panelView));
    if (!shimmer_) return;
    shimmer_->setContentView(label_);
    // Shimmer settings: speed 100, a one-second pause between passes, and 0.3 opacity while
    // shimmering.
    shimmer_->setShimmeringSpeed(100);
    shimmer_->setShimmeringPauseDuration(1.0);
    shimmer_->setShimmeringAnimationOpacity(0.3);
    shimmer_->setShimmering(true);
  });
}

void TPPreviewShimmerHint::hide() {
  tpProtect("-[TPPreviewShimmerHint hide]", [&] {
    // Stops the shimmer before detaching, so no animation keeps running while the hint is off
    // screen.
    if (shimmer_) shimmer_->setShimmering(false);
    removeFromSuperview();
  });
}

}  // namespace zelto
