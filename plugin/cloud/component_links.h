#pragma once
// Addresses of an uploaded component on the hand-off web viewer, and the
// switch of its privacy on the API server. A component is addressed by the
// code-generation id of its release; that id comes from the server, so it
// always travels as one percent-encoded path segment and can never add a
// path, a query or a fragment of its own.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace zelto {

class TPAPIClient;
class TPAPIRequest;

// Every byte outside the unreserved set (letters, digits, "-", ".", "_",
// "~") as "%XX"; "." and ".." become "%2E" and "%2E%2E".
std::string percentEncodedPathSegment(const std::string& text);

// The id as the server sent it, as text: a string as it is, an integer in
// decimal; none for anything else or an empty string.
std::optional<std::string> codeGenerationIdText(const rt::Value& id);

// "<viewer>/#/timeline/<id>" with "?video=1" for a recorded video's link,
// else "?share=1" for a share link, else nothing.
std::string componentTimelineLink(const std::string& codeGenerationId, bool isShareLink, bool isVideoLink);

// "<viewer>/share/<id>/": the component's hand-off page.
std::string componentHandoffLink(const std::string& codeGenerationId);

// PUT {"is_private": isPrivate} to "<api>/components/<id>" with the
// client's headers and a JSON body; the completion (main run loop) gets the
// error, none on success.
std::shared_ptr<TPAPIRequest> setComponentLinkPrivacy(TPAPIClient& client, const std::string& codeGenerationId,
                                                      bool isPrivate,
                                                      std::function<void(const std::optional<ns::Error>& error)> completion);

}  // namespace zelto
