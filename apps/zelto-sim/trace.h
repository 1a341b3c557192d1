#pragma once
// The simulator's event trace: one JSON object per line, stamped with the
// virtual time since the scenario started.
#include <ostream>
#include <string>

#include "platform/runtime/value.h"

namespace zelto::sim {

class Trace {
 public:
  explicit Trace(std::ostream& out) : out_(out) {}
  void setStart(double start) { start_ = start; }
  // Writes {"t": <seconds>, "kind": <kind>, ...fields}.
  void emit(const std::string& kind, rt::Value fields = rt::Value::Dictionary{});

 private:
  std::ostream& out_;
  double start_ = 0;
};

}  // namespace zelto::sim
