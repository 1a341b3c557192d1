/*
 * Declares the listener's stored fields, routing "target" through setTarget so a decoded path is
 * normalised. It also defines value equality, the hash, display names and path renaming. Equality
 * and hash both use event, target and timerMS, so equal listeners hash alike.
 */
#include "plugin/model/event_listener.h"

#include <array>
#include <utility>

#include "plugin/model/action_paths.h"
#include "plugin/model/value_hash.h"

namespace zelto {

ZELTO_DEFINE_MODEL(
    TDModelEventListener, TDModel, (ModelOptions{}), field("event", &TDModelEventListener::event),
    field<TDModelEventListener>(
        "target", [](const TDModelEventListener& l) { return model_detail::toValue(l.target()); },
        [](TDModelEventListener& l, const rt::Value& v) {
          // A non-string value is refused and the target stays as it was.
          if (!v.isString()) return false;
          l.setTarget(v.string());
          return true;
        }),
    field("timerMS", &TDModelEventListener::timerMS), field("animationName", &TDModelEventListener::animationName))

void TDModelEventListener::fillDefaultValues() {
  TDModel::fillDefaultValues();
  event.reset();
  target_.reset();
  timerMS = 0;
  animationName.reset();
}

void TDModelEventListener::setTarget(std::optional<std::string> target) {
  // Only a present target is converted; an absent one stays absent.
  if (target) target = pathWithCurrentDelimiter(std::move(*target));
  target_ = std::move(target);
}

bool TDModelEventListener::isEqual(const rt::Object& other) const {
  if (this == &other) return true;
  auto* l = dynamic_cast<const TDModelEventListener*>(&other);
  // Comparing with the other's present event and target means the receiver's must be present too.
  return l && l->event && l->event == event && l->target_ && l->target_ == target_ && l->timerMS == timerMS;
}

std::size_t TDModelEventListener::hash() const {
  // The factors 31 and 17 weight target and timerMS differently from event, so moving the same
  // hash from one field to another changes the result.
  return model_hash::text(event) ^ (model_hash::text(target_) * 31) ^ (model_hash::number(timerMS) * 17);
}

std::optional<std::string> TDModelEventListener::prettyEventName() const {
  static constexpr std::array<std::pair<const char*, const char*>, 4> kNames = {
      {{"click", "Click"}, {"mouseenter", "Mouse enter"}, {"mouseleave", "Mouse leave"}, {"timer", "Timer"}}};
  if (!event) return std::nullopt;
  for (const auto& [name, pretty] : kNames)
    if (*event == name) return pretty;
  return std::nullopt;
}

void TDModelEventListener::refactorPath(const std::string& oldPath, const std::string& newPath) {
  if (!target_) return;
  if (auto renamed = refactoredPath(*target_, oldPath, newPath)) setTarget(std::move(renamed));
}

}  // namespace zelto
