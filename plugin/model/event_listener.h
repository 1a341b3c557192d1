#pragma once
// TDModelEventListener: which event on which view starts an action — a
// click, the mouse entering or leaving, a timer, or the end of another
// transition. Listeners belong to one action, in its `listeners`.
#include <optional>
#include <string>

#include "plugin/model/model.h"

namespace zelto {

class TDModelEventListener : public TDModel {
  ZELTO_MODEL(TDModelEventListener)
 public:
  // "click", "mouseenter", "mouseleave", "timer" or "animationend".
  std::optional<std::string> event;
  double timerMS = 0;  // the delay of a "timer" listener
  // For "animationend": the `name` of the transition whose end is awaited.
  std::optional<std::string> animationName;

  void fillDefaultValues() override;

  // The model path of the listened view, ";"-separated and relative to the
  // view that holds the action ("this" or "this;…"); absent for timers.
  // It never holds a ".": the setter (decoding included) turns the legacy
  // delimiter into ";".
  const std::optional<std::string>& target() const { return target_; }
  void setTarget(std::optional<std::string> target);

  // Another listener (or subclass) whose event and target are both present
  // and equal to the receiver's, with the same `timerMS`; `modelID` and
  // `animationName` do not count. Listeners without a target therefore
  // equal no other listener, yet each still equals itself.
  bool isEqual(const rt::Object& other) const override;
  std::size_t hash() const override;

  // "Click", "Mouse enter", "Mouse leave" or "Timer"; none for other events
  // ("animationend" included).
  std::optional<std::string> prettyEventName() const;

  // Carries a renamed path over to the target when the target is that path
  // or lies below it.
  void refactorPath(const std::string& oldPath, const std::string& newPath);

 private:
  std::optional<std::string> target_;
};

}  // namespace zelto
