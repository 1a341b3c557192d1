#pragma once
// TPStatesOutlineView: the outline of the states and layers list. Its items
// are the canvas's own views (state views at the top, live views below);
// it answers its own context menu and sends the menu's commands to its
// outline delegate, the list controller.
#include <memory>
#include <vector>

#include "platform/appkit/outline_view.h"
#include "plugin/preview/window_context.h"

namespace appkit {
class NSMenu;
}

namespace zelto {

class TPStatesOutlineView;

// The list controller; every method required.
class TPStatesOutlineViewDelegate {
 public:
  virtual ~TPStatesOutlineViewDelegate() = default;
  virtual void stateOutlineViewDidMoveStateFromIndex(TPStatesOutlineView& outline, long from, long to) = 0;
  virtual void stateOutlineViewDidClickDuplicateStateAtIndex(TPStatesOutlineView& outline, long index) = 0;
  virtual void stateOutlineViewDidClickDeleteStateAtIndex(TPStatesOutlineView& outline, long index) = 0;
  virtual void stateOutlineViewDidClickHideItem(TPStatesOutlineView& outline, const TDUIViewPtr& item) = 0;
  virtual void stateOutlineViewDidClickShowItem(TPStatesOutlineView& outline, const TDUIViewPtr& item) = 0;
  virtual void stateOutlineViewDidClickLockItem(TPStatesOutlineView& outline, const TDUIViewPtr& item) = 0;
  virtual void stateOutlineViewDidClickUnlockItem(TPStatesOutlineView& outline, const TDUIViewPtr& item) = 0;
};

class TPStatesOutlineView : public appkit::NSOutlineView {
  RT_CLASS(TPStatesOutlineView)
 public:
  using appkit::NSOutlineView::NSOutlineView;
  static constexpr long kNotFound = -1;

  std::weak_ptr<TDWindowContext> context;
  std::weak_ptr<TPStatesOutlineViewDelegate> outlineDelegate;

  // Items are views, held by the value.
  static rt::Value itemFor(const std::shared_ptr<appkit::NSView>& view) { return rt::Value(view); }
  static std::shared_ptr<appkit::NSView> viewOf(const rt::Value& item) { return item.as<appkit::NSView>(); }

  // Keys and the context menu's commands come to the outline.
  bool acceptsFirstResponder() const override { return true; }
  // Hovering belongs to the cells.
  void mouseEntered(appkit::NSEvent& event) override { (void)event; }
  // The row under the pointer becomes the only selected row (the context's
  // selection stays); none outside the rows.
  std::shared_ptr<appkit::NSMenu> menuForEvent(appkit::NSEvent& event) override;
  std::shared_ptr<appkit::NSMenu> defaultMenu();

  // Among the container's state views, the index of the selected row's
  // state; kNotFound when none.
  long selectedStateIndex();
  // A state view answers itself; a layer the state view above it, or the
  // last view reached when the walk meets a superview without rows.
  std::shared_ptr<appkit::NSView> parentsOfItem(const std::shared_ptr<appkit::NSView>& item);
  void expandParentsOfItem(const std::shared_ptr<appkit::NSView>& item);
  // Adds the item's row to the selection, opening its parents when needed.
  void selectItem(const std::shared_ptr<appkit::NSView>& item);
  void selectMultipleItems(const std::vector<std::shared_ptr<appkit::NSView>>& items);

  // The context menu's commands.
  void moveUp(const rt::ObjectPtr& sender);
  void moveDown(const rt::ObjectPtr& sender);
  void duplicateSelectedState();
  void deleteSelectedState();
  void hideLayer();
  void showLayer();
  void lockLayer();
  void unlockLayer();
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  long rowRevealing(const std::shared_ptr<appkit::NSView>& item);
  TDUIViewPtr selectedLayer() const;
  void move(long by);
};

}  // namespace zelto
