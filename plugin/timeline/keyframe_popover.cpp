/*
 * Builds and drives a popover that edits the delay, duration and curve of one keyframe animation.
 * registerKeyframePopoverScene registers a builder for the cell nib and a factory for the
 * storyboard scene. TDAnimationMenu gives the scene a fixed-size view, makes the cell from the nib
 * on first need, and hands it a fresh data record for each animation. The cell fills its fields
 * from that record and writes every edit straight back into the animation. It then posts update
 * notifications and reads the model back, so the fields show the normalised values.
 */
#include "plugin/timeline/keyframe_popover.h"

#include <cmath>
#include <cstdio>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/control.h"
#include "platform/appkit/drawing.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TDAnimationScriptActionCell, appkit::NSView, "setData:", "data", "updateFromModel", "setLastCell:",
                "prepareForReuse", "curvePopupItemSelected:", "textUpdated:")
RT_DEFINE_CLASS(TDAnimationMenu, appkit::NSViewController, "createFromNib", "setAnimation:timeline:viewName:", "cell")

namespace {

constexpr const char* kStoryboardName = "TPScriptAnimationVC";
constexpr double kCellWidth = 260;
constexpr double kCellHeight = 116;

std::string twoDecimals(float seconds) {
  char text[64];
  // 1.5 shows as "1.50". Sixty-four bytes hold any float in this format.
  std::snprintf(text, sizeof text, "%0.2f", seconds);
  return text;
}

std::shared_ptr<appkit::NSTextField> caption(appkit::NSView& cell, const char* text, gfx::Rect frame) {
  auto label = appkit::NSTextField::labelWithString(text);
  label->setFrame(frame);
  label->setFont(appkit::NSFont::systemFontOfSize(11));
  cell.addSubview(label);
  return label;
}

std::shared_ptr<appkit::NSTextField> secondsField(appkit::NSView& cell, gfx::Rect frame) {
  auto field = appkit::NSTextField::textFieldWithString("");
  field->setFrame(frame);
  field->setFont(appkit::NSFont::systemFontOfSize(11));
  // Leaving the field commits it as Return does.
  field->setSendsActionOnEndEditing(true);
  // The target is set by the builder, and the selector reaches textUpdated through the cell's
  // performAction.
  field->setAction("textUpdated:");
  cell.addSubview(field);
  return field;
}

// The cell: the title on top, then start, duration and curve, each with its
// caption, and a line along the bottom.
std::vector<rt::ObjectPtr> buildCellNib(const rt::ObjectPtr&) {
  // The builder ignores its argument. Each call makes a new cell with its own subviews.
  auto cell = std::make_shared<TDAnimationScriptActionCell>(gfx::Rect{0, 0, kCellWidth, kCellHeight});
  cell->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewHeightSizable);
  // Its width leaves a 12-point margin on each side of the cell.
  auto title = caption(*cell, "", {12, 90, kCellWidth - 24, 16});
  title->setFont(appkit::NSFont::systemFontOfSize(11, appkit::NSFont::Weight::Bold));
  title->setLineBreakMode(appkit::NSLineBreakMode::TruncatingTail);
  caption(*cell, "Start", {12, 62, 64, 16});
  auto start = secondsField(*cell, {80, 59, 70, 22});
  caption(*cell, "s", {154, 62, 16, 16});
  caption(*cell, "Duration", {12, 35, 64, 16});
  auto duration = secondsField(*cell, {80, 32, 70, 22});
  caption(*cell, "s", {154, 35, 16, 16});
  caption(*cell, "Curve", {12, 8, 64, 16});
  auto curve = std::make_shared<appkit::NSPopUpButton>(gfx::Rect{80, 4, 160, 24});
  cell->addSubview(curve);
  // The border is one point high and stretches with the cell's width.
  auto border = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, kCellWidth, 1});
  border->setAutoresizingMask(appkit::NSViewWidthSizable | appkit::NSViewMaxYMargin);
  setTdBackgroundColor(*border, TPUITheme::sharedInstance()->barsBorderColor());
  cell->addSubview(border);
  start->setTarget(cell);
  duration->setTarget(cell);
  // Tab moves from one field to the other and back.
  start->setNextKeyView(duration);
  duration->setNextKeyView(start);
  // The cell keeps these only as weak references, so every accessor can return null, and each user
  // checks for that.
  cell->setOutlets(title, start, duration, curve, border);
  return {cell};
}

}  // namespace

void registerKeyframePopoverScene() {
  // An existing nib keeps its first builder. The storyboard factory is registered again on every
  // call.
  if (!appkit::NSNib::nibNamed(TDAnimationScriptActionCell::kNibName))
    appkit::NSNib::registerNib(TDAnimationScriptActionCell::kNibName, buildCellNib);
  appkit::NSStoryboard::registerController(kStoryboardName, TDAnimationMenu::kIdentifier,
                                           [] { return std::make_shared<TDAnimationMenu>(); });
}

// ---- cell ----

TDAnimationScriptActionCell::TDAnimationScriptActionCell(gfx::Rect frame) : NSView(frame) {}

const std::vector<std::string>& TDAnimationScriptActionCell::curveNames() {
  // The order matters: index 0, "ease-in", is what updateFromModel shows for a curve that is not
  // listed.
  static const std::vector<std::string> names = {"ease-in", "ease-in-out", "ease-out", "linear"};
  return names;
}

float TDAnimationScriptActionCell::secondsFromText(const std::string& text) {
  double typed = appkit::leadingNumber(text);
  // "1e99", "inf" or "nan" would put the keyframe's bar nowhere on the ruler.
  if (!std::isfinite(typed) || std::fabs(typed) > 1e6) return 0;
  // Rounds half up to the 0.1 s grid: 1.26 becomes 1.3 and 1.24 becomes 1.2.
  float seconds = std::floor(static_cast<float>(typed) * 10.0f + 0.5f) / 10.0f;
  // Negative results, and a negative zero, become 0: -0.3 gives 0.
  return seconds > 0 ? seconds : 0.0f;
}

void TDAnimationScriptActionCell::setOutlets(const std::shared_ptr<appkit::NSTextField>& titleLabel,
                                             const std::shared_ptr<appkit::NSTextField>& startTextField,
                                             const std::shared_ptr<appkit::NSTextField>& durationTextField,
                                             const std::shared_ptr<appkit::NSPopUpButton>& curvePopup,
                                             const std::shared_ptr<appkit::NSView>& bottomBorder) {
  titleLabel_ = titleLabel;
  startTextField_ = startTextField;
  durationTextField_ = durationTextField;
  curvePopup_ = curvePopup;
  bottomBorder_ = bottomBorder;
}

void TDAnimationScriptActionCell::awakeFromNib() {
  NSView::awakeFromNib();
  auto popup = curvePopup();
  // Without the pop-up outlet no items are added, so no curve can be picked.
  if (!popup) return;
  popup->removeAllItems();
  // The menu items hold the cell as their target, and the cell must already be owned by a
  // shared_ptr.
  auto self = shared_from_this();
  for (const auto& name : curveNames()) {
    popup->addItemWithTitle(name);
    auto item = popup->lastItem();
    // The selector comes back through performAction like the text fields' action.
    item->setActionSelector("curvePopupItemSelected:");
    item->setTarget(self);
    // An empty key equivalent gives the items no keyboard shortcut.
    item->setKeyEquivalent("");
  }
}

// Only these two selector names are handled here; any other goes to NSView.
bool TDAnimationScriptActionCell::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "curvePopupItemSelected:") {
    curvePopupItemSelected(sender);
    return true;
  }
  if (action == "textUpdated:") {
    textUpdated(sender);
    return true;
  }
  return NSView::performAction(action, sender);
}

// The border goes back to its dimmed state until setLastCell(true) is called.
void TDAnimationScriptActionCell::prepareForReuse() { setLastCell(false); }

void TDAnimationScriptActionCell::setLastCell(bool last) {
  if (auto border = bottomBorder()) border->setAlphaValue(last ? 1.0 : 0.25);
}

void TDAnimationScriptActionCell::setData(const std::shared_ptr<TDAnimationScriptActionCellData>& data) {
  data_ = data;
  updateFromModel();
}

void TDAnimationScriptActionCell::updateFromModel() {
  tpProtect("-[TDAnimationScriptActionCell updateFromModel]", [&] {
    if (!data_) return;
    if (auto title = titleLabel())
      title->setStringValue(data_->viewName ? "Animated View: " + *data_->viewName : "Animated View");
    auto animation = data_->animation;
    // Without an animation the fields and the pop-up keep whatever they showed before.
    if (!animation) return;
    if (auto start = startTextField()) start->setStringValue(twoDecimals(animation->delay));
    if (auto duration = durationTextField()) duration->setStringValue(twoDecimals(animation->duration));
    // A curve the pop-up does not list ("custom") shows the first item and
    // stays as it is until the user picks one.
    if (auto popup = curvePopup(); popup && !popup->selectItemWithTitle(animation->curve()))
      popup->selectItemAtIndex(0);
  });
}

void TDAnimationScriptActionCell::curvePopupItemSelected(const rt::ObjectPtr&) {
  tpProtect("-[TDAnimationScriptActionCell curvePopupItemSelected:]", [&] {
    auto popup = curvePopup();
    if (!data_ || !data_->animation || !popup || !popup->selectedItem()) return;
    // Only the animation is notified of a curve change, whereas textUpdated also notifies the
    // timeline.
    data_->animation->setCurve(popup->titleOfSelectedItem());
    data_->animation->postUpdateNotification();
    updateFromModel();
  });
}

void TDAnimationScriptActionCell::textUpdated(const rt::ObjectPtr&) {
  tpProtect("-[TDAnimationScriptActionCell textUpdated:]", [&] {
    if (!data_ || !data_->animation) return;
    auto animation = data_->animation;
    // Both fields are taken, whichever was edited: a value typed into one
    // and not yet committed in the other is not lost.
    if (auto start = startTextField()) animation->delay = secondsFromText(start->stringValue());
    if (auto duration = durationTextField()) animation->duration = secondsFromText(duration->stringValue());
    animation->postUpdateNotification();
    if (data_->timeline) data_->timeline->postUpdateNotification();
    // This reads back the normalised values, so typing "1.26" leaves "1.30" in the field.
    updateFromModel();
  });
}

// ---- popover controller ----

std::shared_ptr<TDAnimationMenu> TDAnimationMenu::createFromNib() {
  // Registering first makes sure the storyboard can find the scene. The result is null when there
  // is no board or when the controller is not a TDAnimationMenu.
  registerKeyframePopoverScene();
  auto board = appkit::NSStoryboard::storyboardWithName(kStoryboardName);
  if (!board) return nullptr;
  return std::dynamic_pointer_cast<TDAnimationMenu>(board->instantiateControllerWithIdentifier(kIdentifier));
}

void TDAnimationMenu::loadView() {
  // The view has the cell's size, so the cell fills it exactly.
  setView(std::make_shared<appkit::NSView>(gfx::Rect{0, 0, kCellWidth, kCellHeight}));
}

void TDAnimationMenu::loadCellIfNeeded() {
  // Both viewDidLoad and setAnimation call this, so setAnimation works before the view has loaded;
  // in that case the cell is added to the view later.
  if (cell) return;
  registerKeyframePopoverScene();
  cell = instantiateFromNib<TDAnimationScriptActionCell>(TDAnimationScriptActionCell::kNibName);
}

void TDAnimationMenu::viewDidLoad() {
  NSViewController::viewDidLoad();
  loadCellIfNeeded();
  if (!cell) return;
  // The cell's autoresizing mask keeps it matched to the view after this.
  cell->setFrame(view()->bounds());
  view()->addSubview(cell);
}

void TDAnimationMenu::setAnimation(const std::shared_ptr<TDModelAnimation>& animation,
                                   const std::shared_ptr<TDModelAnimationTimeline>& timeline,
                                   const std::optional<std::string>& viewName) {
  // Each call wraps the animation in a new record, and the cell holds that record from then on.
  auto data = std::make_shared<TDAnimationScriptActionCellData>(
      TDAnimationScriptActionCellData{animation, timeline, viewName});
  loadCellIfNeeded();
  if (!cell) return;
  cell->prepareForReuse();
  cell->setData(data);
}

}  // namespace zelto
