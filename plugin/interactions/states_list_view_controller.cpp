/*
 * Drives the states and layers list as the outline's data source and delegate, as the receiver of
 * the outline's menu commands and as a subscriber of the window context. The tree's top level is
 * the container's state views; a state view's children are its root view's subviews, and a live
 * view's children are its subviews unless its model has a timeline type, always listed front-most
 * first. Selection runs both ways: selections proposed in the outline are written into the
 * context, and the context's selection callbacks reselect rows, opening collapsed ancestors. The
 * state commands edit the model's state array and, in keyframe mode, the transitions chaining
 * neighbouring states, then refresh the container, context and list through statesChanged.
 */
#include "plugin/interactions/states_list_view_controller.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/appkit/nib.h"
#include "platform/appkit/image.h"
#include "platform/appkit/image_named.h"
#include "platform/appkit/text_field.h"
#include "plugin/foundation/logging.h"
#include "plugin/interactions/states_list_nib.h"
#include "plugin/interactions/states_list_rows.h"
#include "plugin/preview/states_container.h"
#include "plugin/ui/theme.h"
#include "plugin/ui/view_utils.h"

namespace zelto {

RT_DEFINE_CLASS(TPStatesListViewController, appkit::NSViewController, "setContext:", "viewDidLoad", "reloadData",
                "deleteState:", "isSelectable:", "hideHoverSelectionIndicator", "expandRowsToSelect:",
                "expendRowsForSelectionIfRequired", "addStateButtonPressed:", "deleteStateRequested:",
                "doubleClickedView:", "windowContextStateContainerUpdated:", "windowContextDidUndo:",
                "windowContextSelectedViewsUpdated:", "windowContextSelectedStateViewsUpdated:",
                "canvasController:shouldAllowSelectionOf:", "canvasController:showHoverSelectionIndicatorForView:",
                "canvasControllerHideHoverSelectionIndicator:")

namespace {
using ViewPtr = std::shared_ptr<appkit::NSView>;

// The state's index by identity among the model's states.
std::optional<std::size_t> indexOfState(const TDModelView& model, const TDModelViewStatePtr& state) {
  // The comparison is between shared pointers, so a state equal in content but held by another
  // object does not match.
  if (!model.states || !state) return std::nullopt;
  const auto& states = *model.states;
  const auto it = std::find(states.begin(), states.end(), state);
  if (it == states.end()) return std::nullopt;
  return static_cast<std::size_t>(it - states.begin());
}

// Every transition from one state to the other; none when either is none.
void removeTransitions(TDModelView& model, const TDModelViewStatePtr& from, const TDModelViewStatePtr& to) {
  if (!from || !to) return;
  for (const auto& transition : model.animationsFromState(from, to)) model.removeScriptAnimation(transition);
}
}  // namespace

// Only constructs the controller; the view arrives later through loadView from the nib.
std::shared_ptr<TPStatesListViewController> TPStatesListViewController::instantiate() {
  return std::make_shared<TPStatesListViewController>();
}

// The observers registered in viewDidLoad are removed here; their blocks capture only a weak
// pointer, so they cannot keep the controller alive.
TPStatesListViewController::~TPStatesListViewController() {
  for (auto token : observers_) ns::NotificationCenter::defaultCenter().removeObserver(token);
}

// The nib is instantiated with the controller as owner so its outlets are connected, and the first
// top-level NSView becomes the controller's view; a missing nib leaves no view set.
void TPStatesListViewController::loadView() {
  tpProtect("-[TPStatesListViewController loadView]", [&] {
    registerStatesListNib();
    auto nib = appkit::NSNib::nibNamed(kNibName);
    if (!nib) return;
    for (const auto& object : nib->instantiateWithOwner(shared_from_this()))
      if (auto view = std::dynamic_pointer_cast<appkit::NSView>(object)) {
        setView(view);
        break;
      }
  });
}

// The outline gets the controller as delegate, data source and outline delegate through weak
// pointers only. Header text set before loading is applied now, since the field outlet exists only
// after the nib. Both notifications are observed from any sender, which is why
// deleteStateRequested and doubleClickedView check that the object belongs to this list.
void TPStatesListViewController::viewDidLoad() {
  tpProtect("-[TPStatesListViewController viewDidLoad]", [&] {
    auto self = std::static_pointer_cast<TPStatesListViewController>(shared_from_this());
    auto theme = TPUITheme::sharedInstance();
    if (auto o = outline()) {
      o->setDelegate(std::weak_ptr<appkit::NSOutlineViewDelegate>(self));
      o->setDataSource(std::weak_ptr<appkit::NSOutlineViewDataSource>(self));
      o->outlineDelegate = std::weak_ptr<TPStatesOutlineViewDelegate>(self);
      o->setRowHeight(kRowHeight);
      setTnBgColor(*o, theme->panelBackground());
      o->setAllowsMultipleSelection(true);
    }
    if (auto header = headerView.lock()) {
      addBorder(*header, kTDBorderBottom, theme->sketchBarsBorderColor());
      header->setHidden(true);
    }
    if (!pendingHeader_.empty()) setHeaderText(pendingHeader_);
    std::weak_ptr<TPStatesListViewController> weak = self;
    auto& center = ns::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver("DeleteStateRequested", nullptr, [weak](const ns::Notification& n) {
      if (auto list = weak.lock()) list->deleteStateRequested(n);
    }));
    observers_.push_back(center.addObserver(kNotificationDoubleClickedView, nullptr, [weak](const ns::Notification& n) {
      if (auto list = weak.lock()) list->doubleClickedView(n);
    }));
  });
}

// Reads the field once loaded, otherwise the text kept for it.
std::string TPStatesListViewController::headerText() const {
  auto field = headerTextField.lock();
  return field ? field->stringValue() : pendingHeader_;
}

// Keeping the text lets a value set before the view loads reach the field in viewDidLoad.
void TPStatesListViewController::setHeaderText(const std::string& text) {
  pendingHeader_ = text;
  if (auto field = headerTextField.lock()) field->setStringValue(text);
}

// Subscribing makes the context call the windowContext* methods below; the outline gets the same
// context for its menu commands, and the list is rebuilt at once.
void TPStatesListViewController::setContext(const std::shared_ptr<TDWindowContext>& context) {
  tpProtect("-[TPStatesListViewController setContext:]", [&] {
    context_ = context;
    if (context) context->addSubscriber(std::static_pointer_cast<TPStatesListViewController>(shared_from_this()));
    if (auto o = outline()) o->context = context;
    reloadData();
  });
}

std::shared_ptr<TPStatesContainer> TPStatesListViewController::statesContainer() const {
  return context_ ? std::dynamic_pointer_cast<TPStatesContainer>(context_->statesContainer.lock()) : nullptr;
}

ViewPtr TPStatesListViewController::viewForItem(const rt::Value& item) const { return TPStatesOutlineView::viewOf(item); }

// After the outline reloads, stateCount records the number of model states so
// windowContextStateContainerUpdated can tell when it changes. The context's selected view is
// reselected only if it has a row, meaning its ancestors are expanded; with a row of -1 the
// selection is left alone. Passing true adds the row to the current selection.
void TPStatesListViewController::reloadData() {
  tpProtect("-[TPStatesListViewController reloadData]", [&] {
    auto o = outline();
    if (!o) return;
    o->reloadData();
    const auto& model = context_ ? context_->model() : nullptr;
    stateCount = model && model->states ? model->states->size() : 0;
    if (context_ && context_->selectedView())
      if (const long row = o->rowForItem(TPStatesOutlineView::itemFor(context_->selectedView())); row >= 0)
        o->selectRowIndexes(appkit::NSIndexSet{row}, true);
    o->layout();
  });
}

// ---- data source ----

long TPStatesListViewController::outlineViewNumberOfChildrenOfItem(appkit::NSOutlineView&, const rt::Value& item) {
  // A null item is the outline's root, whose children are the container's state views. Live views
  // whose model has a timeline type are shown as leaves. Otherwise the count is the smaller of the
  // model's and the view's child counts, so a model with 5 children shown by 3 subviews gives 3
  // rows.
  return tpProtect("-[TPStatesListViewController outlineView:numberOfChildrenOfItem:]", [&]() -> long {
    if (item.isNull()) {
      auto container = context_ ? context_->statesContainer.lock() : nullptr;
      return container ? static_cast<long>(container->stateViews().size()) : 0;
    }
    const auto view = viewForItem(item);
    if (auto stateView = std::dynamic_pointer_cast<TPStateView>(view))
      return stateView->rootView() ? static_cast<long>(stateView->rootView()->subviews().size()) : 0;
    auto live = std::dynamic_pointer_cast<TDUIView>(view);
    if (!live || !live->representedModel() || live->representedModel()->timelineType) return 0;
    // The model's children, as far as the live view shows them.
    return static_cast<long>(std::min(live->representedModel()->subviews.size(), live->subviews().size()));
  });
}

// Children are read in reverse so the front-most subview comes first: subviews [a, b, c] give c at
// index 0 and a at index 2. A state view's children come from its root view, and an index out of
// range returns a null value.
rt::Value TPStatesListViewController::outlineViewChildOfItem(appkit::NSOutlineView&, long index, const rt::Value& item) {
  return tpProtect("-[TPStatesListViewController outlineView:child:ofItem:]", [&]() -> rt::Value {
    if (item.isNull()) {
      auto container = context_ ? context_->statesContainer.lock() : nullptr;
      if (!container || index < 0 || index >= static_cast<long>(container->stateViews().size())) return rt::Value();
      return TPStatesOutlineView::itemFor(container->stateViews()[static_cast<std::size_t>(index)]);
    }
    ViewPtr parent = viewForItem(item);
    if (auto stateView = std::dynamic_pointer_cast<TPStateView>(parent)) parent = stateView->rootView();
    if (!parent) return rt::Value();
    const auto& children = parent->subviews();
    const long n = static_cast<long>(children.size());
    if (index < 0 || index >= n) return rt::Value();
    return TPStatesOutlineView::itemFor(children[static_cast<std::size_t>(n - 1 - index)]);  // front-most first
  });
}

// An item is expandable only when it has children, so components and empty views show no
// disclosure triangle.
bool TPStatesListViewController::outlineViewIsItemExpandable(appkit::NSOutlineView& view, const rt::Value& item) {
  return outlineViewNumberOfChildrenOfItem(view, item) > 0;
}

// Every cell starts with the collapsed disclosure image; the item is not used here because the
// row's layout fills the cell from its own item.
std::shared_ptr<appkit::NSView> TPStatesListViewController::outlineViewViewForTableColumn(appkit::NSOutlineView& view,
                                                                                        const std::string& column,
                                                                                        const rt::Value&) {
  return tpProtect("-[TPStatesListViewController outlineView:viewForTableColumn:item:]", [&]() -> ViewPtr {
    auto cell = view.makeViewWithIdentifier(column, shared_from_this());
    if (auto tableCell = std::dynamic_pointer_cast<appkit::NSTableCellView>(cell))
      if (auto image = tableCell->imageView())
        image->setImage(appkit::imageNamed("layerlist-discloser-colapsed.tiff"));
    return cell;
  });
}

// Each row gets a fresh row view holding the context and its item, from which its layout fills the
// cell.
std::shared_ptr<appkit::NSTableRowView> TPStatesListViewController::outlineViewRowViewForItem(appkit::NSOutlineView&,
                                                                                             const rt::Value& item) {
  auto row = std::make_shared<TPTableRowView>();
  row->context = context_;
  row->representedView = viewForItem(item);
  return row;
}

// State rows use the artboard colour with a top border; layer rows alternate by row index, so row
// 3 takes the odd colour and row 4 the even one. Setting the border width to 0 also clears any
// hover border left on a reused row.
void TPStatesListViewController::outlineViewDidAddRowView(appkit::NSOutlineView&, appkit::NSTableRowView& rowView,
                                                          long row) {
  tpProtect("-[TPStatesListViewController outlineView:didAddRowView:forRow:]", [&] {
    auto theme = TPUITheme::sharedInstance();
    rowView.setWantsLayer(true);
    auto tpRow = dynamic_cast<TPTableRowView*>(&rowView);
    if (tpRow && tpRow->isStateRow()) {
      setTnBgColor(rowView, theme->layerListArtboadCell());
      addBorder(rowView, kTDBorderTop, theme->layerListArtboadBorder());
    } else {
      setTnBorderWidth(rowView, 0);
      setTnBgColor(rowView, row % 2 ? theme->layerListCellOdd() : theme->layerListCellEven());
    }
  });
}

double TPStatesListViewController::outlineViewHeightOfRowByItem(appkit::NSOutlineView&, const rt::Value&) {
  return kRowHeight;
}

// The proposed selection is returned unchanged; as a side effect the context receives the proposed
// state views in row order and the proposed live views without duplicates. Both lists are written
// even when empty, so selecting only layers clears the selected states, and the other way round.
appkit::NSIndexSet TPStatesListViewController::outlineViewSelectionIndexesForProposedSelection(
    appkit::NSOutlineView& view, const appkit::NSIndexSet& proposed) {
  tpProtect("-[TPStatesListViewController outlineView:selectionIndexesForProposedSelection:]", [&] {
    if (!context_) return;
    TPStateViewArray stateViews;
    TDUIViewOrderedSet views;
    for (long row : proposed) {  // ascending
      const auto item = viewForItem(view.itemAtRow(row));
      if (auto stateView = std::dynamic_pointer_cast<TPStateView>(item)) {
        stateViews.push_back(stateView);
      } else if (auto live = std::dynamic_pointer_cast<TDUIView>(item)) {
        if (std::find(views.begin(), views.end(), live) == views.end()) views.push_back(live);
      }
    }
    auto ctx = context_;  // the callbacks below may replace the list's context
    ctx->setSelectedViews(std::make_shared<TDUIViewOrderedSet>(std::move(views)));
    ctx->setSelectedStateViews(std::make_shared<TPStateViewArray>(std::move(stateViews)));
  });
  return proposed;
}

// ---- context ----

void TPStatesListViewController::windowContextStateContainerUpdated(TDWindowContext&) {
  // The list is rebuilt only when the number of states changed or an undo happened since the last
  // update; a rename keeps the count and so does not reload. The undo flag is cleared on every
  // call.
  tpProtect("-[TPStatesListViewController windowContextStateContainerUpdated:]", [&] {
    const auto& model = context_ ? context_->model() : nullptr;
    const std::uint64_t count = model && model->states ? model->states->size() : 0;
    if (count != stateCount || shouldReloadAfterUndo) reloadData();
    shouldReloadAfterUndo = false;
  });
}

// The reload waits for the next container update, which comes after the undo has been applied.
void TPStatesListViewController::windowContextDidUndo(TDWindowContext&) {
  tpProtect("-[TPStatesListViewController windowContextDidUndo:]", [&] { shouldReloadAfterUndo = true; });
}

// The order matters: the reload resets the rows, the expansion makes sure the selected view has a
// row, and only then can every view in the context's multiple selection be selected.
void TPStatesListViewController::windowContextSelectedViewsUpdated(TDWindowContext&) {
  tpProtect("-[TPStatesListViewController windowContextSelectedViewsUpdated:]", [&] {
    hideHoverSelectionIndicator();
    reloadData();
    expendRowsForSelectionIfRequired();
    if (!context_) return;
    const auto& set = context_->multipleSelectedViews();
    if (auto o = outline()) {
      o->selectMultipleItems(std::vector<ViewPtr>(set.begin(), set.end()));
      o->layout();
    }
  });
}

// All rows are deselected first because selectMultipleItems adds to the existing selection.
void TPStatesListViewController::windowContextSelectedStateViewsUpdated(TDWindowContext&) {
  tpProtect("-[TPStatesListViewController windowContextSelectedStateViewsUpdated:]", [&] {
    hideHoverSelectionIndicator();
    auto o = outline();
    if (!o || !context_) return;
    o->deselectAll();
    const auto& states = context_->selectedStateViews();
    o->selectMultipleItems(std::vector<ViewPtr>(states.begin(), states.end()));
    o->layout();
  });
}

// ---- selection helpers ----

bool TPStatesListViewController::isSelectable(const ViewPtr& view) const {
  // A live view is selectable only when its containing component is the same object as its root
  // container view; views that are not live views never are.
  return tpProtect("-[TPStatesListViewController isSelectable:]", [&]() -> bool {
    auto live = std::dynamic_pointer_cast<TDUIView>(view);
    if (!live) return false;
    auto component = live->containingComponent();
    return component && component.get() == live->rootContainerView().get();
  });
}

// Clears the hover border on every row view the outline has loaded.
void TPStatesListViewController::hideHoverSelectionIndicator() {
  tpProtect("-[TPStatesListViewController hideHoverSelectionIndicator]", [&] {
    if (auto o = outline()) o->enumerateAvailableRowViews([](appkit::NSTableRowView& row, long) { setTnBorderWidth(row, 0); });
  });
}

// Walks up through the superviews, prepending each state view and selectable live view, so the
// chain runs from the outermost item down to the view itself; unselectable live views are skipped
// but the walk goes on, and it stops at the first view that is neither kind. For a view V under a
// selectable A inside state view S, the chain is [S, A, V].
std::vector<ViewPtr> TPStatesListViewController::ancestorChain(const ViewPtr& view) const {
  std::vector<ViewPtr> chain;
  for (auto current = view; current; current = current->superview()) {
    if (isStateView(current)) chain.insert(chain.begin(), current);
    else if (std::dynamic_pointer_cast<TDUIView>(current)) {
      if (isSelectable(current)) chain.insert(chain.begin(), current);
    } else {
      break;
    }
  }
  return chain;
}

// Views in another window are ignored; checking isViewLoaded first avoids loading the list's view
// just to compare windows.
bool TPStatesListViewController::belongsToThisList(const ViewPtr& view) const {
  auto own = isViewLoaded() ? const_cast<TPStatesListViewController*>(this)->view() : nullptr;
  return view && own && view->window() && view->window() == own->window();
}

// For the chain [S, A, V], S and A are expanded if they can be and V is then selected; if V is
// expandable as well, the whole chain is consumed and V, as the last expanded item, is selected.
// Nothing happens when the view is already the selected row.
void TPStatesListViewController::expandRowsToSelect(const ViewPtr& view) {
  tpProtect("-[TPStatesListViewController expandRowsToSelect:]", [&] {
    auto o = outline();
    if (!o || !belongsToThisList(view)) return;
    hideHoverSelectionIndicator();
    if (TPStatesOutlineView::viewOf(o->itemAtRow(o->selectedRow())) == view) return;
    auto chain = ancestorChain(view);
    ViewPtr lastExpanded;
    while (!chain.empty() && o->isExpandable(TPStatesOutlineView::itemFor(chain.front()))) {
      o->expandItem(TPStatesOutlineView::itemFor(chain.front()));
      lastExpanded = chain.front();
      chain.erase(chain.begin());
    }
    // A state's root live view has no row: selecting it selects nothing.
    o->selectItem(chain.empty() ? lastExpanded : chain.front());
  });
}

// Only a selected view without a row, because an ancestor is collapsed, needs its ancestors
// expanded.
void TPStatesListViewController::expendRowsForSelectionIfRequired() {
  tpProtect("-[TPStatesListViewController expendRowsForSelectionIfRequired]", [&] {
    auto o = outline();
    if (!o || !context_ || !context_->selectedView()) return;
    if (o->rowForItem(TPStatesOutlineView::itemFor(context_->selectedView())) < 0)
      expandRowsToSelect(context_->selectedView());
  });
}

// ---- notifications ----

void TPStatesListViewController::deleteStateRequested(const ns::Notification& notification) {
  // The notification may come from any editor, so the object has to be a state view whose state
  // this list's model actually holds.
  tpProtect("-[TPStatesListViewController deleteStateRequested:]", [&] {
    auto stateView = std::dynamic_pointer_cast<TPStateView>(notification.object);
    if (!stateView || !context_ || !context_->model()) return;
    // A state view of another editor names a state this model lacks.
    if (!indexOfState(*context_->model(), stateView->state())) return;
    deleteState(stateView->state());
    ns::NotificationCenter::defaultCenter().post(kNotificationHideHoverIndicator, stateView);
  });
}

// A double-click steps one level deeper along the clicked view's chain. With the chain [S, A, V]
// and S selected, A becomes selected, unless A's model has the same id as its root container's
// model, in which case A is skipped and V is selected. When the selected row is not on the chain,
// or nothing is selected, the chain's first item is selected instead. Double-clicking the view
// already selected does nothing.
void TPStatesListViewController::doubleClickedView(const ns::Notification& notification) {
  tpProtect("-[TPStatesListViewController doubleClickedView:]", [&] {
    auto o = outline();
    auto view = std::dynamic_pointer_cast<appkit::NSView>(notification.object);
    if (!o) return;
    hideHoverSelectionIndicator();
    const long row = o->selectedRow();
    const auto current = TPStatesOutlineView::viewOf(o->itemAtRow(row));
    if (!view || current == view || !belongsToThisList(view)) return;
    const auto chain = ancestorChain(view);
    if (chain.empty()) return;
    const auto at = current ? std::find(chain.begin(), chain.end(), current) : chain.end();
    // A selected row off the chain (another state's) counts as none.
    const bool onChain = row >= 0 && at != chain.end();
    if (onChain && o->isExpandable(TPStatesOutlineView::itemFor(current)))
      o->expandItem(TPStatesOutlineView::itemFor(current));
    if (row >= 0) o->deselectRow(o->rowForItem(TPStatesOutlineView::itemFor(current)));
    if (!onChain) {
      o->selectItem(chain.front());
    } else {
      std::size_t next = static_cast<std::size_t>(at - chain.begin()) + 1;
      if (next < chain.size()) {
        auto live = std::dynamic_pointer_cast<TDUIView>(chain[next]);
        auto root = live ? std::dynamic_pointer_cast<TDUIView>(live->rootContainerView()) : nullptr;
        const bool ownRoot = live && root && live->representedModel() && root->representedModel() &&
                             live->representedModel()->modelID == root->representedModel()->modelID;
        if (ownRoot) ++next;
        if (next < chain.size()) o->selectItem(chain[next]);
      }
    }
    o->layout();
  });
}

// ---- outline commands ----

void TPStatesListViewController::statesChanged(bool reload) {
  // Callers have already checked that the context and model exist. The container is rebuilt from
  // the model before anyone hears of the change. With reload, as after a deletion, the model
  // notification comes first and the rows are rebuilt last; without it, the context handles the
  // change before the model notification is posted.
  const auto& model = context_->model();
  if (auto container = statesContainer()) container->updateFromModel(true);
  if (reload) {
    model->postUpdateNotification();
    context_->handleStatesChange();
    reloadData();
  } else {
    context_->handleStatesChange();
    model->postUpdateNotification();
  }
}

// Out-of-range indexes and from == to are ignored. Outside keyframe mode the two states are
// swapped, so [A, B, C] moved from 0 to 2 becomes [C, B, A]. In keyframe mode, moving X to the
// next position in [P, X, Y, N] removes P→X, X→Y and Y→N, swaps the states into [P, Y, X, N] and
// adds P→Y, Y→X and X→N.
void TPStatesListViewController::stateOutlineViewDidMoveStateFromIndex(TPStatesOutlineView&, long from, long to) {
  tpProtect("-[TPStatesListViewController stateOutlineView:didMoveStateFromIndex:toIndex:]", [&] {
    tpLogAction("stateOutlineView:didMoveStateFromIndex:toIndex:");
    const auto model = context_ ? context_->model() : nullptr;
    if (!model || !model->states) return;
    auto& states = *model->states;
    const long n = static_cast<long>(states.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to) return;
    const auto f = static_cast<std::size_t>(from), t = static_cast<std::size_t>(to);
    if (context_->mode != TDWindowContext::kKeyframeMode) {
      std::swap(states[f], states[t]);
    } else {
      // The chain P → first → second → N is rebuilt as P → second → first → N.
      const std::size_t lo = std::min(f, t), hi = std::max(f, t);
      const TDModelViewStatePtr before = lo > 0 ? states[lo - 1] : nullptr;
      const TDModelViewStatePtr after = hi + 1 < states.size() ? states[hi + 1] : nullptr;
      removeTransitions(*model, before, states[lo]);
      removeTransitions(*model, states[lo], states[hi]);
      removeTransitions(*model, states[hi], after);
      std::swap(states[lo], states[hi]);
      // Into the first keyframe there is only the entry transition, which
      // the compatibility pass below points at it.
      if (before) model->addAnimationFromState(before, states[lo]);
      model->addAnimationFromState(states[lo], states[hi]);
      if (after) model->addAnimationFromState(states[hi], after);
    }
    // The default name is checked after the move, before the compatibility pass and the refresh
    // without reload.
    model->validateDefaultStateName();
    model->updateBackwardCompatibility();
    statesChanged(false);
  });
}

// The copy gets a fresh unique name based on the context's default name; in keyframe mode it also
// gets a transition leading into it.
void TPStatesListViewController::stateOutlineViewDidClickDuplicateStateAtIndex(TPStatesOutlineView&, long index) {
  tpProtect("-[TPStatesListViewController stateOutlineView:didClickDuplicateStateAtIndex:]", [&] {
    tpLogAction("stateOutlineView:didClickDuplicateStateAtIndex:");
    const auto model = context_ ? context_->model() : nullptr;
    if (!model || !model->states || index < 0 || index >= static_cast<long>(model->states->size())) return;
    auto copy = (*model->states)[static_cast<std::size_t>(index)]->copyAs<TDModelViewState>();
    if (!copy) return;
    copy->name = model->generateUniqueStateName(context_->defaultStateName());
    model->addState(copy);
    if (context_->mode == TDWindowContext::kKeyframeMode) model->addAnimationToState(copy);
  });
}

// The index counts the container's state views, which are then resolved to their state and deleted
// through deleteState.
void TPStatesListViewController::stateOutlineViewDidClickDeleteStateAtIndex(TPStatesOutlineView&, long index) {
  tpProtect("-[TPStatesListViewController stateOutlineView:didClickDeleteStateAtIndex:]", [&] {
    tpLogAction("stateOutlineView:didClickDeleteStateAtIndex:");
    auto container = context_ ? context_->statesContainer.lock() : nullptr;
    if (!container || index < 0 || index >= static_cast<long>(container->stateViews().size())) return;
    deleteState(container->stateViews()[static_cast<std::size_t>(index)]->state());
  });
}

// The neighbours are captured before the erase. In keyframe mode they are bridged afterwards, so
// deleting B from [A, B, C] adds A→C. Deleting the last state adds a fresh default one, so the
// model keeps at least one state. The container still holds the deleted state's views when their
// root views are removed from the selection, since it is rebuilt only in statesChanged.
void TPStatesListViewController::deleteState(const TDModelViewStatePtr& state) {
  tpProtect("-[TPStatesListViewController deleteState:]", [&] {
    const auto model = context_ ? context_->model() : nullptr;
    const auto found = model ? indexOfState(*model, state) : std::nullopt;
    if (!found) return;
    auto& states = *model->states;
    const std::size_t i = *found;
    const TDModelViewStatePtr before = i > 0 ? states[i - 1] : nullptr;
    const TDModelViewStatePtr after = i + 1 < states.size() ? states[i + 1] : nullptr;
    // A state without a name would match the origin-less entry transition.
    if (state->name && !state->name->empty()) {
      for (const auto& t : model->animationsFromState(state)) model->removeScriptAnimation(t);
      for (const auto& t : model->animationsToState(state)) model->removeScriptAnimation(t);
    }
    states.erase(states.begin() + static_cast<long>(i));
    if (context_->mode == TDWindowContext::kKeyframeMode && before && after)
      model->addAnimationFromState(before, after);
    if (states.empty()) model->addStateWithSuggestedName(context_->defaultStateName());
    model->validateDefaultStateName();
    model->updateBackwardCompatibility();
    if (auto container = context_->statesContainer.lock())
      for (const auto& view : container->stateViews())
        if (view->state() == state && view->rootView()) context_->removeSelectedView(view->rootView());
    statesChanged(true);
  });
}

namespace {
// The layer's alpha or lock, written back to its model.
void applyToLayer(const char* command, const TDUIViewPtr& item, const std::function<void(TDUIView&)>& change) {
  // The command is logged even for a null item; after the change the view writes itself back to
  // its model and posts the update.
  tpLogAction(command);
  if (!item) return;
  change(*item);
  item->updateModelAndPostNotification();
}
}  // namespace

void TPStatesListViewController::stateOutlineViewDidClickHideItem(TPStatesOutlineView&, const TDUIViewPtr& item) {
  tpProtect("-[TPStatesListViewController stateOutlineView:didClickHideItem:]", [&] {
    // Hiding and showing work on the view's alpha, which updateModelAndPostNotification then
    // writes to the model.
    applyToLayer("stateOutlineView:didClickHideItem:", item, [](TDUIView& v) { v.setAlphaValue(0.0); });
  });
}

void TPStatesListViewController::stateOutlineViewDidClickShowItem(TPStatesOutlineView&, const TDUIViewPtr& item) {
  tpProtect("-[TPStatesListViewController stateOutlineView:didClickShowItem:]", [&] {
    applyToLayer("stateOutlineView:didClickShowItem:", item, [](TDUIView& v) { v.setAlphaValue(1.0); });
  });
}

void TPStatesListViewController::stateOutlineViewDidClickLockItem(TPStatesOutlineView&, const TDUIViewPtr& item) {
  tpProtect("-[TPStatesListViewController stateOutlineView:didClickLockItem:]", [&] {
    // Locking and unlocking set the model's flag directly; without a model only the update is
    // posted.
    applyToLayer("stateOutlineView:didClickLockItem:", item, [](TDUIView& v) {
      if (v.representedModel()) v.representedModel()->locked = true;
    });
  });
}

void TPStatesListViewController::stateOutlineViewDidClickUnlockItem(TPStatesOutlineView&, const TDUIViewPtr& item) {
  tpProtect("-[TPStatesListViewController stateOutlineView:didClickUnlockItem:]", [&] {
    applyToLayer("stateOutlineView:didClickUnlockItem:", item, [](TDUIView& v) {
      if (v.representedModel()) v.representedModel()->locked = false;
    });
  });
}

// An empty list gets a state with the suggested default name; otherwise the last state is copied
// under a fresh unique name. A transition into the new state is added in every mode.
void TPStatesListViewController::addStateButtonPressed(const rt::ObjectPtr&) {
  tpProtect("-[TPStatesListViewController addStateButtonPressed:]", [&] {
    const auto model = context_ ? context_->model() : nullptr;
    if (!model) return;
    TDModelViewStatePtr added;
    if (!model->states || model->states->empty()) {
      added = model->addStateWithSuggestedName(context_->defaultStateName());
    } else {
      added = model->states->back()->copyAs<TDModelViewState>();
      if (!added) return;
      added->name = model->generateUniqueStateName(context_->defaultStateName());
      model->addState(added);
    }
    model->addAnimationToState(added);
  });
}

// ---- canvas ----

bool TPStatesListViewController::canvasControllerShouldAllowSelectionOf(TPInteractionsCanvasController&,
                                                                          const ViewPtr& view) {
  // The canvas may select state views and selectable live views only.
  return tpProtect("-[TPStatesListViewController canvasController:shouldAllowSelectionOf:]", [&]() -> bool {
    return isStateView(view) || isSelectable(view);
  });
}

void TPStatesListViewController::canvasControllerShowHoverSelectionIndicatorForView(TPInteractionsCanvasController&,
                                                                                    const ViewPtr& view) {
  // Only a view with a row that is not the selected row gets the indicator. Every other row's
  // border is cleared first, so at most one row shows the 2-point hover border; passing true makes
  // the outline create the row view when needed.
  tpProtect("-[TPStatesListViewController canvasController:showHoverSelectionIndicatorForView:]", [&] {
    auto o = outline();
    if (!o || !view) return;
    const long row = o->rowForItem(TPStatesOutlineView::itemFor(view));
    if (row < 0 || row == o->selectedRow()) return;
    hideHoverSelectionIndicator();
    if (auto rowView = o->rowViewAtRow(row, true)) {
      setTnBorderWidth(*rowView, 2.0);
      setTnBorderColor(*rowView, TPUITheme::sharedInstance()->hoverBorderColor());
    }
  });
}

void TPStatesListViewController::canvasControllerHideHoverSelectionIndicator(TPInteractionsCanvasController&) {
  tpProtect("-[TPStatesListViewController canvasControllerHideHoverSelectionIndicator:]",
            [&] { hideHoverSelectionIndicator(); });
}

// The comma expression runs the handler and then reports the action as handled; any other action
// goes to the view controller base.
bool TPStatesListViewController::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  if (action == "addStateButtonPressed:") return addStateButtonPressed(sender), true;
  return NSViewController::performAction(action, sender);
}

}  // namespace zelto
