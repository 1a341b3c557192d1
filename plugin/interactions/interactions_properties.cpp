/*
 * An inspector panel loaded from a nib that shows and edits the frame, rotation and opacity of the
 * selected views, and switches between two sub-panes by the context's mode. Refreshes come from
 * two paths: the context calls `windowContextSelectedViewsUpdated` as a subscriber, and model
 * notifications reach `modelUpdated`. Both end in `updateForSelection`, which fills the fields
 * with the values the selected views share. Edits enter through end-of-editing notifications
 * registered in `observeFields`, or through control actions routed by `performAction`. They write
 * to every selected view's model and post updates, which come back as `modelUpdated`. The
 * `mixed…_` flags set on refresh tell `layerInputUpdated` which empty fields to leave alone.
 */
#include "plugin/interactions/interactions_properties.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/control.h"
#include "platform/appkit/slider.h"
#include "platform/appkit/text_field.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/component_actions_pane.h"
#include "plugin/interactions/inspector_loop_pane.h"
#include "plugin/interactions/inspector_nib.h"
#include "plugin/model/view.h"
#include "plugin/preview/window_context.h"
#include "plugin/ui/suffix_text_field.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// The names declared for the runtime class, covering the control actions handled in
// `performAction` and the notification and refresh methods.
RT_DEFINE_CLASS(TPInteractionsProperties, appkit::NSView, "setContext:", "selectedAnimationDraggables",
                "setSelectedAnimationDraggables:", "selectedAnimations", "setSelectedAnimations:",
                "windowContextSelectedViewsUpdated:", "modelUpdated:", "updateForSelection", "setEnabled:",
                "frameInputUpdated", "layerInputUpdated:", "opacitySliderChanged:", "radiusSliderChanged:",
                "alignLeft:", "alignRight:", "alignTop:", "alignBottom:", "alignHorizontally:", "alignVertically:",
                "distributeHorizontally:", "distributeVertically:", "updateUIForSelectedAnimations",
                "enableAnimtionsProperties:", "setFloatValueOrEmptyIfMultipleValues:textField:isFirstValue:",
                "animationInputUpdated:", "setValueFromInput:toObject:keyPath:", "curvePopupChanged:",
                "bezierCurveView:didUpdatePoint1:point2:", "bezierCurveViewDidEndDragging:")

namespace {

// True only for a field that exists and holds text; a null outlet counts as empty.
bool hasText(const std::shared_ptr<TDSuffixTextField>& field) { return field && !field->stringValue().empty(); }

// The field's entry as a number; none when it is empty.
std::optional<double> entry(const std::shared_ptr<TDSuffixTextField>& field) {
  if (!hasText(field)) return std::nullopt;
  // Uses the field's own numeric reading of its text.
  return field->doubleValue();
}

// Zero without a superview; used to flip y between the frame's bottom-up coordinates and the
// top-down value the field shows.
double parentHeight(appkit::NSView& view) {
  auto parent = view.superview();
  return parent ? parent->frame().height : 0;
}

// What the frame, rotation and opacity fields show for one view.
struct ShownValues {
  // An unset value means the views differ, or the view has no model for the rotation and alpha
  // values; the matching field is then shown empty.
  std::optional<double> x, y, width, height, rotation, rotationX, rotationY, alpha;

  static ShownValues of(const TDUIViewPtr& view) {
    ShownValues v;
    if (!view) return v;
    // Uses the frame without rotation, so a rotated view shows its unrotated position and size.
    gfx::Rect f = frameIgnoringRotation(*view);
    v.x = f.x;
    // Flips to a top-down y. With a parent 600 high and a frame at y 100 that is 50 high, the
    // field shows 450.
    v.y = parentHeight(*view) - f.y - f.height;
    v.width = f.width;
    v.height = f.height;
    // Without a model the rotation and alpha stay unset, so they show as differing.
    if (const auto& model = view->representedModel()) {
      v.rotation = model->rotation;
      v.rotationX = model->rotationX;
      v.rotationY = model->rotationY;
      v.alpha = model->alpha;
    }
    return v;
  }

  // Drops every value `other` does not share.
  void keepShared(const ShownValues& other) {
    auto keep = [](std::optional<double>& mine, const std::optional<double>& theirs) {
      // Exact equality of the optionals: an unset value stays unset, and values such as x 10 and
      // 10 survive while widths 40 and 60 are dropped.
      if (mine != theirs) mine.reset();
    };
    keep(x, other.x), keep(y, other.y), keep(width, other.width), keep(height, other.height);
    keep(rotation, other.rotation), keep(rotationX, other.rotationX), keep(rotationY, other.rotationY);
    keep(alpha, other.alpha);
  }
};

// Opacity as a percentage capped to 0..100, so 0.37 shows 37 and 1.2 shows 100.
double clampedPercent(double alpha) { return std::clamp(alpha * 100, 0.0, 100.0); }

}  // namespace

const std::vector<std::string>& TPInteractionsProperties::curveNames() {
  // Built once on first use and returned by reference for the life of the process.
  static const std::vector<std::string> names{"linear", "ease-in", "ease-out", "ease-in-out", "custom"};
  return names;
}

std::shared_ptr<TPInteractionsProperties> TPInteractionsProperties::create() {
  // The nib is registered before it is instantiated; the protected block's return value is what
  // the caller gets.
  return tpProtect("+[TPInteractionsProperties create]", [&]() -> std::shared_ptr<TPInteractionsProperties> {
    registerInspectorNibIfNeeded();
    return instantiateFromNib<TPInteractionsProperties>(kNibName);
  });
}

TPInteractionsProperties::TPInteractionsProperties(gfx::Rect frame) : NSView(frame) {}

// Removes every observer token so no handler is left registered for this panel.
TPInteractionsProperties::~TPInteractionsProperties() { stopObserving(); }

void TPInteractionsProperties::stopObserving() {
  auto& center = ns::NotificationCenter::defaultCenter();
  // Each token kept by `observeFields` is removed, and the list is cleared so a second call
  // removes nothing twice.
  for (auto token : observers_) center.removeObserver(token);
  observers_.clear();
}

void TPInteractionsProperties::awakeFromNib() {
  tpProtect("-[TPInteractionsProperties awakeFromNib]", [&] {
    // Outlets are connected at this point, so the observers, the curve delegate and the first
    // refresh of the animation fields can use them.
    NSView::awakeFromNib();
    observeFields();
    if (bezierCurveView)
      bezierCurveView->setDelegate(std::static_pointer_cast<TPInteractionsProperties>(shared_from_this()));
    updateUIForSelectedAnimations();
  });
}

void TPInteractionsProperties::observeFields() {
  // Guards against registering every observer twice if this runs again.
  if (observingFields_) return;
  observingFields_ = true;
  auto& center = ns::NotificationCenter::defaultCenter();
  // Handlers capture a weak pointer, so the notification center never keeps the panel alive, and a
  // late notification does nothing once it is gone.
  std::weak_ptr<TPInteractionsProperties> weak = std::static_pointer_cast<TPInteractionsProperties>(shared_from_this());
  auto onModel = [weak](const ns::Notification& n) {
    if (auto self = weak.lock()) self->modelUpdated(n);
  };
  // A null object accepts these notifications from any sender; the object is compared later, in
  // `modelUpdated`.
  observers_.push_back(center.addObserver(kModelUpdatedNotification, nullptr, onModel));
  // A deleted view is handled the same way as an updated model.
  observers_.push_back(center.addObserver(kModelViewDeletedNotification, nullptr, onModel));
  auto observeEnd = [&](const std::shared_ptr<TDSuffixTextField>& field, std::function<void(TPInteractionsProperties&,
                                                                                             const ns::Notification&)> run) {
    // A missing outlet is simply not observed.
    if (!field) return;
    observers_.push_back(center.addObserver(appkit::NSControlTextDidEndEditingNotification, field,
                                            [weak, run](const ns::Notification& n) {
                                              if (auto self = weak.lock()) run(*self, n);
                                            }));
  };
  // Each of the four frame fields triggers the same method, which rereads all four.
  for (const auto& field : frameFields())
    observeEnd(field, [](TPInteractionsProperties& self, const ns::Notification&) { self.frameInputUpdated(); });
  // Only the rotation and opacity fields are observed here; `layerInputUpdated` still reads the X
  // and Y rotation fields when it runs.
  for (const auto& field : {rotateInput, opacityInput})
    observeEnd(field, [](TPInteractionsProperties& self, const ns::Notification& n) { self.layerInputUpdated(n.object); });
  for (const auto& field : {animationDelayInput, animationDurationInput, animationBezierPoint1X, animationBezierPoint1Y,
                            animationBezierPoint2X, animationBezierPoint2Y})
    observeEnd(field, [](TPInteractionsProperties& self, const ns::Notification& n) { self.animationInputUpdated(n); });
  for (const auto& field : timingFields()) {
    if (!field) continue;
    // The raw pointer serves only as an identity key in `typedInto_`; the field is owned
    // elsewhere.
    const TDSuffixTextField* key = field.get();
    observers_.push_back(center.addObserver(appkit::NSControlTextDidChangeNotification, field,
                                            [weak, key](const ns::Notification&) {
                                              // Text-did-change fires on every keystroke, so
                                              // `typedInto_` records each timing field the user
                                              // has typed into.
                                              if (auto self = weak.lock()) self->typedInto_.insert(key);
                                            }));
  }
}

// ---- context and panes ----

void TPInteractionsProperties::setContext(const std::shared_ptr<TDWindowContext>& newContext) {
  tpProtect("-[TPInteractionsProperties setContext:]", [&] {
    context_ = newContext;
    // The context holds its subscribers weakly; an earlier context keeps
    // this one as a subscriber and is simply no longer shown.
    if (newContext) newContext->addSubscriber(std::static_pointer_cast<TPInteractionsProperties>(shared_from_this()));
    // The sub-panes follow the same context, and the pane shown is then chosen by its mode.
    if (actionsProperties) actionsProperties->setContext(newContext);
    if (generalAnimationProperties) generalAnimationProperties->setContext(newContext);
    showModePane();
  });
}

void TPInteractionsProperties::showModePane() {
  // A missing context counts as not component mode, so the general animation pane shows and the
  // actions pane hides.
  bool component = context_ && context_->mode == TDWindowContext::kComponentMode;
  if (generalAnimationProperties) generalAnimationProperties->setHidden(component);
  if (actionsProperties) actionsProperties->setHidden(!component);
}

// ---- refresh ----

std::vector<TDUIViewPtr> TPInteractionsProperties::selectedViews() const {
  // Empty when there is no context or it has no selection set.
  if (!context_ || !context_->selectedViews()) return {};
  return context_->multipleSelectedViews();
}

std::vector<std::shared_ptr<TDSuffixTextField>> TPInteractionsProperties::frameFields() const {
  // Order x, y, width, height; `observeFields` walks them in this order.
  return {positionXInput, positionYInput, widthInput, heightInput};
}

void TPInteractionsProperties::windowContextSelectedViewsUpdated(TDWindowContext&) {
  tpProtect("-[TPInteractionsProperties windowContextSelectedViewsUpdated:]", [&] {
    // A selection change refreshes both the layer fields and the animation fields.
    updateForSelection();
    updateUIForSelectedAnimations();
  });
}

void TPInteractionsProperties::modelUpdated(const ns::Notification& notification) {
  tpProtect("-[TPInteractionsProperties modelUpdated:]", [&] {
    // A restore brings its own refresh through the selection it restores.
    if (context_ && context_->isApplyingUndo) return;
    auto views = selectedViews();
    // The layer fields refresh only when the notification's object is the last selected view's
    // model. Any other model's change refreshes only the animation fields.
    if (!views.empty() && views.back() && views.back()->representedModel() &&
        notification.object == views.back()->representedModel())
      updateForSelection();
    updateUIForSelectedAnimations();
  });
}

void TPInteractionsProperties::updateForSelection() {
  tpProtect("-[TPInteractionsProperties updateForSelection]", [&] {
    auto views = selectedViews();
    TDUIViewPtr last = views.empty() ? nullptr : views.back();
    // With no selection, the fields are emptied, the slider shows 100 and everything is disabled.
    if (!last) {
      for (const auto& field : {positionXInput, positionYInput, widthInput, heightInput, rotateInput})
        if (field) field->setStringValue("");
      if (opacityInput) opacityInput->setNumberValue(std::nullopt);
      if (opacitySlider) opacitySlider->setDoubleValue(100);
      setEnabled(false);
      return;
    }
    auto editable = [](const TDUIViewPtr& view) {
      return view && view->representedModel() && !view->representedModel()->selectableNotEditable;
    };
    auto root = std::dynamic_pointer_cast<TDUIView>(last->rootContainerView());
    // Editing needs the last view to have a UI container, to be editable itself, and, when it has
    // a root container, that root to be editable too.
    setEnabled(last->uiContainer() != nullptr && editable(last) && (!root || editable(root)));

    // Starts from the context's selected view. With more than one view, each selected view then
    // drops every value it does not share: two views at x 10 and 30, both 40 wide, show x empty
    // and width 40.
    ShownValues shown = ShownValues::of(context_->selectedView());
    if (views.size() > 1)
      for (const auto& view : views) shown.keepShared(ShownValues::of(view));

    auto show = [](const std::shared_ptr<TDSuffixTextField>& field, const std::optional<double>& value) {
      if (field) field->setNumberValue(value);
    };
    show(positionXInput, shown.x);
    show(positionYInput, shown.y);
    show(widthInput, shown.width);
    show(heightInput, shown.height);
    show(rotateInput, shown.rotation);
    show(rotateXInput, shown.rotationX);
    show(rotateYInput, shown.rotationY);
    std::optional<double> percent;
    // Only a shared alpha becomes a percentage; differing alphas leave the field empty.
    if (shown.alpha) percent = clampedPercent(*shown.alpha);
    show(opacityInput, percent);
    // A differing opacity puts the slider at 100 while the field stays empty.
    if (opacitySlider) opacitySlider->setDoubleValue(percent.value_or(100));
    // Empty because the views differ, not because the user emptied them:
    // an edit of a neighbouring field leaves those values alone.
    mixedRotation_ = !shown.rotation;
    mixedRotationX_ = !shown.rotationX;
    mixedRotationY_ = !shown.rotationY;
    mixedAlpha_ = !shown.alpha;
  });
}

void TPInteractionsProperties::setEnabled(bool enabled) {
  tpProtect("-[TPInteractionsProperties setEnabled:]", [&] {
    // Only these fields and the slider follow the enabled state; the X and Y rotation fields are
    // not touched.
    for (const auto& field : {positionXInput, positionYInput, widthInput, heightInput, rotateInput, opacityInput})
      if (field) field->setEnabled(enabled);
    if (opacitySlider) opacitySlider->setEnabled(enabled);
  });
}

// ---- edits ----

void TPInteractionsProperties::frameInputUpdated() {
  tpProtect("-[TPInteractionsProperties frameInputUpdated]", [&] {
    tpLogAction("-[TPInteractionsProperties frameInputUpdated]");
    // Read once: each view's post may refresh the fields.
    auto x = entry(positionXInput), y = entry(positionYInput), w = entry(widthInput), h = entry(heightInput);
    for (const auto& view : selectedViews()) {
      if (!view) continue;
      gfx::Rect f = frameIgnoringRotation(*view);
      bool sizeChanged = false;
      if (x) f.x = *x;
      // Flips back from the top-down value using the view's current height. A field y of 450 in a
      // 600-high parent, for a view 50 high, gives a frame y of 100.
      if (y) f.y = parentHeight(*view) - *y - f.height;
      if (w) {
        // Compared before the assignment, so only a real change to the width or height counts.
        sizeChanged |= f.width != *w;
        f.width = *w;
      }
      if (h) {
        sizeChanged |= f.height != *h;
        // Keeps the top edge fixed when the height changes: going from 50 to 80 high moves y from
        // 100 to 70, and the top stays at 150.
        f.y += f.height - *h;
        f.height = *h;
      }
      setFrameIgnoringRotation(*view, f);
      // The view writes its frame to the model before the subviews' constraints are applied and
      // the model's update is posted.
      view->updateModelFrameAndPostNotification(false);
      // The subviews' constraints are applied again only when the size changed, not for a move.
      if (sizeChanged) view->applyModelConstraintsForSubviews();
      if (const auto& model = view->representedModel()) model->postUpdateNotification();
    }
  });
}

void TPInteractionsProperties::layerInputUpdated(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsProperties layerInputUpdated:]", [&] {
    tpLogAction("-[TPInteractionsProperties layerInputUpdated:]");
    // A field left empty because the views differ keeps each view's value;
    // one the user emptied resets it.
    auto read = [](const std::shared_ptr<TDSuffixTextField>& field, bool mixed,
                   double reset) -> std::optional<double> {
      // Text always wins. An empty field that is mixed, or that has no outlet, leaves each view's
      // value alone; one the user emptied resets to `reset`.
      if (hasText(field)) return field->doubleValue();
      if (mixed || !field) return std::nullopt;
      return reset;
    };
    auto rotation = read(rotateInput, mixedRotation_, 0), rotationX = read(rotateXInput, mixedRotationX_, 0),
         rotationY = read(rotateYInput, mixedRotationY_, 0);
    std::optional<double> alpha;
    if (hasText(opacityInput))
      alpha = std::clamp(opacityInput->doubleValue() / 100, 0.0, 1.0);
    else if (opacityInput && !mixedAlpha_)
      alpha = 1;
    for (const auto& view : selectedViews()) {
      const auto& model = view ? view->representedModel() : nullptr;
      if (!model) continue;
      // Only values that were read are written, so a mixed rotation keeps each view's own value.
      if (rotation) model->rotation = static_cast<float>(*rotation);
      if (rotationX) model->rotationX = static_cast<float>(*rotationX);
      if (rotationY) model->rotationY = static_cast<float>(*rotationY);
      if (alpha) model->alpha = static_cast<float>(*alpha);
      // The view is redrawn from its model before the model's update is posted.
      view->updateFromModel();
      model->postUpdateNotification();
    }
  });
}

void TPInteractionsProperties::opacitySliderChanged(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsProperties opacitySliderChanged:]", [&] {
    tpLogAction("-[TPInteractionsProperties opacitySliderChanged:]");
    if (!opacitySlider) return;
    // Rounded to a whole percent before it becomes a fraction, so a slider at 37.6 gives 0.38.
    double alpha = std::clamp(std::round(opacitySlider->doubleValue()) / 100, 0.0, 1.0);
    for (const auto& view : selectedViews()) {
      const auto& model = view ? view->representedModel() : nullptr;
      if (!model) continue;
      model->alpha = static_cast<float>(alpha);
      view->updateFromModel();
      model->postUpdateNotification();
    }
  });
}

void TPInteractionsProperties::radiusSliderChanged(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsProperties radiusSliderChanged:]", [&] {
    tpLogAction("-[TPInteractionsProperties radiusSliderChanged:]");
    for (const auto& view : selectedViews()) {
      const auto& model = view ? view->representedModel() : nullptr;
      if (!model) continue;
      // Each selected view with a model is redrawn from that model, and the model's update is
      // posted.
      view->updateFromModel();
      model->postUpdateNotification();
    }
  });
}

void TPInteractionsProperties::align(const char* method, const std::function<void(appkit::NSView&)>& move) {
  // The method name serves both as the protection label and as the logged action.
  tpProtect(method, [&] {
    tpLogAction(method);
    for (const auto& view : selectedViews()) {
      if (!view) continue;
      // Each view is moved on its own, without reference to the other selected views.
      move(*view);
      // The model takes the moved frame and posts, which brings the refresh back through
      // `modelUpdated`.
      view->updateModelAndPostNotification();
    }
  });
}

void TPInteractionsProperties::alignLeftPressed(const rt::ObjectPtr&) {
  align("-[TPInteractionsProperties alignLeft:]", [](appkit::NSView& v) { setLeft(v, 0); });
}
void TPInteractionsProperties::alignRightPressed(const rt::ObjectPtr&) {
  align("-[TPInteractionsProperties alignRight:]", [](appkit::NSView& v) { setRight(v, 0); });
}
void TPInteractionsProperties::alignTopPressed(const rt::ObjectPtr&) {
  align("-[TPInteractionsProperties alignTop:]", [](appkit::NSView& v) { setTop(v, 0); });
}
void TPInteractionsProperties::alignBottomPressed(const rt::ObjectPtr&) {
  align("-[TPInteractionsProperties alignBottom:]", [](appkit::NSView& v) { setBottom(v, 0); });
}
void TPInteractionsProperties::alignHorizontallyPressed(const rt::ObjectPtr&) {
  align("-[TPInteractionsProperties alignHorizontally:]", [](appkit::NSView& v) { centerHorizontally(v); });
}
void TPInteractionsProperties::alignVerticallyPressed(const rt::ObjectPtr&) {
  align("-[TPInteractionsProperties alignVertically:]", [](appkit::NSView& v) { centerVertically(v); });
}

void TPInteractionsProperties::distributeHorizontallyPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsProperties distributeHorizontally:]",
            [&] { tpLogAction("-[TPInteractionsProperties distributeHorizontally:]"); });
}

void TPInteractionsProperties::distributeVerticallyPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPInteractionsProperties distributeVertically:]",
            [&] { tpLogAction("-[TPInteractionsProperties distributeVertically:]"); });
}

bool TPInteractionsProperties::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  using Handler = void (TPInteractionsProperties::*)(const rt::ObjectPtr&);
  // Built once; the transparent comparator lets `find` take the string_view directly without
  // building a string.
  static const std::map<std::string, Handler, std::less<>> handlers{
      {"layerInputUpdated:", &TPInteractionsProperties::layerInputUpdated},
      {"opacitySliderChanged:", &TPInteractionsProperties::opacitySliderChanged},
      {"radiusSliderChanged:", &TPInteractionsProperties::radiusSliderChanged},
      {"alignLeft:", &TPInteractionsProperties::alignLeftPressed},
      {"alignRight:", &TPInteractionsProperties::alignRightPressed},
      {"alignTop:", &TPInteractionsProperties::alignTopPressed},
      {"alignBottom:", &TPInteractionsProperties::alignBottomPressed},
      {"alignHorizontally:", &TPInteractionsProperties::alignHorizontallyPressed},
      {"alignVertically:", &TPInteractionsProperties::alignVerticallyPressed},
      {"distributeHorizontally:", &TPInteractionsProperties::distributeHorizontallyPressed},
      {"distributeVertically:", &TPInteractionsProperties::distributeVerticallyPressed},
      {"curvePopupChanged:", &TPInteractionsProperties::curvePopupChanged},
  };
  // A matched action runs with the sender passed through and counts as handled.
  if (auto it = handlers.find(action); it != handlers.end()) {
    (this->*(it->second))(sender);
    return true;
  }
  // Unmatched actions go to the view's default handling.
  return NSView::performAction(action, sender);
}

}  // namespace zelto
