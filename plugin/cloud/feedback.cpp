/*
 * Builds the feedback form from the given texts and, when the local URL names a readable file,
 * that file's bytes. It then posts the form once to /feedback and hands only the request's error
 * to the completion. The answer's body is ignored.
 */
#include "plugin/cloud/feedback.h"

#include "platform/foundation/file_manager.h"
#include "plugin/cloud/api_client.h"

namespace zelto {
namespace {

constexpr std::string_view kFileScheme = "file://";

std::optional<rt::Value::Bytes> readLocalFile(const std::string& url) {
  std::string path = url.starts_with(kFileScheme) ? url.substr(kFileScheme.size()) : url;
  if (path.empty()) return std::nullopt;
  return ns::readFile(path);
}

}  // namespace

void sendFeedback(TPAPIClient& client, const std::string& feedback, const std::optional<std::string>& email,
                  const std::optional<std::string>& link, const std::optional<std::string>& sketchFileLocalURL,
                  std::function<void(const std::optional<ns::Error>&)> completion) {
  rt::Value form = rt::Value::dictOf({{"feedback", feedback}});
  if (email) form.set("email", *email);
  if (link) form.set("link", *link);
  if (sketchFileLocalURL)
    if (auto bytes = readLocalFile(*sketchFileLocalURL)) form.set("file", rt::Value(std::move(*bytes)));
  // Multipart for this request alone: the encoding is the request's own,
  // so no other call's body changes while this one runs.
  client.POST(
      TPAPIClient::apiURL("/feedback"), form,
      [completion = std::move(completion)](const rt::Value&, const std::optional<ns::HTTPResponse>&,
                                           const std::optional<ns::Error>& error) {
        if (completion) completion(error);
      },
      {.encoding = TPBodyEncoding::Multipart, .authorized = true});
}

}  // namespace zelto
