#pragma once
// Second-generation objects of the cloud API: reading an object by class and
// id, a project's objects of one class, creating a project (the user's own
// or a team's), the project that the first-generation service linked to a
// page, and making a release the live release of its project.
//
// Completions take (result, error) and run on the main run loop; the answer
// body comes along with an error too. A null completion is allowed.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace zelto {

class TPAPIClient;

// Errors these calls raise themselves (code 1).
inline constexpr const char* kProjectsErrorDomain = "TPAPIClient";
inline constexpr long kProjectsErrorCode = 1;

using ObjectCompletion = std::function<void(const rt::Value& result, const std::optional<ns::Error>& error)>;

// GET /v2/<class>/<id>.
void getObject(TPAPIClient& client, const std::string& objectId, const std::string& cls, ObjectCompletion completion);
// GET /v2/projects/<project>/<class>.
void getObjectsOfClass(TPAPIClient& client, const std::string& cls, const std::string& projectId,
                       ObjectCompletion completion);
// POST /v2/users/me/projects with {"name"} and, for a team, "team".
void createProjectWithName(TPAPIClient& client, const std::string& name, const std::optional<std::string>& teamId,
                           ObjectCompletion completion);
// GET /rpc/get_project?sketch_page_id=<page id>. Without a page id: at once,
// "Missing pageID", nothing sent. Its errors carry no server message.
void legacyProjectForPageId(TPAPIClient& client, const std::optional<std::string>& pageId, ObjectCompletion completion);
// Adds the release to its project's releases and makes it the live one;
// the result is the updated project.
void syncRelease(TPAPIClient& client, const rt::Value& release, ObjectCompletion completion);

// An object id as it goes into a path: a text as it is, a number in digits;
// nullopt for anything else (or an empty text).
std::optional<std::string> objectIdText(const rt::Value& id);

}  // namespace zelto
