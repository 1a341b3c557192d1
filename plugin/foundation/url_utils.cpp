/*
 * Address helpers: a blocking request on the shared session, a server error body turned into an
 * error, file URLs, and parsing and percent-encoding addresses. Hosts come from curl's URL parser;
 * schemes and encoding are handled by hand.
 */
#include "plugin/foundation/url_utils.h"

#include <curl/curl.h>

#include <cctype>
#include <filesystem>
#include <memory>

#include "plugin/foundation/string_utils.h"

namespace zelto {

std::optional<rt::Value::Bytes> sendSynchronousRequest(const ns::URLRequest& request,
                                                       std::optional<ns::HTTPResponse>* response,
                                                       std::optional<ns::Error>* error) {
  ns::URLResult result = ns::URLSession::shared().sendSynchronous(request, request.timeoutSeconds);
  if (response) *response = result.response;
  if (error) *error = result.error;
  // The response and error are already set here, so a caller can still read a status even when no
  // body is answered.
  if (result.error) return std::nullopt;
  return result.data;
}

ns::Error errorWithResponse(const ns::Error& error, const rt::Value& body) {
  const rt::Value& serverError = body["error"];
  // Without an "error" entry the original error comes back unchanged.
  if (serverError.isNull()) return error;
  const rt::Value& message = body["message"];
  // A body of {"error": "quota"} with no message gives "quota" as both the description and
  // "message".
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

std::optional<std::string> urlHost(const std::string& url) {
  // The unique_ptr runs curl_url_cleanup on every return.
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  // CURLU_NON_SUPPORT_SCHEME lets schemes curl does not know, such as "hook:", parse.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  char* found = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &found, 0) != CURLUE_OK || !found) return std::nullopt;
  // The lower-cased copy is taken before curl_free releases curl's buffer.
  std::string host = asciiLowercase(found);
  curl_free(found);
  if (host.empty()) return std::nullopt;
  return host;
}

std::string urlScheme(const std::string& url) {
  const std::size_t colon = url.find(':');
  // A scheme must start with a letter and ends at the first colon; ":x" and "1x:y" answer empty.
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const unsigned char c = url[i];
    // Any other character before the colon means no scheme, so "x y:z" answers empty.
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += static_cast<char>(std::tolower(c));
  }
  return scheme;
}

bool isWebPageURL(const std::string& url) {
  const std::string scheme = urlScheme(url);
  return scheme == "http" || scheme == "https";
}

std::optional<std::string> urlOrigin(const std::string& url) { return ns::originOfURL(url); }

bool isHTTPSOrLoopback(const std::string& url) {
  const std::optional<std::string> host = urlHost(url);
  if (!host) return false;
  const std::string scheme = urlScheme(url);
  if (scheme == "https") return true;
  // Loopback hosts are matched by exact text; "[::1]" keeps its brackets because urlHost answers
  // it that way.
  return scheme == "http" && (*host == "127.0.0.1" || *host == "localhost" || *host == "[::1]");
}

std::string percentEncoded(std::string_view text, std::string_view alsoKept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                      c == '.' || c == '_' || c == '~' || (c && alsoKept.find(char(c)) != std::string_view::npos);
    if (kept) {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      // The high nibble and then the low one: a space (0x20) gives "%20", and byte 0xE9 gives
      // "%E9".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace zelto
