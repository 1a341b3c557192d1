#pragma once
// Modal alerts, answered by a scripted responder.
//
// Contract:
// - `runModal` takes the next queued answer meant for it from
//   `ScriptedResponder::shared()` (a button index or a button title; an
//   answer naming an alert's message waits for that alert). An answer to
//   press at once answers NSAlertFirstButtonReturn (1000) + the button's
//   index without a modal loop. Otherwise the alert runs the modal loop
//   (modal_loop.h): a press after N ticks ends it then; a timer may stop
//   it first (its code is the answer). With no answer and nothing left
//   that could end the loop, the first (default) button is chosen, so an
//   alert without common-mode timers never blocks.
// - An alert without buttons gets an "OK" button when it runs, as the
//   host's does.
// - Every alert run is recorded (message, informative text, button titles,
//   chosen index) and handed to the responder's observer, if any, before
//   `runModal` returns.
// - A queued answer that names no button of the alert (title not found,
//   index out of range) is a mistake in the script: `runModal` throws
//   rt::Exception (NSInvalidArgumentException) and consumes the answer.
// - `beginSheetModalForWindow` answers the same way, on the next turn of
//   the main run loop (as a sheet returns after the user has looked at it),
//   calling the handler with the response.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/object.h"

namespace appkit {

class NSView;

enum class NSAlertStyle : int { Warning = 0, Informational = 1, Critical = 2 };

inline constexpr long NSAlertFirstButtonReturn = 1000;
inline constexpr long NSAlertSecondButtonReturn = 1001;
inline constexpr long NSAlertThirdButtonReturn = 1002;

struct AlertRecord {
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;
  std::size_t answer = 0;  // index of the chosen button
  std::optional<long> stopCode;  // set when the modal loop was stopped instead

  const std::string& answerTitle() const {
    static const std::string stopped;
    return stopCode ? stopped : buttons.at(answer);
  }
};

class ScriptedResponder {
 public:
  using Answer = std::variant<std::size_t, std::string>;  // button index or title
  using Observer = std::function<void(const AlertRecord&)>;

  static ScriptedResponder& shared();

  void pushAnswer(std::size_t buttonIndex);
  void pushAnswer(std::string buttonTitle);
  void pushAnswer(const char* buttonTitle) { pushAnswer(std::string(buttonTitle)); }
  // The answer for the next alert with this message, pressed after that
  // many ticks of its modal loop (0: at once). Alerts with another message
  // pass it by.
  void pushAnswer(Answer answer, std::string alertMessage, int afterTicks);
  std::size_t pendingAnswers() const;

  std::vector<AlertRecord> alerts() const;  // every alert run since the last reset
  void setObserver(Observer observer);
  void reset();  // answers, records and observer

  // Used by NSAlert: chooses the answer for these buttons and records it.
  std::size_t answerAlert(const std::string& message, const std::string& informative,
                          const std::vector<std::string>& buttons);
  // Used by NSAlert's modal loop: the queued answer meant for this alert,
  // as (button index, ticks to wait), taken off the queue; then the record.
  struct Press {
    std::size_t button;
    int afterTicks;
  };
  std::optional<Press> takeAnswer(const std::string& message, const std::vector<std::string>& buttons);
  void record(const AlertRecord& record);

 private:
  struct Queued {
    Answer answer;
    std::optional<std::string> alertMessage;
    int afterTicks = 0;
  };
  mutable std::mutex mutex_;
  std::deque<Queued> answers_;
  std::vector<AlertRecord> records_;
  Observer observer_;
};

class NSAlert : public rt::Object {
  RT_CLASS(NSAlert)
 public:
  const std::string& messageText() const { return messageText_; }
  void setMessageText(std::string text) { messageText_ = std::move(text); }
  const std::string& informativeText() const { return informativeText_; }
  void setInformativeText(std::string text) { informativeText_ = std::move(text); }
  const std::string& icon() const { return icon_; }  // an image name
  void setIcon(std::string imageName) { icon_ = std::move(imageName); }
  NSAlertStyle alertStyle() const { return style_; }
  void setAlertStyle(NSAlertStyle style) { style_ = style; }

  // Answers the new button's index.
  std::size_t addButtonWithTitle(std::string title);
  const std::vector<std::string>& buttons() const { return buttons_; }

  // Shown under the informative text (a progress bar, say).
  const std::shared_ptr<NSView>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<NSView> view) { accessoryView_ = std::move(view); }

  long runModal();
  void beginSheetModalForWindow(const std::shared_ptr<class NSWindow>& window, std::function<void(long)> handler);

 private:
  std::string messageText_;
  std::string informativeText_;
  std::string icon_;
  NSAlertStyle style_ = NSAlertStyle::Warning;
  std::vector<std::string> buttons_;
  std::shared_ptr<NSView> accessoryView_;
};

}  // namespace appkit
