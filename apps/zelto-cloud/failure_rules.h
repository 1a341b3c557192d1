#pragma once
// The rules that make routes misbehave, and the log of what arrived.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/zelto-cloud/cloud_server.h"

namespace zelto::cloud {

// "*" matches any run of characters, everything else itself.
bool globMatch(std::string_view pattern, std::string_view text);

class FailureRules {
 public:
  void add(FailureRule rule);
  void clear();
  // The first rule for this request, its use counted; `filename` is asked
  // only when a rule names a file.
  std::optional<FailureRule> take(const std::string& method, const std::string& path,
                                  const std::function<std::optional<std::string>()>& filename);

 private:
  mutable std::mutex mutex_;
  std::vector<FailureRule> rules_;
};

// What arrived, for tests to read back. Whatever is added loses its
// credentials first, so no caller can put one in the log; each entry is
// bounded and so is their number.
class RequestLog {
 public:
  // Oldest entries go first once this many are kept.
  static constexpr std::size_t kLimit = 1000;
  static constexpr std::size_t kBodyLimit = 16 * 1024;
  static constexpr std::size_t kValueLimit = 1024;
  static constexpr std::size_t kFieldLimit = 64;
  static constexpr const char* kRedacted = "[redacted]";

  void add(RecordedRequest request);
  std::vector<RecordedRequest> all() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<RecordedRequest> entries_;
};

}  // namespace zelto::cloud
