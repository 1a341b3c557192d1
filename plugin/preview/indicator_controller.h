#pragma once
// Keeps the canvas's selection and hover indicators in step with the
// editing context (selected views, selected state views, zoom, the
// component-action overlay) and with the view under the pointer. The
// context, the canvas scroll view and the hovered view are held weakly.
#include <memory>

#include "platform/appkit/scroll_view.h"
#include "plugin/preview/indicators.h"
#include "plugin/preview/interactions_services.h"

namespace zelto {

class TDSelectionIndicatorController : public rt::Object, public TDWindowContextSubscriber {
  RT_CLASS(TDSelectionIndicatorController)
 public:
  TDSelectionIndicatorController();

  const std::shared_ptr<TDSelectionIndicator>& selectionIndicator() const { return selectionIndicator_; }
  const std::shared_ptr<TDHoverIndicator>& hoverIndicator() const { return hoverIndicator_; }
  std::shared_ptr<appkit::NSView> hoverView() const { return hoverView_.lock(); }
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  std::shared_ptr<appkit::NSScrollView> containerScrollView() const { return containerScrollView_.lock(); }

  void setContext(const std::shared_ptr<TDWindowContext>& context);
  void setContainerScrollView(const std::shared_ptr<appkit::NSScrollView>& scrollView) {
    containerScrollView_ = scrollView;
  }
  void setHoverView(const std::shared_ptr<appkit::NSView>& view);
  void fillHover(bool filled) { hoverIndicator_->setFilled(filled); }
  void canvasUpdated();
  void updateFrames();
  void show();
  void hide();
  // The clip view that is the content view's only subview, else the
  // content view: the zoomed document space.
  std::shared_ptr<appkit::NSView> indicatorsSuperview() const;

  void windowContextSelectedViewsUpdated(TDWindowContext& context) override;
  void windowContextSelectedStateViewsUpdated(TDWindowContext& context) override;
  void windowContextZoomUpdated(TDWindowContext& context) override;
  void windowContextActionOverlayDismissed(TDWindowContext& context) override;

  void updateSelectionIndicator();
  void updateHoverIndicator();
  void handleZoomUpdate();

 private:
  double magnification() const;
  // Re-added on top of the indicators' superview.
  void putOnTop(appkit::NSView& indicator);

  std::shared_ptr<TDSelectionIndicator> selectionIndicator_;
  std::shared_ptr<TDHoverIndicator> hoverIndicator_;
  std::weak_ptr<appkit::NSView> hoverView_;
  std::weak_ptr<TDWindowContext> context_;
  std::weak_ptr<appkit::NSScrollView> containerScrollView_;
};

}  // namespace zelto
