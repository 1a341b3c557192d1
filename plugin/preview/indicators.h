#pragma once
// Overlays on the editor's canvas: the selection indicator (border, eight
// handle squares, the add-action button) and the hover outline. They live
// in the zoomed document space above the component and follow the view
// they mark by key-value observation of its frame and superview, whatever
// its nesting and rotation; every length is divided by the zoom so they
// keep their size on screen. Several selected views are framed as one box
// whose move or resize lays the views out again by their fractions of it.
#include <memory>
#include <vector>

#include "platform/appkit/control.h"
#include "platform/appkit/key_value_observing.h"
#include "plugin/preview/draggable_view.h"

namespace zelto {

class TDUIView;
class TDWindowContext;

// Follows another view: same size plus `frameInset`, centred where it shows,
// turned by its accumulated rotation.
class TDFollowingView : public TDDraggableView {
  RT_CLASS(TDFollowingView)
 public:
  explicit TDFollowingView(gfx::Rect frame = {});
  ~TDFollowingView() override;

  const std::shared_ptr<appkit::NSView>& viewToFollow() const { return viewToFollow_; }
  void setViewToFollow(const std::shared_ptr<appkit::NSView>& view);
  std::shared_ptr<appkit::NSView> viewToFollowRoot;
  double frameInset = 0;
  bool updatingForViewChange() const { return updatingForViewChange_; }

  virtual void updateFrame();

 protected:
  // The observed view changed (or left the tree).
  void followedViewChanged();

 private:
  void stopObserving();
  std::shared_ptr<appkit::NSView> viewToFollow_;
  std::vector<appkit::KVOToken> observations_;
  bool updatingForViewChange_ = false;
};

class TDHoverIndicator : public TDFollowingView {
  RT_CLASS(TDHoverIndicator)
 public:
  explicit TDHoverIndicator(gfx::Rect frame = {});
  bool filled() const { return filled_; }
  void setFilled(bool filled);
  double magnification() const { return magnification_; }
  void setMagnification(double magnification);
  // Never takes a click.
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point) override { return nullptr; }

 private:
  bool filled_ = false;
  double magnification_ = 1;
};

class TDSelectionIndicator : public TDFollowingView {
  RT_CLASS(TDSelectionIndicator)
 public:
  // Frame (0, 0, 7, 7), magnification 1, a 10-point margin.
  static std::shared_ptr<TDSelectionIndicator> selectionIndicator();
  explicit TDSelectionIndicator(gfx::Rect frame = {});

  const std::vector<std::shared_ptr<TDUIView>>& multipleSelection() const { return multipleSelection_; }
  void setMultipleSelection(const std::vector<std::shared_ptr<TDUIView>>& views);
  // One fraction of the selection box per selected view (two or more).
  const std::vector<gfx::Rect>& selectionFramesRatio() const { return selectionFramesRatio_; }
  double magnification() const { return magnification_; }
  void setMagnification(double magnification);
  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }
  bool showResizingPins() const { return showResizingPins_; }
  void setShowResizingPins(bool show);
  bool shouldIgnoreHitTest = false;

  // The squares in the order top-left, top-right, bottom-right,
  // bottom-left, top, right, bottom, left.
  const std::vector<std::shared_ptr<appkit::NSView>>& resizingPins() const { return resizingPins_; }
  const std::shared_ptr<appkit::NSView>& borderView() const { return borderView_; }
  const std::shared_ptr<appkit::NSButton>& addComponentActionButton() const { return addComponentActionButton_; }

  void updateFrame() override;
  void updateAddComponentActionButton();
  void addComponentAction();
  // The marked area: the frame without the margin.
  gfx::Rect selectionFrame() const;
  void updateSelectionFrames();
  void updateMultipleSelectionByFrame();

  void setFrame(const gfx::Rect& frame) override;
  std::shared_ptr<appkit::NSView> hitTest(gfx::Point pointInSuperview) override;
  void mouseDown(appkit::NSEvent& event) override;
  void updateInternalViewFrame() override;
  void viewDidBeginDragging() override;
  void viewDidEndDragging(bool dragged) override;
  bool performAction(std::string_view action, const rt::ObjectPtr& sender) override;

 private:
  void addBorder();
  void addCorners();
  static std::shared_ptr<appkit::NSView> cornerIndicator();
  void updateBorderView();
  void updateCorners();
  void updateAddComponentActionButtonLocation();
  bool isGroup() const { return multipleSelection_.size() >= 2; }

  std::vector<std::shared_ptr<TDUIView>> multipleSelection_;
  std::vector<gfx::Rect> selectionFramesRatio_;
  double magnification_ = 1;
  std::weak_ptr<TDWindowContext> context_;
  std::vector<std::shared_ptr<appkit::NSView>> resizingPins_;
  bool showResizingPins_ = false;
  std::shared_ptr<appkit::NSView> borderView_;
  std::shared_ptr<appkit::NSButton> addComponentActionButton_;
  bool updatingFrameForSelection_ = false;
};

}  // namespace zelto
