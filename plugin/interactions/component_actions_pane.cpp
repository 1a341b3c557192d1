/*
 * Builds and runs a properties pane that lists, for the selected view (or for the selected state
 * when no view is selected), the listeners of transitions leaving that view's state, with one row
 * per listener. In each row the user can change the target state, the event and a timer delay, or
 * delete the listener. TPComponentActionsProperties is the outline view's data source and
 * delegate, and it builds a TPComponentActionCellData item for each row. Each item holds weak
 * references to the context, the transition, the listener and the view. A TPComponentActionCell
 * shows one item and edits the model directly. It posts update notifications and asks its delegate
 * (the pane) to reload, and that reload rebuilds every item and drops every row view. The pane
 * also reloads on window context callbacks and model notifications, so nothing is listed until
 * setContext gives it a context. The pane and row layouts are built in code and registered as
 * nibs.
 */
#include "plugin/interactions/component_actions_pane.h"

#include <algorithm>
#include <array>
#include <functional>
#include <typeinfo>

#include "platform/appkit/layer.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/nib.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "plugin/foundation/logging.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/interactions/interactions_actions.h"
#include "plugin/model/event_listener.h"
#include "plugin/model/timeline.h"
#include "plugin/ui/menu_utils.h"
#include "plugin/ui/suffix_text_field.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPComponentActionCellData, rt::Object, "view", "action", "listener", "context")
RT_DEFINE_CLASS(TPComponentActionCell, appkit::NSView, "setData:", "data", "setSelected:", "update", "updateStates",
                "updateEvents", "updateTimer", "originState", "targetState", "targetChanged:", "eventChanged:",
                "timerValueChanged:", "deleteClicked:", "applyChanges", "removeListenerAndKeepAction:")
RT_DEFINE_CLASS(TPComponentActionsProperties, appkit::NSView, "setContext:", "items", "reloadData", "updateItems",
                "sortItems", "modelUpdated:", "addActionPressed:", "addTimerPressed:", "selectedView",
                "selectedViewStateView", "actionCellDidRequiresReload:", "windowContextSelectedViewsUpdated:",
                "windowContextSelectedStateViewsUpdated:", "windowContextDidUndo:",
                "windowContextActionOverlayDismissed:")

namespace {

// The event that marks a timer listener. Such a row is taller and shows the delay field. A timer
// listener is listed whatever its target, and applyChanges gives it no target view.
constexpr const char* kTimerEvent = "timer";

// Pairs a menu title with the event string that is stored as the menu item's represented object.
struct EventEntry {
  const char* title;
  const char* event;
};
// The events offered in the event popup, in this order. A listener with any other event gets no
// selection in the popup.
constexpr std::array<EventEntry, 4> kEventEntries{{{"Click", "click"},
                                                   {"Mouse Enter", "mouseenter"},
                                                   {"Mouse Leave", "mouseleave"},
                                                   {"Timer", "timer"}}};

// Returns the row item carried by an outline value, or null for a non-object value or another
// class, such as the null value that stands for the root.
TPComponentActionCellDataPtr itemOf(const rt::Value& value) {
  return value.isObject() ? std::dynamic_pointer_cast<TPComponentActionCellData>(value.object()) : nullptr;
}

// Returns false for a null listener, so callers can pass the result of a weak lock directly.
bool isTimer(const std::shared_ptr<TDModelEventListener>& listener) {
  return listener && listener->event == kTimerEvent;
}

// ---- layout resources ----

std::vector<rt::ObjectPtr> buildCellNib(const rt::ObjectPtr&) {
  // Laid out for a timer row, three 28-point lines; the target and event
  // lines keep to the top, so a shorter row drops the timer line.
  const double width = 240, line = 28;
  // Coordinates start at the bottom. The timer line sits at y 0, the event line at 28, and the
  // target popup and Delete at 56.
  auto cell = std::make_shared<TPComponentActionCell>();
  cell->setFrame({0, 0, width, TPComponentActionsProperties::kTimerRowHeight});
  auto remove = appkit::NSButton::buttonWithTitle("Delete");
  remove->setBordered(false);
  const double removeWidth = remove->intrinsicContentSize().width;
  // Delete keeps a 10-point right margin. With a button width w it starts at 230 - w. The target
  // popup runs from x 10 to 224 - w, which leaves a 6-point gap before Delete.
  remove->setFrame({width - 10 - removeWidth, 2 * line, removeWidth, 26});
  auto target = std::make_shared<appkit::NSPopUpButton>(gfx::Rect{10, 2 * line, width - 26 - removeWidth, 26});
  auto eventContainer = std::make_shared<appkit::NSView>(gfx::Rect{0, line, width, line});
  auto event = std::make_shared<appkit::NSPopUpButton>(gfx::Rect{10, 0, 180, 26});
  eventContainer->addSubview(event);
  for (const auto& view : std::vector<std::shared_ptr<appkit::NSView>>{target, remove, eventContainer})
    view->setAutoresizingMask(appkit::NSViewMinYMargin);
  auto timerContainer = std::make_shared<appkit::NSView>(gfx::Rect{0, 0, width, line});
  // Holds a delay in milliseconds. It refuses negative values, the arrow keys step by 100, and the
  // largest value is 600000.
  auto time = std::make_shared<TDSuffixTextField>(gfx::Rect{10, 2, 100, 24});
  time->setSuffix(" ms");
  time->setForbidNegativeValues(true);
  time->setAllowUpDownArrows(true);
  time->setArrowsStep(100);
  time->setMaxValue(600000);
  timerContainer->addSubview(time);
  // Stays hidden until updateEvents finds a timer listener.
  timerContainer->setHidden(true);
  for (const auto& view : std::vector<std::shared_ptr<appkit::NSView>>{target, remove, eventContainer, timerContainer})
    cell->addSubview(view);
  // Hands the controls to the cell. awakeFromNib then wires their targets and actions.
  cell->setOutlets(remove, target, event, time, eventContainer, timerContainer);
  return {cell};
}

std::vector<rt::ObjectPtr> buildPaneNib(const rt::ObjectPtr&) {
  // The Add buttons share the strip at y 266, and the outline fills the lower 260 points.
  auto pane = std::make_shared<TPComponentActionsProperties>();
  pane->setFrame({0, 0, 240, 300});
  auto addAction = appkit::NSButton::buttonWithTitle("Add Action");
  addAction->setFrame({10, 266, 120, 26});
  auto addTimer = appkit::NSButton::buttonWithTitle("Add Timer");
  addTimer->setFrame({130, 266, 100, 26});
  auto outline = std::make_shared<appkit::NSOutlineView>(gfx::Rect{0, 0, 240, 260});
  outline->setTableColumns({TPComponentActionsProperties::kColumnIdentifier});
  // Each row view comes from the cell nib whenever the outline asks for a view of this column,
  // with the requesting owner passed through.
  outline->registerViewMaker(TPComponentActionsProperties::kColumnIdentifier, [](const rt::ObjectPtr& owner) {
    return std::static_pointer_cast<appkit::NSView>(
        appkit::NSNib::firstObjectOfClass<TPComponentActionCell>(TPComponentActionCell::kNibName, owner));
  });
  pane->addSubview(addAction);
  pane->addSubview(addTimer);
  pane->addSubview(outline);
  pane->setOutlets(outline, addAction, addTimer);
  return {pane};
}

}  // namespace

void registerComponentActionsNibs() {
  // Registered before every load: a registry cleared by tests or the host
  // must not lose the pane or its rows.
  appkit::NSNib::registerNib(TPComponentActionsProperties::kNibName, buildPaneNib);
  appkit::NSNib::registerNib(TPComponentActionCell::kNibName, buildCellNib);
}

// ---- item ----

bool TPComponentActionCellData::isEqual(const rt::Object& other) const {
  // Two items are equal only when both are exactly TPComponentActionCellData and every weak
  // reference shares an owner. owner_before compares ownership rather than liveness, so two
  // references to the same expired object still match, and so do two empty references.
  if (this == &other) return true;
  if (typeid(*this) != typeid(TPComponentActionCellData) || typeid(other) != typeid(TPComponentActionCellData))
    return false;
  const auto& item = static_cast<const TPComponentActionCellData&>(other);
  auto same = [](const auto& a, const auto& b) { return !a.owner_before(b) && !b.owner_before(a); };
  return same(context, item.context) && same(view, item.view) && same(action, item.action) &&
         same(listener, item.listener);
}

// Hashes only the listener's target string. Equal items share a listener and so hash alike. Items
// whose listener has expired or has no target all hash as the empty string.
std::size_t TPComponentActionCellData::hash() const {
  auto l = listener.lock();
  return std::hash<std::string>{}(l ? l->target().value_or("") : "");
}

// ---- row ----

TPComponentActionCell::TPComponentActionCell() {
  // Maps the selector names to member functions, so a control whose action is set by name reaches
  // them.
  setActionHandler("deleteClicked:", [this](const rt::ObjectPtr& s) { deleteClicked(s); });
  setActionHandler("targetChanged:", [this](const rt::ObjectPtr& s) { targetChanged(s); });
  setActionHandler("eventChanged:", [this](const rt::ObjectPtr& s) { eventChanged(s); });
}

TPComponentActionCell::~TPComponentActionCell() {
  // Removes the observers added in observe. Their blocks capture only a weak reference to the
  // cell.
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
}

void TPComponentActionCell::setOutlets(const std::shared_ptr<appkit::NSButton>& deleteButton,
                                       const std::shared_ptr<appkit::NSPopUpButton>& targetPopup,
                                       const std::shared_ptr<appkit::NSPopUpButton>& eventPopup,
                                       const std::shared_ptr<TDSuffixTextField>& timeTextField,
                                       const std::shared_ptr<appkit::NSView>& eventContainer,
                                       const std::shared_ptr<appkit::NSView>& timerContainer) {
  deleteButton_ = deleteButton;
  targetPopup_ = targetPopup;
  eventPopup_ = eventPopup;
  timeTextField_ = timeTextField;
  eventContainer_ = eventContainer;
  timerContainer_ = timerContainer;
}

// Needs shared_from_this, so the cell must already be owned by a shared_ptr. A missing control is
// skipped instead of being wired.
void TPComponentActionCell::awakeFromNib() {
  tpProtect("-[TPComponentActionCell awakeFromNib]", [&] {
    auto self = shared_from_this();
    auto wire = [&](const std::shared_ptr<appkit::NSControl>& control, const char* action) {
      if (!control) return;
      control->setTarget(self);
      control->setAction(action);
    };
    wire(deleteButton(), "deleteClicked:");
    wire(targetPopup(), "targetChanged:");
    wire(eventPopup(), "eventChanged:");
    observe();
  });
}

void TPComponentActionCell::observe() {
  // A non-empty list means the cell is already observing. Returning here keeps a repeated awake
  // from registering every observer twice.
  if (!observers_.empty()) return;
  auto& center = ns::NotificationCenter::defaultCenter();
  std::weak_ptr<TPComponentActionCell> weakSelf = std::static_pointer_cast<TPComponentActionCell>(shared_from_this());
  // A null object means a model update from any sender refreshes this row. The weak capture keeps
  // the center from keeping the cell alive.
  observers_.push_back(center.addObserver(kModelUpdatedNotification, nullptr, [weakSelf](const ns::Notification&) {
    if (auto self = weakSelf.lock()) self->update();
  }));
  // The delay is committed only when editing ends in this row's own field.
  if (auto field = timeTextField())
    observers_.push_back(center.addObserver(appkit::NSControlTextDidEndEditingNotification, field,
                                            [weakSelf](const ns::Notification& notification) {
                                              if (auto self = weakSelf.lock()) self->timerValueChanged(notification);
                                            }));
}

void TPComponentActionCell::setData(const TPComponentActionCellDataPtr& data) {
  tpProtect("-[TPComponentActionCell setData:]", [&] {
    data_ = data;
    update();
  });
}

// A selected row gets a 10%-alpha blue background. A timer row also gives the keyboard focus to
// its delay field, when the cell is in a window.
void TPComponentActionCell::setSelected(bool selected) {
  tpProtect("-[TPComponentActionCell setSelected:]", [&] {
    selected_ = selected;
    setWantsLayer(true);
    layer()->backgroundColor = selected ? gfx::Color{0, 0, 1, 0.1} : gfx::Color::clear();
    setNeedsDisplay();
    auto listener = data_ ? data_->listener.lock() : nullptr;
    if (!isTimer(listener)) return;
    if (auto w = window()) w->makeFirstResponder(timeTextField());
  });
}

void TPComponentActionCell::update() {
  tpProtect("-[TPComponentActionCell update]", [&] {
    updateStates();
    updateEvents();
    updateTimer();
  });
}

// Uses the selected state view first and otherwise the state view of the selected view. Returns
// null when there is no context or neither is set.
TDModelViewStatePtr TPComponentActionCell::originState() const {
  return tpProtect("-[TPComponentActionCell originState]", [&]() -> TDModelViewStatePtr {
    auto context = data_ ? data_->context.lock() : nullptr;
    if (!context) return nullptr;
    auto stateView = context->selectedStateView();
    if (!stateView) stateView = context->selectedViewStateView();
    return stateView ? stateView->state() : nullptr;
  });
}

// Looks the state up by the name stored as the selected item's represented object. Returns null
// when there is no context, no model or no selection.
TDModelViewStatePtr TPComponentActionCell::targetState() const {
  return tpProtect("-[TPComponentActionCell targetState]", [&]() -> TDModelViewStatePtr {
    auto context = data_ ? data_->context.lock() : nullptr;
    auto popup = targetPopup();
    auto item = popup ? popup->selectedItem() : nullptr;
    if (!context || !context->model() || !item) return nullptr;
    return context->model()->stateNamed(stringOrNone(item->representedObject()));
  });
}

// Refills the target popup with every state of the model. It selects the transition's current
// target, or nothing when the transition has no target name. It then disables the origin state's
// item, so the user cannot pick it. applyChanges also refuses an origin equal to the target.
void TPComponentActionCell::updateStates() {
  tpProtect("-[TPComponentActionCell updateStates]", [&] {
    auto popup = targetPopup();
    if (!popup) return;
    popup->removeAllItems();
    auto context = data_ ? data_->context.lock() : nullptr;
    auto transition = data_ ? data_->action.lock() : nullptr;
    auto model = context ? context->model() : nullptr;
    if (!model || !model->states) return;
    for (const auto& state : *model->states) {
      if (!state) continue;
      // A state without a name is listed with an empty title and an empty represented name.
      const std::string name = state->name.value_or("");
      addItemWithTitle(*popup->menu(), name, "", std::nullopt, "", rt::Value(name));
    }
    popup->selectItemAtIndex(transition && transition->targetStateName
                                 ? popup->indexOfItemWithRepresentedObject(rt::Value(*transition->targetStateName))
                                 : -1);
    if (auto origin = originState(); origin && origin->name) {
      long index = popup->indexOfItemWithRepresentedObject(rt::Value(*origin->name));
      if (auto item = popup->itemAtIndex(index)) item->setEnabled(false);
    }
  });
}

// Rebuilds the four event items and selects the listener's event. A timer listener shows the delay
// field, and the key loop runs from the target popup to that field. Any other listed event shows
// the event line and hides the timer line.
void TPComponentActionCell::updateEvents() {
  tpProtect("-[TPComponentActionCell updateEvents]", [&] {
    auto popup = eventPopup();
    if (!popup) return;
    popup->removeAllItems();
    for (const auto& entry : kEventEntries)
      addItemWithTitle(*popup->menu(), entry.title, "", std::nullopt, "", rt::Value(std::string(entry.event)));
    auto listener = data_ ? data_->listener.lock() : nullptr;
    // Gives -1 when the listener has no event or its event is not in the table.
    long index = listener && listener->event ? popup->indexOfItemWithRepresentedObject(rt::Value(*listener->event)) : -1;
    auto target = targetPopup();
    if (isTimer(listener)) {
      popup->selectItemAtIndex(index);
      if (target) target->setNextKeyView(timeTextField());
      if (auto container = timerContainer()) container->setHidden(false);
      updateTimer();
    } else if (index >= 0) {
      if (target) target->setNextKeyView(popup);
      popup->selectItemAtIndex(index);
      if (auto container = eventContainer()) container->setHidden(false);
      if (auto container = timerContainer()) container->setHidden(true);
    } else {
      // An event without an entry ("animationend"): nothing to pick.
      popup->selectItemAtIndex(-1);
    }
  });
}

void TPComponentActionCell::updateTimer() {
  tpProtect("-[TPComponentActionCell updateTimer]", [&] {
    auto listener = data_ ? data_->listener.lock() : nullptr;
    auto field = timeTextField();
    // Shows the listener's timerMS in milliseconds, converted to float for the field.
    if (listener && field) field->setFloatValue(static_cast<float>(listener->timerMS));
  });
}

// Returns the represented event of the selected item. Returns none when nothing is selected, as
// happens for an event that is not in the table.
std::optional<std::string> TPComponentActionCell::selectedEvent() const {
  auto popup = eventPopup();
  auto item = popup ? popup->selectedItem() : nullptr;
  return item ? stringOrNone(item->representedObject()) : std::nullopt;
}

// Applies the change only when the picked name differs from the transition's target, so picking
// the current target again changes nothing.
void TPComponentActionCell::targetChanged(const rt::ObjectPtr&) {
  tpProtect("-[TPComponentActionCell targetChanged:]", [&] {
    auto keepAlive = shared_from_this();  // the reload below drops the row views
    auto transition = data_ ? data_->action.lock() : nullptr;
    if (!transition) return;
    auto popup = targetPopup();
    auto item = popup ? popup->selectedItem() : nullptr;
    std::optional<std::string> chosen = item ? stringOrNone(item->representedObject()) : std::nullopt;
    if (chosen != transition->targetStateName) applyChanges();
  });
}

void TPComponentActionCell::eventChanged(const rt::ObjectPtr&) {
  tpProtect("-[TPComponentActionCell eventChanged:]", [&] {
    auto keepAlive = shared_from_this();  // the reload below drops the row views
    auto listener = data_ ? data_->listener.lock() : nullptr;
    if (!listener) return;
    auto chosen = selectedEvent();
    // With nothing chosen, applyChanges only refreshes the row, because it bails out without an
    // event.
    if (!chosen || chosen != listener->event) applyChanges();
  });
}

// Writes the delay straight into the listener and posts the listener's update. The pane's
// modelUpdated reloads for a listener object, so no delegate call is needed here.
void TPComponentActionCell::timerValueChanged(const ns::Notification&) {
  tpProtect("-[TPComponentActionCell timerValueChanged:]", [&] {
    auto keepAlive = shared_from_this();  // the reload below drops the row views
    auto listener = data_ ? data_->listener.lock() : nullptr;
    auto field = timeTextField();
    if (!listener || !field) return;
    listener->timerMS = static_cast<double>(field->floatValue());
    listener->postUpdateNotification();
  });
}

// Removes the listener, which may drop the transition too. It posts model and transition updates
// and then asks the delegate to rebuild every row.
void TPComponentActionCell::deleteClicked(const rt::ObjectPtr&) {
  tpProtect("-[TPComponentActionCell deleteClicked:]", [&] {
    auto keepAlive = shared_from_this();  // the reload below drops the row views
    auto context = data_ ? data_->context.lock() : nullptr;
    auto transition = data_ ? data_->action.lock() : nullptr;
    if (!context || !transition) return;
    removeListenerAndKeepAction(false);
    if (auto model = context->model()) model->postUpdateNotification();
    transition->postUpdateNotification();
    if (auto d = delegate.lock()) d->actionCellDidRequiresReload(*this);
  });
}

// Removes this row's listener from its transition. When keep is false and the transition is left
// with no listener, the model drops every transition without listeners and the context's active
// animation is cleared. applyChanges passes true because it adds a new listener next.
void TPComponentActionCell::removeListenerAndKeepAction(bool keep) {
  tpProtect("-[TPComponentActionCell removeListenerAndKeepAction:]", [&] {
    auto context = data_ ? data_->context.lock() : nullptr;
    auto transition = data_ ? data_->action.lock() : nullptr;
    auto listener = data_ ? data_->listener.lock() : nullptr;
    if (!transition || !transition->listeners) return;
    // std::erase removes every entry equal to the pointer. If the listener has expired, the
    // pointer is null and null entries are removed.
    std::erase(*transition->listeners, listener);
    if (keep || !transition->listeners->empty() || !context) return;
    if (auto model = context->model()) model->removeActionsWithoutListeners();
    context->setActiveAnimation(nullptr, nullptr);
  });
}

// Replaces the row's listener with one made from the chosen event, origin and target. It then
// points the row's item at the result, makes the transition the active animation and asks for a
// reload.
void TPComponentActionCell::applyChanges() {
  tpProtect("-[TPComponentActionCell applyChanges]", [&] {
    auto keepAlive = shared_from_this();  // the reload below drops the row views
    auto context = data_ ? data_->context.lock() : nullptr;
    auto model = context ? context->model() : nullptr;
    auto event = selectedEvent();
    auto origin = originState();
    auto target = targetState();
    // The listener is taken out before the new one is made: without a
    // transition to make (no event, no origin, or the origin picked as
    // target) the row would lose its listener for nothing.
    if (!model || !event || !origin || !target || origin == target) {
      update();
      return;
    }
    removeListenerAndKeepAction(true);
    auto selected = context->selectedView();
    // A timer listener gets no target view. Any other listener listens on the model of the view
    // selected in the context.
    TDModelViewPtr listenerTarget = selected && *event != kTimerEvent ? selected->representedModel() : nullptr;
    auto transition = model->addAnimationFrom(origin, target, *event, listenerTarget);
    // The item now points at the returned transition and at its listener for the event, so the row
    // keeps the new entry until the reload replaces it.
    data_->action = transition;
    data_->listener = transition ? transition->listenerWithEvent(*event) : nullptr;
    context->setActiveAnimation(transition, model);
    model->postUpdateNotification();
    if (auto d = delegate.lock()) d->actionCellDidRequiresReload(*this);
  });
}

// ---- pane ----

std::shared_ptr<TPComponentActionsProperties> TPComponentActionsProperties::create() {
  // Registers the nibs before instantiating, so the pane and row builders are present even after
  // the registry was cleared.
  return tpProtect("+[TPComponentActionsProperties create]", [] {
    registerComponentActionsNibs();
    return instantiateFromNib<TPComponentActionsProperties>(kNibName);
  });
}

TPComponentActionsProperties::TPComponentActionsProperties() {
  setActionHandler("addActionPressed:", [this](const rt::ObjectPtr& s) { addActionPressed(s); });
  setActionHandler("addTimerPressed:", [this](const rt::ObjectPtr& s) { addTimerPressed(s); });
}

// Unsubscribes from the context and the notification center, so neither calls into a destroyed
// pane.
TPComponentActionsProperties::~TPComponentActionsProperties() { detach(); }

// Can run more than once. A zero modelObserver_ means that no observer is left to remove.
void TPComponentActionsProperties::detach() {
  if (context_) context_->removeSubscriber(this);
  if (modelObserver_) ns::NotificationCenter::defaultCenter().removeObserver(modelObserver_);
  modelObserver_ = 0;
}

void TPComponentActionsProperties::setOutlets(const std::shared_ptr<appkit::NSOutlineView>& outline,
                                              const std::shared_ptr<appkit::NSButton>& addAction,
                                              const std::shared_ptr<appkit::NSButton>& addTimer) {
  actionsOutlineView_ = outline;
  addActionButton_ = addAction;
  addTimerButton_ = addTimer;
}

void TPComponentActionsProperties::awakeFromNib() {
  tpProtect("-[TPComponentActionsProperties awakeFromNib]", [&] {
    auto self = std::static_pointer_cast<TPComponentActionsProperties>(shared_from_this());
    // Any outline, Add Action or Add Timer outlet that is missing is skipped.
    if (auto outline = actionsOutlineView()) {
      // One level of rows that draw their own looks: no indentation, no
      // selection highlight.
      outline->setIndentationPerLevel(0);
      outline->setIndentationMarkerFollowsCell(false);
      outline->setSelectionHighlightStyle(appkit::NSTableViewSelectionHighlightStyle::None);
      outline->setDataSource(std::static_pointer_cast<appkit::NSOutlineViewDataSource>(self));
      outline->setDelegate(std::static_pointer_cast<appkit::NSOutlineViewDelegate>(self));
    }
    if (auto button = addActionButton()) {
      button->setTarget(self);
      button->setAction("addActionPressed:");
    }
    if (auto button = addTimerButton()) {
      button->setTarget(self);
      button->setAction("addTimerPressed:");
    }
  });
}

// Setting the same context again does nothing. Otherwise the pane detaches from the old context,
// subscribes to the new one and observes model updates through a weak reference, and then reloads.
// A null context empties the list.
void TPComponentActionsProperties::setContext(const std::shared_ptr<TDWindowContext>& context) {
  tpProtect("-[TPComponentActionsProperties setContext:]", [&] {
    if (context == context_) return;
    detach();
    context_ = context;
    if (!context) {
      reloadData();
      return;
    }
    auto self = std::static_pointer_cast<TPComponentActionsProperties>(shared_from_this());
    context->addSubscriber(std::static_pointer_cast<TDWindowContextSubscriber>(self));
    std::weak_ptr<TPComponentActionsProperties> weakSelf = self;
    modelObserver_ = ns::NotificationCenter::defaultCenter().addObserver(
        kModelUpdatedNotification, nullptr, [weakSelf](const ns::Notification& notification) {
          if (auto pane = weakSelf.lock()) pane->modelUpdated(notification);
        });
    reloadData();
  });
}

// With no views selected it returns the root view of the selected state. With one view it returns
// the context's selected view, or that single view as a fallback. With several it returns null,
// which empties the list and disables Add Action.
TDUIViewPtr TPComponentActionsProperties::selectedView() const {
  return tpProtect("-[TPComponentActionsProperties selectedView]", [&]() -> TDUIViewPtr {
    if (!context_) return nullptr;
    const auto& views = context_->multipleSelectedViews();
    if (views.empty()) {
      auto stateView = context_->selectedStateView();
      return stateView ? stateView->rootView() : nullptr;
    }
    if (views.size() == 1) return context_->selectedView() ? context_->selectedView() : views.front();
    return nullptr;
  });
}

// Uses the same selection cases as selectedView, so the returned state view matches the view
// listed.
std::shared_ptr<TPStateView> TPComponentActionsProperties::selectedViewStateView() const {
  return tpProtect("-[TPComponentActionsProperties selectedViewStateView]", [&]() -> std::shared_ptr<TPStateView> {
    if (!context_) return nullptr;
    const auto& views = context_->multipleSelectedViews();
    if (views.empty()) return context_->selectedStateView();
    if (views.size() == 1) return context_->selectedViewStateView();
    return nullptr;
  });
}

// Lists, for each transition whose origin matches the selected state, the listeners targeting the
// selected view, plus every timer listener.
void TPComponentActionsProperties::updateItems() {
  tpProtect("-[TPComponentActionsProperties updateItems]", [&] {
    auto view = selectedView();
    auto model = context_ ? context_->model() : nullptr;
    if (!view || !model) {
      // A reset list gives the outline zero rows.
      items_.reset();
      if (auto button = addActionButton()) button->setEnabled(false);
      return;
    }
    if (auto button = addActionButton()) button->setEnabled(true);
    const std::string path = view->representedModel() ? view->representedModel()->viewPath() : "";
    // An empty view path matches "this". A path P matches "this;" followed by P.
    const std::string targetToMatch = path.empty() ? "this" : "this;" + path;
    auto stateView = selectedViewStateView();
    std::optional<std::string> stateName = stateView && stateView->state() ? stateView->state()->name : std::nullopt;

    std::vector<TPComponentActionCellDataPtr> items;
    for (const auto& transition : model->animations()) {
      // An origin name must be present exactly when a state name is present and must equal it. So
      // with no selected state, only transitions without an origin are listed.
      if (!transition || transition->originStateName.has_value() != stateName.has_value()) continue;
      if (stateName && *transition->originStateName != *stateName) continue;
      if (!transition->listeners) continue;
      for (const auto& listener : *transition->listeners) {
        if (!listener || (listener->target() != targetToMatch && listener->event != kTimerEvent)) continue;
        auto item = std::make_shared<TPComponentActionCellData>();
        item->context = context_;
        item->action = transition;
        item->listener = listener;
        item->view = view;
        items.push_back(item);
      }
    }
    items_ = std::move(items);
    sortItems();
  });
}

// Stable-sorts the items by target state name, sorting a missing name as "a". It then lifts the
// first timer item to the top. For example, targets A, B (timer), C become B (timer), A, C.
void TPComponentActionsProperties::sortItems() {
  tpProtect("-[TPComponentActionsProperties sortItems]", [&] {
    if (!items_) return;
    auto key = [](const TPComponentActionCellDataPtr& item) {
      auto transition = item->action.lock();
      return transition && transition->targetStateName ? *transition->targetStateName : std::string("a");
    };
    std::stable_sort(items_->begin(), items_->end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    // One timer per state at most fires; the first stays on top to be seen.
    auto timer = std::find_if(items_->begin(), items_->end(),
                              [](const TPComponentActionCellDataPtr& item) { return isTimer(item->listener.lock()); });
    // rotate moves the element at timer to the front and shifts each earlier element down one
    // place, keeping their order.
    if (timer != items_->end()) std::rotate(items_->begin(), timer, timer + 1);
  });
}

// Rebuilds the items, drops every row view and reloads the outline, so each row is made again with
// fresh data.
void TPComponentActionsProperties::reloadData() {
  tpProtect("-[TPComponentActionsProperties reloadData]", [&] {
    updateItems();
    auto outline = actionsOutlineView();
    if (!outline) return;
    // Rows sit in the outline view while shown; a reload makes new ones.
    auto subviews = outline->subviews();
    // Iterates a copy of the subview list, since each removeFromSuperview changes the outline's
    // own list.
    for (const auto& view : subviews)
      if (std::dynamic_pointer_cast<TPComponentActionCell>(view)) view->removeFromSuperview();
    outline->reloadData();
  });
}

// Reloads for any listener update. A transition update reloads only when its userInfo type says
// that the transition was removed, and updates from other objects are ignored.
void TPComponentActionsProperties::modelUpdated(const ns::Notification& notification) {
  tpProtect("-[TPComponentActionsProperties modelUpdated:]", [&] {
    // A restore rebuilds the lists once, through windowContextDidUndo.
    if (!context_ || context_->isApplyingUndo) return;
    const auto& object = notification.object;
    if (std::dynamic_pointer_cast<TDModelEventListener>(object)) {
      reloadData();
      return;
    }
    if (!std::dynamic_pointer_cast<TDModelActionScriptAnimation>(object)) return;
    const rt::Value& type = notification.userInfo["type"];
    if (type.isNumber() && type.intValue() == kTransitionRemovedNotificationType) reloadData();
  });
}

void TPComponentActionsProperties::addActionPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPComponentActionsProperties addActionPressed:]", [&] {
    // Nothing happens when the context has no TPInteractionsActions.
    if (auto hub = TPInteractionsActions::of(context_)) hub->addComponentAction();
  });
}

void TPComponentActionsProperties::addTimerPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPComponentActionsProperties addTimerPressed:]", [&] {
    if (auto hub = TPInteractionsActions::of(context_)) hub->addComponentTimerAction();
  });
}

// Each context callback rebuilds the whole list from the current selection.
void TPComponentActionsProperties::windowContextSelectedViewsUpdated(TDWindowContext&) {
  tpProtect("-[TPComponentActionsProperties windowContextSelectedViewsUpdated:]", [&] { reloadData(); });
}

void TPComponentActionsProperties::windowContextSelectedStateViewsUpdated(TDWindowContext&) {
  tpProtect("-[TPComponentActionsProperties windowContextSelectedStateViewsUpdated:]", [&] { reloadData(); });
}

void TPComponentActionsProperties::windowContextDidUndo(TDWindowContext&) {
  tpProtect("-[TPComponentActionsProperties windowContextDidUndo:]", [&] { reloadData(); });
}

void TPComponentActionsProperties::windowContextActionOverlayDismissed(TDWindowContext&) {
  tpProtect("-[TPComponentActionsProperties windowContextActionOverlayDismissed:]", [&] { reloadData(); });
}

// A row calls this after its own edit. The row it calls from is dropped during the reload, which
// is why the callers hold keepAlive.
void TPComponentActionsProperties::actionCellDidRequiresReload(TPComponentActionCell&) {
  tpProtect("-[TPComponentActionsProperties actionCellDidRequiresReload:]", [&] { reloadData(); });
}

// Only the root has children, one for each item. A row has none, and a missing list gives zero.
long TPComponentActionsProperties::outlineViewNumberOfChildrenOfItem(appkit::NSOutlineView&, const rt::Value& item) {
  return tpProtect("-[TPComponentActionsProperties outlineView:numberOfChildrenOfItem:]", [&]() -> long {
    return item.isNull() && items_ ? static_cast<long>(items_->size()) : 0;
  });
}

rt::Value TPComponentActionsProperties::outlineViewChildOfItem(appkit::NSOutlineView&, long index, const rt::Value&) {
  return tpProtect("-[TPComponentActionsProperties outlineView:child:ofItem:]", [&]() -> rt::Value {
    // An index out of range gives an empty value, and itemOf turns that into a null item.
    if (!items_ || index < 0 || index >= static_cast<long>(items_->size())) return {};
    return rt::Value((*items_)[static_cast<std::size_t>(index)]);
  });
}

bool TPComponentActionsProperties::outlineViewIsItemExpandable(appkit::NSOutlineView&, const rt::Value&) {
  return false;
}

// Makes a row and places it in the outline itself. Its top is the sum of the heights of the rows
// above it. For example, row 2 below a plain row and a timer row gets top = kRowHeight +
// kTimerRowHeight and y = bounds height - top - its own height. The pane becomes the row's
// delegate so that edits trigger a reload.
std::shared_ptr<appkit::NSView> TPComponentActionsProperties::outlineViewViewForTableColumn(
    appkit::NSOutlineView& view, const std::string& column, const rt::Value& item) {
  return tpProtect("-[TPComponentActionsProperties outlineView:viewForTableColumn:item:]",
                   [&]() -> std::shared_ptr<appkit::NSView> {
                     registerComponentActionsNibs();
                     auto cell = std::dynamic_pointer_cast<TPComponentActionCell>(
                         view.makeViewWithIdentifier(column, shared_from_this()));
                     if (!cell) return nullptr;
                     // Placed under the rows above it, top down, so that its
                     // controls are in the window and can take the focus.
                     const long row = view.rowForItem(item);
                     double top = 0;
                     for (long above = 0; above < row; ++above)
                       top += outlineViewHeightOfRowByItem(view, view.itemAtRow(above));
                     const double height = outlineViewHeightOfRowByItem(view, item);
                     cell->setFrame({0, view.bounds().height - top - height, view.bounds().width, height});
                     view.addSubview(cell);
                     cell->setData(itemOf(item));
                     cell->delegate = std::static_pointer_cast<TPComponentActionsProperties>(shared_from_this());
                     return cell;
                   });
}

double TPComponentActionsProperties::outlineViewHeightOfRowByItem(appkit::NSOutlineView&, const rt::Value& item) {
  return tpProtect("-[TPComponentActionsProperties outlineView:heightOfRowByItem:]", [&] {
    auto data = itemOf(item);
    // A timer row is taller so that its delay line shows. Every other row, including one without
    // data, uses the plain height.
    return data && isTimer(data->listener.lock()) ? kTimerRowHeight : kRowHeight;
  });
}

}  // namespace zelto
