/*
 * Fills and refreshes the rows of the states and layers list. On each layout a TPTableRowView
 * takes the cell in its first column, makes itself that cell's delegate and hands it either a
 * state view or a layer's live view, together with the row's selection. The cell then sets its
 * label and its one button, and observes the model's update notification so the button follows
 * later model changes. Hovering a cell changes the button's visibility and reaches the row through
 * the delegate; the row posts the canvas's hover-indicator notifications with its item. The icons
 * all rows share are built once and dropped by the test reset.
 */
#include "plugin/interactions/states_list_rows.h"

#include "platform/appkit/cursor.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_named.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/text_field.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/host/host_access.h"
#include "plugin/model/label.h"
#include "plugin/model/other_views.h"
#include "plugin/preview/interactions_canvas_controller.h"
#include "plugin/preview/state_view.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPLayerCellView, appkit::NSTableCellView, "setRepresentedView:", "setRepresentedStateView:",
                "setBackgroundStyle:", "setSelected:", "updateHideLockButton", "updateDefaultStateButton",
                "toggleHideLockClicked:", "setupHover", "mouseEntered:", "mouseExited:", "updateHovered",
                "updateNotHovered", "awakeFromNib")
RT_DEFINE_CLASS(TPTableRowView, appkit::NSTableRowView, "layout", "drawSelectionInRect:", "layerCellViewHoverBegan:",
                "layerCellViewHoverEnded:", "contextForLayerCell:")

namespace {

// The holder is allocated and never freed, so it stays valid even during static destruction;
// icons() fills the pointer inside it and resetRowIcons empties it, which makes the next icons()
// call load the images again.
std::unique_ptr<TPTableRowView::Icons>& sharedIcons() {
  static auto* icons = new std::unique_ptr<TPTableRowView::Icons>;
  return *icons;
}
// The icons come from the plug-in bundle a test points at.
void resetRowIcons() { sharedIcons().reset(); }
// Registration runs during static initialisation; nothing reads the flag, which exists only so the
// call is made.
[[maybe_unused]] const bool kResetRowIcons = registerTestReset(&resetRowIcons);

// The model of the live view's outermost container.
TDModelViewPtr rootContainerModel(const TDUIView& view) {
  // A root container that is not a TDUIView, or no root at all, yields a null model, which the
  // caller treats as "not selectableNotEditable".
  auto root = std::dynamic_pointer_cast<TDUIView>(view.rootContainerView());
  return root ? root->representedModel() : nullptr;
}

}  // namespace

// ---- cell ----

TPLayerCellView::TPLayerCellView(gfx::Rect frame) : NSTableCellView(frame) {}

// Removes the cell's model observation from the default center; the observing block holds only a
// weak pointer, so it cannot keep the cell alive.
TPLayerCellView::~TPLayerCellView() { dropObservation(); }

// setupHover runs only once the cell is owned by a shared_ptr, because hover tracking needs one;
// cells loaded from a nib reach setupHover through awakeFromNib instead.
std::shared_ptr<TPLayerCellView> TPLayerCellView::make(gfx::Rect frame) {
  auto cell = std::make_shared<TPLayerCellView>(frame);
  cell->setupHover();
  return cell;
}

// Sets up hover once (a later call is a no-op because of didSetupHover), then hides the button
// until a hover or an update shows it again.
void TPLayerCellView::awakeFromNib() {
  tpProtect("-[TPLayerCellView awakeFromNib]", [&] {
    setupHover();
    if (auto button = hideLockButton.lock()) button->setAlphaValue(0);
  });
}

// The context comes from the owning row through the delegate, so it is null until a row's layout
// has set the delegate, or once the row or the context is gone.
std::shared_ptr<TDWindowContext> TPLayerCellView::context() {
  auto owner = delegate.lock();
  return owner ? owner->contextForLayerCell(*this) : nullptr;
}

// A token of 0 means "not observing"; resetting it makes a second call harmless.
void TPLayerCellView::dropObservation() {
  if (observer_) ns::NotificationCenter::defaultCenter().removeObserver(observer_);
  observer_ = 0;
}

// Dropping first keeps at most one observation per cell. Passing the model as the notification's
// object limits the callbacks to that model's updates, and capturing a weak pointer keeps the
// center's block from holding the cell.
void TPLayerCellView::observeModel(const rt::ObjectPtr& model) {
  dropObservation();
  if (!model) return;
  std::weak_ptr<TPLayerCellView> weak = std::static_pointer_cast<TPLayerCellView>(shared_from_this());
  observer_ = ns::NotificationCenter::defaultCenter().addObserver(kModelUpdatedNotification, model,
                                                                  [weak](const ns::Notification&) {
                                                                    auto self = weak.lock();
                                                                    if (!self) return;
                                                                    // An undo rebuilds the rows after it.
                                                                    auto ctx = self->context();
                                                                    if (ctx && ctx->isApplyingUndo) return;
                                                                    self->updateHideLockButton();
                                                                  });
}

// Clearing the state view first makes updateHideLockButton take the layer branch; the observation
// follows the layer's own model, since its lock flag lives there.
void TPLayerCellView::setRepresentedView(const TDUIViewPtr& view) {
  tpProtect("-[TPLayerCellView setRepresentedView:]", [&] {
    representedView_ = view;
    representedStateView_ = nullptr;
    updateHideLockButton();
    if (view) observeModel(view->representedModel());
  });
}

// A state row observes the context's model rather than a layer model, because the default state
// name it shows lives there; this needs the delegate set beforehand, which the row's layout does
// before calling here.
void TPLayerCellView::setRepresentedStateView(const std::shared_ptr<TPStateView>& stateView) {
  tpProtect("-[TPLayerCellView setRepresentedStateView:]", [&] {
    representedStateView_ = stateView;
    representedView_ = nullptr;
    if (auto field = label.lock())
      field->setStringValue(stateView && stateView->state() ? stateView->state()->name.value_or("") : "");
    if (auto icon = iconImageView.lock()) icon->setImage(nullptr);
    updateHideLockButton();
    auto ctx = context();
    observeModel(ctx ? ctx->model() : nullptr);
  });
}

// Any style other than Normal (the row uses Emphasized when selected) gives white text; Normal
// uses the theme's panel colour.
void TPLayerCellView::setBackgroundStyle(appkit::NSBackgroundStyle style) {
  tpProtect("-[TPLayerCellView setBackgroundStyle:]", [&] {
    backgroundStyle_ = style;
    if (auto field = label.lock())
      field->setTextColor(style != appkit::NSBackgroundStyle::Normal
                              ? appkit::NSColor::withColor(gfx::Color::white())
                              : TPUITheme::sharedInstance()->panelBoldContent());
  });
}

// The button images depend on selected_, so the button is rebuilt whenever selection changes.
void TPLayerCellView::setSelected(bool selected) {
  tpProtect("-[TPLayerCellView setSelected:]", [&] {
    selected_ = selected;
    updateHideLockButton();
  });
}

// An unnamed state never counts as the default, even when the model's default name is unset as
// well; a missing context, model or state also gives false.
bool TPLayerCellView::isDefaultState() {
  auto ctx = context();
  if (!ctx || !ctx->model() || !representedStateView_ || !representedStateView_->state()) return false;
  const auto& name = representedStateView_->state()->name;
  return name && ctx->model()->defaultStateName == name;
}

void TPLayerCellView::updateHideLockButton() {
  tpProtect("-[TPLayerCellView updateHideLockButton]", [&] {
    if (representedStateView_) {
      updateDefaultStateButton();
      return;
    }
    auto button = hideLockButton.lock();
    if (!button || !representedView_) return;
    const auto& model = representedView_->representedModel();
    if (model && model->locked) {
      button->setAlphaValue(1);
      auto image = appkit::imageNamed(selected_ ? "layerlist_locked_alt.tiff" : "layerlist_locked.tiff");
      button->setImage(image);
      button->setAlternateImage(image);
      return;
    }
    const double alpha = representedView_->alphaValue();
    button->setAlphaValue(1 - alpha);
    button->setState(alpha == 0 ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
    button->setImage(appkit::imageNamed(selected_ ? "layerlist_hide.tiff" : "layerlist_hide_hover.tiff"));
    button->setAlternateImage(
        appkit::imageNamed(selected_ ? "layerlist_hide_alt.tiff" : "layerlist_hide.tiff"));
  });
}

// The home button is shown only on the model's default state; a selected row uses the selected
// home image for both states of the button, an unselected one differs between hover and on.
void TPLayerCellView::updateDefaultStateButton() {
  tpProtect("-[TPLayerCellView updateDefaultStateButton]", [&] {
    auto button = hideLockButton.lock();
    if (!button) return;
    const bool isDefault = isDefaultState();
    button->setAlphaValue(isDefault ? 1 : 0);
    button->setState(isDefault ? appkit::NSControlStateValueOn : appkit::NSControlStateValueOff);
    if (selected_) {
      auto image = TPHostAccess::imageWithName("timeline_layer_list_icon_home_selected");
      button->setImage(image);
      button->setAlternateImage(image);
    } else {
      button->setImage(TPHostAccess::imageWithName("timeline_layer_list_icon_home_hover"));
      button->setAlternateImage(TPHostAccess::imageWithName("timeline_layer_list_icon_home_on"));
    }
  });
}

// On a state row this makes the state the model's default, unless keyframe mode disabled it, and
// posts the model update so every state row, all observing that same model, refreshes its home
// button. On a layer row a click on a locked layer only unlocks it; otherwise the layer's alpha
// flips between 0 and 1 (an alpha of 0.5 becomes 0), except when the outermost container's model
// is selectableNotEditable. The model update and notification are sent in every layer case.
void TPLayerCellView::toggleHideLockClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPLayerCellView toggleHideLockClicked:]", [&] {
    if (representedStateView_) {
      if (disableChangeDefaultState) return;
      auto ctx = context();
      if (!ctx || !ctx->model() || !representedStateView_->state()) return;
      ctx->model()->defaultStateName = representedStateView_->state()->name;
      ctx->model()->postUpdateNotification();
      updateDefaultStateButton();
      return;
    }
    auto view = representedView_;  // the update below may reassign the cell
    if (!view || !view->representedModel()) return;
    const auto& model = view->representedModel();
    if (model->locked) {
      model->locked = false;
    } else {
      auto root = rootContainerModel(*view);
      if (!(root && root->selectableNotEditable)) view->setAlphaValue(view->alphaValue() != 0 ? 0.0 : 1.0);
    }
    view->updateModelAndPostNotification();
  });
}

bool TPLayerCellView::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  // The comma expression runs the handler and then reports the action as handled; any other action
  // goes to the table cell base.
  if (action == "toggleHideLockClicked:") return toggleHideLockClicked(sender), true;
  return NSTableCellView::performAction(action, sender);
}

// Adds hover tracking at most once, whether reached through make or awakeFromNib, and sets the
// button's initial not-hovered visibility.
void TPLayerCellView::setupHover() {
  tpProtect("-[TPLayerCellView setupHover]", [&] {
    if (didSetupHover) return;
    didSetupHover = true;
    addHoverTracking(*this);
    updateNotHovered();
  });
}

// The row receives the hover through the delegate and turns it into the canvas's show-indicator
// notification.
void TPLayerCellView::mouseEntered(appkit::NSEvent&) {
  tpProtect("-[TPLayerCellView mouseEntered:]", [&] {
    updateHovered();
    if (auto owner = delegate.lock()) owner->layerCellViewHoverBegan(*this);
  });
}

void TPLayerCellView::mouseExited(appkit::NSEvent&) {
  tpProtect("-[TPLayerCellView mouseExited:]", [&] {
    updateNotHovered();
    if (auto owner = delegate.lock()) owner->layerCellViewHoverEnded(*this);
  });
}

// After rebuilding the button, hovering always shows it, except on a state row in keyframe mode,
// where the home button cannot be changed and so stays visible only on the default state.
void TPLayerCellView::updateHovered() {
  tpProtect("-[TPLayerCellView updateHovered]", [&] {
    updateHideLockButton();
    auto button = hideLockButton.lock();
    if (!button) return;
    button->setAlphaValue(1);
    if (representedStateView_ && disableChangeDefaultState) button->setAlphaValue(isDefaultState() ? 1 : 0);
  });
}

// A state row shows the button only on the default state. A layer row hides it only when the layer
// is fully visible and unlocked, so a hidden, partly transparent or locked layer keeps the alpha
// updateHideLockButton gave it.
void TPLayerCellView::updateNotHovered() {
  tpProtect("-[TPLayerCellView updateNotHovered]", [&] {
    auto button = hideLockButton.lock();
    if (!button) return;
    if (representedStateView_) {
      button->setAlphaValue(isDefaultState() ? 1 : 0);
    } else if (representedView_) {
      const auto& model = representedView_->representedModel();
      if (representedView_->alphaValue() == 1 && !(model && model->locked)) button->setAlphaValue(0);
    }
  });
}

// ---- row view ----

const TPTableRowView::Icons& TPTableRowView::icons() {
  // Loaded on first use and kept until the test reset. Components reuse the animation images, and
  // the selected rectangle is a white-tinted copy of the rectangle image, made only when that
  // image loaded.
  auto& icons = sharedIcons();
  if (!icons) {
    icons = std::make_unique<Icons>();
    auto& i = *icons;
    i.animationsImage = TPHostAccess::imageWithName("timeline_layer_list_icon");
    i.animationsImageSelected = TPHostAccess::imageWithName("timeline_layer_list_icon_selected");
    i.componentsImage = i.animationsImage;
    i.componentsImageSelected = i.animationsImageSelected;
    i.textImage = appkit::imageNamed("layerlist_text");
    i.textImageSelected = appkit::imageNamed("layerlist_text_alt");
    i.bitmapImage = appkit::imageNamed("layerlist_bitmap");
    i.bitmapImageSelected = appkit::imageNamed("layerlist_bitmap_alt");
    i.folderImage = TPHostAccess::imageWithName("layer_list_folder");
    i.folderImageSelected = TPHostAccess::imageWithName("layer_list_folder_selected");
    i.rectImage = TPHostAccess::imageWithName("layer_list_rectangle");
    if (i.rectImage) i.rectImageSelected = imageTintedWithColor(*i.rectImage, appkit::NSColor::withColor(gfx::Color::white()));
  }
  return *icons;
}

bool TPTableRowView::isStateRow() const { return isStateView(representedView); }

// The base layout runs first so the cell in column 0 exists. The row sets itself as the cell's
// delegate before calling setRepresented*, because those look up the context through the delegate.
// setSelected comes last since setRepresented* rebuilt the button with the previous selection.
void TPTableRowView::layout() {
  tpProtect("-[TPTableRowView layout]", [&] {
    NSTableRowView::layout();
    auto cell = std::dynamic_pointer_cast<TPLayerCellView>(viewAtColumn(0));
    if (!cell) return;
    cell->delegate = std::static_pointer_cast<TPTableRowView>(shared_from_this());
    auto ctx = context.lock();
    const bool selected = isSelected();
    cell->setBackgroundStyle(selected ? appkit::NSBackgroundStyle::Emphasized : appkit::NSBackgroundStyle::Normal);
    auto icon = cell->iconImageView.lock();
    auto field = cell->label.lock();
    if (auto stateView = std::dynamic_pointer_cast<TPStateView>(representedView)) {
      cell->disableChangeDefaultState = ctx && ctx->mode == TDWindowContext::kKeyframeMode;
      cell->setRepresentedStateView(stateView);
      if (icon) {
        icon->setImage(nullptr);
        icon->setHidden(true);
      }
    } else if (auto live = std::dynamic_pointer_cast<TDUIView>(representedView)) {
      const auto& model = live->representedModel();
      if (icon) icon->setHidden(false);
      cell->setRepresentedView(live);
      if (field && model) field->setStringValue(model->viewName);
      const Icons& i = icons();
      std::shared_ptr<appkit::NSImage> image;
      if (model) {
        const bool label = dynamic_cast<const TDModelLabel*>(model.get()) != nullptr;
        const bool bitmap = dynamic_cast<const TDModelImageView*>(model.get()) != nullptr;
        const bool animation = model->timelineType == "animation", component = model->timelineType.has_value();
        // A selected row puts the component kinds first, an unselected one
        // the text and bitmap kinds: the two orders differ only for a
        // component that is itself a label or image.
        if (selected) {
          // For a label that is also an animation component, a selected row shows the animation
          // icon and an unselected row shows the text icon. A group flag that is present, whatever
          // its value, gives the folder; a model with none of these kinds gets the rectangle, and
          // a null model leaves the icon empty.
          image = animation ? i.animationsImageSelected
                  : component ? i.componentsImageSelected
                  : label     ? i.textImageSelected
                  : bitmap    ? i.bitmapImageSelected
                  : model->isGroup.has_value() ? i.folderImageSelected
                                               : i.rectImageSelected;
        } else {
          image = label       ? i.textImage
                  : bitmap    ? i.bitmapImage
                  : animation ? i.animationsImage
                  : component ? i.componentsImage
                  : model->isGroup.has_value() ? i.folderImage
                                               : i.rectImage;
        }
      }
      if (icon) icon->setImage(image);
    }
    cell->setSelected(selected);
  });
}

// Nothing is drawn when the highlight style is None. State rows fill their whole bounds; layer
// rows get a rounded rectangle inset by 3 on each side and 2 at top and bottom, so bounds of
// 200×24 at the origin give {3, 2, 194, 20} with radius 2. Without a theme colour the fill is
// clear.
void TPTableRowView::drawSelectionInRect(gfx::Context& context, const gfx::Rect&) {
  tpProtect("-[TPTableRowView drawSelectionInRect:]", [&] {
    if (selectionHighlightStyle() == appkit::NSTableViewSelectionHighlightStyle::None) return;
    auto color = TPUITheme::sharedInstance()->layerListSelection();
    const gfx::Color c = color ? color->CGColor() : gfx::Color::clear();
    context.setFillColor(c);
    context.setStrokeColor(c);
    const gfx::Rect b = bounds();
    if (isStateRow()) {
      context.fillRect(b);
      context.strokeRect(b);
    } else {
      const gfx::Rect inset{b.x + 3, b.y + 2, b.width - 6, b.height - 4};
      context.fillRoundedRect(inset, 2);
      context.strokeRoundedRect(inset, 2);
    }
  });
}

// The notification carries the row's item, which is either a state view or a layer's live view.
void TPTableRowView::layerCellViewHoverBegan(TPLayerCellView&) {
  tpProtect("-[TPTableRowView layerCellViewHoverBegan:]", [&] {
    ns::NotificationCenter::defaultCenter().post(kNotificationShowHoverIndicator, representedView);
  });
}

void TPTableRowView::layerCellViewHoverEnded(TPLayerCellView&) {
  tpProtect("-[TPTableRowView layerCellViewHoverEnded:]", [&] {
    ns::NotificationCenter::defaultCenter().post(kNotificationHideHoverIndicator, representedView);
  });
}

// The row's weak context, null once that context has gone.
std::shared_ptr<TDWindowContext> TPTableRowView::contextForLayerCell(TPLayerCellView&) { return context.lock(); }

}  // namespace zelto
