#pragma once
// The editor's left pane: the states (or keyframes) of the current context
// as top-level rows, each opening onto the layers of its state front-most
// first. The list and the canvas show one selection through the context,
// in both directions; the list lights up the row the canvas hovers,
// reveals a layer double-clicked on the canvas one level at a time, and
// moves, duplicates, deletes, hides, shows, locks and unlocks by context
// menu. It also carries out the state deletes the keyboard and the menu
// request.
//
// While the context applies an undo the list does not follow model posts;
// it reloads at the next states-container update instead.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/view_controller.h"
#include "platform/foundation/notification_center.h"
#include "plugin/interactions/states_list_outline.h"
#include "plugin/preview/interactions_services.h"

namespace appkit {
class NSSegmentedControl;
}

namespace zelto {

class TPStatesContainer;

class TPStatesListViewController : public appkit::NSViewController,
                                   public appkit::NSOutlineViewDataSource,
                                   public appkit::NSOutlineViewDelegate,
                                   public TDWindowContextSubscriber,
                                   public TPStatesOutlineViewDelegate,
                                   public TPInteractionsCanvasSelectionDelegate {
  RT_CLASS(TPStatesListViewController)
 public:
  static constexpr const char* kNibName = "TPStatesListViewController";
  // The outline's one column; its cells come from the list's nib.
  static constexpr const char* kCellIdentifier = "TPLayerCellView";
  static constexpr double kRowHeight = 28;
  static std::shared_ptr<TPStatesListViewController> instantiate();
  ~TPStatesListViewController() override;

  // Outlets, filled by the nib.
  std::weak_ptr<appkit::NSView> headerView;
  std::weak_ptr<appkit::NSTextField> headerTextField;
  std::weak_ptr<appkit::NSView> modeSelector;
  std::weak_ptr<TPStatesOutlineView> outlineView;
  std::uint64_t stateCount = 0;
  bool shouldReloadAfterUndo = false;

  std::shared_ptr<TPStatesOutlineView> outline() const { return outlineView.lock(); }
  std::shared_ptr<TDWindowContext> context() const { return context_; }
  // Subscribes to each context it is given and keeps the last.
  void setContext(const std::shared_ptr<TDWindowContext>& context);
  // The header's title (the editor controller sets it).
  std::string headerText() const;
  void setHeaderText(const std::string& text);

  void loadView() override;
  void viewDidLoad() override;
  void reloadData();
  void deleteState(const TDModelViewStatePtr& state);
  bool isSelectable(const std::shared_ptr<appkit::NSView>& view) const;
  void hideHoverSelectionIndicator();
  void expandRowsToSelect(const std::shared_ptr<appkit::NSView>& view);
  void expendRowsForSelectionIfRequired();
  // An action no control of the list sends (kept for a nib that offers one).
  void addStateButtonPressed(const rt::ObjectPtr& sender);

  // ---- notifications ----
  void deleteStateRequested(const ns::Notification& notification);
  void doubleClickedView(const ns::Notification& notification);

  // ---- outline data source and delegate ----
  long outlineViewNumberOfChildrenOfItem(appkit::NSOutlineView& view, const rt::Value& item) override;
  rt::Value outlineViewChildOfItem(appkit::NSOutlineView& view, long index, const rt::Value& item) override;
  bool outlineViewIsItemExpandable(appkit::NSOutlineView& view, const rt::Value& item) override;
  std::shared_ptr<appkit::NSView> outlineViewViewForTableColumn(appkit::NSOutlineView& view, const std::string& column,
                                                                const rt::Value& item) override;
  std::shared_ptr<appkit::NSTableRowView> outlineViewRowViewForItem(appkit::NSOutlineView& view,
                                                                    const rt::Value& item) override;
  void outlineViewDidAddRowView(appkit::NSOutlineView& view, appkit::NSTableRowView& rowView, long row) override;
  double outlineViewHeightOfRowByItem(appkit::NSOutlineView& view, const rt::Value& item) override;
  appkit::NSIndexSet outlineViewSelectionIndexesForProposedSelection(appkit::NSOutlineView& view,
                                                                     const appkit::NSIndexSet& proposed) override;

  // ---- context ----
  void windowContextStateContainerUpdated(TDWindowContext& context) override;
  void windowContextDidUndo(TDWindowContext& context) override;
  void windowContextSelectedViewsUpdated(TDWindowContext& context) override;
  void windowContextSelectedStateViewsUpdated(TDWindowContext& context) override;

  // ---- outline commands ----
  void stateOutlineViewDidMoveStateFromIndex(TPStatesOutlineView& outline, long from, long to) override;
  void stateOutlineViewDidClickDuplicateStateAtIndex(TPStatesOutlineView& outline, long index) override;
  void stateOutlineViewDidClickDeleteStateAtIndex(TPStatesOutlineView& outline, long index) override;
  void stateOutlineViewDidClickHideItem(TPStatesOutlineView& outline, const TDUIViewPtr& item) override;
  void stateOutlineViewDidClickShowItem(TPStatesOutlineView& outline, const TDUIViewPtr& item) override;
  void stateOutlineViewDidClickLockItem(TPStatesOutlineView& outline, const TDUIViewPtr& item) override;
  void stateOutlineViewDidClickUnlockItem(TPStatesOutlineView& outline, const TDUIViewPtr& item) override;

  // ---- canvas ----
  // A state view, or a live view that is not inside a nested component.
  bool canvasControllerShouldAllowSelectionOf(TPInteractionsCanvasController& canvas,
                                              const std::shared_ptr<appkit::NSView>& view) override;
  void canvasControllerShowHoverSelectionIndicatorForView(TPInteractionsCanvasController& canvas,
                                                          const std::shared_ptr<appkit::NSView>& view) override;
  void canvasControllerHideHoverSelectionIndicator(TPInteractionsCanvasController& canvas) override;

  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

  // From the state view through the selectable layers down to `view`.
  std::vector<std::shared_ptr<appkit::NSView>> ancestorChain(const std::shared_ptr<appkit::NSView>& view) const;

 private:
  std::shared_ptr<TPStatesContainer> statesContainer() const;
  std::shared_ptr<appkit::NSView> viewForItem(const rt::Value& item) const;
  bool belongsToThisList(const std::shared_ptr<appkit::NSView>& view) const;
  // Writes the model's states through to the canvas and the context.
  void statesChanged(bool reload);
  std::shared_ptr<TDWindowContext> context_;
  std::string pendingHeader_;
  std::vector<ns::NotificationCenter::Token> observers_;
};

}  // namespace zelto
