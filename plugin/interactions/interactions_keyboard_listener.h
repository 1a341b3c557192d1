#pragma once
// The editor's keys and mouse presses. Application-local monitors see every
// key and left-button event of the application; while the editor's window
// is key (and shows no sheet) the listener turns Esc, Space, Delete and the
// arrows into commands on the editing context and swallows them. Every
// other event, and every mouse press, goes on to the window unchanged.
//
// With a control of the editor focused (a text field of the inspector, a
// subclass of the system outline or collection view) only Esc is taken: it
// ends the editing; the other keys belong to the control.
#include <memory>
#include <optional>

#include "platform/appkit/event_monitor.h"
#include "plugin/preview/interactions_services.h"

namespace appkit {
class NSEvent;
}

namespace zelto {

class TPInteractionsKeyboardListener : public rt::Object {
  RT_CLASS(TPInteractionsKeyboardListener)
 public:
  static constexpr const char* kCantEditText = "Can't edit original keyframe";
  static constexpr double kCantEditDelay = 3;

  ~TPInteractionsKeyboardListener() override { stop(); }

  std::shared_ptr<TDWindowContext> context() const { return context_.lock(); }
  void setContext(const std::shared_ptr<TDWindowContext>& context) { context_ = context; }

  // Replaces any monitors installed before.
  void start();
  void stop();
  bool isRunning() const { return keyDownEventMonitor_.has_value(); }

  // The editor's window is the key window and shows no sheet.
  bool isKeyWindow();
  // A control of the editor's window holds the keyboard focus.
  bool windowHasFirstResponder();
  // Moves the selected layers by (dx, dy), y up; refuses state roots and
  // layers that may only be selected.
  void updateSelectedViewOffset(gfx::Size offset);
  // Delete: the picked transition alone, else the selected states and the
  // selected layers (made transparent: layers belong to the design).
  void hideSelectedView();
  // Esc: the selection moves to the container of the selected layer.
  void selectContainer();

  // The monitors' handlers: the event to deliver, or none when handled.
  std::shared_ptr<appkit::NSEvent> handleKeyDown(const std::shared_ptr<appkit::NSEvent>& event);
  std::shared_ptr<appkit::NSEvent> handleKeyUp(const std::shared_ptr<appkit::NSEvent>& event);
  std::shared_ptr<appkit::NSEvent> handleMouseDown(const std::shared_ptr<appkit::NSEvent>& event);
  std::shared_ptr<appkit::NSEvent> handleMouseUp(const std::shared_ptr<appkit::NSEvent>& event);

 private:
  void createListeners();
  void createKeyDownListener();
  void createKeyUpListener();
  void createMouseDownListener();
  void createMouseUpListener();
  appkit::NSEventMonitor::Token addMonitor(appkit::NSEventType type,
                                           std::shared_ptr<appkit::NSEvent> (TPInteractionsKeyboardListener::*handler)(
                                               const std::shared_ptr<appkit::NSEvent>&));
  // Ends the focused control's editing.
  void resignFirstResponder();
  // A focused control keeps every key but Esc, which is swallowed and
  // takes the focus away; answers whether the control had the key.
  bool focusedControlTakes(const appkit::NSEvent& event, std::shared_ptr<appkit::NSEvent>& result);
  // Shows the refusal and answers true when the view may not be moved or hidden.
  bool refusesEditing(const TDUIViewPtr& view);
  // The transition picked on the canvas, removed from the component.
  void removeActiveTransition();

  std::weak_ptr<TDWindowContext> context_;
  std::optional<appkit::NSEventMonitor::Token> keyDownEventMonitor_;
  std::optional<appkit::NSEventMonitor::Token> keyUpEventMonitor_;
  std::optional<appkit::NSEventMonitor::Token> mouseDownEventMonitor_;
  std::optional<appkit::NSEventMonitor::Token> mouseUpEventMonitor_;
};

}  // namespace zelto
