#pragma once
// View controllers and their presentations (sheets, popovers).
//
// Contract: `view()` loads the view once (`loadView`, then `viewDidLoad`);
// a subclass makes its own view in `loadView`, the default is an empty
// view. The controller sits in the responder chain between its view and
// the view's superview. A controller presented as a sheet or a popover
// remembers its presenter (weakly) until `dismissController` closes the
// presentation.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/view.h"

namespace appkit {

class NSPopover;
class NSStoryboard;

enum class NSRectEdge { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };
enum class NSPopoverBehavior { ApplicationDefined = 0, Transient = 1, Semitransient = 2 };

class NSViewController : public NSResponder {
  RT_CLASS(NSViewController)
 public:
  NSViewController() = default;

  const std::shared_ptr<NSView>& view();
  void setView(std::shared_ptr<NSView> view);
  bool isViewLoaded() const { return view_ != nullptr; }
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear() {}
  virtual void viewDidAppear() {}
  virtual void viewWillDisappear() {}
  virtual void viewDidDisappear() {}

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const rt::Value& representedObject() const { return representedObject_; }
  virtual void setRepresentedObject(rt::Value value) { representedObject_ = std::move(value); }
  std::shared_ptr<NSStoryboard> storyboard() const { return storyboard_.lock(); }
  void setStoryboard(const std::shared_ptr<NSStoryboard>& storyboard) { storyboard_ = storyboard; }

  std::shared_ptr<NSResponder> nextResponder() const override;

  // Presentations.
  void presentViewControllerAsSheet(const std::shared_ptr<NSViewController>& controller);
  void presentViewController(const std::shared_ptr<NSViewController>& controller, const gfx::Rect& positioningRect,
                             const std::shared_ptr<NSView>& ofView, NSRectEdge preferredEdge,
                             NSPopoverBehavior behavior);
  void dismissViewController(const std::shared_ptr<NSViewController>& controller);
  // Closes this controller's own presentation: by its presenting
  // controller, else its popover, else (its view lying in a window begun as
  // a sheet) by ending that sheet; otherwise nothing.
  virtual void dismissController(const rt::ObjectPtr& sender);
  std::shared_ptr<NSViewController> presentingViewController() const { return presenting_.lock(); }
  const std::vector<std::shared_ptr<NSViewController>>& presentedViewControllers() const { return presented_; }
  // The sheet window while presented as a sheet.
  std::shared_ptr<NSWindow> sheetWindow() const { return sheetWindow_; }

 private:
  friend class NSPopover;
  std::shared_ptr<NSView> view_;
  std::string title_;
  rt::Value representedObject_;
  std::weak_ptr<NSStoryboard> storyboard_;
  std::weak_ptr<NSViewController> presenting_;
  std::vector<std::shared_ptr<NSViewController>> presented_;
  std::shared_ptr<NSWindow> sheetWindow_;
  std::shared_ptr<NSPopover> popover_;
};

}  // namespace appkit
