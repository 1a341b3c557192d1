/*
 * Implements the responder chain's default behaviour. Each forwarded event method hands its event
 * to the next responder, and a key press that reaches the end of the chain beeps. Actions are
 * first looked up in this responder's own handler map and then passed along the chain.
 * tryToPerform goes through the virtual performAction, so a subclass that overrides performAction
 * takes part in the walk. The beep is only counted, in a process-wide counter that tests read and
 * reset.
 */
#include "platform/appkit/responder.h"

#include <atomic>

#include "platform/appkit/event.h"

namespace appkit {

namespace {
// Atomic, so beeps raised from any thread are counted. It only grows until resetBeepCount sets it
// back to zero.
std::atomic<int> gBeeps{0};
}

void NSBeep() { ++gBeeps; }
int beepCount() { return gBeeps.load(); }
void resetBeepCount() { gBeeps = 0; }

RT_DEFINE_CLASS(NSResponder, rt::Object, "nextResponder", "setNextResponder:", "acceptsFirstResponder",
                "becomeFirstResponder", "resignFirstResponder", "mouseDown:", "mouseDragged:", "mouseUp:",
                "rightMouseDown:", "rightMouseUp:", "mouseMoved:", "mouseEntered:", "mouseExited:", "scrollWheel:",
                "keyDown:", "keyUp:", "flagsChanged:", "magnifyWithEvent:", "rotateWithEvent:", "swipeWithEvent:",
                "beginGestureWithEvent:", "endGestureWithEvent:", "performKeyEquivalent:", "doCommandBySelector:",
                "tryToPerform:with:", "awakeFromNib")

#define APPKIT_FORWARD(method)                    \
  void NSResponder::method(NSEvent& event) {      \
    if (auto next = nextResponder()) next->method(event); \
  }
APPKIT_FORWARD(mouseDown)
APPKIT_FORWARD(mouseDragged)
APPKIT_FORWARD(mouseUp)
APPKIT_FORWARD(rightMouseDown)
APPKIT_FORWARD(rightMouseUp)
APPKIT_FORWARD(mouseMoved)
APPKIT_FORWARD(mouseEntered)
APPKIT_FORWARD(mouseExited)
APPKIT_FORWARD(scrollWheel)
APPKIT_FORWARD(keyUp)
APPKIT_FORWARD(flagsChanged)
APPKIT_FORWARD(magnifyWithEvent)
APPKIT_FORWARD(rotateWithEvent)
APPKIT_FORWARD(swipeWithEvent)
APPKIT_FORWARD(beginGestureWithEvent)
APPKIT_FORWARD(endGestureWithEvent)
#undef APPKIT_FORWARD

void NSResponder::keyDown(NSEvent& event) {
  // Only keyDown beeps at the end of the chain; the other forwarded events are dropped silently.
  // The chain also ends here when the weakly held next responder has already been destroyed.
  if (auto next = nextResponder())
    next->keyDown(event);
  else
    NSBeep();
}

// The default declines without consulting the next responder.
bool NSResponder::performKeyEquivalent(NSEvent&) { return false; }

bool NSResponder::doCommandBySelector(std::string_view selector) {
  // Recurses down the chain; the first responder that answers true stops the walk, and false comes
  // back when the chain runs out.
  if (auto next = nextResponder()) return next->doCommandBySelector(selector);
  return false;
}

bool NSResponder::tryToPerform(std::string_view action, const rt::ObjectPtr& sender) {
  // This responder's own answer wins. The action walks on only when performAction declines, so the
  // nearest responder with a handler performs it.
  if (performAction(action, sender)) return true;
  if (auto next = nextResponder()) return next->tryToPerform(action, sender);
  return false;
}

// An empty handler unregisters the action. A second registration under the same name replaces the
// first.
void NSResponder::setActionHandler(std::string action, ActionHandler handler) {
  if (handler)
    actions_[std::move(action)] = std::move(handler);
  else
    actions_.erase(action);
}

bool NSResponder::respondsToAction(std::string_view action) const {
  // Counts a registered handler as well as a class method of that name.
  return actions_.contains(std::string(action)) || respondsToSelector(action);
}

bool NSResponder::performAction(std::string_view action, const rt::ObjectPtr& sender) {
  auto it = actions_.find(std::string(action));
  if (it == actions_.end()) return false;
  // Copied before the call. If the handler re-registers or removes its own action, the map entry
  // holding it is replaced or erased, and calling through the iterator would then run a destroyed
  // function.
  auto handler = it->second;  // the handler may replace itself
  handler(sender);
  return true;
}

}  // namespace appkit
