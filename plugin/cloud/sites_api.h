#pragma once
// Hosted sites on the cloud API: the user's apps and an app's releases
// (page 0 only), reading, editing and deleting one app, deleting the
// user's releases, and the slug check.
//
// Each call names its own body encoding: an edit goes as a form
// (multipart once a value is data), the slug check as JSON. Completions run
// on the main run loop and are required.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace zelto {

class TPAPIClient;

using SitesCompletion = std::function<void(const rt::Value& result, const std::optional<ns::Error>& error)>;
using SitesErrorCompletion = std::function<void(const std::optional<ns::Error>& error)>;

// GET /apps/?page=<page>; the answer's "results".
void fetchUserAppsPage(TPAPIClient& client, long page, SitesCompletion completion);
void fetchUserAppsWithCompletion(TPAPIClient& client, SitesCompletion completion);
// GET /apps/<id>/releases/?page=<page>; the answer's "results".
void fetchReleasesForAppId(TPAPIClient& client, const std::string& appId, long page, SitesCompletion completion);
void fetchReleasesForAppId(TPAPIClient& client, const std::string& appId, SitesCompletion completion);
// GET /apps/<id>.
void fetchAppWithAppID(TPAPIClient& client, const std::string& appId, SitesCompletion completion);
// PUT /apps/<id> as a form; the answer comes with an error too.
void editAppWithID(TPAPIClient& client, const std::string& appId, const rt::Value& params, SitesCompletion completion);
// DELETE /apps/<id>.
void deleteAppWithID(TPAPIClient& client, const std::string& appId, SitesErrorCompletion completion);
// DELETE /releases/.
void deleteAllReleasesWithCompletion(TPAPIClient& client, SitesErrorCompletion completion);
// POST /check_slug with {"slug"}: (the free slug, nil); a refusal holding
// "message" is a "com.zeltoapp" 400 error carrying it; else the client's
// error. A null completion is allowed.
void checkSlug(TPAPIClient& client, const std::optional<std::string>& slug,
               std::function<void(const std::optional<std::string>& slug, const std::optional<ns::Error>& error)>
                   completion);

// The server's "message" of a failed answer, when it holds one.
std::optional<std::string> answerMessage(const rt::Value& answer);

}  // namespace zelto
