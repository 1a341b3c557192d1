/*
 * Draws an animation link on the canvas as an arrow with a title that names what triggers it. The
 * label is built in code and registered as a nib. setData picks the arrow's direction and fills
 * the title, then listens for model updates on the animation to refresh that title. Selection and
 * direction together pick one of four arrow images and the title colour. Clicks, the context menu
 * and the remove item are all passed to the delegate, which decides whether deletion is allowed.
 */
#include "plugin/preview/canvas_animation_view.h"

#include "platform/appkit/menu_popup.h"
#include "platform/appkit/nib.h"
#include "platform/foundation/notification_center.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPCanvasAnimationView, appkit::NSView, "setData:", "setSelected:", "setDirection:",
                "setShouldShowName:", "pressed:", "remove:", "menu", "rightMouseUp:")

namespace {

// Arrow 12 points plus title 14 points.
constexpr double kLabelHeight = 26;

// Only the middle of an arrow stretches: its 22-point ends keep the head
// and the tail whole at any width.
std::shared_ptr<appkit::NSImage> withArrowInsets(std::shared_ptr<appkit::NSImage> image) {
  // Keeps 22 points at each end from stretching.
  if (image) image->capInsets = {0, 22, 0, 22};
  return image;
}

struct Arrows {
  std::shared_ptr<appkit::NSImage> selected, unselected, selectedBackward, unselectedBackward;
};

const Arrows& arrows() {
  // Images are loaded once; each backward arrow is a horizontal flip of its forward image and
  // stays null when that image is missing.
  static const Arrows shared = [] {
    Arrows a;
    a.selected = withArrowInsets(tdImageNamed("interactions_animation_selected"));
    a.unselected = withArrowInsets(tdImageNamed("interactions_animation_unselected"));
    if (a.selected) a.selectedBackward = withArrowInsets(flippedHorizontally(*a.selected));
    if (a.unselected) a.unselectedBackward = withArrowInsets(flippedHorizontally(*a.unselected));
    return a;
  }();
  return shared;
}

// Lays out a 200-point label: the title spans x 22 to 178 (200 minus two 22-point caps) above the
// 12-point arrow, and both widen with the label.
std::vector<rt::ObjectPtr> buildLabelNib(const rt::ObjectPtr&) {
  auto label = std::make_shared<TPCanvasAnimationView>();
  label->setFrame({0, 0, 200, kLabelHeight});
  auto arrow = std::make_shared<appkit::NSImageView>(gfx::Rect{0, 0, 200, 12});
  arrow->setImageScaling(appkit::NSImageScaling::AxesIndependently);
  arrow->setAutoresizingMask(appkit::NSViewWidthSizable);
  auto title = appkit::NSTextField::labelWithString("");
  title->setFrame({22, 12, 156, 14});
  title->setAlignment(appkit::NSTextAlignment::Center);
  title->setAutoresizingMask(appkit::NSViewWidthSizable);
  label->addSubview(arrow);
  label->addSubview(title);
  // Connects the outlets that titleLabel() and arrowImage() return.
  label->setArrowImage(arrow);
  label->setTitleLabel(title);
  return {label};
}

}  // namespace

const std::shared_ptr<appkit::NSColor>& TPCanvasAnimationView::selectedColor() {
  static const auto color = appkit::NSColor::colorWithRed(50 / 255.0, 162 / 255.0, 255 / 255.0, 1);
  return color;
}

const std::shared_ptr<appkit::NSColor>& TPCanvasAnimationView::unselectedColor() {
  static const auto color = appkit::NSColor::colorWithWhite(120 / 255.0, 1);
  return color;
}

void registerCanvasAnimationNib() { appkit::NSNib::registerNib(TPCanvasAnimationView::kNibName, buildLabelNib); }

std::shared_ptr<TPCanvasAnimationView> TPCanvasAnimationView::create() {
  // Registered before each load: a registry cleared by tests must not lose it.
  registerCanvasAnimationNib();
  auto label = instantiateFromNib<TPCanvasAnimationView>(kNibName);
  // Sets the starting arrow, since no setter may run before the label is shown.
  if (label) label->updateArrow();
  return label;
}

TPCanvasAnimationView::~TPCanvasAnimationView() { stopObserving(); }

void TPCanvasAnimationView::stopObserving() {
  if (observer_) ns::NotificationCenter::defaultCenter().removeObserver(observer_);
  // Zeroing the token makes a second call do nothing.
  observer_ = 0;
}

void TPCanvasAnimationView::setData(const std::shared_ptr<TPCanvasAnimationViewData>& data) {
  tpProtect("-[TPCanvasAnimationView setData:]", [&] {
    data_ = data;
    // Forward only when the minimum index is the origin; no data means backward.
    setDirection(data && data->minIndex() == data->originIndex ? kForward : kBackward);
    updateTitle();
    // Drops the previous animation's observer first, so only the current animation refreshes the
    // title; with no animation, none is added.
    stopObserving();
    if (!data || !data->animation) return;
    // Captured weakly, so a late notification after the view is gone does nothing.
    std::weak_ptr<TPCanvasAnimationView> weak = std::static_pointer_cast<TPCanvasAnimationView>(shared_from_this());
    observer_ = ns::NotificationCenter::defaultCenter().addObserver(
        kModelUpdatedNotification, data->animation, [weak](const ns::Notification&) {
          if (auto self = weak.lock()) self->updateTitle();
        });
  });
}

void TPCanvasAnimationView::setDirection(int direction) {
  direction_ = direction;
  updateArrow();
}

void TPCanvasAnimationView::setSelected(bool selected) {
  selected_ = selected;
  updateArrow();
  if (auto title = titleLabel()) title->setTextColor(selected ? selectedColor() : unselectedColor());
}

void TPCanvasAnimationView::updateArrow() {
  const auto& a = arrows();
  bool forward = direction_ == kForward;
  const auto& image = selected_ ? (forward ? a.selected : a.selectedBackward)
                                : (forward ? a.unselected : a.unselectedBackward);
  auto view = arrowImage();
  // The image is set only when it changes.
  if (view && view->image() != image) view->setImage(image);
}

void TPCanvasAnimationView::updateTitle() {
  tpProtect("-[TPCanvasAnimationView updateTitle]", [&] {
    auto title = titleLabel();
    if (!title) return;
    std::string text;
    auto context = data_ ? data_->context.lock() : nullptr;
    auto model = context ? context->model() : nullptr;
    // Without a name to show, or without listeners, the text stays empty and the title is cleared.
    if (shouldShowName_ && data_ && data_->animation && data_->animation->listeners) {
      // Joins the parts with commas, e.g. "Timer" then "Tap Button" gives "Timer, Tap Button".
      auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
      for (const auto& listener : *data_->animation->listeners) {
        if (!listener) continue;
        // Timer listeners are named without a target.
        if (listener->event == "timer") {
          add("Timer");
          continue;
        }
        auto event = listener->prettyEventName();
        auto view = model && listener->target() ? model->modelWithRelativePath(*listener->target()) : nullptr;
        // A listener is left out when it has no event name or its target is not found in the
        // model.
        if (event && view) add(*event + " " + view->viewName);
      }
    }
    title->setStringValue(text);
  });
}

void TPCanvasAnimationView::pressed() {
  tpProtect("-[TPCanvasAnimationView pressed:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Prototype.Interaction.Animation.Selected");
    if (auto d = delegate()) d->canvasAnimationViewPressed(*this);
  });
}

void TPCanvasAnimationView::remove() {
  tpProtect("-[TPCanvasAnimationView remove:]", [&] {
    TPLogging::shared()->logMixpanelEvent("Prototype.Interaction.Animation.Removed");
    if (auto d = delegate()) d->canvasAnimationViewRemovePressed(*this);
  });
}

std::shared_ptr<appkit::NSMenu> TPCanvasAnimationView::menu() {
  return tpProtect("-[TPCanvasAnimationView menu]", [&]() -> std::shared_ptr<appkit::NSMenu> {
    auto d = delegate();
    // No menu appears when the delegate forbids deletion; otherwise the label is pressed first so
    // it is selected while the menu shows.
    if (!d || !d->canvasAnimationViewShouldAllowDeletion(*this)) return std::shared_ptr<appkit::NSMenu>();
    d->canvasAnimationViewPressed(*this);
    auto menu = std::make_shared<appkit::NSMenu>();
    auto item = addItemWithTitle(*menu, "  Remove", "", "inspector_trash", "remove:", rt::Value());
    // Targeting this view routes "remove:" to performAction here.
    item->setTarget(shared_from_this());
    return menu;
  });
}

void TPCanvasAnimationView::rightMouseUp(appkit::NSEvent& event) {
  tpProtect("-[TPCanvasAnimationView rightMouseUp:]", [&] {
    auto d = delegate();
    if (!d || !d->canvasAnimationViewShouldAllowDeletion(*this)) return;
    auto m = menu();
    if (!m || m->items().empty()) return;
    // Converts the click from window coordinates to the view's and opens the menu on its first
    // item.
    gfx::Point at = convertPoint(event.locationInWindow(), nullptr);
    appkit::popUpMenu(m, m->items().front(), at, std::static_pointer_cast<appkit::NSView>(shared_from_this()));
  });
}

// Every left-button release counts as a press.
void TPCanvasAnimationView::mouseUp(appkit::NSEvent&) { pressed(); }

std::shared_ptr<appkit::NSView> TPCanvasAnimationView::hitTest(gfx::Point point) {
  // A hit anywhere in the label, its arrow or title included, returns the label itself, so mouse
  // events land here.
  return NSView::hitTest(point) ? std::static_pointer_cast<appkit::NSView>(shared_from_this()) : nullptr;
}

bool TPCanvasAnimationView::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // Each handled action runs and then reports true; anything else goes to NSView.
  if (action == "remove:") return remove(), true;
  if (action == "pressed:") return pressed(), true;
  return NSView::performAction(action, sender);
}

}  // namespace zelto
