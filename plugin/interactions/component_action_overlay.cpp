/*
 * Covers the canvas with a layer that offers one button per state other than the one holding the
 * origin view, and draws a link line from the origin to the hovered button. setupWithContext adds
 * the overlay beside the canvas scroll view, builds the buttons, sets up the line, and starts
 * watching scroll bounds changes and the Escape key. Pressing a button picks an event, either the
 * preselected one or from a pop-up menu, and adds an animation from the origin state to the
 * button's state; the overlay then dismisses itself after a short delay. Removing the overlay
 * drops every observer and clears the context's overlay pointer only when it still points at this
 * overlay.
 */
#include "plugin/interactions/component_action_overlay.h"

#include <array>
#include <cmath>

#include "platform/appkit/application.h"
#include "platform/appkit/color.h"
#include "platform/appkit/event.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/control_utils.h"
#include "plugin/ui/link_line_view.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// A link button that also remembers the state view it targets.
RT_DEFINE_CLASS(TPTargetStateButton, TPCreateLinkButton, "stateView", "setStateView:")
RT_DEFINE_CLASS(TPComponentActionOverlayView, appkit::NSView, "dismiss", "cancelPressed:", "addStateLinkPressed:",
                "eventSelected:", "mouseEnteredToButton:", "mouseExitedFromButton:", "originView",
                "buttonFrameForStateView:", "setupStatesButtons", "updateButtonsLayout", "updateLineOrigin",
                "setupMouseLinkLine", "listenToKeyboardEsc", "subscribeForZoom", "scrollPositionUpdated:",
                "addToWindow", "showEventsMenu", "eventsMenu", "addActionWithEvent:")

namespace {

constexpr const char* kOverlayNib = "TPComponentActionOverlayView";
// The key code the local monitor compares with to recognise Escape.
constexpr unsigned short kEscapeKeyCode = 53;
// Seconds between adding an action and dismissing the overlay.
constexpr double kDismissDelay = 0.2;
const gfx::Color kLinkBlue = gfx::Color::fromRGB255(104, 199, 255);

// The menu title and the event string that the item carries to addActionWithEvent.
struct EventChoice {
  const char* title;
  const char* event;
};
constexpr std::array<EventChoice, 4> kEventChoices{{{"On Click", "click"},
                                                    {"On Mouse Enter", "mouseenter"},
                                                    {"On Mouse Leave", "mouseleave"},
                                                    {"Set a Timer", "timer"}}};

// Events of these types are not claimed by hitTest, so they pass through the overlay.
bool isGesture(appkit::NSEventType type) {
  using T = appkit::NSEventType;
  return type == T::Rotate || type == T::BeginGesture || type == T::EndGesture || type == T::Gesture ||
         type == T::Magnify || type == T::Swipe;
}

// Grows a rect on every side: {10, 10, 100, 50} by 5 gives {5, 5, 110, 60}.
gfx::Rect grown(gfx::Rect r, double by) { return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by}; }

// Builds what the nib would hold: a buttons container, the line view above it and the cancel
// button on top, all resizing with the overlay; the owner argument is ignored and the overlay is
// the only top-level object.
std::vector<rt::ObjectPtr> buildOverlayNib(const rt::ObjectPtr&) {
  auto overlay = std::make_shared<TPComponentActionOverlayView>();
  overlay->setFrame({0, 0, 800, 600});
  auto buttons = std::make_shared<appkit::NSView>(overlay->bounds());
  buttons->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  auto line = std::make_shared<TPLinkLineView>(overlay->bounds());
  line->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  // Made as a nib makes it: the button sets itself up when it wakes.
  auto cancel = std::make_shared<TPCreateLinkButton>(gfx::Rect{690, 20, 90, 30});
  cancel->setTitle("Cancel");
  cancel->setBordered(false);
  cancel->setAutoresizingMask(appkit::NSViewMinXMargin | appkit::NSViewMaxYMargin);
  overlay->addSubview(buttons);
  overlay->addSubview(line);
  overlay->addSubview(cancel);
  // setFrame already ran above with no context, so its update calls returned early.
  overlay->setStateButtonsContainer(buttons);
  overlay->setLineView(line);
  overlay->setCancelButton(cancel);
  return {overlay};
}

}  // namespace

// ---- target button ----

void TPTargetStateButton::updateHovered() {
  setWantsLayer(true);
  // Hovered: translucent blue fill with a 3-point border, corners of 5 and a white title.
  layer()->backgroundColor = gfx::Color{kLinkBlue.red, kLinkBlue.green, kLinkBlue.blue, 0.3};
  layer()->borderColor = kLinkBlue;
  layer()->borderWidth = 3;
  layer()->cornerRadius = 5;
  setTitleColor(*this, appkit::NSColor::whiteColor());
}

void TPTargetStateButton::updateNotHovered() {
  setWantsLayer(true);
  // Not hovered: no fill, border or title, so only the container's dimming shows.
  layer()->backgroundColor = gfx::Color::clear();
  layer()->borderWidth = 0;
  setTitleColor(*this, appkit::NSColor::clearColor());
}

// ---- overlay ----

TPComponentActionOverlayView::TPComponentActionOverlayView() {
  setActionHandler("cancelPressed:", [this](const rt::ObjectPtr& s) { cancelPressed(s); });
  setActionHandler("addStateLinkPressed:", [this](const rt::ObjectPtr& s) { addStateLinkPressed(s); });
  setActionHandler("eventSelected:", [this](const rt::ObjectPtr& s) { eventSelected(s); });
}

// Keeps the key monitor and notification blocks from outliving the view.
TPComponentActionOverlayView::~TPComponentActionOverlayView() { stopObserving(); }

void TPComponentActionOverlayView::stopObserving() {
  // Safe to call again: both the monitor and the tokens are cleared after removal.
  if (eventMonitor_) appkit::NSEventMonitor::removeMonitor(*eventMonitor_);
  eventMonitor_.reset();
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
  observers_.clear();
}

void TPComponentActionOverlayView::awakeFromNib() {
  auto cancel = cancelButton();
  if (!cancel) return;
  // The cancel button is wired here rather than in buildOverlayNib, after the nib's objects exist.
  cancel->setTarget(shared_from_this());
  cancel->setAction("cancelPressed:");
  cancel->setNonHoveredColored(appkit::NSColor::withColor(gfx::Color::fromRGB255(0, 128, 247)));
  cancel->setHoveredColored(appkit::NSColor::withColor(kLinkBlue));
  cancel->updateNotHovered();
}

void registerComponentActionOverlayNib() { appkit::NSNib::registerNib(kOverlayNib, buildOverlayNib); }

std::shared_ptr<TPComponentActionOverlayView> TPComponentActionOverlayView::createOverlayWithContext(
    const std::shared_ptr<TDWindowContext>& context, const std::optional<std::string>& preselectEvent) {
  auto overlay = tpProtect("+[TPComponentActionOverlayView createOverlayWithContext:preselectEvent:]", [] {
    // Registered before every load: a registry cleared by tests or the host
    // must not lose the overlay.
    registerComponentActionOverlayNib();
    return instantiateFromNib<TPComponentActionOverlayView>(kOverlayNib);
  });
  // Setup runs outside the protected block; a failed load returns null without setup.
  if (overlay) overlay->setupWithContext(context, preselectEvent);
  return overlay;
}

void TPComponentActionOverlayView::setupWithContext(const std::shared_ptr<TDWindowContext>& context,
                                                    const std::optional<std::string>& preselectEvent) {
  tpProtect("-[TPComponentActionOverlayView setupWithContext:preselectEvent:]", [&] {
    context_ = context;
    preselectedEvent_ = preselectEvent;
    // Without an origin view the overlay is returned but never added to the window.
    if (!originView()) return;
    // Added first because the button frames and line origin convert between the overlay's views
    // and the canvas views.
    addToWindow();
    setupStatesButtons();
    setupMouseLinkLine();
    subscribeForZoom();
    listenToKeyboardEsc();
    // Recorded last, so removeFromSuperview can tell whether the context still points at this
    // overlay.
    context->canvasOverlay = std::static_pointer_cast<appkit::NSView>(shared_from_this());
  });
}

TDUIViewPtr TPComponentActionOverlayView::originView() const {
  return tpProtect("-[TPComponentActionOverlayView originView]", [&]() -> TDUIViewPtr {
    auto c = context();
    if (!c) return nullptr;
    auto selected = c->selectedView();
    if (!selected) {
      auto state = c->selectedStateView();
      return state ? state->rootView() : nullptr;
    }
    // A timer starts from the selected view's root container; the cast gives null if that
    // container is not a TDUIView.
    if (preselectedEvent_ == "timer") return std::dynamic_pointer_cast<TDUIView>(selected->rootContainerView());
    return selected;
  });
}

void TPComponentActionOverlayView::addToWindow() {
  tpProtect("-[TPComponentActionOverlayView addToWindow]", [&] {
    auto c = context();
    auto scroll = c ? c->canvasScrollView.lock() : nullptr;
    auto parent = scroll ? scroll->superview() : nullptr;
    if (!parent) return;
    // Placed as a sibling above the scroll view with the same frame.
    setFrame(scroll->frame());
    setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
    parent->addSubview(std::static_pointer_cast<appkit::NSView>(shared_from_this()));
    if (auto buttons = stateButtonsContainer()) {
      buttons->setWantsLayer(true);
      // The container's faint black fill dims the canvas behind the buttons.
      buttons->layer()->backgroundColor = gfx::Color{0, 0, 0, 0.1};
    }
    subscribeForZoom();
  });
}

gfx::Rect TPComponentActionOverlayView::buttonFrameForStateView(TPStateView& stateView) const {
  auto buttons = stateButtonsContainer();
  if (!buttons) return {};
  // The state's bounds in the container's coordinates, 5 points larger on every side.
  return grown(buttons->convertRect(stateView.bounds(), &stateView), 5);
}

void TPComponentActionOverlayView::setupStatesButtons() {
  tpProtect("-[TPComponentActionOverlayView setupStatesButtons]", [&] {
    // Any earlier buttons are removed first, so rebuilding never leaves duplicates.
    for (const auto& button : artboardButtons_) button->removeFromSuperview();
    artboardButtons_.clear();
    auto c = context();
    auto container = c ? c->statesContainer.lock() : nullptr;
    auto origin = originView();
    auto buttons = stateButtonsContainer();
    if (!container || !origin || !buttons) return;
    auto originRoot = origin->rootContainerView();
    auto self = std::static_pointer_cast<TPComponentActionOverlayView>(shared_from_this());
    for (const auto& stateView : container->stateViews()) {
      // The state holding the origin's root container gets no button and becomes the origin state.
      if (stateView->rootView() && stateView->rootView() == originRoot) {
        originStateView_ = stateView;
        continue;
      }
      auto button = TPCreateLinkButton::initWithFrame<TPTargetStateButton>(buttonFrameForStateView(*stateView));
      button->setDelegate(self);
      button->setStateView(stateView);
      button->setBordered(false);
      button->setTitle("");
      button->updateNotHovered();
      button->setTarget(self);
      button->setAction("addStateLinkPressed:");
      buttons->addSubview(button);
      artboardButtons_.push_back(button);
    }
  });
}

void TPComponentActionOverlayView::updateButtonsLayout() {
  tpProtect("-[TPComponentActionOverlayView updateButtonsLayout]", [&] {
    auto c = context();
    auto container = c ? c->statesContainer.lock() : nullptr;
    if (artboardButtons_.empty() || !container) return;
    // The states changed under the overlay: the buttons no longer match them.
    if (container->stateViews().size() != artboardButtons_.size() + 1) return setupStatesButtons();
    for (const auto& button : artboardButtons_)
      if (auto stateView = button->stateView()) button->setFrame(buttonFrameForStateView(*stateView));
  });
}

void TPComponentActionOverlayView::updateLineOrigin() {
  tpProtect("-[TPComponentActionOverlayView updateLineOrigin]", [&] {
    auto line = lineView();
    auto origin = originView();
    if (!line || !origin) return;
    gfx::Rect frame = line->convertRect(origin->bounds(), origin.get());
    line->setLineOriginFrame(frame);
    // The line starts at the centre of the origin view's frame in the line view's coordinates.
    line->setLineOrigin({frame.x + frame.width * 0.5, frame.y + frame.height * 0.5});
    auto hovered = hoveredButton();
    // With no hovered button the target is an empty rect with radius 0; a hovered button's radius
    // is 5 from updateHovered.
    line->setTargetArtboardFrame(hovered ? line->convertRect(hovered->bounds(), hovered.get()) : gfx::Rect{});
    line->setTargetArtboardFrameRadius(hovered && hovered->layer() ? hovered->layer()->cornerRadius : 0);
    line->setNeedsDisplay();
  });
}

void TPComponentActionOverlayView::setupMouseLinkLine() {
  tpProtect("-[TPComponentActionOverlayView setupMouseLinkLine]", [&] {
    setWantsLayer(true);
    updateLineOrigin();
    auto line = lineView();
    if (!line) return;
    line->updateTrackingArea();
    line->setRoundedFillColor(appkit::NSColor::withColor({kLinkBlue.red, kLinkBlue.green, kLinkBlue.blue, 0.3}));
    line->setRoundedBorderColor(appkit::NSColor::withColor(kLinkBlue));
  });
}

void TPComponentActionOverlayView::subscribeForZoom() {
  tpProtect("-[TPComponentActionOverlayView subscribeForZoom]", [&] {
    auto& center = ns::NotificationCenter::defaultCenter();
    // Earlier observers are removed first, so the second call from setupWithContext does not stack
    // a duplicate.
    for (auto token : observers_) center.removeObserver(token);
    observers_.clear();
    auto c = context();
    auto scroll = c ? c->canvasScrollView.lock() : nullptr;
    if (!scroll) return;
    std::weak_ptr<TPComponentActionOverlayView> weak =
        std::static_pointer_cast<TPComponentActionOverlayView>(shared_from_this());
    // Fires when the scroll view's content view changes its bounds; the weak capture keeps the
    // observer from holding the overlay alive.
    observers_.push_back(center.addObserver(appkit::NSViewBoundsDidChangeNotification, scroll->contentView(), [weak](const ns::Notification&) {
      if (auto self = weak.lock()) self->scrollPositionUpdated();
    }));
  });
}

void TPComponentActionOverlayView::scrollPositionUpdated() {
  updateLineOrigin();
  updateButtonsLayout();
}

void TPComponentActionOverlayView::listenToKeyboardEsc() {
  tpProtect("-[TPComponentActionOverlayView listenToKeyboardEsc]", [&] {
    if (eventMonitor_) appkit::NSEventMonitor::removeMonitor(*eventMonitor_);
    std::weak_ptr<TPComponentActionOverlayView> weak =
        std::static_pointer_cast<TPComponentActionOverlayView>(shared_from_this());
    eventMonitor_ = appkit::NSEventMonitor::addLocalMonitorForEventsMatchingMask(
        appkit::eventMaskFor(appkit::NSEventType::KeyDown),
        [weak](const std::shared_ptr<appkit::NSEvent>& event) -> std::shared_ptr<appkit::NSEvent> {
          auto self = weak.lock();
          // Other keys, and Escape while the overlay has no superview, pass through unchanged.
          if (!self || !event || event->keyCode() != kEscapeKeyCode || !self->superview()) return event;
          auto key = appkit::NSApplication::shared().keyWindow();
          // Only Escape in the overlay's own key window dismisses; returning null consumes the key
          // so nothing else receives it.
          if (!key || key != self->window()) return event;
          self->dismiss();
          return nullptr;
        });
  });
}

void TPComponentActionOverlayView::dismiss() {
  tpProtect("-[TPComponentActionOverlayView dismiss]", [&] {
    auto keep = shared_from_this();  // the superview held the last reference
    removeFromSuperview();
    if (auto c = context()) c->notifyActionOverlayDismissed();
  });
}

void TPComponentActionOverlayView::removeFromSuperview() {
  tpProtect("-[TPComponentActionOverlayView removeFromSuperview]", [&] {
    // Keeps the overlay alive until this method ends, since the base call can drop the last
    // reference.
    auto keep = shared_from_this();
    auto c = context();
    // Cleared only while it still points here, so a newer overlay's pointer is left alone.
    if (c && c->canvasOverlay.lock().get() == this) c->canvasOverlay.reset();
    stopObserving();
    appkit::NSView::removeFromSuperview();
  });
}

void TPComponentActionOverlayView::cancelPressed(const rt::ObjectPtr&) { dismiss(); }

void TPComponentActionOverlayView::addStateLinkPressed(const rt::ObjectPtr& sender) {
  tpProtect("-[TPComponentActionOverlayView addStateLinkPressed:]", [&] {
    auto button = std::dynamic_pointer_cast<TPTargetStateButton>(sender);
    if (!button) return;
    targetStateView_ = button->stateView();
    // A preselected event adds the action at once; otherwise the user chooses one from the menu.
    if (preselectedEvent_)
      addActionWithEvent(*preselectedEvent_);
    else
      showEventsMenu();
  });
}

std::shared_ptr<appkit::NSMenu> TPComponentActionOverlayView::eventsMenu() {
  auto menu = std::make_shared<appkit::NSMenu>();
  for (const auto& choice : kEventChoices) {
    // The event string rides on the item and is read back in eventSelected.
    auto item = addItemWithTitle(*menu, choice.title, "", std::nullopt, "eventSelected:", rt::Value(choice.event));
    item->setTarget(shared_from_this());
  }
  return menu;
}

void TPComponentActionOverlayView::showEventsMenu() {
  tpProtect("-[TPComponentActionOverlayView showEventsMenu]", [&] {
    auto menu = eventsMenu();
    auto target = targetStateView_;
    // A point is usable only inside the overlay and inside the target's frame as the overlay sees
    // it.
    auto usable = [&](gfx::Point p) {
      if (!bounds().contains(p)) return false;
      auto superview = target ? target->superview() : nullptr;
      return target && superview && convertRect(target->frame(), superview.get()).contains(p);
    };
    std::optional<gfx::Point> at;
    // First choice: where the current event happened.
    if (auto event = appkit::NSApplication::shared().currentEvent(); event && window())
      at = convertPoint(event->locationInWindow(), nullptr);
    if (!at || !usable(*at)) {
      // An x of exactly 0 is the line view's "no mouse move seen yet".
      auto line = lineView();
      if (line && line->mouseLocation().x != 0)
        at = convertPoint(line->mouseLocation(), line.get());
      else
        at.reset();
    }
    // Last choice: the centre of the target's frame, rounded down, so a frame at {10, 20, 101, 51}
    // gives (60, 45).
    if ((!at || !usable(*at)) && target && target->superview()) {
      gfx::Rect f = target->frame();
      at = convertPoint({std::floor(f.x + f.width / 2), std::floor(f.y + f.height / 2)}, target->superview().get());
    }
    // With no usable point the menu opens at the overlay's origin, positioned on its first item.
    appkit::popUpMenu(menu, menu->itemAtIndex(0), at.value_or(gfx::Point{}),
                      std::static_pointer_cast<appkit::NSView>(shared_from_this()));
  });
}

void TPComponentActionOverlayView::eventSelected(const rt::ObjectPtr& sender) {
  auto item = std::dynamic_pointer_cast<appkit::NSMenuItem>(sender);
  // Items whose represented object is not a string are ignored.
  if (item && item->representedObject().isString()) addActionWithEvent(item->representedObject().string());
}

void TPComponentActionOverlayView::addActionWithEvent(const std::string& event) {
  tpProtect("-[TPComponentActionOverlayView addActionWithEvent:]", [&] {
    auto c = context();
    auto model = c ? c->model() : nullptr;
    auto origin = originView();
    // Needs both ends: an origin state from setupStatesButtons and a target from a pressed button.
    if (!model || !origin || !originStateView_ || !targetStateView_) return;
    // The new animation runs from the origin state to the target state on the given event, with
    // the origin view's model passed along.
    auto transition = model->addAnimationFrom(originStateView_->state(), targetStateView_->state(), event,
                                              origin->representedModel());
    c->setActiveAnimation(transition, model);
    model->postUpdateNotification();
    std::weak_ptr<TPComponentActionOverlayView> weak =
        std::static_pointer_cast<TPComponentActionOverlayView>(shared_from_this());
    // The weak capture lets an overlay dismissed in the meantime stay gone.
    ns::RunLoop::main().after(kDismissDelay, [weak] {
      if (auto self = weak.lock()) self->dismiss();
    });
  });
}

void TPComponentActionOverlayView::mouseEnteredToButton(TPCreateLinkButton& button) {
  hoveredButton_ = std::static_pointer_cast<TPCreateLinkButton>(button.shared_from_this());
  updateLineOrigin();
}

void TPComponentActionOverlayView::mouseExitedFromButton(TPCreateLinkButton& button) {
  // An exit from a button that is no longer the hovered one leaves the current hover in place.
  if (hoveredButton_.lock().get() == &button) hoveredButton_.reset();
  updateLineOrigin();
}

std::shared_ptr<appkit::NSView> TPComponentActionOverlayView::hitTest(gfx::Point point) {
  auto event = appkit::NSApplication::shared().currentEvent();
  // Returning null for gesture events lets them reach the canvas beneath the overlay.
  if (event && isGesture(event->type())) return nullptr;
  return appkit::NSView::hitTest(point);
}

void TPComponentActionOverlayView::setFrame(const gfx::Rect& frame) {
  appkit::NSView::setFrame(frame);
  // Frame changes and layout both refit the buttons and the line to the canvas.
  updateButtonsLayout();
  updateLineOrigin();
}

void TPComponentActionOverlayView::layout() {
  appkit::NSView::layout();
  updateButtonsLayout();
  updateLineOrigin();
}

}  // namespace zelto
