#include "platform/appkit/alert.h"

#include <algorithm>

#include "platform/foundation/run_loop.h"
#include "platform/runtime/exception.h"

namespace appkit {

ScriptedResponder& ScriptedResponder::shared() {
  static auto* responder = new ScriptedResponder;
  return *responder;
}

void ScriptedResponder::pushAnswer(std::size_t buttonIndex) {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(buttonIndex);
}

void ScriptedResponder::pushAnswer(std::string buttonTitle) {
  std::lock_guard lock(mutex_);
  answers_.emplace_back(std::move(buttonTitle));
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

std::size_t ScriptedResponder::answerAlert(const std::string& message, const std::string& informative,
                                           const std::vector<std::string>& buttons) {
  AlertRecord record{message, informative, buttons, 0};
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    if (!answers_.empty()) {
      Answer answer = std::move(answers_.front());
      answers_.pop_front();
      if (const auto* index = std::get_if<std::size_t>(&answer)) {
        if (*index >= buttons.size())
          throw rt::Exception(rt::kInvalidArgumentException,
                              "Scripted answer " + std::to_string(*index) + " is out of range for alert \"" + message +
                                  "\" with " + std::to_string(buttons.size()) + " buttons");
        record.answer = *index;
      } else {
        const auto& title = std::get<std::string>(answer);
        auto it = std::find(buttons.begin(), buttons.end(), title);
        if (it == buttons.end())
          throw rt::Exception(rt::kInvalidArgumentException,
                              "Scripted answer \"" + title + "\" names no button of alert \"" + message + "\"");
        record.answer = static_cast<std::size_t>(it - buttons.begin());
      }
    }
    records_.push_back(record);
    observer = observer_;
  }
  if (observer) observer(record);
  return record.answer;
}

RT_DEFINE_CLASS(NSAlert, rt::Object, "messageText", "setMessageText:", "informativeText", "setInformativeText:",
                "icon", "setIcon:", "alertStyle", "setAlertStyle:", "addButtonWithTitle:", "buttons", "runModal",
                "beginSheetModalForWindow:completionHandler:")

std::size_t NSAlert::addButtonWithTitle(std::string title) {
  buttons_.push_back(std::move(title));
  return buttons_.size() - 1;
}

long NSAlert::runModal() {
  if (buttons_.empty()) buttons_.push_back("OK");
  std::size_t chosen = ScriptedResponder::shared().answerAlert(messageText_, informativeText_, buttons_);
  return NSAlertFirstButtonReturn + static_cast<long>(chosen);
}

}  // namespace appkit

namespace appkit {

void NSAlert::beginSheetModalForWindow(const std::shared_ptr<NSWindow>&, std::function<void(long)> handler) {
  auto self = std::static_pointer_cast<NSAlert>(shared_from_this());
  ns::RunLoop::main().async([self, handler = std::move(handler)] {
    long response = self->runModal();
    if (handler) handler(response);
  });
}

}  // namespace appkit
