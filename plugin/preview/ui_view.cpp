/*
 * Builds and drives the live preview views that mirror a model tree. A TDUIView binds to one model
 * and copies its frame, rotations, colours, border, alpha, corner radius and data into the view;
 * it flips y against the parent's height and writes the frame back the same way. Each setter goes
 * through TDViewSetterTarget, which sends changes to an animator proxy when the delegate asks for
 * animation and to the view directly otherwise. Content views pass each update on to their
 * container subviews. TDUIBuilder picks a view class from the exact model class name and builds
 * the tree depth first; with preview shortcuts on, it and updateFromModelRecursive use
 * solvingOnlySelf to skip constraint solves that a later solve would redo.
 */
#include "plugin/preview/ui_view.h"
#include "plugin/preview/image_view.h"
#include "plugin/preview/interactions_services.h"
#include "plugin/preview/preview_shortcuts.h"
#include "plugin/preview/preview_solver.h"
#include "plugin/preview/text_views.h"

#include <cmath>
#include <cstdio>

#include "platform/appkit/color.h"
#include "platform/appkit/layer.h"
#include "platform/appkit/shape_layer.h"
#include "platform/appkit/view_animator.h"
#include "plugin/foundation/logging.h"
#include "plugin/model/color.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

// Gives the RT runtime each class's base class and the method names listed with it.
RT_DEFINE_CLASS(TDUIView, TDDraggableView, "updateFromModel", "updateFromModelRecursive", "applyModelConstraints",
                "updateFromDataRecursive", "containerView", "rootContainerView", "modelViewOfSuperView:",
                "modelViewOfRootView:", "ownerAppModelViewOfView:", "modelViewUpdatedSubviewsOrder:",
                "view:didReceiveEventForInteraction:", "updateModelAndPostNotification",
                "updateModelFrameAndPostNotification:", "changeOriginWithOffset:", "path")
RT_DEFINE_CLASS(TDUIContentView, appkit::NSView, "updateFromModel", "updateFromModelRecursive",
                "applyModelConstraints", "updateFromDataRecursive", "containerView", "rootContainerView")

TDUIViewContainer* asUIViewContainer(appkit::NSView* view) { return dynamic_cast<TDUIViewContainer*>(view); }

namespace {
std::shared_ptr<appkit::NSColor> systemColor(const std::shared_ptr<TDModelColor>& color) {
  // A missing colour reads as 0 in each component: fully transparent.
  return appkit::NSColor::withColor(color ? colorFromModelColor(*color) : gfx::Color{0, 0, 0, 0});
}
}  // namespace

// ---- where the setters go ----

template <class F>
void TDViewSetterTarget::other(F&& message) {
  // Carries setters that have no dedicated animator method: the message is forwarded to the
  // animator when there is one, else called on the view at once.
  if (animator_)
    animator_->forward(std::forward<F>(message));
  else
    message(view_);
}

// Each setter below picks the animator when one was given and the view otherwise, so without an
// animator the change lands immediately.
void TDViewSetterTarget::setFrame(const gfx::Rect& frame) {
  animator_ ? animator_->setFrame(frame) : view_.setFrame(frame);
}
void TDViewSetterTarget::setFrameIgnoringRotation(const gfx::Rect& frame) {
  animator_ ? animator_->setFrameIgnoringRotation(frame) : zelto::setFrameIgnoringRotation(view_, frame);
}
void TDViewSetterTarget::setFrameCenterRotation(double degrees) {
  animator_ ? animator_->setFrameCenterRotation(degrees) : view_.setFrameCenterRotation(degrees);
}
void TDViewSetterTarget::setRecordableAnimatedRotationX(double degrees) {
  animator_ ? animator_->setRecordableAnimatedRotationX(degrees) : zelto::setRecordableAnimatedRotationX(view_, degrees);
}
void TDViewSetterTarget::setRecordableAnimatedRotationY(double degrees) {
  animator_ ? animator_->setRecordableAnimatedRotationY(degrees) : zelto::setRecordableAnimatedRotationY(view_, degrees);
}
void TDViewSetterTarget::setAlphaValue(double alpha) {
  animator_ ? animator_->setAlphaValue(alpha) : view_.setAlphaValue(alpha);
}
void TDViewSetterTarget::setTdBackgroundColor(const std::shared_ptr<appkit::NSColor>& color) {
  other([&](appkit::NSView& v) { zelto::setTdBackgroundColor(v, color); });
}
void TDViewSetterTarget::setCornerRadius(float radius) {
  // The cast holds because selfOrAnimator, the only builder of targets shown, always passes a
  // TDUIView.
  other([&](appkit::NSView& v) { static_cast<TDUIView&>(v).setCornerRadius(radius); });
}

// ---- making and binding ----

TDUIView::TDUIView() : TDDraggableView({0, 0, 100, 100}) {}

// Always makes a plain TDUIView whatever the model's class; the builder uses classForModel to get
// label, text and image views.
TDUIViewPtr TDUIView::make(const TDModelViewPtr& model) {
  auto view = std::make_shared<TDUIView>();
  view->initWithModel(model);
  return view;
}

// setRepresentedModel already runs the first updateFromModel, which sets masking from isGroup;
// setting masksToBounds afterwards keeps clipping on until the next update applies isGroup again.
void TDUIView::initWithModel(const TDModelViewPtr& model) {
  setRepresentedModel(model);
  allowDragToChangeSuperview = true;
  layer()->masksToBounds = true;
}

std::shared_ptr<TDUIViewDelegate> TDUIView::uiDelegate() const {
  return std::dynamic_pointer_cast<TDUIViewDelegate>(delegate());
}

// Binding the same model again does nothing. The old model's weak link is cleared only while it
// still points at this view, so a newer view bound to that model keeps its link. The model's full
// related list drops this view either way. A null model only unbinds, and the update that follows
// then returns early.
void TDUIView::setRepresentedModel(const TDModelViewPtr& model) {
  tpProtect("-[TDUIView setRepresentedModel:]", [&] {
    if (model == representedModel_) return;
    auto self = uiSelf();
    if (auto old = representedModel_) {
      if (old->relatedUIElement.lock().get() == static_cast<TDModelViewRelatedUIElement*>(this))
        old->relatedUIElement.reset();
      old->allRelatedUIElements().removeObject(self);
    }
    representedModel_ = model;
    if (model) {
      model->relatedUIElement = std::static_pointer_cast<TDModelViewRelatedUIElement>(self);
      model->allRelatedUIElements().addObject(self);
    }
    updateFromModel();
  });
}

// ---- tree ----

std::shared_ptr<TDDraggableView> TDUIView::containerView() const {
  // A direct live parent is the container. A container parent such as a content view answers for
  // itself. Null means this view is a root.
  auto parent = superview();
  if (auto live = std::dynamic_pointer_cast<TDUIView>(parent)) return live;
  if (auto* container = asUIViewContainer(parent.get())) return container->containerView();
  return nullptr;
}

std::shared_ptr<TDDraggableView> TDUIView::rootContainerView() const { return TDDraggableView::rootContainerView(); }

TDUIViewPtr TDUIView::uiContainer() const { return std::dynamic_pointer_cast<TDUIView>(containerView()); }

std::vector<std::pair<std::shared_ptr<appkit::NSView>, TDUIViewContainer*>> TDUIView::containerSubviews() const {
  std::vector<std::pair<std::shared_ptr<appkit::NSView>, TDUIViewContainer*>> result;
  // Iterates a copy of the subview list, and each pair keeps the view alive beside its container
  // pointer, so callers may change subviews while walking the result.
  for (const auto& v : std::vector(subviews()))
    if (auto* container = asUIViewContainer(v.get())) result.emplace_back(v, container);
  return result;
}

// The argument is ignored; the answer comes from this view's own live container, or null at the
// root.
TDModelViewPtr TDUIView::modelViewOfSuperView(const TDModelViewPtr&) {
  auto container = uiContainer();
  return container ? container->representedModel() : nullptr;
}

TDModelViewPtr TDUIView::modelViewOfRootView(const TDModelViewPtr&) {
  auto root = std::dynamic_pointer_cast<TDUIView>(rootContainerView());
  return root ? root->representedModel() : nullptr;
}

std::shared_ptr<TDModelApp> TDUIView::ownerAppModelViewOfView(const TDModelViewPtr&) {
  auto d = uiDelegate();
  return d ? d->ownerAppForView(*this) : nullptr;
}

void TDUIView::modelViewUpdatedSubviewsOrder(const TDModelViewPtr&) { applySubviewsModelZOrder(); }

// Re-adds the live view of each model subview in model order so the z order follows
// currentSubviews; subviews with no live view are left as they are.
void TDUIView::applySubviewsModelZOrder() {
  tpProtect("-[TDUIView applySubviewsModelZOrder]", [&] {
    if (!representedModel_) return;
    for (const auto& sub : representedModel_->currentSubviews())
      if (auto live = std::dynamic_pointer_cast<TDUIView>(sub->relatedUIElement.lock())) addSubview(live);
  });
}

// Yields "(null)->" plus the view path when the root has no hosting state view or the state has no
// name; a state named Main with view path P gives "Main->P".
std::string TDUIView::path() {
  return tpProtect("-[TDUIView path]", [&] {
    std::string state = "(null)";
    auto root = rootContainerView();
    if (auto host = std::dynamic_pointer_cast<TPStateView>(root ? root->superview() : nullptr))
      if (auto s = host->state(); s && s->name) state = *s->name;
    return state + "->" + (representedModel_ ? representedModel_->viewPath() : std::string());
  });
}

// Yields "[address] <class name> view name", with "(null)" for the name when no model is bound.
std::string TDUIView::description() const {
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return "[" + std::string(address) + "] <" + objcClass().name() + "> " +
         (representedModel_ ? representedModel_->viewName : std::string("(null)"));
}

// ---- the update ----

void TDUIView::updateFromModel() {
  tpProtect("-[TDUIView updateFromModel]", [&] {
    auto m = representedModel_;
    if (!m) return;
    auto d = uiDelegate();
    // Interaction is allowed only when a delegate exists and agrees.
    isInteractive_ = d && d->shouldRespondToInteractions(*this);
    auto parent = superview();
    // With no parent, convertedModelY measures against a height of 0, so the update is marked to
    // run again in viewDidMoveToSuperview.
    constraintsAndYNeedsUpdate_ = !parent;
    auto target = selfOrAnimator();
    // Rotations are cleared first so the frame is set on unrotated geometry; the model's rotations
    // are put back after the frame and constraints.
    if (frameCenterRotation() != 0) target.setFrameCenterRotation(0);
    if (recordableAnimatedRotationX(*this) != 0) target.setRecordableAnimatedRotationX(0);
    if (recordableAnimatedRotationY(*this) != 0) target.setRecordableAnimatedRotationY(0);
    gfx::Rect oldBounds = bounds();
    gfx::Rect frame{m->x, convertedModelY(), m->width, m->height};
    // A root view keeps its current origin; the model supplies only its size.
    if (!containerView()) frame.setOrigin(unrotatedFrame().origin());
    target.setFrame(frame);
    if (parent && m->constraints) applyModelConstraints();
    // The model's rotation is applied with its sign flipped.
    if (m->rotation != 0) target.setFrameCenterRotation(-m->rotation);
    if (m->rotationX != 0) target.setRecordableAnimatedRotationX(m->rotationX);
    if (m->rotationY != 0) target.setRecordableAnimatedRotationY(m->rotationY);
    // The inner views are laid out again only when the update changed the bounds size.
    if (bounds().size() != oldBounds.size()) updateInternalViewFrame(shouldUseAnimator());
    target.setTdBackgroundColor(systemColor(m->color));
    layer()->borderColor = systemColor(m->borderColor)->CGColor();
    layer()->borderWidth = m->borderWidth;
    target.setAlphaValue(m->alpha);
    // The root of a hosted tree shows fully; its model keeps its own alpha.
    if (parent && !containerView()) target.setAlphaValue(1);
    target.setCornerRadius(m->cornersRadius);
    // Each update resets the view's data to the model default before updateFromData reads it.
    viewData = m->defaultData;
    updateFromData();
    // Reapplies the current selection so resizable and the ancestors' nestedViewSelected match it
    // after the update.
    setSelected(selected());
    layer()->masksToBounds = !m->isGroup.value_or(false);
  });
}

namespace {
// The one-pass update keeps to trees of live views set directly: a content
// view in between passes solves on without its own update, and an animated
// setter that lands at once would hand the skipped solves' values to the
// recordable setters.
bool updatesInOnePass(TDUIView& view) {
  // False when this view animates, when any container subview is not a live view, or when any live
  // descendant fails the same test.
  if (view.shouldUseAnimator()) return false;
  for (const auto& sub : view.subviews()) {
    if (!asUIViewContainer(sub.get())) continue;
    auto* live = dynamic_cast<TDUIView*>(sub.get());
    if (!live || !updatesInOnePass(*live)) return false;
  }
  return true;
}
}  // namespace

void TDUIView::updateFromModelRecursive() {
  // The one-pass route updates the whole subtree with one solve per view; otherwise each view
  // updates itself and then its container subviews, in tree order.
  if (tpPreviewShortcuts() && updatesInOnePass(*this)) {
    updateSubtreeSolvingOnce(false);
    return;
  }
  updateFromModel();
  for (auto& [view, container] : containerSubviews()) container->updateFromModelRecursive();
}

// Each view's own update solves it against its parent's final frame, and
// that solve is its last in either order: the earlier solves, made from
// ancestors' updates, can only leave behind a captured ratio, which is
// taken here ahead of the own update instead.
void TDUIView::updateSubtreeSolvingOnce(bool reached) {
  // reached tells whether a solve started above would have gone on into this view; the ratio
  // capture runs only then, before the view's own update.
  auto m = representedModel_;
  if (reached && m && appliesModelConstraints() && capturesRatio(m->constraints.get()))
    frameForConstratins(m->constraints, nullptr, nullptr, modelStartFrame());
  // Whether the literal update's solve of this view goes on into its children.
  bool passes = (reached || (superview() && m && m->constraints)) && appliesModelConstraints();
  solvingOnlySelf([this] { updateFromModel(); });
  for (auto& [view, container] : containerSubviews()) {
    // The static cast relies on updatesInOnePass having found every container subview to be a
    // TDUIView; children animating their constraints are treated as not reached.
    auto* live = static_cast<TDUIView*>(view.get());
    live->updateSubtreeSolvingOnce(passes && !live->isAnimatingConstraints);
  }
}

void TDUIView::solvingOnlySelf(const std::function<void()>& step) {
  // solvesSubviews_ is cleared while step runs so a solve triggered inside it stops at this view;
  // it is set back to true afterwards.
  solvesSubviews_ = false;
  step();
  solvesSubviews_ = true;
}

void TDUIView::updateFromDataRecursive() {
  updateFromData();
  for (auto& [view, container] : containerSubviews()) container->updateFromDataRecursive();
}

void TDUIView::applyDefaultState() {
  tpProtect("-[TDUIView applyDefaultState]", [&] {
    if (!representedModel_) return;
    // Drops every override in the subtree, applies the default state when the model has one, then
    // refreshes the whole live tree from the model.
    representedModel_->clearOverridesRecursive();
    if (auto state = representedModel_->defaultState()) representedModel_->applyModelState(state);
    updateFromModelRecursive();
  });
}

rt::Value TDUIView::relevantData() const {
  // A view with no data of its own takes the nearest ancestor's; the root with none yields an
  // empty value.
  if (!viewData.isNull()) return viewData;
  auto container = uiContainer();
  return container ? container->relevantData() : rt::Value{};
}

void TDUIView::viewDidMoveToSuperview() {
  TDDraggableView::viewDidMoveToSuperview();
  if (constraintsAndYNeedsUpdate_) updateFromModel();
}

// Children's y is measured from this view's height, so every container child updates again when
// the size changes.
void TDUIView::viewDidChangeSize() {
  for (auto& [view, container] : containerSubviews()) container->updateFromModel();
}

// ---- writing back ----

void TDUIView::writeFrameToModel(TDModelView& m) {
  // Reverse of convertedModelY: with parent height 400, frame y 300 and height 50, the model gets
  // y 400 - 300 - 50 = 50.
  gfx::Rect f = frameIgnoringRotation(*this);
  m.x = static_cast<float>(f.x);
  m.y = convertedFrameY();
  m.width = static_cast<float>(f.width);
  m.height = static_cast<float>(f.height);
}

void TDUIView::updateModelFrameAndPostNotification(bool post) {
  tpProtect("-[TDUIView updateModelFrameAndPostNotification:]", [&] {
    auto m = representedModel_;
    if (!m) return;
    writeFrameToModel(*m);
    updateConstraintsFromFrame();
    if (post) m->postUpdateNotification();
  });
}

void TDUIView::updateModelAndPostNotification() {
  tpProtect("-[TDUIView updateModelAndPostNotification]", [&] {
    auto m = representedModel_;
    if (!m) return;
    writeFrameToModel(*m);
    // The model colour is read back from the layer's background only when the layer has one; alpha
    // is written only for non-root views, matching updateFromModel forcing the root's alpha to 1.
    if (layer() && layer()->backgroundColor) m->color = modelColor(*layer()->backgroundColor);
    if (containerView()) m->alpha = static_cast<float>(alphaValue());
    updateConstraintsFromFrame();
    m->postUpdateNotification();
  });
}

void TDUIView::changeOriginWithOffset(gfx::Size offset) {
  tpProtect("-[TDUIView changeOriginWithOffset:]", [&] {
    // Moves the unrotated frame by the offset, lays out the inner views, then writes the new frame
    // to the model and posts the update.
    gfx::Rect f = frameIgnoringRotation(*this);
    f.x += offset.width;
    f.y += offset.height;
    setFrameIgnoringRotation(*this, f);
    updateInternalViewFrame();
    updateModelAndPostNotification();
  });
}

// ---- geometry and looks ----

double TDUIView::convertedModelY() const {
  // Turns the model's top-down y into a bottom-up frame y: parent height 400, model y 50 and
  // height 100 give 400 - 50 - 100 = 250. Without a parent the result is -y - height.
  auto parent = superview();
  double height = parent ? parent->frame().height : 0;
  return representedModel_ ? height - representedModel_->y - representedModel_->height : 0;
}

float TDUIView::convertedFrameY() {
  auto parent = superview();
  double height = parent ? parent->frame().height : 0;
  gfx::Rect f = frameIgnoringRotation(*this);
  return static_cast<float>(height - f.y - f.height);
}

// The mask is rebuilt for every frame change; only an animated change of size also applies the
// subviews' constraints here.
void TDUIView::setFrame(const gfx::Rect& frame) {
  tpProtect("-[TDUIView setFrame:]", [&] {
    gfx::Size old = unrotatedFrame().size();
    TDDraggableView::setFrame(frame);
    updateCornersMask();
    gfx::Size now = unrotatedFrame().size();
    if (now != old && shouldUseAnimator()) applyModelConstraintsForSubviews();
  });
}

void TDUIView::setCornerRadius(float radius) {
  cornerRadius_ = radius;
  layer()->cornerRadius = radius;
  updateCornersMask();
}

// A radius of 0 removes the mask. Otherwise the path starts at (r, 0) and rounds all four corners
// with arcs of radius r, sized from the unrotated frame.
void TDUIView::updateCornersMask() {
  if (!layer()) return;
  float r = cornerRadius_;
  if (r == 0) {
    layer()->mask.reset();
    return;
  }
  auto w = static_cast<float>(unrotatedFrame().width), h = static_cast<float>(unrotatedFrame().height);
  auto mask = std::make_shared<appkit::CAShapeLayer>();
  mask->path.moveTo({r, 0});
  mask->path.addArcToPoint({w, 0}, {w, r}, r);
  mask->path.addArcToPoint({w, h}, {w - r, h}, r);
  mask->path.addArcToPoint({0, h}, {0, h - r}, r);
  mask->path.addArcToPoint({0, 0}, {r, 0}, r);
  mask->path.closeSubpath();
  layer()->mask = mask;
}

// Selecting makes the view resizable, and every live ancestor up to the root gets
// nestedViewSelected set to the same value.
void TDUIView::setSelected(bool selected) {
  TDDraggableView::setSelected(selected);
  resizable = selected;
  for (auto c = uiContainer(); c; c = c->uiContainer()) c->nestedViewSelected = selected;
}

// ---- animation switch ----

bool TDUIView::shouldUseAnimator() {
  auto d = uiDelegate();
  return d && d->shouldUseAnimatorForView(*this);
}

TDViewSetterTarget TDUIView::selfOrAnimator() { return {*this, shouldUseAnimator() ? tdAnimator() : nullptr}; }

// The proxy is cached and rebuilt only when the platform animator for this view is a different
// one.
std::shared_ptr<TDAnimator> TDUIView::tdAnimator() {
  auto current = appkit::NSAnimator::animatorFor(uiSelf());
  if (!tdAnimator_ || tdAnimator_->originalAnimator() != current) tdAnimator_ = TDAnimator::proxyForAnimator(current);
  return tdAnimator_;
}

// ---- content view ----

std::shared_ptr<TDDraggableView> TDUIContentView::containerView() const {
  // Skips any non-live views between them and returns the nearest live ancestor, or null when
  // there is none.
  for (auto v = superview(); v; v = v->superview())
    if (auto live = std::dynamic_pointer_cast<TDUIView>(v)) return live;
  return nullptr;
}

std::shared_ptr<TDDraggableView> TDUIContentView::rootContainerView() const {
  auto container = containerView();
  return container ? container->rootContainerView() : nullptr;
}

// Runs the operation on container subviews only, over a copy of the subview list.
void TDUIContentView::each(void (TDUIViewContainer::*operation)()) {
  for (const auto& v : std::vector(subviews()))
    if (auto* container = asUIViewContainer(v.get())) (container->*operation)();
}

void TDUIContentView::updateFromModelRecursive() { each(&TDUIViewContainer::updateFromModelRecursive); }
void TDUIContentView::updateFromModel() { each(&TDUIViewContainer::updateFromModel); }
void TDUIContentView::applyModelConstraints() { each(&TDUIViewContainer::applyModelConstraints); }
void TDUIContentView::updateFromDataRecursive() { each(&TDUIViewContainer::updateFromDataRecursive); }

// ---- builder ----

TDUIBuilder::Factory TDUIBuilder::classForModel(const TDModelView& model) {
  // By exact model class: a subclass of a listed class does not match.
  struct Row {
    const char* modelClass;
    Factory factory;
  };
  static const Row kRows[] = {
      {"TDModelView", [] { return std::make_shared<TDUIView>(); }},
      {"TDModelLabel", []() -> TDUIViewPtr { return std::make_shared<TDUILabel>(); }},
      {"TDModelTextView", []() -> TDUIViewPtr { return std::make_shared<TDUITextView>(); }},
      {"TDModelImageView", []() -> TDUIViewPtr { return std::make_shared<TDUIImageView>(); }},
  };
  // Compares class names; when no name matches, including a subclass of a listed class, a plain
  // TDUIView is made.
  for (const auto& row : kRows)
    if (model.objcClass().name() == row.modelClass) return row.factory;
  return [] { return std::make_shared<TDUIView>(); };
}

TDUIViewPtr TDUIBuilder::viewForModel(const TDModelViewPtr& model, const std::shared_ptr<TDUIViewDelegate>& delegate) {
  // A null model builds nothing.
  if (!model) return nullptr;
  return build(model, delegate, true, false).view;
}

// Adding a child updates it against its parent, and its solve goes on down
// its subtree; a parent that will later be solved from above, or from its
// own joining, then solves that subtree again. Such a join solves only the
// child: the last solve of every view still comes from the same topmost
// join, against the same frames, and each view's own solve at its join
// captures a missing ratio as before.
TDUIBuilder::Built TDUIBuilder::build(const TDModelViewPtr& model, const std::shared_ptr<TDUIViewDelegate>& delegate,
                                      bool isRoot, bool parentPasses) {
  auto view = classForModel(*model)();
  // The model is bound, and first updated, before the delegate is set.
  view->initWithModel(model);
  view->setDelegate(delegate);
  const bool shortcuts = tpPreviewShortcuts();
  // animates starts from this view and is ORed with each child's, so it reports whether any view
  // in the subtree uses the animator.
  Built built{view, shortcuts && delegate && delegate->shouldUseAnimatorForView(*view)};
  const auto& set = model->constraints;
  // The root never passes. A model with an empty constraint set stops passing. Otherwise passing
  // follows from having constraints or from the parent passing: under a root, child A with
  // constraints passes, and so does its child B with none.
  const bool passes = !isRoot && !(set && set->isEmpty()) && (set || parentPasses);
  if (model->builderShouldGenerateSubviews())
    for (const auto& sub : model->currentSubviews()) {
      if (!sub) continue;
      auto child = build(sub, delegate, false, passes);
      built.animates = built.animates || child.animates;
      // Only a child that is reached from above and has no animating view in its subtree is added
      // while solving itself alone; any other child is added normally.
      if (shortcuts && passes && !child.animates)
        child.view->solvingOnlySelf([&] { view->addSubview(child.view); });
      else
        view->addSubview(child.view);
    }
  return built;
}

}  // namespace zelto
