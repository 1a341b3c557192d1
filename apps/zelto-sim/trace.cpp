#include "apps/zelto-sim/trace.h"

#include <cmath>

#include "platform/foundation/json.h"
#include "platform/foundation/run_loop.h"

namespace zelto::sim {

namespace {

// A text that is a path inside `folder` loses the folder; any other text,
// one that only mentions such a path among its words included, stays.
void relativiseIfPath(rt::Value& value, const std::string& folder) {
  if (value.isString() && value.string().starts_with(folder)) value = value.string().substr(folder.size());
}

}  // namespace

void Trace::emit(const std::string& kind, rt::Value fields) {
  if (!folder_.empty() && fields.isDictionary())
    for (auto& [name, value] : fields.mutableDict()) {
      relativiseIfPath(value, folder_);
      if (value.isArray())
        for (auto& item : value.mutableArray()) relativiseIfPath(item, folder_);
    }
  double t = std::round((ns::Clock::now() - start_) * 1000) / 1000;
  fields.set("t", t);
  fields.set("kind", kind);
  out_ << ns::toJSON(fields).value_or("{}") << '\n';
  out_.flush();
}

}  // namespace zelto::sim
