/*
 * Builds and drives the screen-recording overlay: a code-built nib for the control bar, a shade
 * view that dims the editor around the running component and hosts that bar, and the dialog shown
 * after a recording. The shade, made by createViewWithContext, loads the bar from the nib that
 * registerScreenRecordScenes registers. It places the bar just below the visible part of the
 * component whenever its frame, its layout or the context's zoom changes. The bar turns button
 * presses into delegate calls and, once startTimerLabel is called, runs a one-second clock; Finish
 * stays disabled until then.
 */
#include "plugin/timeline/screen_record_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/color.h"
#include "platform/appkit/control.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/scroll_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view_controller.h"
#include "platform/appkit/window.h"
#include "platform/foundation/run_loop.h"
#include "plugin/foundation/colour_utils.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// Registers the runtime names of the three classes with the selectors they answer, matching the
// action strings the buttons are wired to below.
RT_DEFINE_CLASS(TPScreenRecordView, appkit::NSView, "delegate", "setDelegate:", "startTimerLabel",
                "startButtonPressed:", "finishButtonPressed:", "closeButtonPressed:", "resetComponentPressed:")
RT_DEFINE_CLASS(TPScreenRecordShadeView, appkit::NSView, "recordView", "updateFramesAndResolution",
                "windowContextZoomUpdated:")
RT_DEFINE_CLASS(TPAnimationVideoRecordedController, TDDialogController)

namespace {

constexpr const char* kInteractionsStoryboardName = "Interactions";
// Opacity of the black shade strips around the uncovered component.
constexpr double kShadeAlpha = 0.8;
// The clock ticks once a second, matching the whole-second display of elapsedText.
constexpr double kTimerInterval = 1.0;

// An unbordered, untitled button that targets the bar itself with the given action; awakeFromNib
// sets its look later through setupButton.
std::shared_ptr<appkit::NSButton> barButton(appkit::NSView& bar, gfx::Rect frame, const char* action) {
  auto button = appkit::NSButton::buttonWithTitle("", bar.shared_from_this(), action);
  button->setFrame(frame);
  button->setBordered(false);
  bar.addSubview(button);
  return button;
}

// A white, empty label added to the bar; the caller fills in its text.
std::shared_ptr<appkit::NSTextField> barLabel(appkit::NSView& bar, gfx::Rect frame) {
  auto label = appkit::NSTextField::labelWithString("");
  label->setFrame(frame);
  label->setTextColor(appkit::NSColor::whiteColor());
  bar.addSubview(label);
  return label;
}

// The bar's nib: labels on the left, the buttons on the right edge.
std::vector<rt::ObjectPtr> buildRecordViewNib(const rt::ObjectPtr&) {
  // The bar gets its default 600 by 40 frame, and the fixed subview frames below are laid out
  // against it.
  auto bar = std::make_shared<TPScreenRecordView>();
  bar->setAutoresizesSubviews(true);
  setTdBackgroundColor(*bar, appkit::NSColor::withColor(colorFromHexString("#2B3038", 1)));
  auto time = barLabel(*bar, {12, 10, 60, 20});
  // The clock reads elapsedText(0), "00:00", before any timer runs.
  time->setStringValue(TPScreenRecordView::elapsedText(0));
  auto resolution = barLabel(*bar, {80, 10, 200, 20});
  // Only the left margin is flexible, so these views keep their distance from the right edge when
  // the bar is widened to the scroll view's width.
  auto rightEdge = [](appkit::NSView& view) { view.setAutoresizingMask(appkit::NSViewMinXMargin); };
  // Reset, Start and Finish sit 8 points apart in 64-point slots at x 300, 372 and 444, and Close
  // stands apart at 560.
  auto reset = barButton(*bar, {300, 8, 64, 24}, "resetComponentPressed:");
  auto start = barButton(*bar, {372, 8, 64, 24}, "startButtonPressed:");
  auto finish = barButton(*bar, {444, 8, 64, 24}, "finishButtonPressed:");
  auto close = barButton(*bar, {560, 8, 28, 24}, "closeButtonPressed:");
  for (auto* view : {reset.get(), start.get(), finish.get(), close.get()}) rightEdge(*view);
  // The argument order is time, resolution, start, finish, close, reset. The resolution label and
  // the reset button are held weakly, so their getters may return null.
  bar->setOutlets(time, resolution, start, finish, close, reset);
  return {bar};
}

}  // namespace

// The nib is registered only when none of that name exists yet; the dialog's controller factory is
// registered on every call.
void registerScreenRecordScenes() {
  if (!appkit::NSNib::nibNamed(TPScreenRecordView::kNibName))
    appkit::NSNib::registerNib(TPScreenRecordView::kNibName, buildRecordViewNib);
  appkit::NSStoryboard::registerController(kInteractionsStoryboardName, TPAnimationVideoRecordedController::kIdentifier,
                                           [] { return std::make_shared<TPAnimationVideoRecordedController>(); });
}

// ---- the bar ----

TPScreenRecordView::TPScreenRecordView(gfx::Rect frame) : appkit::NSView(frame) {
  // The handlers live in this object, so `this` outlives them.
  setActionHandler("startButtonPressed:", [this](const rt::ObjectPtr& s) { startButtonPressed(s); });
  setActionHandler("finishButtonPressed:", [this](const rt::ObjectPtr& s) { finishButtonPressed(s); });
  setActionHandler("closeButtonPressed:", [this](const rt::ObjectPtr& s) { closeButtonPressed(s); });
  setActionHandler("resetComponentPressed:", [this](const rt::ObjectPtr& s) { resetComponentPressed(s); });
}

// The timer's callback holds the bar only weakly; invalidating here stops a timer that would
// otherwise outlive the bar.
TPScreenRecordView::~TPScreenRecordView() {
  if (timer_) timer_->invalidate();
}

void TPScreenRecordView::setOutlets(std::shared_ptr<appkit::NSTextField> timeLabel,
                                    const std::shared_ptr<appkit::NSTextField>& resolution,
                                    std::shared_ptr<appkit::NSButton> start, std::shared_ptr<appkit::NSButton> finish,
                                    std::shared_ptr<appkit::NSButton> close,
                                    const std::shared_ptr<appkit::NSButton>& reset) {
  timeLabel_ = std::move(timeLabel);
  resolutionLabel_ = resolution;
  startButton_ = std::move(start);
  finishButton_ = std::move(finish);
  closeButton_ = std::move(close);
  resetButton_ = reset;
}

void TPScreenRecordView::awakeFromNib() {
  tpProtect("-[TPScreenRecordView awakeFromNib]", [&] {
    // Finish stays disabled until startTimerLabel enables it, so a recording cannot be finished
    // before its clock has started.
    if (finishButton_) finishButton_->setEnabled(false);
    if (startButton_) setupButton(*startButton_, "#17B383", "Start");
    if (finishButton_) setupButton(*finishButton_, "#B82E5B", "Finish");
    if (closeButton_) setupButton(*closeButton_, "#49515D", "✕");
    // The reset outlet is weak, so it is locked first and skipped if it is gone.
    if (auto reset = resetButton()) setupButton(*reset, "#0080FF", "Reset");
  });
}

void TPScreenRecordView::setupButton(appkit::NSButton& button, const std::string& hexColor, const std::string& title) {
  // The same colour fills the button and the title's background, so the text sits on a matching
  // fill.
  gfx::Color colour = colorFromHexString(hexColor, 1);
  setTdBackgroundColor(button, appkit::NSColor::withColor(colour));
  appkit::TextAttributes attributes;
  attributes.font = appkit::NSFont::fontWithName("HelveticaNeue-Light", 11);
  attributes.foregroundColor = gfx::Color{1, 1, 1, 1};
  attributes.backgroundColor = colour;
  attributes.alignment = appkit::NSTextAlignment::Center;
  attributes.kern = 1.1;
  button.setTitle(title);
  button.setAttributedTitle(std::make_shared<appkit::NSAttributedString>(title, attributes));
  // The button needs a layer for the corner radius set on it.
  button.setWantsLayer(true);
  button.layer()->cornerRadius = 3;
}

void TPScreenRecordView::startButtonPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScreenRecordView startButtonPressed:]", [&] {
    // Start is disabled at once, before the delegate hears of it, so a repeated click cannot start
    // a second time.
    if (startButton_) startButton_->setEnabled(false);
    auto self = std::static_pointer_cast<TPScreenRecordView>(shared_from_this());
    // The delegate is called on a later turn of the main run loop. The strong copy captured in the
    // block keeps the bar alive until then.
    ns::RunLoop::main().async([self] {
      tpProtect("-[TPScreenRecordView startButtonPressed:]_block_invoke", [&] {
        if (auto d = self->delegate()) d->recordViewDidPressStart(*self, self->startButton_);
      });
    });
  });
}

void TPScreenRecordView::finishButtonPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScreenRecordView finishButtonPressed:]", [&] {
    auto self = shared_from_this();  // the delegate takes the bar away
    // Finish is disabled so it cannot be pressed twice. The clock stops only after the delegate
    // has been told.
    if (finishButton_) finishButton_->setEnabled(false);
    if (auto d = delegate()) d->recordViewDidPressFinish(*this, finishButton_);
    stopTimer();
  });
}

void TPScreenRecordView::closeButtonPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScreenRecordView closeButtonPressed:]", [&] {
    // Keeps the bar alive through the delegate call, which may remove it, and through the
    // stopTimer that follows.
    auto self = shared_from_this();
    if (auto d = delegate()) d->recordViewDidPressClose(*this, closeButton_);
    stopTimer();
  });
}

void TPScreenRecordView::resetComponentPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPScreenRecordView resetComponentPressed:]", [&] {
    // resetButton() locks a weak outlet and may pass null to the delegate.
    if (auto d = delegate()) d->recordViewDidPressRestartComponent(*this, resetButton());
  });
}

void TPScreenRecordView::startTimerLabel() {
  tpProtect("-[TPScreenRecordView startTimerLabel]", [&] {
    if (finishButton_) finishButton_->setEnabled(true);
    // The start time is taken before the timer exists, so the first tick counts from this call.
    startTime_ = ns::Clock::now();
    // A clock that is already running is stopped first, so calling this again restarts from zero
    // without leaving two timers.
    stopTimer();
    std::weak_ptr<rt::Object> weak = weak_from_this();
    // A repeating timer that holds only a weak reference to the bar; once the bar is gone, the
    // next tick invalidates the timer.
    timer_ = ns::RunLoop::main().scheduleTimer(kTimerInterval, true, [weak](ns::Timer& timer) {
      auto self = std::static_pointer_cast<TPScreenRecordView>(weak.lock());
      if (!self) return timer.invalidate();
      self->updateTimeLabel();
    });
  });
}

void TPScreenRecordView::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

std::string TPScreenRecordView::elapsedText(long seconds) {
  // Example: 75 gives s 15, m 1 and "01:15", and 605 gives "10:05". Minutes get a leading zero
  // only below 600 seconds, so 6000 gives "100:00".
  long s = seconds % 60, m = seconds / 60;
  char sec[24], min[24];
  std::snprintf(sec, sizeof sec, s < 10 ? "0%ld" : "%ld", s);
  std::snprintf(min, sizeof min, seconds < 600 ? "0%ld" : "%ld", m);
  return std::string(min) + ":" + sec;
}

void TPScreenRecordView::updateTimeLabel() {
  tpProtect("-[TPScreenRecordView updateTimeLabel]", [&] {
    // The elapsed time is floored to whole seconds and clamped at zero before formatting, so a
    // clock that reads earlier than startTime_ shows "00:00".
    long seconds = static_cast<long>(std::floor(ns::Clock::now() - startTime_));
    if (timeLabel_) timeLabel_->setStringValue(elapsedText(std::max(0L, seconds)));
  });
}

// ---- the shade ----

TPScreenRecordShadeView::~TPScreenRecordShadeView() {
  // The context is held weakly; if it is already gone, there is nothing to unsubscribe from.
  if (auto c = context_.lock()) c->removeSubscriber(this);
}

std::shared_ptr<TPScreenRecordShadeView> TPScreenRecordShadeView::createViewWithContext(
    const std::shared_ptr<TDWindowContext>& context, const TDUIViewPtr& component) {
  return tpProtect("+[TPScreenRecordShadeView createViewWithContext:component:]",
                   std::shared_ptr<TPScreenRecordShadeView>(), [&]() -> std::shared_ptr<TPScreenRecordShadeView> {
                     // A null context, a released main view controller or a controller without a
                     // view each end in a null result.
                     auto mainVC = context ? context->mainVC.lock() : nullptr;
                     auto mainView = mainVC ? mainVC->view() : nullptr;
                     if (!mainView) return nullptr;
                     auto shade = std::make_shared<TPScreenRecordShadeView>();
                     shade->context_ = context;
                     shade->runningComponent_ = component;
                     // The frame is set before setup so the strips start at the shade's bounds.
                     // The setFrame override's relayout returns early here because leftShade_ is
                     // still null.
                     shade->setFrame(mainView->bounds());
                     shade->setup();
                     // A shade without a bar is dropped before it subscribes or is added, so
                     // nothing is left on screen.
                     if (!shade->recordView_) return nullptr;
                     // Subscribing lets zoom changes reach windowContextZoomUpdated. The final
                     // updateFramesAndResolution lays out the strips and the bar once everything
                     // is attached.
                     context->addSubscriber(shade);
                     mainView->addSubview(shade);
                     shade->updateFramesAndResolution();
                     return shade;
                   });
}

void TPScreenRecordShadeView::setup() {
  auto makeShade = [&](auto fix) {
    // Each strip starts at the full bounds, and updateFramesAndResolution resizes it.
    auto view = std::make_shared<appkit::NSView>(bounds());
    setTdBackgroundColor(*view, appkit::NSColor::colorWithWhite(0, kShadeAlpha));
    fix(*view);
    addSubview(view);
    return view;
  };
  leftShade_ = makeShade([](appkit::NSView& v) { fixLeft(v); });
  rightShade_ = makeShade([](appkit::NSView& v) { fixRight(v); });
  bottomShade_ = makeShade([](appkit::NSView& v) { fixBottom(v); });
  topShade_ = makeShade([](appkit::NSView& v) { fixTop(v); });
  // Makes sure the bar's nib exists before it is instantiated.
  registerScreenRecordScenes();
  recordView_ = instantiateFromNib<TPScreenRecordView>(TPScreenRecordView::kNibName);
  if (recordView_) addSubview(recordView_);
  // The shade resizes with the main view.
  setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
}

void TPScreenRecordShadeView::updateFramesAndResolution() {
  tpProtect("-[TPScreenRecordShadeView updateFramesAndResolution]", [&] {
    auto component = runningComponent();
    auto c = context();
    auto scroll = c ? c->canvasScrollView.lock() : nullptr;
    // Returns before any work when the component, the scroll view or the strips are missing, so
    // layoutCount_ only counts real layouts.
    if (!component || !scroll || !leftShade_) return;
    ++layoutCount_;
    const double W = bounds().width, H = bounds().height;
    gfx::Rect K = convertRect(component->bounds(), component.get());
    gfx::Rect V = convertRect(scroll->bounds(), scroll.get());
    double x0 = std::max(K.minX(), V.minX()), y0 = std::max(K.minY(), V.minY());
    double x1 = std::min(K.maxX(), V.maxX()), y1 = std::min(K.maxY(), V.maxY());
    gfx::Rect I = x1 > x0 && y1 > y0 ? gfx::Rect{x0, y0, x1 - x0, y1 - y0} : gfx::Rect{};

    leftShade_->setFrame({0, 0, I.x, H});
    rightShade_->setFrame({I.x + I.width, 0, W - I.x - I.width, H});
    bottomShade_->setFrame({I.x, 0, I.width, I.y});
    topShade_->setFrame({I.x, I.y + I.height, I.width, H - I.y - I.height});
    if (!recordView_) return;
    double barHeight = recordView_->frame().height;
    // The bar keeps its height, spans the scroll view's width and has its top edge at I's bottom.
    // In the example, a 40-point bar sits at y 160.
    recordView_->setFrame({V.x, I.y - barHeight, V.width, barHeight});

    auto w = window();
    float scale = static_cast<float>(w ? w->backingScaleFactor() : 1.0);
    char text[64];
    std::snprintf(text, sizeof text, "Video Size %dx%dpx", static_cast<int>(I.width * scale),
                  static_cast<int>(scale * I.height));
    if (auto label = recordView_->resolutionLabel()) label->setStringValue(text);
  });
}

std::shared_ptr<appkit::NSView> TPScreenRecordShadeView::hitTest(gfx::Point point) {
  auto hit = appkit::NSView::hitTest(point);
  // Only the shade view itself is filtered out; hits on the strips or the bar are returned as they
  // are.
  return hit.get() == this ? nullptr : hit;
}

void TPScreenRecordShadeView::setFrame(const gfx::Rect& frame) {
  // An unchanged frame returns before the relayout, so repeated equal setFrame calls do no layout.
  if (frame == this->frame()) return;
  appkit::NSView::setFrame(frame);
  updateFramesAndResolution();
}

void TPScreenRecordShadeView::layout() { updateFramesAndResolution(); }

void TPScreenRecordShadeView::windowContextZoomUpdated(TDWindowContext&) {
  tpProtect("-[TPScreenRecordShadeView windowContextZoomUpdated:]", [&] {
    // Lays out at once and again after kZoomRelayoutDelay. The delayed block holds the shade
    // weakly, so it does not keep a removed shade alive.
    updateFramesAndResolution();
    std::weak_ptr<rt::Object> weak = weak_from_this();
    ns::RunLoop::main().after(kZoomRelayoutDelay, [weak] {
      if (auto self = std::static_pointer_cast<TPScreenRecordShadeView>(weak.lock())) self->updateFramesAndResolution();
    });
  });
}

// ---- the dialog ----

void TPAnimationVideoRecordedController::loadView() {
  // A fixed 420 by 150 root, with the title and the message above a row of three buttons at y 16.
  auto root = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 420, 150});
  auto title = appkit::NSTextField::labelWithString("Your video is ready");
  title->setFont(appkit::NSFont::boldSystemFontOfSize(15));
  title->setFrame({20, 100, 380, 24});
  root->addSubview(title);
  auto message = appkit::NSTextField::labelWithString("Upload it and share a link, or save it as a movie file.");
  message->setFrame({20, 70, 380, 20});
  root->addSubview(message);
  // The buttons target the controller itself and are handed to the dialog controller as its
  // cancel, left and perform buttons.
  auto self = shared_from_this();
  auto add = [&](gfx::Rect frame, const char* titleText, const char* action) {
    auto button = appkit::NSButton::buttonWithTitle(titleText, self, action);
    button->setFrame(frame);
    root->addSubview(button);
    return button;
  };
  setCancelButton(add({20, 16, 90, 28}, "Cancel", "cancelButtonClicked:"));
  setLeftButton(add({150, 16, 110, 28}, "Save Video", "leftPerformButtonClicked:"));
  setPerformButton(add({270, 16, 130, 28}, "Upload & Share", "performButtonClicked:"));
  setView(root);
}

}  // namespace zelto
