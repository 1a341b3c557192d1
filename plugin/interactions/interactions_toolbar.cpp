/*
 * Builds the interactions editor's toolbar and carries out its buttons. Two factory methods take a
 * toolbar out of a storyboard scene, and the constructor maps each named action selector to a
 * member function. Those functions pass the work to one of three places: the action hub found for
 * the current window context, the timeline panel the context holds, or the actions delegate. Most
 * return quietly when their target is missing. setContext subscribes the toolbar to the context,
 * whose playing-state and zoom notifications then refresh the play/stop items and the zoom label.
 */
#include "plugin/interactions/interactions_toolbar.h"

#include <cmath>
#include <cstdio>

#include "platform/appkit/control.h"
#include "platform/appkit/image.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/window.h"
#include "platform/foundation/user_defaults.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/interactions/toolbar_help.h"
#include "plugin/model/timeline.h"
#include "plugin/model/view.h"
#include "plugin/timeline/script_animation_vc.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"

namespace zelto {

RT_DEFINE_CLASS(NSToolbarPlayItem, appkit::NSToolbarItem, "playImage", "stopImage", "playTitle", "stopTitle",
                "showStop", "showPlay")
RT_DEFINE_CLASS(TPToolbarZoomItem, appkit::NSToolbarItem, "zoomOutButton", "zoomInButton", "zoomButton",
                "setEnabled:")
RT_DEFINE_CLASS(TPInteractionsToolbar, appkit::NSToolbar, "actionsDelegate", "setActionsDelegate:", "context",
                "setContext:", "backToSketchPressed:", "scalePressed:", "playOnePressed:", "playAllPressed:",
                "exportGifPressed:", "exportVideoPressed:", "recordPressed:", "exportCodePressed:", "settingsPressed:",
                "sharePressed:", "feedbackPressed:", "helpPressed:", "addActionPressed:", "runComponentPressed:",
                "playTransitionPressed:", "zoomInPressed:", "zoomOutPressed:", "zoomPressed:",
                "windowContextPlayingStateUpdated:", "windowContextZoomUpdated:", "bindZoomButtons",
                "updateZoomLabel", "updatePlayButtons", "updateBackButton", "showHelpTip", "enableAll:")

namespace {

// Does nothing once the weak item has expired, so callers can pass any item slot without checking
// it first.
template <class T>
void enable(const std::weak_ptr<T>& item, bool on) {
  if (auto strong = item.lock()) strong->setEnabled(on);
}

// Returns null when the storyboard, the controller, its window or its toolbar is missing, or when
// the toolbar is not a TPInteractionsToolbar. registerToolbarScenes runs before every lookup.
std::shared_ptr<TPInteractionsToolbar> toolbarOfScene(const char* identifier) {
  registerToolbarScenes();
  auto storyboard = appkit::NSStoryboard::storyboardWithName(TPInteractionsToolbar::kStoryboard);
  if (!storyboard) return nullptr;
  // The window controller and its window are only the toolbar's carriers.
  auto controller =
      std::dynamic_pointer_cast<appkit::NSWindowController>(storyboard->instantiateControllerWithIdentifier(identifier));
  // A controller that is not an NSWindowController casts to null, which leaves both window and
  // toolbar null.
  auto window = controller ? controller->window() : nullptr;
  auto toolbar = window ? std::dynamic_pointer_cast<TPInteractionsToolbar>(window->toolbar()) : nullptr;
  // The toolbar is detached from its carrier window before it is returned, so that window no
  // longer holds it once the controller goes out of scope.
  if (window) window->setToolbar(nullptr);
  return toolbar;
}

}  // namespace

// An image that comes back unnamed gets the name it was looked up by, so a later name() reads the
// requested name; a null result is returned as is.
std::shared_ptr<appkit::NSImage> toolbarImageNamed(const std::string& name) {
  auto image = tdImageNamed(name);
  if (image && image->name().empty()) image->setName(name);
  return image;
}

// Converts to float before rounding to a whole percent, for example 0.755 gives 75.5, rounds to 76
// and returns "76%", and 1.0 gives "100%". The 32-byte buffer holds any int with its sign and the
// percent sign.
std::string zoomLabelForMagnification(double magnification) {
  const float percent = static_cast<float>(magnification * 100.0);
  char text[32];
  std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::round(percent)));
  return text;
}

// ---- NSToolbarPlayItem ----

void NSToolbarPlayItem::showStop() {
  // The first call records the item's current image and label as its play look, and picks the stop
  // image for the theme in effect at that moment. Later calls reuse these, so a theme change
  // afterwards does not change the stop image.
  tpProtect("-[NSToolbarPlayItem showStop]", [&] {
    if (!playImage) {
      playImage = image();
      playTitle = label();
      const bool dark = TPUITheme::sharedInstance()->type() == TPUITheme::Dark;
      stopImage = toolbarImageNamed(dark ? kDarkStopImage : kStopImage);
      stopTitle = "Stop";
    }
    setImage(stopImage);
  });
}

void NSToolbarPlayItem::showPlay() {
  // Before any showStop, playImage is still empty and this does nothing, which leaves the item's
  // image as it was.
  tpProtect("-[NSToolbarPlayItem showPlay]", [&] {
    if (playImage) setImage(playImage);
  });
}

// ---- TPToolbarZoomItem ----

void TPToolbarZoomItem::setEnabled(bool on) {
  tpProtect("-[TPToolbarZoomItem setEnabled:]", [&] {
    // Enables the item itself and then each of its three buttons that exists, so the zoom controls
    // follow the item's state together.
    NSToolbarItem::setEnabled(on);
    for (const auto& button : {zoomButton, zoomInButton, zoomOutButton})
      if (button) button->setEnabled(on);
  });
}

// ---- TPInteractionsToolbar ----

TPInteractionsToolbar::TPInteractionsToolbar(std::string identifier) : NSToolbar(std::move(identifier)) {
  using Action = void (TPInteractionsToolbar::*)(const rt::ObjectPtr&);
  // Built once and shared by every toolbar. Each row binds a selector, spelled as the buttons send
  // it, to the member function that handles it.
  static const std::pair<const char*, Action> kActions[] = {
      {"backToSketchPressed:", &TPInteractionsToolbar::backToSketchPressed},
      {"scalePressed:", &TPInteractionsToolbar::scalePressed},
      {"playOnePressed:", &TPInteractionsToolbar::playOnePressed},
      {"playAllPressed:", &TPInteractionsToolbar::playAllPressed},
      {"exportGifPressed:", &TPInteractionsToolbar::exportGifPressed},
      {"exportVideoPressed:", &TPInteractionsToolbar::exportVideoPressed},
      {"recordPressed:", &TPInteractionsToolbar::recordPressed},
      {"exportCodePressed:", &TPInteractionsToolbar::exportCodePressed},
      {"settingsPressed:", &TPInteractionsToolbar::settingsPressed},
      {"sharePressed:", &TPInteractionsToolbar::sharePressed},
      {"feedbackPressed:", &TPInteractionsToolbar::feedbackPressed},
      {"helpPressed:", &TPInteractionsToolbar::helpPressed},
      {"addActionPressed:", &TPInteractionsToolbar::addActionPressed},
      {"runComponentPressed:", &TPInteractionsToolbar::runComponentPressed},
      {"playTransitionPressed:", &TPInteractionsToolbar::playTransitionPressed},
      {"zoomInPressed:", &TPInteractionsToolbar::zoomInPressed},
      {"zoomOutPressed:", &TPInteractionsToolbar::zoomOutPressed},
      {"zoomPressed:", &TPInteractionsToolbar::zoomPressed},
  };
  for (const auto& row : kActions) {
    Action action = row.second;
    // The handler captures this raw, so it is only valid while this toolbar is alive.
    setActionHandler(row.first, [this, action](const rt::ObjectPtr& sender) { (this->*action)(sender); });
  }
}

// Yields null when the scene cannot be loaded or the body throws, because tpProtect then returns
// the supplied empty pointer.
std::shared_ptr<TPInteractionsToolbar> TPInteractionsToolbar::animationsToolbar() {
  return tpProtect("+[TPInteractionsToolbar animationsToolbar]", std::shared_ptr<TPInteractionsToolbar>(),
                   [] { return toolbarOfScene(kAnimationsIdentifier); });
}

// Same as animationsToolbar, but it loads the components scene.
std::shared_ptr<TPInteractionsToolbar> TPInteractionsToolbar::componentsToolbar() {
  return tpProtect("+[TPInteractionsToolbar componentsToolbar]", std::shared_ptr<TPInteractionsToolbar>(),
                   [] { return toolbarOfScene(kComponentsIdentifier); });
}

std::shared_ptr<TPInteractionsActions> TPInteractionsToolbar::hub() const {
  return TPInteractionsActions::of(context());
}

// True only when there is a context with an active animation that is not empty. The play handlers
// check this before they dereference context().
bool TPInteractionsToolbar::hasPlayableTransition() const {
  auto current = context();
  return current && current->activeAnimation() && !current->activeAnimation()->isEmpty();
}

namespace {

// The panel is held weakly by the context; the result is null when it is gone or is not a
// TPScriptAnimationVC.
std::shared_ptr<TPScriptAnimationVC> timelinePanel(const TDWindowContext& context) {
  return std::dynamic_pointer_cast<TPScriptAnimationVC>(context.animationVC.lock());
}

}  // namespace

void TPInteractionsToolbar::setContext(const std::shared_ptr<TDWindowContext>& newContext) {
  // shared_from_this requires that the toolbar is owned by a shared_ptr when this is called.
  // bindZoomButtons runs on every call but does nothing once a zoom item is bound.
  tpProtect("-[TPInteractionsToolbar setContext:]", [&] {
    context_ = newContext;
    if (newContext)
      newContext->addSubscriber(std::static_pointer_cast<TPInteractionsToolbar>(shared_from_this()));
    bindZoomButtons();
  });
}

// ---- actions ----

void TPInteractionsToolbar::backToSketchPressed(const rt::ObjectPtr&) {
  // While a component is running, Back stops it and logs the event, and the delegate is not told.
  // Otherwise the delegate handles the press.
  tpProtect("-[TPInteractionsToolbar backToSketchPressed:]", [&] {
    auto current = context();
    if (current && current->isRunningComponent) {
      if (auto actions = hub()) actions->stopRunningComponent();
      tpLogEvent("Prototype.Interaction.Top-Bar.Back-to-Sketch");
      return;
    }
    if (auto delegate = actionsDelegate.lock()) delegate->toolbarBackPressed(*this);
  });
}

void TPInteractionsToolbar::scalePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar scalePressed:]", [&] {
    if (auto actions = hub()) actions->scale();
  });
}

void TPInteractionsToolbar::playOnePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar playOnePressed:]", [&] {
    // Plays only the active transition, once at normal speed; the false flag is what separates
    // this from play-all.
    if (!hasPlayableTransition()) return;
    if (auto panel = timelinePanel(*context())) panel->togglePlayPreviewWithFactor(1, false);
    tpLogEvent("Prototype.Interaction.Top-Bar.Play-one");
  });
}

void TPInteractionsToolbar::playAllPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar playAllPressed:]", [&] {
    // Needs a model with at least one animation. The canvas selection is cleared before playback
    // starts.
    auto current = context();
    if (!current || !current->model()) return;
    auto animations = current->model()->animations();
    if (animations.empty()) return;
    current->setSelectedView(nullptr);
    // Making a transition active shows its panel, which then plays them all.
    if (!current->animationVC.lock()) current->setActiveAnimation(animations.front(), current->model());
    // The panel is looked up after the activation above, so the panel that activation brought up
    // is the one that plays, with the play-all flag set.
    if (auto panel = timelinePanel(*current)) panel->togglePlayPreviewWithFactor(1, true);
    tpLogEvent("Prototype.Interaction.Top-Bar.Play-all");
  });
}

void TPInteractionsToolbar::exportGifPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar exportGifPressed:]", [&] {
    auto actions = hub();
    // A press while the hub reports an export in progress is ignored. With no hub at all, the
    // delegate still receives it.
    if (actions && actions->isExporting) return;
    if (auto delegate = actionsDelegate.lock()) delegate->toolbarExportGifPressed(*this);
  });
}

void TPInteractionsToolbar::exportVideoPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar exportVideoPressed:]", [&] {
    auto actions = hub();
    if (actions && actions->isExporting) return;
    if (auto delegate = actionsDelegate.lock()) delegate->toolbarExportVideoPressed(*this);
  });
}

void TPInteractionsToolbar::recordPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar recordPressed:]", [&] {
    if (auto delegate = actionsDelegate.lock()) delegate->toolbarRecordPressed(*this);
  });
}

void TPInteractionsToolbar::exportCodePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar exportCodePressed:]", [&] {
    auto actions = hub();
    if (actions && actions->isExporting) return;
    // The model's default state name is validated and its backward compatibility updated before
    // the delegate exports, so the export sees the model after these steps.
    if (auto current = context(); current && current->model()) {
      current->model()->validateDefaultStateName();
      current->model()->updateBackwardCompatibility();
    }
    if (auto delegate = actionsDelegate.lock()) delegate->toolbarExportCodePressed(*this);
  });
}

void TPInteractionsToolbar::settingsPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar settingsPressed:]", [&] {
    if (auto delegate = actionsDelegate.lock()) delegate->toolbarSettingsPressed(*this);
    tpLogEvent("Prototype.Interaction.Top-Bar.Settings");
  });
}

void TPInteractionsToolbar::sharePressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar sharePressed:]", [&] {
    auto actions = hub();
    if (actions && actions->isExporting) return;
    if (auto delegate = actionsDelegate.lock()) delegate->toolbarShareGifLinkPressed(*this);
  });
}

void TPInteractionsToolbar::feedbackPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar feedbackPressed:]", [&] {
    if (auto delegate = actionsDelegate.lock()) delegate->toolbarFeedbackPressed(*this);
    tpLogEvent("Prototype.Interaction.Top-Bar.Feedback");
  });
}

void TPInteractionsToolbar::helpPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar helpPressed:]", [&] {
    // When the help item has expired, the popup is asked to show for a null view instead of being
    // skipped.
    auto item = helpItem.lock();
    TPToolbarHelpPopup::showPopupForView(item ? item->view() : nullptr);
    tpLogEvent("Prototype.Interaction.Top-Bar.Help");
  });
}

void TPInteractionsToolbar::addActionPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar addActionPressed:]", [&] {
    // Logs the event even when there is no hub and nothing is added.
    if (auto actions = hub()) actions->addComponentAction();
    tpLogEvent("Prototype.Interaction.Top-Bar.Add-action");
  });
}

void TPInteractionsToolbar::runComponentPressed(const rt::ObjectPtr&) {
  // Acts as a toggle. A running component is stopped; otherwise the canvas selection is cleared
  // before the component starts.
  tpProtect("-[TPInteractionsToolbar runComponentPressed:]", [&] {
    auto current = context();
    if (!current) return;
    auto actions = hub();
    if (current->isRunningComponent) {
      tpLogEvent("Prototype.Interaction.Top-Bar.Stop-Component");
      if (actions) actions->stopRunningComponent();
      return;
    }
    tpLogEvent("Prototype.Interaction.Top-Bar.Run-component");
    current->setSelectedView(nullptr);
    if (actions) actions->runComponent();
  });
}

void TPInteractionsToolbar::playTransitionPressed(const rt::ObjectPtr&) {
  // Behaves like playOnePressed, except that the event is logged before playback rather than after
  // it.
  tpProtect("-[TPInteractionsToolbar playTransitionPressed:]", [&] {
    if (!hasPlayableTransition()) return;
    tpLogEvent("Prototype.Interaction.Top-Bar.Play-Transition");
    if (auto panel = timelinePanel(*context())) panel->togglePlayPreviewWithFactor(1, false);
  });
}

void TPInteractionsToolbar::zoomInPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar zoomInPressed:]", [&] {
    if (auto actions = hub()) actions->zoomIn();
  });
}

void TPInteractionsToolbar::zoomOutPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsToolbar zoomOutPressed:]", [&] {
    if (auto actions = hub()) actions->zoomOut();
  });
}

void TPInteractionsToolbar::zoomPressed(const rt::ObjectPtr&) {
  // Compares the zoom exactly: at 1.0 the press fits the states to the screen, while at any other
  // value, even 1.0001, it returns to original size.
  tpProtect("-[TPInteractionsToolbar zoomPressed:]", [&] {
    auto actions = hub();
    if (!actions) return;
    // At exactly 100 % the button fits the states; anywhere else it goes back to 100 %.
    if (actions->zoom() == 1.0f)
      actions->zoomFitToScreenOr1(true);
    else
      actions->zoomOriginalSize(true);
  });
}

// ---- keeping current ----

void TPInteractionsToolbar::windowContextPlayingStateUpdated(TDWindowContext&) {
  tpProtect("-[TPInteractionsToolbar windowContextPlayingStateUpdated:]", [&] { updatePlayButtons(); });
}

void TPInteractionsToolbar::windowContextZoomUpdated(TDWindowContext&) {
  tpProtect("-[TPInteractionsToolbar windowContextZoomUpdated:]", [&] { updateZoomLabel(); });
}

void TPInteractionsToolbar::bindZoomButtons() {
  tpProtect("-[TPInteractionsToolbar bindZoomButtons]", [&] {
    // Binds only once: after a zoom item has been found, later calls return at once.
    if (zoomItem.lock()) return;
    // The first TPToolbarZoomItem among the items is used, and the loop stops there.
    for (const auto& item : items())
      if (auto zoom = std::dynamic_pointer_cast<TPToolbarZoomItem>(item)) {
        zoomItem = zoom;
        break;
      }
    auto zoom = zoomItem.lock();
    if (!zoom) return;
    // The buttons target the toolbar and send selectors that the constructor's table routes to the
    // zoom handlers. The label is then filled in right away.
    auto self = shared_from_this();
    for (const auto& button : {zoom->zoomInButton, zoom->zoomOutButton, zoom->zoomButton})
      if (button) button->setTarget(self);
    if (zoom->zoomInButton) zoom->zoomInButton->setAction("zoomInPressed:");
    if (zoom->zoomOutButton) zoom->zoomOutButton->setAction("zoomOutPressed:");
    if (zoom->zoomButton) zoom->zoomButton->setAction("zoomPressed:");
    updateZoomLabel();
  });
}

void TPInteractionsToolbar::updateZoomLabel() {
  tpProtect("-[TPInteractionsToolbar updateZoomLabel]", [&] {
    // The label shows the canvas scroll view's magnification, not the hub's zoom value, and stays
    // unchanged when either is missing.
    auto zoom = zoomItem.lock();
    auto current = context();
    auto scroll = current ? current->canvasScrollView.lock() : nullptr;
    if (!zoom || !scroll) return;
    zoom->setLabel(zoomLabelForMagnification(scroll->magnification()));
  });
}

void TPInteractionsToolbar::updatePlayButtons() {
  tpProtect("-[TPInteractionsToolbar updatePlayButtons]", [&] {
    auto current = context();
    if (!current) return;
    // When nothing is playing, every item is enabled and all three play items go back to their
    // play look.
    if (!current->isPlayingAnimation()) {
      enableAll(true);
      for (const auto& item : {playOnceItem, playAllItem, runComponentItem})
        if (auto play = item.lock()) play->showPlay();
      return;
    }
    // During playback everything is disabled first, so the enables that follow win. Only the
    // controls that can stop playback, zoom and Back are turned back on.
    enableAll(false);
    auto panel = timelinePanel(*current);
    // Play mode 0, or no panel, selects the play-once item; any other mode selects play-all.
    auto playing = (panel ? panel->playMode() : 0) == 0 ? playOnceItem.lock() : playAllItem.lock();
    if (playing) {
      playing->setEnabled(true);
      playing->showStop();
    }
    if (current->isRunningComponent)
      if (auto run = runComponentItem.lock()) {
        run->setEnabled(true);
        run->showStop();
      }
    // A recording that has begun keeps the canvas at the zoom it captures.
    auto hub = TPInteractionsActions::of(*current);
    // The zoom item is disabled once screen recording has started, and enabled otherwise,
    // including when there is no hub.
    enable(zoomItem, !(hub && hub->hasStartedScreenRecording()));
    enable(backToSketchItem, true);
  });
}

void TPInteractionsToolbar::updateBackButton() {
  tpProtect("-[TPInteractionsToolbar updateBackButton]", [&] {
    auto delegate = actionsDelegate.lock();
    auto back = backToSketchItem.lock();
    // The label is set only when both the delegate and the Back item exist.
    if (delegate && back) back->setLabel(delegate->toolbarBackTitle(*this));
  });
}

void TPInteractionsToolbar::showHelpTip() {
  tpProtect("-[TPInteractionsToolbar showHelpTip]", [&] {
    auto& defaults = ns::UserDefaults::standard();
    // Counts how many times the tip has been presented. Stored counts 0, 1 and 2 show it and store
    // the count plus one, so it appears three times; from 3 on it returns at once.
    const auto shown = defaults.integerForKey(kHelpTipKey);
    if (shown > 2) return;
    defaults.setObject(kHelpTipKey, rt::Value(shown + 1));
    auto item = helpItem.lock();
    TPToolbarHelpPopup::showPopupForView(item ? item->view() : nullptr);
    tpLogEvent("Prototype.Interaction.Help-Tip.Presented");
  });
}

void TPInteractionsToolbar::enableAll(bool enabled) {
  tpProtect("-[TPInteractionsToolbar enableAll:]", [&] {
    // Applies to every item in the toolbar, the zoom item included.
    for (const auto& item : items()) item->setEnabled(enabled);
  });
}

std::string TPInteractionsToolbar::backButtonTitle() const {
  // Returns an empty string when the Back item has expired.
  auto back = backToSketchItem.lock();
  return back ? back->label() : std::string();
}

}  // namespace zelto
