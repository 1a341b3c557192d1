#pragma once
// An error value: a domain, a code and a user-info dictionary. The
// localized description lives under `kLocalizedDescriptionKey`.
#include <string>

#include "platform/runtime/value.h"

namespace ns {

inline constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr int kURLErrorTimedOut = -1001;
inline constexpr int kURLErrorCannotConnectToHost = -1004;
inline constexpr int kURLErrorCannotFindHost = -1003;
inline constexpr int kURLErrorUnknown = -1;
inline constexpr int kURLErrorBadURL = -1000;
// An answer longer than its request takes (URLRequest::maxResponseBytes).
inline constexpr int kURLErrorDataLengthExceedsMaximum = -1103;
// This platform's own: a redirect that the request's policy does not follow
// (URLRequest::redirects). The response that asked for it comes along.
inline constexpr int kURLErrorRedirectRefused = -1040;

struct Error {
  std::string domain;
  long code = 0;
  rt::Value userInfo;  // dictionary or null

  Error() = default;
  Error(std::string domain, long code, rt::Value userInfo = {})
      : domain(std::move(domain)), code(code), userInfo(std::move(userInfo)) {}
  static Error withDescription(std::string domain, long code, const std::string& description) {
    return Error(std::move(domain), code, rt::Value::dictOf({{kLocalizedDescriptionKey, description}}));
  }

  // The description in user info, else "The operation couldn't be completed. (<domain> error <code>.)".
  std::string localizedDescription() const;
  bool operator==(const Error&) const = default;
};

}  // namespace ns
