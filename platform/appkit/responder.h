#pragma once
// The responder chain.
//
// Contract: an event method that a responder does not handle goes on to
// `nextResponder()` (a view's is its view controller when it has one, else
// its superview; the content view's is its window); at the end of the chain
// an unhandled key press beeps (`NSBeep`) and other events are dropped.
// Actions travel by selector name: `tryToPerform` runs a handler registered
// with `setActionHandler` or a subclass's `performAction`, else asks the next
// responder. Next-responder links are weak.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/runtime/object.h"

namespace appkit {

class NSEvent;

// The system beep; tests read how often it sounded.
void NSBeep();
int beepCount();
void resetBeepCount();

class NSResponder : public rt::Object {
  RT_CLASS(NSResponder)
 public:
  using ActionHandler = std::function<void(const rt::ObjectPtr& sender)>;

  virtual std::shared_ptr<NSResponder> nextResponder() const { return nextResponder_.lock(); }
  void setNextResponder(const std::shared_ptr<NSResponder>& next) { nextResponder_ = next; }

  virtual bool acceptsFirstResponder() const { return false; }
  // Answers whether the responder takes (or gives up) first-responder status.
  virtual bool becomeFirstResponder() { return true; }
  virtual bool resignFirstResponder() { return true; }

  virtual void mouseDown(NSEvent& event);
  virtual void mouseDragged(NSEvent& event);
  virtual void mouseUp(NSEvent& event);
  virtual void rightMouseDown(NSEvent& event);
  virtual void rightMouseUp(NSEvent& event);
  virtual void mouseMoved(NSEvent& event);
  virtual void mouseEntered(NSEvent& event);
  virtual void mouseExited(NSEvent& event);
  virtual void scrollWheel(NSEvent& event);
  virtual void keyDown(NSEvent& event);
  virtual void keyUp(NSEvent& event);
  virtual void flagsChanged(NSEvent& event);
  // Trackpad gestures, delivered to the view under the pointer.
  virtual void magnifyWithEvent(NSEvent& event);
  virtual void rotateWithEvent(NSEvent& event);
  virtual void swipeWithEvent(NSEvent& event);
  virtual void beginGestureWithEvent(NSEvent& event);
  virtual void endGestureWithEvent(NSEvent& event);
  // A key press offered to the view tree before it is typed; answers handled.
  virtual bool performKeyEquivalent(NSEvent& event);
  // Text commands ("insertNewline:", "cancelOperation:", ...): handled or not.
  virtual bool doCommandBySelector(std::string_view selector);

  // Actions by selector: this responder's handler, else the next responder's.
  bool tryToPerform(std::string_view action, const rt::ObjectPtr& sender);
  void setActionHandler(std::string action, ActionHandler handler);
  // Whether this responder itself performs the action: a registered
  // handler, or a method of its class by that name.
  virtual bool respondsToAction(std::string_view action) const;

  // Sent once to objects built by a nib or storyboard builder.
  virtual void awakeFromNib() {}

 protected:
  // Subclasses answer their own actions here; the default runs registered handlers.
  virtual bool performAction(std::string_view action, const rt::ObjectPtr& sender);

 private:
  std::weak_ptr<NSResponder> nextResponder_;
  std::unordered_map<std::string, ActionHandler> actions_;
};

}  // namespace appkit
