/*
 * Builds the export settings sheet in code: FPS, scale, width and height fields, a transparency
 * checkbox, a once/loop control, and Export and Cancel buttons. viewDidLoad fills the controls
 * from settings_ (loading the stored settings when none were set) and from originalSize_. It also
 * makes the controller the delegate of the three size fields, so controlTextDidChange keeps them
 * in step. Export writes the controls back into the settings, saves them, dismisses the sheet and
 * then hands the settings to the completion, while Cancel only dismisses.
 * registerAnimationExportSettingsScene lets the storyboard create this controller by its
 * identifier.
 */
#include "plugin/timeline/animation_export_settings.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/control.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/window.h"
#include "plugin/foundation/logging.h"

namespace zelto {

RT_DEFINE_CLASS(TPAnimationExportSettingsController, TDDialogController, "controlTextDidChange:", "performClicked:",
                "cancelClicked:")

namespace {

// Segment indices of the loop control: once, and loop.
constexpr int kLoopOnceSegment = 0;
constexpr int kLoopForeverSegment = 1;

std::shared_ptr<appkit::NSTextField> addNumberField(appkit::NSView& view, gfx::Rect frame) {
  // A number field that shows "0" until viewDidLoad fills it.
  auto field = appkit::NSTextField::textFieldWithString("0");
  field->setFrame(frame);
  view.addSubview(field);
  return field;
}

std::shared_ptr<appkit::NSTextField> addLabel(appkit::NSView& view, gfx::Rect frame, const std::string& text) {
  auto label = appkit::NSTextField::labelWithString(text);
  label->setFrame(frame);
  view.addSubview(label);
  return label;
}

// A number shown in a field: what is typed may be anything, so a result
// out of any sensible range is held at its edge instead of overflowing.
long fieldNumber(double value) {
  // NaN shows 0, and 1e12 shows 1000000000. The fraction is cut toward zero, so 166.5 shows 166.
  if (std::isnan(value)) return 0;
  return long(std::clamp(value, -1e9, 1e9));
}

}  // namespace

void registerAnimationExportSettingsScene() {
  // The factory returns a new controller on each call.
  appkit::NSStoryboard::registerController("Interactions", TPAnimationExportSettingsController::kIdentifier,
                                           [] { return std::make_shared<TPAnimationExportSettingsController>(); });
}

TPAnimationExportSettingsController::TPAnimationExportSettingsController() {
  // Routes the buttons' selectors to these methods.
  setActionHandler("performClicked:", [this](const rt::ObjectPtr& s) { performClicked(s); });
  setActionHandler("cancelClicked:", [this](const rt::ObjectPtr& s) { cancelClicked(s); });
}

void TPAnimationExportSettingsController::loadView() {
  tpProtect("-[TPAnimationExportSettingsController loadView]", [&] {
    // The sheet is 340 by 250, with a title strip 50 high at y 200.
    auto view = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, 340, 250});
    auto top = std::make_shared<appkit::NSView>(gfx::Rect{0, 200, 340, 50});
    view->addSubview(top);
    topBgView_ = top;
    addLabel(*top, {20, 14, 300, 22}, "GIF Settings");
    addLabel(*view, {20, 164, 100, 22}, "FPS");
    auto fps = addNumberField(*view, {130, 164, 70, 24});
    addLabel(*view, {20, 132, 100, 22}, "Scale (%)");
    auto scale = addNumberField(*view, {130, 132, 70, 24});
    addLabel(*view, {20, 100, 100, 22}, "Size");
    auto width = addNumberField(*view, {130, 100, 70, 24});
    auto height = addNumberField(*view, {210, 100, 70, 24});
    auto transparent = appkit::NSButton::checkboxWithTitle("Transparent background");
    transparent->setFrame({20, 68, 300, 22});
    view->addSubview(transparent);
    auto loop = std::make_shared<appkit::NSSegmentedControl>();
    loop->setSegmentCount(2);
    loop->setLabel("Play once", kLoopOnceSegment);
    loop->setLabel("Loop", kLoopForeverSegment);
    loop->setFrame({20, 40, 200, 24});
    view->addSubview(loop);
    // Both buttons target the controller through their selector names.
    auto self = shared_from_this();
    auto perform = appkit::NSButton::buttonWithTitle("Export", self, "performClicked:");
    perform->setFrame({230, 8, 90, 28});
    view->addSubview(perform);
    auto cancel = appkit::NSButton::buttonWithTitle("Cancel", self, "cancelClicked:");
    cancel->setFrame({130, 8, 90, 28});
    view->addSubview(cancel);
    textFieldForFPS_ = fps;
    textFieldForScale_ = scale;
    textFieldForWidth_ = width;
    textFieldForHeight_ = height;
    checkboxForTransparent_ = transparent;
    segmentedControlForLoop_ = loop;
    setPerformButton(perform);
    setCancelButton(cancel);
    setView(view);
  });
}

void TPAnimationExportSettingsController::viewDidLoad() {
  tpProtect("-[TPAnimationExportSettingsController viewDidLoad]", [&] {
    TDDialogController::viewDidLoad();
    // Without settings passed in, the stored ones are shown.
    if (!settings_) settings_ = TPAnimationExportSettings::load();
    if (auto f = textFieldForFPS()) f->setIntegerValue(settings_->fps);
    // The sheet always starts at the component's full size.
    if (auto f = textFieldForScale()) f->setIntegerValue(100);
    if (auto box = checkboxForTransparent())
      box->setState(settings_->transparency ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
    if (auto loop = segmentedControlForLoop())
      loop->setSelectedSegment(settings_->loopCount == 1 ? kLoopOnceSegment : kLoopForeverSegment);
    auto self = std::dynamic_pointer_cast<appkit::NSTextFieldDelegate>(shared_from_this());
    // Only the size fields report edits; typing in FPS changes no other field.
    for (const auto& field : {textFieldForScale(), textFieldForWidth(), textFieldForHeight()})
      if (field) field->setDelegate(self);
    // Width and height start at originalSize_, cut to whole numbers.
    if (auto f = textFieldForWidth()) f->setIntegerValue(long(originalSize_.width));
    if (auto f = textFieldForHeight()) f->setIntegerValue(long(originalSize_.height));
  });
}

void TPAnimationExportSettingsController::viewDidAppear() {
  tpProtect("-[TPAnimationExportSettingsController viewDidAppear]", [&] {
    TDDialogController::viewDidAppear();
    // Only a view in its window can take the keyboard focus.
    if (auto button = performButton(); button && button->window()) button->window()->makeFirstResponder(button);
  });
}

// Keeps scale, width and height in step against originalSize_. For 200x100, a scale of 150 gives
// 300x150, and a width of 333 gives 166.5%, rounded up to 167, with height 166.5 shown as 166.
void TPAnimationExportSettingsController::controlTextDidChange(const ns::Notification& notification) {
  tpProtect("-[TPAnimationExportSettingsController controlTextDidChange:]", [&] {
    auto field = std::dynamic_pointer_cast<appkit::NSTextField>(notification.object);
    auto scale = textFieldForScale(), width = textFieldForWidth(), height = textFieldForHeight();
    if (!field || !scale || !width || !height) return;
    const double w0 = originalSize_.width, h0 = originalSize_.height;
    if (field == scale) {
      long p = scale->integerValue();
      width->setIntegerValue(fieldNumber(w0 * double(p) / 100));
      height->setIntegerValue(fieldNumber(h0 * double(p) / 100));
    } else if (field == width) {
      // A zero original side would divide by zero, so non-positive sides skip the update.
      if (w0 <= 0) return;  // no size to take a percentage of
      float w = width->floatValue();
      scale->setIntegerValue(fieldNumber(std::ceil(double(w) / w0 * 100)));
      height->setIntegerValue(fieldNumber(double(w) / w0 * h0));
    } else if (field == height) {
      if (h0 <= 0) return;
      float h = height->floatValue();
      scale->setIntegerValue(fieldNumber(std::ceil(double(h) / h0 * 100)));
      width->setIntegerValue(fieldNumber(double(h) / h0 * w0));
    }
  });
}

void TPAnimationExportSettingsController::performClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPAnimationExportSettingsController performClicked:]", [&] {
    if (!settings_) settings_ = TPAnimationExportSettings::load();
    auto fps = textFieldForFPS();
    auto scale = textFieldForScale();
    auto box = checkboxForTransparent();
    auto loop = segmentedControlForLoop();
    // FPS is stored as typed; start later clamps it to 1–30.
    settings_->fps = fps ? fps->integerValue() : 0;
    // A scale of 0 records at full size; a negative one would leave no
    // picture and a huge one no memory.
    settings_->scale = std::clamp(scale ? scale->integerValue() : 0, 0L, kMaximumScale);
    settings_->transparency = box && box->state() == appkit::NSControlStateValueOn;
    // loopCount is 1 for Play once and 0 for Loop.
    settings_->loopCount = loop && loop->selectedSegment() == kLoopOnceSegment ? 1 : 0;
    settings_->save();
    // Copied into locals before dismissing, so the completion does not read the controller's
    // members after dismissal.
    auto settings = settings_;
    auto completion = completion_;
    dismissController(nullptr);
    if (completion) completion(settings);
  });
}

void TPAnimationExportSettingsController::cancelClicked(const rt::ObjectPtr&) {
  // Cancel saves nothing and never calls the completion.
  tpProtect("-[TPAnimationExportSettingsController cancelClicked:]", [&] { dismissController(nullptr); });
}

}  // namespace zelto
