#pragma once
// Feedback to the maker: POST /feedback on the API server, an authorized
// multipart form. Its parts: `email` (when given, empty text included),
// `link` (when given), `feedback`, and `file` (the bytes of the file at the
// local URL, as an octet-stream attachment) when a URL is given and the
// file can be read. The completion gets the request's error, none on
// success, on the main run loop; the answer's body is not read.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace zelto {

class TPAPIClient;

void sendFeedback(TPAPIClient& client, const std::string& feedback, const std::optional<std::string>& email,
                  const std::optional<std::string>& link, const std::optional<std::string>& sketchFileLocalURL,
                  std::function<void(const std::optional<ns::Error>&)> completion);

}  // namespace zelto
