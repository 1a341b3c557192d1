/*
 * Builds hand-off viewer links for an uploaded component and sends its privacy switch to the API
 * server. codeGenerationIdText first turns the server's id value into text, and every path then
 * carries that text through percentEncodedPathSegment as a single segment.
 */
#include "plugin/cloud/component_links.h"

#include <cmath>

#include "plugin/cloud/api_client.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/url_utils.h"

namespace zelto {
namespace {

std::string viewerBase() {
  // Trailing slashes are stripped so joining with "/#/timeline/" or "/share/" never gives a double
  // slash; a base ending in "//" loses both.
  std::string base = config::value(config::kHandoffViewerURL);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

std::string percentEncodedPathSegment(const std::string& text) {
  // Dot segments would climb the path once a client or server normalises it.
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  // Any other text goes to percentEncoded as it is.
  return percentEncoded(text);
}

std::optional<std::string> codeGenerationIdText(const rt::Value& id) {
  // An empty string gives no id rather than an empty path segment.
  if (id.isString()) return id.string().empty() ? std::nullopt : std::optional(id.string());
  if (id.isInt()) return std::to_string(id.intValue());
  // A whole finite double also counts, so 42.0 gives "42"; 42.5, NaN or infinity give none.
  if (id.isDouble() && std::isfinite(id.doubleValue()) && std::floor(id.doubleValue()) == id.doubleValue())
    return std::to_string(static_cast<long long>(id.doubleValue()));
  return std::nullopt;
}

std::string componentTimelineLink(const std::string& codeGenerationId, bool isShareLink, bool isVideoLink) {
  std::string link = viewerBase() + "/#/timeline/" + percentEncodedPathSegment(codeGenerationId);
  // The video flag wins when both are set: id "7" with both true gives
  // "<viewer>/#/timeline/7?video=1".
  if (isVideoLink) return link + "?video=1";
  if (isShareLink) return link + "?share=1";
  return link;
}

std::string componentHandoffLink(const std::string& codeGenerationId) {
  return viewerBase() + "/share/" + percentEncodedPathSegment(codeGenerationId) + "/";
}

std::shared_ptr<TPAPIRequest> setComponentLinkPrivacy(TPAPIClient& client, const std::string& codeGenerationId,
                                                      bool isPrivate,
                                                      std::function<void(const std::optional<ns::Error>& error)> completion) {
  // The request is returned to the caller; the answer body is ignored and only the error matters.
  return client.PUT(TPAPIClient::apiURL("/components/" + percentEncodedPathSegment(codeGenerationId)),
                    rt::Value::dictOf({{"is_private", isPrivate}}),
                    [completion = std::move(completion)](const rt::Value&, const std::optional<ns::HTTPResponse>&,
                                                         const std::optional<ns::Error>& error) {
                      // An empty completion is allowed and simply not called.
                      if (completion) completion(error);
                    },
                    TPRequestOptions{TPBodyEncoding::JSON, true});
}

}  // namespace zelto
