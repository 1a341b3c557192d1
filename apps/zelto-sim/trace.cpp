#include "apps/zelto-sim/trace.h"

#include <cmath>

#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"

namespace zelto::sim {

void Trace::emit(const std::string& kind, rt::Value fields) {
  double t = std::round((ns::Clock::now() - start_) * 1000) / 1000;
  fields.set("t", t);
  fields.set("kind", kind);
  out_ << ns::toJSON(fields).value_or("{}") << '\n';
  out_.flush();
}

}  // namespace zelto::sim
