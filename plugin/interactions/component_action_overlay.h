#pragma once
// The overlay over the canvas on which the user picks the target state and
// the event of a new transition. It lives while its superview holds it;
// the context only refers to it weakly.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/event_monitor.h"
#include "platform/appkit/view.h"
#include "platform/foundation/notification_center.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/ui/create_link_button.h"

namespace appkit {
class NSMenu;
}

namespace zelto {

class TPLinkLineView;

// A target button standing for one state; shows only while hovered.
class TPTargetStateButton : public TPCreateLinkButton {
  RT_CLASS(TPTargetStateButton)
 public:
  std::shared_ptr<TPStateView> stateView() const { return stateView_.lock(); }
  void setStateView(const std::shared_ptr<TPStateView>& view) { stateView_ = view; }
  void updateHovered() override;
  void updateNotHovered() override;

 private:
  std::weak_ptr<TPStateView> stateView_;
};

class TPComponentActionOverlayView : public appkit::NSView, public TPCreateLinkButtonDelegate {
  RT_CLASS(TPComponentActionOverlayView)
 public:
  TPComponentActionOverlayView();
  ~TPComponentActionOverlayView() override;

  // Loaded from its nib and set up; none when loading fails. Without an
  // origin (nothing selected) the overlay is made but never shown.
  static std::shared_ptr<TPComponentActionOverlayView> createOverlayWithContext(
      const std::shared_ptr<TDWindowContext>& context, const std::optional<std::string>& preselectEvent);
  void setupWithContext(const std::shared_ptr<TDWindowContext>& context,
                        const std::optional<std::string>& preselectEvent);

  // Removes the overlay and tells the context's subscribers.
  void dismiss();
  // Replacing or dropping the overlay: no dismissal is announced.
  void removeFromSuperview() override;
  void cancelPressed(const rt::ObjectPtr& sender);
  void addStateLinkPressed(const rt::ObjectPtr& sender);
  void eventSelected(const rt::ObjectPtr& sender);
  // Adds or reuses the transition to the clicked state, listening to `event`.
  void addActionWithEvent(const std::string& event);

  void mouseEnteredToButton(TPCreateLinkButton& button) override;
  void mouseExitedFromButton(TPCreateLinkButton& button) override;
  // Gestures reach the canvas below (pinch-zoom keeps working); clicks do not.
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point point) override;
  void setFrame(const gfx::Rect& frame) override;
  // A resize by the superview or a zoom of the canvas: the buttons and the
  // line follow the states.
  void layout() override;

  // A whole state (its root view) or the selected layer; for a timer, the
  // root of the selected layer's state.
  TDUIViewPtr originView() const;
  gfx::Rect buttonFrameForStateView(TPStateView& stateView) const;
  void setupStatesButtons();
  void updateButtonsLayout();
  void updateLineOrigin();
  void setupMouseLinkLine();
  void listenToKeyboardEsc();
  void subscribeForZoom();
  void scrollPositionUpdated();
  void addToWindow();
  void showEventsMenu();
  std::shared_ptr<appkit::NSMenu> eventsMenu();

  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  std::shared_ptr<appkit::NSView> stateButtonsContainer() const { return stateButtonsContainer_.lock(); }
  void setStateButtonsContainer(const std::shared_ptr<appkit::NSView>& view) { stateButtonsContainer_ = view; }
  std::shared_ptr<TPLinkLineView> lineView() const { return lineView_.lock(); }
  void setLineView(const std::shared_ptr<TPLinkLineView>& view) { lineView_ = view; }
  std::shared_ptr<TPCreateLinkButton> cancelButton() const { return cancelButton_.lock(); }
  void setCancelButton(const std::shared_ptr<TPCreateLinkButton>& button) { cancelButton_ = button; }
  const std::vector<std::shared_ptr<TPTargetStateButton>>& artboardButtons() const { return artboardButtons_; }
  std::shared_ptr<TPCreateLinkButton> hoveredButton() const { return hoveredButton_.lock(); }
  const std::shared_ptr<TPStateView>& originStateView() const { return originStateView_; }
  const std::shared_ptr<TPStateView>& targetStateView() const { return targetStateView_; }
  const std::optional<std::string>& preselectedEvent() const { return preselectedEvent_; }

  void awakeFromNib() override;

 private:
  void stopObserving();
  std::weak_ptr<TDWindowContext> context_;
  std::weak_ptr<appkit::NSView> stateButtonsContainer_;
  std::vector<std::shared_ptr<TPTargetStateButton>> artboardButtons_;
  std::optional<appkit::NSEventMonitor::Token> eventMonitor_;
  std::weak_ptr<TPLinkLineView> lineView_;
  std::weak_ptr<TPCreateLinkButton> hoveredButton_;
  std::shared_ptr<TPStateView> originStateView_;
  std::shared_ptr<TPStateView> targetStateView_;
  std::weak_ptr<TPCreateLinkButton> cancelButton_;
  std::optional<std::string> preselectedEvent_;
  std::vector<ns::NotificationCenter::Token> observers_;
};

// Registers the overlay's nib; the plug-in's load does it, and each use again.
void registerComponentActionOverlayNib();

}  // namespace zelto
