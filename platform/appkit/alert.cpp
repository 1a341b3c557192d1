/*
 * The process-wide responder keeps one queue of scripted answers and one list of records, both
 * guarded by a single mutex. NSAlert::runModal takes the first answer meant for its message and
 * turns it into a press for the modal loop. It then runs the loop and maps the response back to a
 * button index or a stop code. Finally it records the result, and the observer sees that record.
 * beginSheetModalForWindow only defers runModal to a later turn of the main run loop.
 */
#include "platform/appkit/alert.h"

#include <algorithm>

#include "platform/appkit/modal_loop.h"
#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"

namespace appkit {

ScriptedResponder& ScriptedResponder::shared() {
  // Never deleted, so the reference stays valid even during static destruction at exit.
  static auto* responder = new ScriptedResponder;
  return *responder;
}

void ScriptedResponder::pushAnswer(std::size_t buttonIndex) {
  std::lock_guard lock(mutex_);
  answers_.push_back({buttonIndex, std::nullopt, 0});
}

void ScriptedResponder::pushAnswer(std::string buttonTitle) {
  std::lock_guard lock(mutex_);
  answers_.push_back({std::move(buttonTitle), std::nullopt, 0});
}

void ScriptedResponder::pushAnswer(Answer answer, std::string alertMessage, int afterTicks) {
  std::lock_guard lock(mutex_);
  answers_.push_back({std::move(answer), std::move(alertMessage), afterTicks});
}

std::size_t ScriptedResponder::pendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

std::vector<AlertRecord> ScriptedResponder::alerts() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void ScriptedResponder::setObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void ScriptedResponder::reset() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  records_.clear();
  observer_ = nullptr;
}

std::optional<ScriptedResponder::Press> ScriptedResponder::takeAnswer(const std::string& message,
                                                                     const std::vector<std::string>& buttons) {
  std::lock_guard lock(mutex_);
  // Answers keyed to another message are skipped, not blocking: with the queue [title "Save" for
  // "Quit?", index 1], an alert "Delete?" takes index 1 and leaves the keyed answer queued.
  auto queued = std::find_if(answers_.begin(), answers_.end(),
                             [&](const Queued& q) { return !q.alertMessage || *q.alertMessage == message; });
  if (queued == answers_.end()) return std::nullopt;
  // The answer leaves the queue before it is checked, so one that throws below is consumed all the
  // same.
  Queued taken = std::move(*queued);
  answers_.erase(queued);
  if (const auto* index = std::get_if<std::size_t>(&taken.answer)) {
    if (*index >= buttons.size())
      throw rt::Exception(rt::kInvalidArgumentException,
                          "Scripted answer " + std::to_string(*index) + " is out of range for alert \"" + message +
                              "\" with " + std::to_string(buttons.size()) + " buttons");
    return Press{*index, taken.afterTicks};
  }
  const auto& title = std::get<std::string>(taken.answer);
  auto it = std::find(buttons.begin(), buttons.end(), title);
  if (it == buttons.end())
    throw rt::Exception(rt::kInvalidArgumentException,
                        "Scripted answer \"" + title + "\" names no button of alert \"" + message + "\"");
  // With duplicate button titles, the first matching button is pressed.
  return Press{static_cast<std::size_t>(it - buttons.begin()), taken.afterTicks};
}

void ScriptedResponder::record(const AlertRecord& record) {
  // The observer is copied under the lock and called after it is released, so it may call alerts()
  // or pushAnswer() without deadlocking on the non-recursive mutex.
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
    observer = observer_;
  }
  if (observer) observer(record);
}

std::size_t ScriptedResponder::answerAlert(const std::string& message, const std::string& informative,
                                           const std::vector<std::string>& buttons) {
  auto press = takeAnswer(message, buttons);
  // Without a queued answer the first button is chosen; no modal loop runs here.
  AlertRecord entry{message, informative, buttons, press ? press->button : 0, std::nullopt};
  record(entry);
  return entry.answer;
}

RT_DEFINE_CLASS(NSAlert, rt::Object, "messageText", "setMessageText:", "informativeText", "setInformativeText:",
                "icon", "setIcon:", "alertStyle", "setAlertStyle:", "addButtonWithTitle:", "buttons", "runModal",
                "beginSheetModalForWindow:completionHandler:")

std::size_t NSAlert::addButtonWithTitle(std::string title) {
  buttons_.push_back(std::move(title));
  return buttons_.size() - 1;
}

long NSAlert::runModal() {
  // Added before takeAnswer, so a scripted index 0 or title "OK" finds this button.
  if (buttons_.empty()) buttons_.push_back("OK");
  auto& responder = ScriptedResponder::shared();
  auto press = responder.takeAnswer(messageText_, buttons_);
  std::optional<ModalLoop::Press> loopPress;
  // Button index 2 becomes the loop response 1002.
  if (press) loopPress = ModalLoop::Press{NSAlertFirstButtonReturn + static_cast<long>(press->button), press->afterTicks};
  // Kept alive through the loop: a timer may drop its last other owner.
  auto self = weak_from_this().lock();
  std::optional<long> response = ModalLoop::run(loopPress);
  AlertRecord entry{messageText_, informativeText_, buttons_, 0, std::nullopt};
  if (!response) response = NSAlertFirstButtonReturn;
  long index = *response - NSAlertFirstButtonReturn;
  // A response outside 1000 to 999 + button count, such as a timer's stop code 5 (index −995), is
  // kept as stopCode, and answer stays 0.
  if (index >= 0 && static_cast<std::size_t>(index) < buttons_.size())
    entry.answer = static_cast<std::size_t>(index);
  else
    entry.stopCode = *response;
  responder.record(entry);
  return *response;
}

}  // namespace appkit

namespace appkit {

void NSAlert::beginSheetModalForWindow(const std::shared_ptr<NSWindow>&, std::function<void(long)> handler) {
  // The alert must already be owned by a shared_ptr; this strong copy keeps it alive until the
  // queued block has run.
  auto self = std::static_pointer_cast<NSAlert>(shared_from_this());
  ns::RunLoop::main().async([self, handler = std::move(handler)] {
    long response = self->runModal();
    if (handler) handler(response);
  });
}

}  // namespace appkit
