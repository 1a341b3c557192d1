/*
 * Shows export progress as a bar across the top of a host document window's canvas area.
 * barForWindow builds the bar from a nib registered in code, places it in the canvas view's
 * grandparent and stores it on the window, which keeps it alive. setup subscribes the bar to
 * upload-progress notifications, whose "step" and "progress" values update the label and indicator
 * on the main run loop. The cancel button hides the bar and then tells the delegate.
 */
#include "plugin/cloud/export_progress_bar.h"

#include "platform/appkit/control.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/cloud/signed_upload.h"
#include "plugin/foundation/logging.h"
#include "plugin/host/host_views.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPExportProgressBar, appkit::NSView, "setup", "update:", "show", "hide", "hidePressed:", "delegate",
                "contentDrawView", "label", "progressIndicator")

namespace {

// The window's bar lives under this key, retained by the window.
const char kBarKey = 0;
constexpr const char* kNibName = "TPExportProgressBar";
constexpr const char* kCancelAction = "hidePressed:";
constexpr double kBarHeight = 28;

// The nib's layout: step on the left, the indicator next to it, cancel on the right.
std::vector<rt::ObjectPtr> buildBarNib(const rt::ObjectPtr&) {
  // The 600-point width is a starting size; barForWindow widens the bar to its host.
  auto bar = std::make_shared<TPExportProgressBar>(gfx::Rect{0, 0, 600, kBarHeight});
  auto label = appkit::NSTextField::labelWithString("");
  label->setFrame({10, 6, 200, 16});
  // The label keeps its left place, the indicator stretches and the cancel button stays pinned
  // right as the bar widens.
  label->setAutoresizingMask(appkit::NSViewMaxXMargin);
  auto indicator = std::make_shared<appkit::NSProgressIndicator>(gfx::Rect{220, 9, 290, 10});
  indicator->setStyle(appkit::NSProgressIndicatorStyle::Bar);
  indicator->setIndeterminate(false);
  indicator->setMinValue(0);
  // The range is 0 to 100, so "progress" values are read as percentages.
  indicator->setMaxValue(100);
  indicator->setAutoresizingMask(appkit::NSViewWidthSizable);
  // The button sends hidePressed: to the bar, which performAction routes.
  auto cancel = appkit::NSButton::buttonWithTitle("Cancel", bar, kCancelAction);
  cancel->setFrame({520, 2, 70, 24});
  cancel->setAutoresizingMask(appkit::NSViewMinXMargin);
  for (const auto& v : std::vector<std::shared_ptr<appkit::NSView>>{label, indicator, cancel}) bar->addSubview(v);
  // Setting these lets label() and progressIndicator() find the views later.
  bar->setLabel(label);
  bar->setProgressIndicator(indicator);
  return {bar};
}

// Empty when the window has no bar yet.
std::shared_ptr<TPExportProgressBar> attachedBar(const appkit::NSWindow& window) {
  return window.associated<std::shared_ptr<TPExportProgressBar>>(&kBarKey);
}

}  // namespace

TPExportProgressBar::TPExportProgressBar(gfx::Rect frame) : NSView(frame) {}

TPExportProgressBar::~TPExportProgressBar() {
  // Removes the upload-progress observer that setup added.
  if (observer_) ns::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void registerExportProgressBarNib() { appkit::NSNib::registerNib(kNibName, buildBarNib); }

std::shared_ptr<TPExportProgressBar> TPExportProgressBar::instantiate() {
  return tpProtect("+[TPExportProgressBar instantiate]", [] {
    // Registered again before every load: a registry cleared by tests or
    // the host must not lose the bar.
    registerExportProgressBarNib();
    return instantiateFromNib<TPExportProgressBar>(kNibName);
  });
}

std::shared_ptr<TPExportProgressBar> TPExportProgressBar::barForWindow(const std::shared_ptr<appkit::NSWindow>& window) {
  return tpProtect("+[TPExportProgressBar barForWindow:]", [&]() -> std::shared_ptr<TPExportProgressBar> {
    if (!window) return nullptr;
    // An attached bar is reused only while it is in a view tree; a hidden one is replaced by a new
    // bar.
    if (auto bar = attachedBar(*window); bar && bar->superview()) return bar;
    auto bar = instantiate();
    if (!bar) return nullptr;
    // Without a canvas the bar is still attached and set up but never placed, and show() later
    // finds no host.
    auto canvas = findViewOfClass(rt::NSClassFromString("MSContentDrawView"), window->contentView());
    bar->setContentDrawView(canvas);
    auto holder = canvas ? canvas->superview() : nullptr;
    if (auto host = holder ? holder->superview() : nullptr) {
      host->addSubview(bar);
      // Pinned to the host's top at the host's full width.
      setTop(*bar, 0);
      setWidth(*bar, width(*host));
      fixTop(*bar);
    }
    // From here the window holds the bar, replacing any earlier one.
    window->setAssociatedObject(&kBarKey, std::any(bar));
    bar->setup();
    return bar;
  });
}

void TPExportProgressBar::setup() {
  // The label resets on every setup; the observer is added only once per bar.
  if (auto l = label()) l->setStringValue("Preparing...");
  if (observer_) return;
  std::weak_ptr<TPExportProgressBar> weakSelf = std::static_pointer_cast<TPExportProgressBar>(shared_from_this());
  observer_ = ns::NotificationCenter::defaultCenter().addObserver(
      kNotificationUploadProgressUpdate, nullptr, [weakSelf](const ns::Notification& notification) {
        // Weak, so the notification center does not keep a dropped bar alive.
        if (auto self = weakSelf.lock()) self->update(notification);
      });
}

void TPExportProgressBar::update(const ns::Notification& notification) {
  // Posted from any thread: read here, touch the views on the main loop.
  std::weak_ptr<TPExportProgressBar> weakSelf = std::static_pointer_cast<TPExportProgressBar>(shared_from_this());
  const rt::Value& info = notification.userInfo;
  // A step takes precedence: a notification with both only updates the label.
  if (info.contains("step")) {
    std::string step = info["step"].string();
    ns::RunLoop::main().async([weakSelf, step] {
      if (auto self = weakSelf.lock())
        if (auto l = self->label()) l->setStringValue(step);
    });
  } else if (info.contains("progress")) {
    double percent = info["progress"].doubleValue();
    // If the bar is gone by the time the main loop runs this, the update is skipped.
    ns::RunLoop::main().async([weakSelf, percent] {
      if (auto self = weakSelf.lock())
        if (auto indicator = self->progressIndicator()) indicator->setDoubleValue(percent);
    });
  }
}

void TPExportProgressBar::show() {
  auto canvas = contentDrawView();
  auto holder = canvas ? canvas->superview() : nullptr;
  auto host = holder ? holder->superview() : nullptr;
  if (!host) return;
  // Adding it again puts the bar above its siblings in the host; without a placed canvas nothing
  // happens.
  host->addSubview(std::static_pointer_cast<NSView>(shared_from_this()), Ordered::Above, nullptr);
}

void TPExportProgressBar::hide() { removeFromSuperview(); }

void TPExportProgressBar::hidePressed(const rt::ObjectPtr& sender) {
  // Kept alive through the call: the window may hold the only reference.
  auto self = std::static_pointer_cast<TPExportProgressBar>(shared_from_this());
  // Hidden before the delegate is told, so the delegate sees the bar already out of the window.
  hide();
  if (auto d = delegate()) d->progressBarUserDidPressCancel(*self, sender);
}

bool TPExportProgressBar::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // The cancel button's action is handled here; any other action goes to the NSView default.
  if (action == kCancelAction) {
    hidePressed(sender);
    return true;
  }
  return NSView::performAction(action, sender);
}

}  // namespace zelto
