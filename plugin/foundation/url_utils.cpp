#include "plugin/foundation/url_utils.h"

#include <curl/curl.h>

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

std::optional<std::string> urlOrigin(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return std::nullopt;
  std::optional<std::string> origin;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = asciiLowercase(std::string(scheme) + "://" + host + ":" + port);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parsed);
  return origin;
}

}  // namespace zelto
