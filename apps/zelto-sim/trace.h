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
  // Paths inside this folder are written relative to it, so a trace names
  // no folder of the machine it ran on: a field whose text is such a path,
  // alone or in a list. Other texts (a message naming a path, a request's
  // body) are written as they are.
  void setFolder(const std::string& folder) { folder_ = folder.empty() || folder.back() == '/' ? folder : folder + '/'; }
  // Writes {"t": <seconds>, "kind": <kind>, ...fields}.
  void emit(const std::string& kind, rt::Value fields = rt::Value::Dictionary{});

 private:
  std::ostream& out_;
  double start_ = 0;
  std::string folder_;
};

}  // namespace zelto::sim
