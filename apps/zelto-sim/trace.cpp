#include "apps/zelto-sim/trace.h"

#include <cmath>

#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"

namespace zelto::sim {

void Trace::emit(const std::string& kind, rt::Value fields) {
  double t = std::round((ns::Clock::now() - start_) * 1000) / 1000;
  fields.set("t", t);
  fields.set("kind", kind);
  std::string line = ns::toJSON(fields).value_or("{}");
  if (!folder_.empty())
    for (auto at = line.find(folder_); at != std::string::npos; at = line.find(folder_, at)) line.erase(at, folder_.size());
  out_ << line << '\n';
  out_.flush();
}

}  // namespace zelto::sim
