#pragma once
// The component actions pane of the inspector: one row per listener that
// starts a transition from the selected layer or state, where the user
// picks the row's target state, its event and a timer's delay, or deletes
// it. The rows edit the component model directly; the pane's two buttons
// open the component-action overlay through the action hub.
//
// Ownership: the inspector owns the pane; the pane holds its context
// strongly and subscribes to it itself (the context holds subscribers
// weakly). A row's item holds everything weakly, so an item whose
// transition or listener left the model shows nothing until the next
// reload, which the model notifications bring.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/outline_view.h"
#include "platform/appkit/view.h"
#include "platform/foundation/notification_center.h"
#include "plugin/preview/interactions_services.h"

namespace zelto {

class TDModelEventListener;
class TDSuffixTextField;
class TPComponentActionCell;

// The item of one row. Equal only to an item of exactly this class naming
// the very same context, view, transition and listener objects.
class TPComponentActionCellData : public rt::Object {
  RT_CLASS(TPComponentActionCellData)
 public:
  std::weak_ptr<TDUIView> view;
  std::weak_ptr<TDModelActionScriptAnimation> action;
  std::weak_ptr<TDModelEventListener> listener;
  std::weak_ptr<TDWindowContext> context;

  bool isEqual(const rt::Object& other) const override;
  // The hash of the listener's target.
  std::size_t hash() const;
};
using TPComponentActionCellDataPtr = std::shared_ptr<TPComponentActionCellData>;

class TPComponentActionCellDelegate {
 public:
  virtual ~TPComponentActionCellDelegate() = default;
  virtual void actionCellDidRequiresReload(TPComponentActionCell& cell) = 0;
};

class TPComponentActionCell : public appkit::NSView {
  RT_CLASS(TPComponentActionCell)
 public:
  static constexpr const char* kNibName = "TPComponentActionCell";
  TPComponentActionCell();
  ~TPComponentActionCell() override;

  // ---- outlets (from the layout resource) ----
  std::shared_ptr<appkit::NSButton> deleteButton() const { return deleteButton_.lock(); }
  std::shared_ptr<appkit::NSPopUpButton> targetPopup() const { return targetPopup_.lock(); }
  std::shared_ptr<appkit::NSPopUpButton> eventPopup() const { return eventPopup_.lock(); }
  std::shared_ptr<TDSuffixTextField> timeTextField() const { return timeTextField_.lock(); }
  std::shared_ptr<appkit::NSView> eventContainer() const { return eventContainer_.lock(); }
  std::shared_ptr<appkit::NSView> timerContainer() const { return timerContainer_.lock(); }
  void setOutlets(const std::shared_ptr<appkit::NSButton>& deleteButton,
                  const std::shared_ptr<appkit::NSPopUpButton>& targetPopup,
                  const std::shared_ptr<appkit::NSPopUpButton>& eventPopup,
                  const std::shared_ptr<TDSuffixTextField>& timeTextField,
                  const std::shared_ptr<appkit::NSView>& eventContainer,
                  const std::shared_ptr<appkit::NSView>& timerContainer);
  void awakeFromNib() override;

  std::weak_ptr<TPComponentActionCellDelegate> delegate;
  const TPComponentActionCellDataPtr& data() const { return data_; }
  void setData(const TPComponentActionCellDataPtr& data);

  bool isSelected() const { return selected_; }
  // Blue at a tenth when set; on a timer row the timer field takes the focus.
  void setSelected(bool selected);

  void update();
  void updateStates();
  void updateEvents();
  void updateTimer();
  TDModelViewStatePtr originState() const;
  TDModelViewStatePtr targetState() const;

  void targetChanged(const rt::ObjectPtr& sender);
  void eventChanged(const rt::ObjectPtr& sender);
  void timerValueChanged(const ns::Notification& notification);
  void deleteClicked(const rt::ObjectPtr& sender);
  void applyChanges();
  void removeListenerAndKeepAction(bool keep);

 private:
  void observe();
  std::optional<std::string> selectedEvent() const;

  std::weak_ptr<appkit::NSButton> deleteButton_;
  std::weak_ptr<appkit::NSPopUpButton> targetPopup_;
  std::weak_ptr<appkit::NSPopUpButton> eventPopup_;
  std::weak_ptr<TDSuffixTextField> timeTextField_;
  std::weak_ptr<appkit::NSView> eventContainer_;
  std::weak_ptr<appkit::NSView> timerContainer_;
  TPComponentActionCellDataPtr data_;
  bool selected_ = false;
  std::vector<ns::NotificationCenter::Token> observers_;
};

class TPComponentActionsProperties : public appkit::NSView,
                                     public appkit::NSOutlineViewDataSource,
                                     public appkit::NSOutlineViewDelegate,
                                     public TDWindowContextSubscriber,
                                     public TPComponentActionCellDelegate {
  RT_CLASS(TPComponentActionsProperties)
 public:
  static constexpr const char* kNibName = "TPComponentActionsProperties";
  static constexpr const char* kColumnIdentifier = "ActionCell";
  static constexpr double kTimerRowHeight = 88;
  static constexpr double kRowHeight = 60;

  // Loaded from its layout resource; none when loading fails.
  static std::shared_ptr<TPComponentActionsProperties> create();
  TPComponentActionsProperties();
  ~TPComponentActionsProperties() override;

  // ---- outlets (from the layout resource) ----
  std::shared_ptr<appkit::NSOutlineView> actionsOutlineView() const { return actionsOutlineView_.lock(); }
  std::shared_ptr<appkit::NSButton> addActionButton() const { return addActionButton_.lock(); }
  std::shared_ptr<appkit::NSButton> addTimerButton() const { return addTimerButton_.lock(); }
  void setOutlets(const std::shared_ptr<appkit::NSOutlineView>& outline,
                  const std::shared_ptr<appkit::NSButton>& addAction,
                  const std::shared_ptr<appkit::NSButton>& addTimer);
  void awakeFromNib() override;

  // The rows in display order; none while nothing can be listed.
  const std::optional<std::vector<TPComponentActionCellDataPtr>>& items() const { return items_; }

  const std::shared_ptr<TDWindowContext>& context() const { return context_; }
  // Subscribes to the context and to model changes; none detaches.
  void setContext(const std::shared_ptr<TDWindowContext>& context);

  // What the pane lists for: a state's root view with that state view, or
  // the one selected layer with the state view holding it; none otherwise.
  TDUIViewPtr selectedView() const;
  std::shared_ptr<TPStateView> selectedViewStateView() const;

  void reloadData();
  void updateItems();
  void sortItems();
  void modelUpdated(const ns::Notification& notification);
  void addActionPressed(const rt::ObjectPtr& sender);
  void addTimerPressed(const rt::ObjectPtr& sender);

  // ---- context ----
  void windowContextSelectedViewsUpdated(TDWindowContext& context) override;
  void windowContextSelectedStateViewsUpdated(TDWindowContext& context) override;
  void windowContextDidUndo(TDWindowContext& context) override;
  void windowContextActionOverlayDismissed(TDWindowContext& context) override;

  // ---- rows ----
  void actionCellDidRequiresReload(TPComponentActionCell& cell) override;
  long outlineViewNumberOfChildrenOfItem(appkit::NSOutlineView& view, const rt::Value& item) override;
  rt::Value outlineViewChildOfItem(appkit::NSOutlineView& view, long index, const rt::Value& item) override;
  bool outlineViewIsItemExpandable(appkit::NSOutlineView& view, const rt::Value& item) override;
  std::shared_ptr<appkit::NSView> outlineViewViewForTableColumn(appkit::NSOutlineView& view, const std::string& column,
                                                                const rt::Value& item) override;
  double outlineViewHeightOfRowByItem(appkit::NSOutlineView& view, const rt::Value& item) override;

 private:
  void detach();
  std::weak_ptr<appkit::NSOutlineView> actionsOutlineView_;
  std::weak_ptr<appkit::NSButton> addActionButton_;
  std::weak_ptr<appkit::NSButton> addTimerButton_;
  std::optional<std::vector<TPComponentActionCellDataPtr>> items_;
  std::shared_ptr<TDWindowContext> context_;
  ns::NotificationCenter::Token modelObserver_ = 0;
};

// Registers the pane's and its rows' nibs; the plug-in's load does it, and each use again.
void registerComponentActionsNibs();

}  // namespace zelto
