#pragma once
// Two hints that point the user at the side panel's website buttons:
//
// - `TPBrowserPreviewPopup`: a popup just above the buttons showing a
//   picture of an artboard inside a browser frame; a picture taller than
//   the frame's page area then scrolls past, top to bottom.
// - `TPPreviewShimmerHint`: a label laid over the buttons with a moving
//   shimmer highlight.
//
// Each is one view for the whole process, loaded from its own nib on first
// use; whoever shows a hint also hides it. Both run on the main thread: the
// popup's artboard picture is made a turn later on the main queue (the host
// document is only touched there), so the show call returns at once.
#include <functional>
#include <memory>

#include "platform/appkit/view.h"

namespace appkit {
class NSImage;
class NSImageView;
class NSTextField;
class ShimmerView;
}  // namespace appkit
namespace sketch {
class MSLayer;
}

namespace zelto {

// The current window's side panel as the hints need it: the view holding
// its website buttons and the panel's own view. The panel sits on a higher
// rung, so it installs the finder when it is made; until then (and for a
// window without a panel) both are null.
struct TPWebsiteButtonsPlace {
  std::shared_ptr<appkit::NSView> buttons;
  std::shared_ptr<appkit::NSView> panelView;
};
void setWebsiteButtonsFinder(std::function<TPWebsiteButtonsPlace()> finder);

class TPBrowserPreviewPopup : public appkit::NSView {
  RT_CLASS(TPBrowserPreviewPopup)
 public:
  using NSView::NSView;
  // Null (logged) when the nib does not load.
  static std::shared_ptr<TPBrowserPreviewPopup> sharedInstance();

  // Starts over hidden: transparent, placed above the website buttons in
  // the panel window's content view. Then, a turn later, the artboard (the
  // current page's first when none is given) is drawn and shown. Answers
  // whether a picture is being made: false without a panel or when the
  // current page has no artboards (the popup stays, transparent).
  bool showHintForCurrentWindowAndArtboard(const std::shared_ptr<sketch::MSLayer>& artboard);
  // Shows the picture top-aligned in the page area, fades in over 0.2 s,
  // then scrolls a taller picture to its bottom over 3 s per page-area
  // height.
  void showImage(const std::shared_ptr<appkit::NSImage>& image);
  bool isVisible() const { return superview() != nullptr; }
  void hide();

  // Outlet: the picture; its superview is the page area.
  std::shared_ptr<appkit::NSImageView> browserContent() const { return browserContent_; }
  void setBrowserContent(std::shared_ptr<appkit::NSImageView> view) { browserContent_ = std::move(view); }

  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;

 private:
  std::shared_ptr<appkit::NSImageView> browserContent_;
  // Each show call and each picture starts a new one; pictures and scrolls
  // of older ones are dropped.
  unsigned showing_ = 0;
};

class TPPreviewShimmerHint : public appkit::NSView {
  RT_CLASS(TPPreviewShimmerHint)
 public:
  using NSView::NSView;
  static std::shared_ptr<TPPreviewShimmerHint> sharedInstance();

  // Over the current window panel's website buttons, at its nib frame, in
  // the panel's background colour, shimmering. Nothing without a panel.
  void showHintForCurrentWindow();
  bool isVisible() const { return superview() != nullptr; }
  // Stops shimmering, then leaves its superview.
  void hide();

  // Outlets.
  std::shared_ptr<appkit::NSTextField> labelForShimmer() const { return label_; }
  std::shared_ptr<appkit::ShimmerView> shimmerView() const { return shimmer_; }
  void setOutlets(std::shared_ptr<appkit::NSTextField> label, std::shared_ptr<appkit::ShimmerView> shimmer);

 private:
  std::shared_ptr<appkit::NSTextField> label_;
  std::shared_ptr<appkit::ShimmerView> shimmer_;
};

// Registers the hints' nibs; the plug-in's load does it, and each use again.
void registerBrowserHintNibs();

}  // namespace zelto
