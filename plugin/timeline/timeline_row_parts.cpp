/*
 * Implements the small views of a timeline row. The title cell watches its presented model's
 * update notifications to refresh its label, builds a context menu that reorders the transition's
 * timelines, and tells its delegate after each reorder. Keyframe bars and ruler labels take their
 * images, colours and font from two lazily built caches that stay in place for the rest of the
 * process. A registered test-reset hook empties both caches so the next use rebuilds them. The
 * collection item forwards only the change to selected.
 */
#include "plugin/timeline/timeline_row_parts.h"

#include <algorithm>

#include "platform/appkit/attributed_string.h"
#include "platform/appkit/color.h"
#include "platform/appkit/image.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_popup.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/context.h"
#include "plugin/foundation/collections.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/model.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TDAnimationViewTitleCell, appkit::NSView, "setPresentedModel:", "presentedModel", "updateFromModel",
                "setSelectedColor:", "defaultMenu", "moveUp:", "moveDown:", "showRightClickMenuWithEvent:")
RT_DEFINE_CLASS(TDTimelineCellDraggableAnimation, TDDraggableView, "animation", "setAnimation:", "setSelected:")
RT_DEFINE_CLASS(TDInteractiveView, appkit::NSView, "enabled", "setEnabled:")
RT_DEFINE_CLASS(TDTimeBarNote, appkit::NSView, "viewWithNoteText:")
RT_DEFINE_CLASS(TDCollectionViewItem, appkit::NSCollectionViewItem, "delegate", "setDelegate:", "setSelected:")

namespace {

constexpr const char* kMoveUpTitle = "Move Up";
constexpr const char* kMoveDownTitle = "Move Down";
constexpr const char* kKeyframeImageName = "timeline_keyframe";

// The keyframe caps and tints, made once from the theme's fixed colours;
// later appearance changes do not reach them.
struct KeyframeLooks {
  std::shared_ptr<appkit::NSImage> selectedCap;
  std::shared_ptr<appkit::NSImage> normalCap;
  std::shared_ptr<appkit::NSColor> selectedTint;
  std::shared_ptr<appkit::NSColor> unselectedTint;
};

// Function-local static: empty until the first keyframeLooks() call and again after the test
// reset.
std::optional<KeyframeLooks>& keyframeLooksStore() {
  static std::optional<KeyframeLooks> looks;
  return looks;
}

// If the keyframe image cannot be loaded, both caps stay null and drawRect skips them, but the
// tints are still set and the line is still drawn.
const KeyframeLooks& keyframeLooks() {
  auto& looks = keyframeLooksStore();
  if (!looks) {
    auto theme = TPUITheme::sharedInstance();
    KeyframeLooks made;
    made.selectedTint = theme->animationSelectedTint();
    made.unselectedTint = theme->animationUnselectedTint();
    if (auto image = tdImageNamed(kKeyframeImageName)) {
      made.selectedCap = imageTintedWithColor(*image, made.selectedTint);
      made.normalCap = imageTintedWithColor(*image, made.unselectedTint);
    }
    looks = std::move(made);
  }
  return *looks;
}

// The ruler labels' shared looks, made with the first label.
struct NoteLooks {
  std::shared_ptr<appkit::NSColor> tickColor;
  std::shared_ptr<appkit::NSColor> textColor;
  appkit::NSFont font;
};

std::optional<NoteLooks>& noteLooksStore() {
  static std::optional<NoteLooks> looks;
  return looks;
}

// The tick colour comes from the theme; the text is always an opaque grey at two thirds white, in
// a 9-point system font.
const NoteLooks& noteLooks() {
  auto& looks = noteLooksStore();
  if (!looks)
    looks = NoteLooks{TPUITheme::sharedInstance()->animationNoteColor(), appkit::NSColor::colorWithWhite(2.0 / 3.0, 1),
                      appkit::NSFont::systemFontOfSize(9)};
  return *looks;
}

void resetTimelinePartLooks() {
  keyframeLooksStore().reset();
  noteLooksStore().reset();
}
// The bool only exists so the reset hook is registered during static initialisation.
[[maybe_unused]] const bool kResetTimelinePartLooks = registerTestReset(&resetTimelinePartLooks);

// Finds the timeline by pointer identity. A null timeline, or one no longer in the list, gives
// nullopt; the third timeline gives 2.
std::optional<std::size_t> indexOfTimeline(const TDModelActionScriptAnimation& action,
                                           const std::shared_ptr<TDModelAnimationTimeline>& timeline) {
  if (!timeline) return std::nullopt;
  auto it = std::find(action.timelines.begin(), action.timelines.end(), timeline);
  if (it == action.timelines.end()) return std::nullopt;
  return static_cast<std::size_t>(it - action.timelines.begin());
}

}  // namespace

// ---- title cell ----

TDAnimationViewTitleCell::TDAnimationViewTitleCell(gfx::Rect frame) : NSView(frame) {}

// Removing the observer here means the notification centre keeps no callback for a destroyed cell.
TDAnimationViewTitleCell::~TDAnimationViewTitleCell() { stopObservingModel(); }

void TDAnimationViewTitleCell::setOutlets(const std::shared_ptr<appkit::NSTextField>& titleLabel,
                                          const std::shared_ptr<appkit::NSView>& bottomBorder) {
  titleLabel_ = titleLabel;
  bottomBorder_ = bottomBorder;
}

void TDAnimationViewTitleCell::awakeFromNib() {
  NSView::awakeFromNib();
  auto theme = TPUITheme::sharedInstance();
  if (auto border = bottomBorder()) setTdBackgroundColor(*border, theme->barsBorderColor());
  setTdBackgroundColor(*this, theme->animationBarBgColor());
  if (auto label = titleLabel()) label->setTextColor(theme->animationBarTextColor());
}

void TDAnimationViewTitleCell::stopObservingModel() {
  // Zero marks that no observer is registered, so a second call does nothing.
  if (modelObserver_) ns::NotificationCenter::defaultCenter().removeObserver(modelObserver_);
  modelObserver_ = 0;
}

void TDAnimationViewTitleCell::setPresentedModel(const std::shared_ptr<TDModelView>& model) {
  tpProtect("-[TDAnimationViewTitleCell setPresentedModel:]", [&] {
    // The old observer goes first, so a late update of the previous model cannot overwrite the
    // label after the switch.
    stopObservingModel();
    presentedModel_ = model;
    if (model) {
      // The observer captures a weak pointer, so it never keeps the cell alive. If the cell is not
      // owned by a shared_ptr, the pointer is empty and the callback does nothing.
      std::weak_ptr<TDAnimationViewTitleCell> weak =
          std::static_pointer_cast<TDAnimationViewTitleCell>(weak_from_this().lock());
      modelObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
          kModelUpdatedNotification, model, [weak](const ns::Notification&) {
            if (auto self = weak.lock()) self->updateFromModel();
          });
    }
    // Runs even when the model is null, which clears the title to an empty string.
    updateFromModel();
  });
}

void TDAnimationViewTitleCell::updateFromModel() {
  tpProtect("-[TDAnimationViewTitleCell updateFromModel]", [&] {
    auto label = titleLabel();
    // Without the nib's label outlet there is nothing to update.
    if (!label) return;
    std::string title;
    // A model's name is never absent here; an empty one counts as absent.
    if (auto model = presentedModel()) title = !model->viewName.empty() ? model->viewName : model->modelID.str();
    label->setStringValue(title);
  });
}

std::shared_ptr<appkit::NSMenu> TDAnimationViewTitleCell::defaultMenu() {
  // Returns null when the action is gone or no longer holds this row's timeline, so no menu
  // appears.
  return tpProtect("-[TDAnimationViewTitleCell defaultMenu]", [&]() -> std::shared_ptr<appkit::NSMenu> {
    auto transition = action.lock();
    if (!transition) return nullptr;
    auto index = indexOfTimeline(*transition, timeline.lock());
    if (!index) return nullptr;
    auto self = shared_from_this();
    auto menu = appkit::NSMenu::make();
    // An item without an action shows disabled: the ends cannot move outwards.
    auto item = [&](const char* title, const char* selector, bool enabled) {
      auto entry = appkit::NSMenuItem::make(title);
      if (enabled) {
        entry->setActionSelector(selector);
        entry->setTarget(self);
      }
      menu->addItem(entry);
    };
    // With three timelines, the row at index 0 gets a disabled Move Up and an enabled Move Down;
    // the row at index 2 gets the reverse.
    item(kMoveUpTitle, "moveUp:", *index > 0);
    item(kMoveDownTitle, "moveDown:", *index + 1 < transition->timelines.size());
    return menu;
  });
}

// Only the two menu selectors are handled here; every other selector goes to the base view.
bool TDAnimationViewTitleCell::performAction(std::string_view selector, const rt::ObjectPtr& sender) {
  if (selector == "moveUp:") {
    moveUp(sender);
    return true;
  }
  if (selector == "moveDown:") {
    moveDown(sender);
    return true;
  }
  return NSView::performAction(selector, sender);
}

void TDAnimationViewTitleCell::moveBy(long step) {
  // Action and timeline are weak and re-resolved on each move; if either is gone, nothing changes
  // and the delegate is not told.
  auto transition = action.lock();
  if (!transition) return;
  auto index = indexOfTimeline(*transition, timeline.lock());
  if (!index) return;
  // An index outside the list (before the first, after the last) leaves it as it is.
  auto other = static_cast<std::size_t>(static_cast<long>(*index) + step);
  // The whole list is replaced and then the delegate is told. For example, index 1 with step 1
  // swaps with index 2.
  transition->timelines = arrayByReplacingObjectAtIndexWithIndex(transition->timelines, *index, other);
  if (auto d = delegate.lock()) d->animationTitleDidUpdateAnimationsArray(*this);
}

void TDAnimationViewTitleCell::moveUp(const rt::ObjectPtr&) {
  tpProtect("-[TDAnimationViewTitleCell moveUp:]", [&] { moveBy(-1); });
}

void TDAnimationViewTitleCell::moveDown(const rt::ObjectPtr&) {
  tpProtect("-[TDAnimationViewTitleCell moveDown:]", [&] { moveBy(1); });
}

void TDAnimationViewTitleCell::showRightClickMenuWithEvent(appkit::NSEvent& event) {
  tpProtect("-[TDAnimationViewTitleCell showRightClickMenuWithEvent:]", [&] {
    if (auto menu = defaultMenu())
      appkit::popUpContextMenu(menu, event, std::static_pointer_cast<appkit::NSView>(shared_from_this()));
  });
}

void TDAnimationViewTitleCell::rightMouseUp(appkit::NSEvent& event) {
  // Holds a strong reference so the cell outlives the base handler and the menu it pops up, even
  // if one of them releases the row.
  auto keep = shared_from_this();
  NSView::rightMouseUp(event);
  showRightClickMenuWithEvent(event);
}

// ---- keyframe bar ----

TDKeyframeBarDrawing TDKeyframeBarDrawing::forSize(gfx::Size size) {
  // For a 40 × 20 bar, a is 10: the caps are {0,4,10,10} and {30,4,10,10}, and the line is
  // {9,8,22,2}. It reaches one point under each cap.
  double w = size.width, a = size.height / 2;
  TDKeyframeBarDrawing drawing{{0, 4, a, a}, {w - a, 4, a, a}, std::nullopt};
  // A bar at most twice as wide as tall, such as 20 × 20, gets no line, only its caps.
  if (w > 2 * a) drawing.line = gfx::Rect{a - 1, a / 2 + 3, w - 2 * a + 2, 2};
  return drawing;
}

TDTimelineCellDraggableAnimation::TDTimelineCellDraggableAnimation(gfx::Rect frame) : TDDraggableView(frame) {
  // Calls this class's version explicitly; inside a constructor, virtual dispatch would not reach
  // any further override.
  TDTimelineCellDraggableAnimation::fillDefaultValues();
}

void TDTimelineCellDraggableAnimation::fillDefaultValues() {
  TDDraggableView::fillDefaultValues();
  setDraggable(false);
  draggableX = true;
  resizable = false;
  resizableWidth = true;
  minWidth = kMinWidth;
  setWantsLayer(true);
}

void TDTimelineCellDraggableAnimation::setSelected(bool on) {
  TDDraggableView::setSelected(on);
  // Cap and tint both depend on the selection, so the bar must redraw.
  setNeedsDisplay(true);
}

void TDTimelineCellDraggableAnimation::drawRect(gfx::Context& context, const gfx::Rect&) {
  // The first bar drawn builds the shared looks.
  const KeyframeLooks& looks = keyframeLooks();
  const auto& cap = selected() ? looks.selectedCap : looks.normalCap;
  const auto& tint = selected() ? looks.selectedTint : looks.unselectedTint;
  auto drawing = TDKeyframeBarDrawing::forSize(bounds().size());
  if (cap) {
    cap->drawInRect(context, drawing.leftCap);
    cap->drawInRect(context, drawing.rightCap);
  }
  if (drawing.line && tint) {
    context.setFillColor(tint->CGColor());
    context.fillRect(*drawing.line);
  }
}

// ---- time bar ----

// Disabled, the ruler keeps its events: a click on it must not reach the
// rows or the scroll view behind it.
void TDInteractiveView::mouseDown(appkit::NSEvent& event) {
  if (enabled) NSView::mouseDown(event);
}
void TDInteractiveView::mouseDragged(appkit::NSEvent& event) {
  if (enabled) NSView::mouseDragged(event);
}
void TDInteractiveView::mouseUp(appkit::NSEvent& event) {
  if (enabled) NSView::mouseUp(event);
}

// ---- time bar note ----

std::shared_ptr<TDTimeBarNote> TDTimeBarNote::viewWithNoteText(const std::string& text) {
  // Label 29 × 13 at y 7 inside the 30 × 25 note. The tick is 1 × 8 at x 14, starting 2 points
  // below the note. The half tick is 1 × 4 at the right edge, x 29.
  const NoteLooks& looks = noteLooks();
  auto note = std::make_shared<TDTimeBarNote>(gfx::Rect{0, 0, 30, 25});
  auto label = std::make_shared<appkit::NSTextField>(gfx::Rect{0, 7, 29, 13});
  // A clear background is drawn, so the label shows whatever is behind it.
  label->setBackgroundColor(appkit::NSColor::clearColor());
  label->setDrawsBackground(true);
  label->setBordered(false);
  label->setBezeled(false);
  label->setEditable(false);
  label->setAlignment(appkit::NSTextAlignment::Center);
  label->setFont(looks.font);
  label->setTextColor(looks.textColor);
  label->setStringValue(text);
  auto bar = std::make_shared<appkit::NSView>(gfx::Rect{14, -2, 1, 8});
  auto half = std::make_shared<appkit::NSView>(gfx::Rect{29, 0, 1, 4});
  setTdBackgroundColor(*bar, looks.tickColor);
  setTdBackgroundColor(*half, looks.tickColor);
  note->noteLabel = label;
  note->noteBar = bar;
  note->halfNote = half;
  note->addSubview(label);
  note->addSubview(bar);
  note->addSubview(half);
  return note;
}

// ---- collection item ----

void TDCollectionViewItem::setSelected(bool selected) {
  NSCollectionViewItem::setSelected(selected);
  // Only becoming selected is reported; the delegate never hears of a deselection.
  if (!selected) return;
  if (auto d = delegate.lock()) d->collectionItemSelected(*this);
}

}  // namespace zelto
