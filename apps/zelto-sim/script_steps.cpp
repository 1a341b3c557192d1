// Scenario verbs that answer alerts:
//   answer {button, alert?, afterTicks?}   queues a press of the button for
//       the next alert (with `alert`, the next alert with that message),
//       at once or after that many ticks of the alert's modal loop
#include "apps/zelto-sim/steps.h"
#include "platform/appkit/alert.h"
#include "platform/runtime/exception.h"

namespace zelto::sim {
namespace {

void answer(Scene&, const rt::Value& step) {
  if (!step["button"].isString()) throw rt::Exception("answer: \"button\" must be a button title");
  const rt::Value& ticks = step["afterTicks"];
  if (!ticks.isNull() && (!ticks.isInt() || ticks.intValue() < 0))
    throw rt::Exception("answer: \"afterTicks\" must be a whole number of ticks, 0 or more");
  const rt::Value& alert = step["alert"];
  if (!alert.isNull() && !alert.isString()) throw rt::Exception("answer: \"alert\" must be an alert's message");
  auto& responder = appkit::ScriptedResponder::shared();
  if (alert.isNull() && ticks.isNull())
    responder.pushAnswer(step["button"].string());
  else if (alert.isNull())
    throw rt::Exception("answer: \"afterTicks\" needs the \"alert\" it waits in");
  else
    responder.pushAnswer(step["button"].string(), alert.string(), ticks.isNull() ? 0 : int(ticks.intValue()));
}

[[maybe_unused]] const bool kScriptRows = addSteps({{"answer", answer}});

}  // namespace
}  // namespace zelto::sim
