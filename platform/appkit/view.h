#pragma once
// Views and windows of the headless UI kit.
//
// Contract:
// - A view owns its subviews; `superview` and `window` are weak back links.
//   `addSubview` takes a view out of its old superview first, so a view has
//   at most one parent. `window()` is the window of the root of the view's
//   tree (the one installed as a window's content view), or null.
// - A window joins the application's window list when it is ordered front
//   and leaves it when it is closed. `makeKeyAndOrderFront` makes it the
//   application's key window; when it was not key already, the window posts
//   "NSWindowDidBecomeKeyNotification" and tells its delegate, in that order.
// - `close` first posts "NSWindowWillCloseNotification" with the window as
//   object on the default notification centre, tells the delegate, then
//   removes the window from the application's windows (and as key window).
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"
#include "platform/runtime/object.h"

namespace appkit {

inline constexpr const char* NSWindowWillCloseNotification = "NSWindowWillCloseNotification";
inline constexpr const char* NSWindowDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";

class NSWindow;

class NSView : public rt::Object {
  RT_CLASS(NSView)
 public:
  explicit NSView(gfx::Rect frame = {}) : frame_(frame) {}

  const gfx::Rect& frame() const { return frame_; }
  void setFrame(const gfx::Rect& frame) { frame_ = frame; }
  gfx::Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

  const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
  std::shared_ptr<NSView> superview() const { return superview_.lock(); }
  std::shared_ptr<NSWindow> window() const;

  void addSubview(const std::shared_ptr<NSView>& view);
  void removeFromSuperview();
  // The first view in this tree (depth first, this one included) with the identifier.
  std::shared_ptr<NSView> viewWithIdentifier(const std::string& identifier);

 private:
  friend class NSWindow;
  gfx::Rect frame_;
  bool hidden_ = false;
  std::string identifier_;
  std::vector<std::shared_ptr<NSView>> subviews_;
  std::weak_ptr<NSView> superview_;
  std::weak_ptr<NSWindow> window_;  // set on a window's content view only
};

// What a window tells its owner (a document, a controller). Held weakly.
class NSWindowDelegate {
 public:
  virtual ~NSWindowDelegate() = default;
  virtual void windowDidBecomeKey(NSWindow& window) { (void)window; }
  virtual void windowWillClose(NSWindow& window) { (void)window; }
};

class NSWindow : public rt::Object {
  RT_CLASS(NSWindow)
 public:
  explicit NSWindow(gfx::Rect frame = {0, 0, 1280, 800}, std::string title = "");
  static std::shared_ptr<NSWindow> make(gfx::Rect frame = {0, 0, 1280, 800}, std::string title = "");

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const gfx::Rect& frame() const { return frame_; }
  void setFrame(const gfx::Rect& frame) { frame_ = frame; }
  const std::shared_ptr<NSView>& contentView() const { return contentView_; }
  void setContentView(std::shared_ptr<NSView> view);

  std::shared_ptr<NSWindowDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NSWindowDelegate> delegate) { delegate_ = std::move(delegate); }

  void makeKeyAndOrderFront();
  void orderFront();  // joins the application's windows without becoming key
  bool isKeyWindow() const;
  bool isVisible() const;  // among the application's windows
  void close();

 private:
  std::string title_;
  gfx::Rect frame_;
  std::shared_ptr<NSView> contentView_;
  std::weak_ptr<NSWindowDelegate> delegate_;
};

}  // namespace appkit
