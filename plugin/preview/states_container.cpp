/*
 * Lays out the canvas for one component: one state view per state in a row of equal slots, the
 * dashed add-state button in the slot after the last, and each transition as a label spanning the
 * centres of its two states, packed into rows. updateFromModel rebuilds the state views first,
 * because label geometry reads their count and size, then the labels, then informs the delegate
 * and the window context. Model-updated notifications choose between a full rebuild, a label
 * reload or nothing. Label presses and removals drive the context's active transition and
 * selection, and previews overlay a locked copy on the target state.
 */
#include "plugin/preview/states_container.h"

#include <algorithm>

#include "platform/appkit/animation.h"
#include "platform/appkit/color.h"
#include "platform/graphics/context.h"
#include "plugin/foundation/logging.h"
#include "plugin/ui/image_utils.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPAddStateButton, appkit::NSButton, "lineColor")
RT_DEFINE_CLASS(TPStatesContainer, appkit::NSView, "stateViews", "animationViews", "updateFromModel:",
                "stateViewSize", "stateViewForStateWithName:", "stateViewForState:", "addStatePressed",
                "prepareViewForAnimationPreview", "hideAnimationPreview", "setContext:",
                "windowContextActiveAnimationUpdated:", "windowContextDidUndo:", "canvasAnimationViewPressed:",
                "canvasAnimationViewRemovePressed:", "canvasAnimationViewShouldAllowDeletion:")

// ---- geometry ----

gfx::Size TPStatesGeometry::containerSize(std::size_t states, std::size_t rows) const {
  // Width holds every state slot plus the button's slot and a trailing margin. For w = 200, h =
  // 300, 3 states and 2 rows: (3+1)·250 + 50 = 1050 wide and 30·2 + 300 + 100 = 460 high.
  return {static_cast<float>((states + 1) * step() + kMargin),
          static_cast<float>(kRowHeight * rows + h + 2 * kMargin)};
}

// Positions are counted in floating point: an unsigned difference of a
// position below 1, or of b below a, would wrap around.
double TPStatesGeometry::labelX(std::size_t a) const {
  // The centre of the state at 1-based position a. For w = 200, a = 1 gives 0·250 + 100 + 50 =
  // 150, the middle of slot 0 (x 50 to 250).
  return static_cast<float>((static_cast<float>(a) - 1) * static_cast<float>(step()) + static_cast<float>(w) * 0.5f +
                            static_cast<float>(kMargin));
}

double TPStatesGeometry::labelWidth(std::size_t a, std::size_t b) const {
  // The distance between the two centres, so the label runs from centre to centre: a = 1, b = 3
  // with w = 200 gives 500.
  return static_cast<float>((static_cast<float>(b) - static_cast<float>(a)) * static_cast<float>(step()));
}

// ---- add-state button ----

std::shared_ptr<TPAddStateButton> TPAddStateButton::create() {
  auto button = std::make_shared<TPAddStateButton>();
  button->setWantsLayer(true);
  button->setTitle("");
  button->setBordered(false);
  button->setImagePosition(appkit::NSCellImagePosition::ImageOnly);
  button->setImage(tdImageNamed("interactions_add_state"));
  button->lineColor = appkit::NSColor::colorWithWhite(178 / 255.0, 1.0);
  setTdBackgroundColor(*button, appkit::NSColor::colorWithWhite(100 / 255.0, 0.06));
  return button;
}

void TPAddStateButton::drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) {
  NSButton::drawRect(context, dirtyRect);
  if (!lineColor) return;
  // save and restore keep the dash pattern and line width from leaking into later drawing in the
  // same context.
  context.save();
  context.setStrokeColor(lineColor->CGColor());
  context.setLineWidth(2.0);
  context.setLineDash({5, 5}, 0);
  context.strokeRect(bounds());
  context.restore();
}

// ---- container ----

TPStatesContainer::TPStatesContainer(gfx::Rect frame) : NSView(frame) {}

std::shared_ptr<TPStatesContainer> TPStatesContainer::createWithDelegate(
    const std::shared_ptr<TPStatesContainerDelegate>& delegate) {
  auto container = std::make_shared<TPStatesContainer>();
  container->delegate_ = delegate;
  std::weak_ptr<TPStatesContainer> weak = container;
  auto& center = ns::NotificationCenter::defaultCenter();
  // Each observer captures the container weakly so the centre can't keep it alive, and its token
  // is kept for the destructor to remove.
  container->observers_.push_back(
      center.addObserver(kModelUpdatedNotification, nullptr, [weak](const ns::Notification& n) {
        if (auto self = weak.lock()) self->modelUpdated(n);
      }));
  container->addStateButton_ = TPAddStateButton::create();
  container->addStateButton_->setTarget(container);
  // The action name comes back through performAction, which maps it to addStatePressed.
  container->addStateButton_->setAction("addStatePressed");
  container->addSubview(container->addStateButton_);
  container->observers_.push_back(center.addObserver(kTimelineStateAdded, nullptr, [weak](const ns::Notification& n) {
    if (auto self = weak.lock()) self->animateStateAdded(n.object);
  }));
  return container;
}

TPStatesContainer::~TPStatesContainer() {
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
}

void TPStatesContainer::setContext(const std::shared_ptr<TDWindowContext>& context) {
  context_ = context;
  if (!context) return;
  // shared_from_this needs the container to already be owned by a shared_ptr, as
  // createWithDelegate ensures.
  auto self = std::static_pointer_cast<TPStatesContainer>(shared_from_this());
  context->addSubscriber(self);
  context->statesContainer = self;
}

bool TPStatesContainer::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "addStatePressed") return addStatePressed(), true;
  return NSView::performAction(action, sender);
}

// The button is laid out in a slot of the last state view's size, so its size stands for a state
// view's; after a rebuild with no states it is 0 by 0.
gfx::Size TPStatesContainer::stateViewSize() const { return addStateButton_->frame().size(); }

std::shared_ptr<TPStateView> TPStatesContainer::stateViewForStateWithName(const std::string& name) const {
  for (const auto& view : stateViews_)
    if (view->state() && view->state()->name == name) return view;
  return nullptr;
}

std::shared_ptr<TPStateView> TPStatesContainer::stateViewForState(const std::optional<std::string>& name) const {
  for (const auto& view : stateViews_) {
    if (!view->state()) {
      if (!name || name->empty()) return view;
    } else if (view->state()->name && name && *view->state()->name == *name) {
      return view;
    }
  }
  return nullptr;
}

// ---- rebuild ----

void TPStatesContainer::updateFromModel(bool reuse) {
  tpProtect("-[TPStatesContainer updateFromModel:]", [&] {
    // State views are rebuilt first because label geometry and the container size read their count
    // and frames.
    reloadStateViews(reuse);
    reloadAnimationViews();
    if (auto d = delegate()) d->statesContainerDidUpdate(*this);
    if (auto context = context_.lock()) context->notifyStatesContainerUpdated();
  });
}

void TPStatesContainer::reloadStateViews(bool reuse) {
  std::vector<std::shared_ptr<TPStateView>> previous;
  if (reuse) previous = stateViews_;
  // Old views leave the hierarchy here; the kept ones are added back in updateAddStateButtonFrame.
  for (const auto& view : stateViews_) view->removeFromSuperview();
  stateViews_.clear();
  auto context = context_.lock();
  auto model = context ? context->model() : nullptr;
  // With no context or model, the container ends with no state views and the button keeps its last
  // frame.
  if (!model) return;
  for (const auto& state : model->states ? *model->states : std::vector<TDModelViewStatePtr>{}) {
    // Identity, not name: a state replaced by an equal-named one (an undo,
    // a rename) must show its own overrides.
    auto kept = std::find_if(previous.begin(), previous.end(), [&](const auto& v) { return v->state() == state; });
    stateViews_.push_back(kept != previous.end() ? *kept
                                                 : TPStateView::stateViewForModel(model, state, delegate()));
  }
  updateAddStateButtonFrame(stateViews_.empty() ? nullptr : stateViews_.back());
}

void TPStatesContainer::updateAddStateButtonFrame(const std::shared_ptr<TPStateView>& last) {
  TPStatesGeometry g;
  // Every slot takes the last state view's size, so all state views are laid out at that one size.
  if (last) g.w = last->bounds().width, g.h = last->bounds().height;
  for (std::size_t i = 0; i < stateViews_.size(); ++i) {
    stateViews_[i]->setFrame(g.slot(i));
    addSubview(stateViews_[i]);
  }
  // The button takes slot n: with w = 200 and 2 states it sits at x = 50 + 2·250 = 550.
  addStateButton_->setFrame(g.slot(stateViews_.size()));
}

std::vector<std::shared_ptr<TPCanvasAnimationViewData>> TPStatesContainer::animationViewsData() const {
  std::vector<std::shared_ptr<TPCanvasAnimationViewData>> result;
  auto context = context_.lock();
  auto model = context ? context->model() : nullptr;
  if (!model) return result;
  std::vector<std::optional<std::string>> names;
  for (const auto& state : model->states ? *model->states : std::vector<TDModelViewStatePtr>{})
    names.push_back(state ? state->name : std::nullopt);
  auto position = [&](const std::optional<std::string>& name) -> std::size_t {
    auto found = std::find(names.begin(), names.end(), name);
    // Returns the 1-based index of the first state with that name, or 0 when none has it: names
    // {A, B, C} give B → 2.
    return found == names.end() ? 0 : static_cast<std::size_t>(found - names.begin()) + 1;
  };
  for (const auto& transition : model->animations()) {
    // Both ends must name a state shown on the canvas: the label spans the
    // two columns, and an end without one has no column.
    if (!transition->originStateName || !transition->targetStateName) continue;
    auto data = std::make_shared<TPCanvasAnimationViewData>();
    data->animation = transition;
    data->originIndex = position(transition->originStateName);
    data->targetIndex = position(transition->targetStateName);
    data->context = context;
    // A transition whose end names no state on the canvas is dropped here, after its data was
    // built.
    if (data->originIndex == 0 || data->targetIndex == 0) continue;
    result.push_back(data);
  }
  return result;
}

std::vector<std::vector<std::shared_ptr<TPCanvasAnimationViewData>>> TPStatesContainer::animationViewsDataByRow(
    std::vector<std::shared_ptr<TPCanvasAnimationViewData>> data) {
  // The stable sort keeps the model's order among labels with the same minIndex.
  std::stable_sort(data.begin(), data.end(), [](const auto& a, const auto& b) { return a->minIndex() < b->minIndex(); });
  std::vector<std::vector<std::shared_ptr<TPCanvasAnimationViewData>>> rows;
  while (!data.empty()) {
    std::vector<std::shared_ptr<TPCanvasAnimationViewData>> row{data.front()};
    data.erase(data.begin());
    for (auto it = data.begin(); it != data.end();) {
      // Packing is greedy: a label joins the row if its minIndex is at or past the maxIndex of the
      // row's last label. For spans (1,2), (1,3), (2,3), row 0 takes (1,2) then (2,3), which
      // touches it, and row 1 takes (1,3).
      if ((*it)->minIndex() >= row.back()->maxIndex()) {
        row.push_back(*it);
        it = data.erase(it);
      } else {
        ++it;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void TPStatesContainer::reloadAnimationViews() {
  for (const auto& label : animationViews_) label->removeFromSuperview();
  animationViews_.clear();
  auto context = context_.lock();
  auto model = context ? context->model() : nullptr;
  if (!model) return;
  auto rows = animationViewsDataByRow(animationViewsData());
  TPStatesGeometry g;
  if (!stateViews_.empty()) g.w = stateViews_.front()->frame().width, g.h = stateViews_.front()->frame().height;
  // The frame is reset here, after the state views changed, so a change in state count or row
  // count resizes the container.
  setFrame({{0, 0}, g.containerSize(stateViews_.size(), rows.size())});
  auto self = std::static_pointer_cast<TPStatesContainer>(shared_from_this());
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (const auto& data : rows[r]) {
      auto label = TPCanvasAnimationView::create();
      if (!label) continue;
      // Mode 0 hides transition names; it is also the mode in which label deletion is refused and
      // new states get a transition.
      label->setShouldShowName(context->mode != 0);
      label->setData(data);
      // Selection is by pointer here, while updateSelectedAnimation compares with isEqual.
      label->setSelected(data->animation == context->activeAnimation());
      label->setDelegate(self);
      // The view is not flipped, so rowY puts rows above the state views. With h = 300, row 1 sits
      // at y = 300 + 65 + 30 = 395, while state views span y 50 to 350. The label keeps its own
      // height.
      label->setFrame({g.labelX(data->minIndex()), g.rowY(r), g.labelWidth(data->minIndex(), data->maxIndex()),
                       label->frame().height});
      addSubview(label);
      animationViews_.push_back(label);
    }
}

// ---- model changes ----

void TPStatesContainer::modelUpdated(const ns::Notification& notification) {
  tpProtect("-[TPStatesContainer modelUpdated:]", [&] {
    auto context = context_.lock();
    // Changes posted while an undo is being applied are skipped; windowContextDidUndo rebuilds
    // everything instead.
    if (!context || context->isApplyingUndo) return;
    auto model = context->model();
    // Only a notification posted with the component model itself can lead to a state rebuild.
    bool labelsOnly = notification.object != model;
    if (!labelsOnly) {
      std::size_t states = model->states ? model->states->size() : 0;
      // One more state view than states means a state was just removed, for example 3 states left
      // with 4 views.
      if (states + 1 == stateViews_.size()) {
        // A state was just deleted: its deleter rebuilds the container.
        if (model->animations().size() != animationViews_.size()) reloadAnimationViews();
        labelsOnly = true;
      } else {
        // Reuse keeps the views of unchanged state objects, so only new states get new views.
        updateFromModel(true);
      }
    }
    if (labelsOnly && std::dynamic_pointer_cast<TDModelEventListener>(notification.object)) reloadAnimationViews();
    auto view = std::dynamic_pointer_cast<TDModelView>(notification.object);
    // Changes to a model view other than the component stop here; only the component and non-view
    // objects reach nonStateModelDidUpdate.
    if (view && view != model) return;
    if (!window()) return;
    if (auto d = delegate()) d->nonStateModelDidUpdate(nullptr);
  });
}

void TPStatesContainer::addStatePressed() {
  tpProtect("-[TPStatesContainer addStatePressed]", [&] {
    auto context = context_.lock();
    auto model = context ? context->model() : nullptr;
    if (!model) return;
    std::string base = context->defaultStateName();
    TDModelViewStatePtr added;
    if (!model->states || model->states->empty()) {
      added = model->addStateWithSuggestedName(base);
    } else {
      // After the first state, a new one starts as a copy of the last, overrides included, under a
      // unique name built from the context's default.
      added = model->states->back()->copyAs<TDModelViewState>();
      added->name = model->generateUniqueStateName(base);
      model->addState(added);
    }
    if (context->mode == 0) model->addAnimationToState(added);
    TPLogging::shared()->logMixpanelEvent("Prototype.Interaction.States.Add");
  });
}

void TPStatesContainer::animateStateAdded(const rt::ObjectPtr& object) {
  tpProtect("-[TPStatesContainer animateStateAdded:]", [&] {
    auto context = context_.lock();
    // Acts only on a state added to this context's model, and only when state views exist; the
    // last of them is the one faded in.
    if (!context || !object || object != context->model() || stateViews_.empty()) return;
    auto last = stateViews_.back();
    gfx::Size size = last->frame().size();
    auto self = std::static_pointer_cast<TPStatesContainer>(shared_from_this());
    std::weak_ptr<TPStatesContainer> weak = self;
    appkit::NSAnimationContext::runAnimationGroup(
        [&](appkit::NSAnimationContext& group) {
          group.setDuration(0.3);
          gfx::Rect frame = self->frame();
          // The container grows by one slot, the state view's width plus a margin, while the
          // button fades out and the last view fades in.
          frame.width += size.width + TPStatesGeometry::kMargin;
          appkit::animator(self).setFrame(frame);
          appkit::animator(self->addStateButton_).setAlphaValue(0.0);
          appkit::animator(last).setAlphaValue(1.0);
        },
        [weak] {
          auto self = weak.lock();
          if (!self) return;
          appkit::NSAnimationContext::runAnimationGroup(
              [&](appkit::NSAnimationContext& group) {
                group.setDuration(0.2);
                appkit::animator(self->addStateButton_).setAlphaValue(1.0);
                // While the button fades back in over 0.2 s, the canvas zooms to fit when the
                // context has an actions object.
                if (auto context = self->context(); context && context->actions()) context->actions()->zoomFitToScreenOr1(true);
              },
              [weak] {
                auto self = weak.lock();
                // The context is notified only after both animation groups have finished.
                if (auto context = self ? self->context() : nullptr) context->notifyStatesContainerUpdated();
              });
        });
  });
}

// ---- labels ----

void TPStatesContainer::canvasAnimationViewPressed(TPCanvasAnimationView& label) {
  tpProtect("-[TPStatesContainer canvasAnimationViewPressed:]", [&] {
    auto context = context_.lock();
    if (!context || !label.data()) return;
    auto transition = label.data()->animation;
    // Pressing the label that is already selected and is also the context's selected action
    // changes nothing but the flag below.
    if (!(label.selected() && transition == context->selectedAction())) {
      context->setActiveAnimation(transition, context->model());
      // The origin state's view becomes the selected state, or the selection is cleared when no
      // view shows that name.
      auto stateView = stateViewForState(transition->originStateName);
      context->setSelectedStateViews(stateView ? std::vector{stateView} : std::vector<std::shared_ptr<TPStateView>>{});
      if (stateView) {
        TDUIViewPtr view;
        auto listener = transition->listeners && !transition->listeners->empty() ? transition->listeners->front()
                                                                                 : nullptr;
        if (listener && listener->target() && stateView->rootView()) {
          // The first listener's target path is resolved inside the origin view's own tree, so the
          // selected live view is the one in that state. If anything is missing, the selected view
          // is cleared.
          auto model = stateView->rootView()->representedModel()->modelWithRelativePath(*listener->target());
          if (model) view = std::dynamic_pointer_cast<TDUIView>(model->relatedUIElement.lock());
        }
        context->setSelectedView(view);
      }
    }
    context->lastSelectionWasAnimation = true;
  });
}

void TPStatesContainer::canvasAnimationViewRemovePressed(TPCanvasAnimationView& label) {
  tpProtect("-[TPStatesContainer canvasAnimationViewRemovePressed:]", [&] {
    auto context = context_.lock();
    auto model = context ? context->model() : nullptr;
    if (!model || !label.data()) return;
    auto transition = label.data()->animation;
    // isEqual removes every action equal to the transition, not just the same object.
    std::erase_if(model->actions, [&](const TDModelActionPtr& a) { return a && transition && a->isEqual(*transition); });
    model->postUpdateNotification();
    transition->postUpdateNotificationType(kTransitionRemovedNotificationType);
    context->setActiveAnimation(nullptr, nullptr);
  });
}

bool TPStatesContainer::canvasAnimationViewShouldAllowDeletion(TPCanvasAnimationView&) {
  auto context = context_.lock();
  // Labels can be deleted only outside mode 0, and never without a context.
  return context && context->mode != 0;
}

void TPStatesContainer::updateSelectedAnimation() {
  auto context = context_.lock();
  if (!context) return;
  auto active = context->activeAnimation();
  for (const auto& label : animationViews_) {
    auto transition = label->data() ? label->data()->animation : nullptr;
    // Because it uses isEqual, a label stays selected when the active animation is an equal copy
    // of its transition.
    bool selected = transition && active && transition->isEqual(*active);
    if (label->selected() != selected) label->setSelected(selected);
  }
}

void TPStatesContainer::windowContextActiveAnimationUpdated(TDWindowContext&) { updateSelectedAnimation(); }
// With reuse off, every state view is built anew.
void TPStatesContainer::windowContextDidUndo(TDWindowContext&) { updateFromModel(false); }

// ---- previews ----

TDUIViewPtr TPStatesContainer::prepareViewForAnimationPreview() {
  return tpProtect("-[TPStatesContainer prepareViewForAnimationPreview]", [&]() -> TDUIViewPtr {
    auto context = context_.lock();
    auto active = context ? context->activeAnimation() : nullptr;
    if (!active) return nullptr;
    auto target = stateViewForState(active->targetStateName);
    if (!target) return nullptr;
    // Only one preview exists at a time: the previous one leaves the hierarchy before it is
    // replaced.
    if (animationPreview_) animationPreview_->removeFromSuperview();
    auto model = context->model();
    auto copy = model->copyAs<TDModelView>();
    // The preview is built on a copy of the model, so locking it does not touch the component.
    animationPreview_ = TPStateView::stateViewForModel(copy, model->stateNamed(active->originStateName), delegate());
    animationPreview_->setAnimationPreviewStyle();
    animationPreview_->setFrame(target->frame());
    addSubview(animationPreview_);
    return animationPreview_->rootView();
  });
}

void TPStatesContainer::hideAnimationPreview() {
  // Hiding only detaches the preview; the container keeps holding it until the next prepare
  // replaces it.
  if (animationPreview_) animationPreview_->removeFromSuperview();
}

void TPStatesContainer::mouseDown(appkit::NSEvent&) {
  tpProtect("-[TPStatesContainer mouseDown:]", [&] {
    auto context = context_.lock();
    // A click on the empty canvas clears the selected view, except while a component action
    // overlay is still alive.
    if (!context || context->componentActionOverlay.lock()) return;
    context->setSelectedView(nullptr);
  });
}

}  // namespace zelto
