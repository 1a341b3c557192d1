#pragma once
// Modal alerts, answered by a scripted responder.
//
// Contract:
// - `runModal` never blocks: it takes the next queued answer from
//   `ScriptedResponder::shared()` (a button index or a button title); with
//   none queued the first (default) button is chosen. It answers
//   NSAlertFirstButtonReturn (1000) + the chosen button's index.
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
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "platform/runtime/object.h"

namespace appkit {

enum class NSAlertStyle : int { Warning = 0, Informational = 1, Critical = 2 };

inline constexpr long NSAlertFirstButtonReturn = 1000;
inline constexpr long NSAlertSecondButtonReturn = 1001;
inline constexpr long NSAlertThirdButtonReturn = 1002;

struct AlertRecord {
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;
  std::size_t answer = 0;  // index of the chosen button

  const std::string& answerTitle() const { return buttons.at(answer); }
};

class ScriptedResponder {
 public:
  using Answer = std::variant<std::size_t, std::string>;  // button index or title
  using Observer = std::function<void(const AlertRecord&)>;

  static ScriptedResponder& shared();

  void pushAnswer(std::size_t buttonIndex);
  void pushAnswer(std::string buttonTitle);
  void pushAnswer(const char* buttonTitle) { pushAnswer(std::string(buttonTitle)); }
  std::size_t pendingAnswers() const;

  std::vector<AlertRecord> alerts() const;  // every alert run since the last reset
  void setObserver(Observer observer);
  void reset();  // answers, records and observer

  // Used by NSAlert: chooses the answer for these buttons and records it.
  std::size_t answerAlert(const std::string& message, const std::string& informative,
                          const std::vector<std::string>& buttons);

 private:
  mutable std::mutex mutex_;
  std::deque<Answer> answers_;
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

  long runModal();
  void beginSheetModalForWindow(const std::shared_ptr<class NSWindow>& window, std::function<void(long)> handler);

 private:
  std::string messageText_;
  std::string informativeText_;
  std::string icon_;
  NSAlertStyle style_ = NSAlertStyle::Warning;
  std::vector<std::string> buttons_;
};

}  // namespace appkit
