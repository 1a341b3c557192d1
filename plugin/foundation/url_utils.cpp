#include "plugin/foundation/url_utils.h"

#include <filesystem>

#include "plugin/foundation/string_utils.h"

namespace zelto {

std::optional<rt::Value::Bytes> sendSynchronousRequest(const ns::URLRequest& request,
                                                       std::optional<ns::HTTPResponse>* response,
                                                       std::optional<ns::Error>* error) {
  ns::URLResult result = ns::URLSession::shared().sendSynchronous(request, request.timeoutSeconds);
  if (response) *response = result.response;
  if (error) *error = result.error;
  if (result.error) return std::nullopt;
  return result.data;
}

ns::Error errorWithResponse(const ns::Error& error, const rt::Value& body) {
  const rt::Value& serverError = body["error"];
  if (serverError.isNull()) return error;
  const rt::Value& message = body["message"];
  return ns::Error(error.domain, error.code,
                   rt::Value::dictOf({{ns::kLocalizedDescriptionKey, serverError},
                                      {"message", message.isNull() ? serverError : message}}));
}

std::optional<std::string> safeFileURLWithPath(const std::optional<std::string>& path) {
  if (!path || path->empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(*path, ec);
  if (ec) return std::nullopt;
  return "file://" + absolute.string();
}

std::optional<std::string> urlOrigin(const std::string& url) { return ns::originOfURL(url); }

}  // namespace zelto
