#pragma once
// The first-generation publishing road, for apps tied to no cloud project
// (components of the interactions editor): thumbnails, model and assets
// through signed uploads, the app record created or updated, a release and
// its links. Also the downloadable code package of a release and the share
// link of a recorded GIF.
//
// Every completion here runs on the main run loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace zelto {

class TDModelApp;
class TPAPIClient;

// Export platforms of a release request.
enum class TPReleasePlatform : unsigned { iOS = 0, Web = 1, HandOff = 2 };

// A record step that succeeded without giving the app an id.
inline constexpr long kMissingAppIDErrorCode = 2;

// (link, code-generation id as the server sent it, the release answer,
// error). On failure only the error is set.
using ShareableLinkCompletion = std::function<void(const std::optional<std::string>& link, const rt::Value& codeGenerationId,
                                                   const rt::Value& release, const std::optional<ns::Error>& error)>;

// Publishes the app and writes the release's links into `app->links`. The
// link handed on is the release's web address with code generation, else
// the maker's site's /r/ link. A record step that leaves the app without an
// id fails with "com.zeltoapp.TPAPIClient" 2 "Missing app ID".
void generateShareableLinkForApp(TPAPIClient& client, const std::shared_ptr<TDModelApp>& app,
                                 const std::optional<std::string>& assetsPath, bool enableCodeGeneration,
                                 unsigned platform, ShareableLinkCompletion completion);

// PUT /apps/<appID> when the app has an id (a 404 clears the id and creates
// a new record), else POST /apps/, storing the new "id" as `appID`.
void updateOrCreateApp(TPAPIClient& client, const std::shared_ptr<TDModelApp>& app,
                       const std::shared_ptr<TDModelApp>& immutableCopy, const rt::Value& params,
                       std::function<void(const std::optional<ns::Error>& error)> completion);

// The download address of the release's generated code: the web package,
// or with `email` the e-mail HTML. The request may take long: its time-out
// is 6000 s.
void generateWebCode(TPAPIClient& client, const std::string& codeGenerationId, bool email,
                     std::function<void(const std::optional<std::string>& downloadURL,
                                        const std::optional<ns::Error>& error)> completion);

// Uploads the GIF (public, with progress), then asks for its share address.
void generateShareGIFURLWithLocalGIFURL(
    TPAPIClient& client, const std::string& localGIFURL,
    std::function<void(const std::optional<std::string>& shareURL, const std::optional<ns::Error>& error)> completion);

}  // namespace zelto
