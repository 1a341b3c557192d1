#pragma once
// Windows of the headless UI kit.
//
// Contract:
// - A window joins the application's window list when it is ordered front
//   and leaves it when it is closed. `makeKeyAndOrderFront` makes it the
//   application's key window; when it was not key already, the window that
//   was key posts "NSWindowDidResignKeyNotification", then this window posts
//   "NSWindowDidBecomeKeyNotification" and tells its delegate, in that order.
// - `close` first posts "NSWindowWillCloseNotification" with the window as
//   object on the default notification centre, tells the delegate, then
//   removes the window from the application's windows (and as key window).
// - `sendEvent` delivers an event as a user's would arrive: a mouse-down to
//   the deepest view under it (which becomes first responder when it
//   accepts), drags and the mouse-up to that same view, key presses first
//   to `performKeyEquivalent` of the view tree and the main menu, then to the
//   first responder; scroll events to the view under the mouse. Mouse moves
//   and drags update tracking areas and the cursor. Unhandled events walk
//   the responder chain.
// - The first responder is the window itself when no view is. Text fields
//   edit through the window's one field editor.
// - Sheets: `beginSheet` attaches a window and calls back with the code given
//   to `endSheet`. A sheet begun on the key window is key while it is up
//   (its parent stays the window the user works in); ending it makes the
//   parent key again. Both changes are announced as any change of key
//   window is, the parent's delegate hearing it become key again. The sheet's content controller, unless another
//   controller presents it, is told its view will appear and did appear.
// - While `sendEvent` dispatches an event, local monitors first, that event
//   is the application's `currentEvent`. Gestures go to the view under the
//   pointer and up its chain.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/view.h"

namespace appkit {

inline constexpr const char* NSWindowWillCloseNotification = "NSWindowWillCloseNotification";
inline constexpr const char* NSWindowDidBecomeKeyNotification = "NSWindowDidBecomeKeyNotification";
inline constexpr const char* NSWindowDidResignKeyNotification = "NSWindowDidResignKeyNotification";

class NSEvent;
class NSTextView;
class NSToolbar;
class NSViewController;

using NSModalResponse = long;
inline constexpr NSModalResponse NSModalResponseOK = 1;
inline constexpr NSModalResponse NSModalResponseCancel = 0;

// What a window tells its owner (a document, a controller). Held weakly.
class NSWindowDelegate {
 public:
  virtual ~NSWindowDelegate() = default;
  virtual void windowDidBecomeKey(NSWindow& window) { (void)window; }
  virtual void windowWillClose(NSWindow& window) { (void)window; }
};

class NSWindow : public NSResponder {
  RT_CLASS(NSWindow)
 public:
  explicit NSWindow(gfx::Rect frame = {0, 0, 1280, 800}, std::string title = "");
  // A window with a plain content view of its size.
  static std::shared_ptr<NSWindow> make(gfx::Rect frame = {0, 0, 1280, 800}, std::string title = "");

  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  const gfx::Rect& frame() const { return frame_; }
  // The content view takes the new size (its subviews autoresize); a new
  // frame is announced to key-value observers of "frame".
  void setFrame(const gfx::Rect& frame);
  // From the window's coordinates (its content view's) to the screen's.
  gfx::Rect convertRectToScreen(const gfx::Rect& rect) const { return rect.offsetBy(frame_.x, frame_.y); }
  const std::shared_ptr<NSView>& contentView() const { return contentView_; }
  void setContentView(std::shared_ptr<NSView> view);
  std::shared_ptr<NSViewController> contentViewController() const { return contentViewController_; }
  void setContentViewController(std::shared_ptr<NSViewController> controller);

  std::shared_ptr<NSWindowDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NSWindowDelegate> delegate) { delegate_ = std::move(delegate); }

  void makeKeyAndOrderFront();
  void orderFront();  // joins the application's windows without becoming key
  bool isKeyWindow() const;
  bool isVisible() const;  // among the application's windows
  void close();

  // Appearance of the window's views (null: the application's).
  const std::shared_ptr<NSAppearance>& appearance() const { return appearance_; }
  void setAppearance(std::shared_ptr<NSAppearance> appearance);
  std::shared_ptr<NSAppearance> effectiveAppearance() const;
  const std::shared_ptr<NSColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::shared_ptr<NSColor> color) { backgroundColor_ = std::move(color); }
  double backingScaleFactor() const { return backingScale_; }
  void setBackingScaleFactor(double scale) { backingScale_ = scale; }

  // The toolbar shown at the top; none allowed (toolbar.h).
  const std::shared_ptr<NSToolbar>& toolbar() const { return toolbar_; }
  void setToolbar(std::shared_ptr<NSToolbar> toolbar);

  // Responders.
  std::shared_ptr<NSResponder> firstResponder() const;
  // Asks the current first responder to resign and `responder` (null: the
  // window) to become first responder; answers whether the change happened.
  bool makeFirstResponder(const std::shared_ptr<NSResponder>& responder);
  // The window's shared field editor (made on first use when `create`).
  std::shared_ptr<NSTextView> fieldEditor(bool create);
  // Ends the current editing; answers false when the editor refused.
  bool endEditingFor();
  // Field editing: a field that became first responder hands the role to
  // the field editor without another resign / become round.
  void setFirstResponderDirectly(const std::shared_ptr<NSResponder>& responder) { firstResponder_ = responder; }
  // A view leaving the tree gives up first responder if it (or a subview) holds it.
  void viewWillLeaveTree(const NSView& view);

  // Events.
  void sendEvent(NSEvent& event);
  bool performKeyEquivalent(NSEvent& event) override;
  // Rebuilds every view's cursor rectangles at the next mouse move.
  void invalidateCursorRectsForView(NSView& view);
  void resetCursorRects();
  // While disabled the cursor stays whatever was set last.
  void disableCursorRects() { cursorRectsEnabled_ = false; }
  void enableCursorRects() { cursorRectsEnabled_ = true; }
  bool areCursorRectsEnabled() const { return cursorRectsEnabled_; }

  // Sheets.
  void beginSheet(const std::shared_ptr<NSWindow>& sheet, std::function<void(NSModalResponse)> completion = {});
  void endSheet(const std::shared_ptr<NSWindow>& sheet, NSModalResponse code = NSModalResponseCancel);
  std::shared_ptr<NSWindow> attachedSheet() const;
  const std::vector<std::shared_ptr<NSWindow>>& sheets() const { return sheets_; }
  std::shared_ptr<NSWindow> sheetParent() const { return sheetParent_.lock(); }

  // The content view drawn into a bitmap of the content size (y up, as the
  // screen shows it), over the window's background colour.
  gfx::Bitmap snapshot(int scale = 1);

 private:
  // Becomes the key window: `previous` resigns, then this window becomes key.
  void becomeKeyAfter(const std::shared_ptr<NSWindow>& previous);
  void updateTracking(NSEvent& event);
  void trackView(NSView& view, NSEvent& event);
  void updateCursor(gfx::Point location);

  std::string title_;
  gfx::Rect frame_;
  std::shared_ptr<NSView> contentView_;
  std::shared_ptr<NSViewController> contentViewController_;
  std::weak_ptr<NSWindowDelegate> delegate_;
  std::shared_ptr<NSAppearance> appearance_;
  std::shared_ptr<NSColor> backgroundColor_;
  std::shared_ptr<NSToolbar> toolbar_;
  double backingScale_ = 2;
  std::weak_ptr<NSResponder> firstResponder_;
  std::shared_ptr<NSTextView> fieldEditor_;
  std::weak_ptr<NSView> mouseDownView_;
  bool cursorRectsValid_ = false;
  bool cursorRectsEnabled_ = true;
  bool changingFirstResponder_ = false;
  struct Sheet {
    std::shared_ptr<NSWindow> window;
    std::function<void(NSModalResponse)> completion;
  };
  std::vector<std::shared_ptr<NSWindow>> sheets_;
  std::vector<Sheet> sheetCompletions_;
  std::weak_ptr<NSWindow> sheetParent_;
};

}  // namespace appkit
