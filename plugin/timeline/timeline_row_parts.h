#pragma once
// The small views a timeline editor is built from: the title cell at the
// left of a row, the bar of one keyframe, the passive time ruler, its
// labels, and a collection item that reports its selection.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/appkit/collection_view.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/view.h"
#include "plugin/model/timeline.h"
#include "plugin/model/view.h"
#include "plugin/preview/draggable_view.h"

namespace appkit {
class NSMenu;
class NSEvent;
}  // namespace appkit

namespace zelto {

class TDAnimationViewTitleCell;

class TDAnimationViewTitleCellDelegate {
 public:
  virtual ~TDAnimationViewTitleCellDelegate() = default;
  // The cell changed the order of the transition's timelines.
  virtual void animationTitleDidUpdateAnimationsArray(TDAnimationViewTitleCell& cell) = 0;
};

// The title of one timeline row: the animated view's name, with a menu to
// move the row up or down.
class TDAnimationViewTitleCell : public appkit::NSView {
  RT_CLASS(TDAnimationViewTitleCell)
 public:
  static constexpr const char* kNibName = "TDAnimationViewTitleCell";
  explicit TDAnimationViewTitleCell(gfx::Rect frame = {});
  ~TDAnimationViewTitleCell() override;

  std::weak_ptr<TDAnimationViewTitleCellDelegate> delegate;
  std::weak_ptr<TDModelActionScriptAnimation> action;
  std::weak_ptr<TDModelAnimationTimeline> timeline;
  std::shared_ptr<TDModelView> presentedModel() const { return presentedModel_.lock(); }
  void setPresentedModel(const std::shared_ptr<TDModelView>& model);
  std::shared_ptr<appkit::NSTextField> titleLabel() const { return titleLabel_.lock(); }
  std::shared_ptr<appkit::NSView> bottomBorder() const { return bottomBorder_.lock(); }

  void awakeFromNib() override;
  void updateFromModel();
  void setSelectedColor(bool selected) { (void)selected; }
  std::shared_ptr<appkit::NSMenu> defaultMenu();
  void moveUp(const rt::ObjectPtr& sender);
  void moveDown(const rt::ObjectPtr& sender);
  void showRightClickMenuWithEvent(appkit::NSEvent& event);
  void rightMouseUp(appkit::NSEvent& event) override;
  // The nib's outlets.
  void setOutlets(const std::shared_ptr<appkit::NSTextField>& titleLabel,
                  const std::shared_ptr<appkit::NSView>& bottomBorder);

 protected:
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  // Swaps the row's timeline with its neighbour `step` places away.
  void moveBy(long step);
  void stopObservingModel();

  std::weak_ptr<TDModelView> presentedModel_;
  std::weak_ptr<appkit::NSTextField> titleLabel_;
  std::weak_ptr<appkit::NSView> bottomBorder_;
  std::uint64_t modelObserver_ = 0;
};

// Where a keyframe bar of a given size draws, in its own coordinates: a cap
// at each end, each a square of half the bar's height, and between them a
// 2-point line when the caps leave room for one.
struct TDKeyframeBarDrawing {
  gfx::Rect leftCap;
  gfx::Rect rightCap;
  std::optional<gfx::Rect> line;
  static TDKeyframeBarDrawing forSize(gfx::Size size);
};

// The bar of one keyframe: two caps joined by a line, dragged along x and
// stretched in width only.
class TDTimelineCellDraggableAnimation : public TDDraggableView {
  RT_CLASS(TDTimelineCellDraggableAnimation)
 public:
  static constexpr double kMinWidth = 10;
  explicit TDTimelineCellDraggableAnimation(gfx::Rect frame = {});

  std::shared_ptr<TDModelAnimation> animation;
  // Only along x, only in width, never narrower than kMinWidth.
  void fillDefaultValues() override;
  void setSelected(bool selected) override;
  void drawRect(gfx::Context& context, const gfx::Rect& dirtyRect) override;
};

// The time ruler: while disabled it swallows mouse-down, drag and up.
class TDInteractiveView : public appkit::NSView {
  RT_CLASS(TDInteractiveView)
 public:
  using NSView::NSView;
  bool enabled = false;
  void mouseDown(appkit::NSEvent& event) override;
  void mouseDragged(appkit::NSEvent& event) override;
  void mouseUp(appkit::NSEvent& event) override;
};

// One label of the ruler: text, tick and half tick, 30 × 25.
class TDTimeBarNote : public appkit::NSView {
  RT_CLASS(TDTimeBarNote)
 public:
  using NSView::NSView;
  static std::shared_ptr<TDTimeBarNote> viewWithNoteText(const std::string& text);
  std::shared_ptr<appkit::NSTextField> noteLabel;
  std::shared_ptr<appkit::NSView> noteBar;
  std::shared_ptr<appkit::NSView> halfNote;
};

class TDCollectionViewItem;

class TDCollectionViewItemDelegate {
 public:
  virtual ~TDCollectionViewItemDelegate() = default;
  virtual void collectionItemSelected(TDCollectionViewItem& item) = 0;
};

// A collection item that tells its delegate when it becomes selected.
class TDCollectionViewItem : public appkit::NSCollectionViewItem {
  RT_CLASS(TDCollectionViewItem)
 public:
  std::weak_ptr<TDCollectionViewItemDelegate> delegate;
  void setSelected(bool selected) override;
};

}  // namespace zelto
