#pragma once
// Exceptions of the runtime: a name and a reason, like the host's own.
// `description()` is what "%@" of an exception prints in a log line.
#include <stdexcept>
#include <string>

namespace rt {

class Exception : public std::runtime_error {
 public:
  Exception(std::string name, std::string reason)
      : std::runtime_error(reason), name_(std::move(name)) {}
  explicit Exception(std::string reason) : Exception("NSGenericException", std::move(reason)) {}

  const std::string& name() const { return name_; }
  std::string reason() const { return what(); }
  std::string description() const { return what(); }

 private:
  std::string name_;
};

// Raised by a stand-in method that a test told to fail.
inline constexpr const char* kInternalInconsistencyException = "NSInternalInconsistencyException";
inline constexpr const char* kInvalidArgumentException = "NSInvalidArgumentException";

// The description of whatever was thrown, for log lines.
std::string describeCurrentException();

}  // namespace rt
