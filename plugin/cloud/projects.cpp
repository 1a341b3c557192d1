#include "plugin/cloud/projects.h"

#include "plugin/cloud/api_client.h"
#include "plugin/foundation/url_utils.h"

namespace zelto {
namespace {

ns::Error projectsError(const std::optional<std::string>& description = std::nullopt) {
  if (description) return ns::Error::withDescription(kProjectsErrorDomain, kProjectsErrorCode, *description);
  return ns::Error(kProjectsErrorDomain, kProjectsErrorCode);
}

// An answer with no body at all and no error.
bool isEmptyPayload(const rt::Value& object) { return object.isNull() || (object.isData() && object.data().empty()); }

// What a success answer must hold to be used.
enum class Expect {
  Object,        // an API object (or a list answer, which is an object too)
  ObjectWithId,  // one that holds its "id"
};

// Why a success body is unusable, or nullopt.
std::optional<std::string> unusableObject(const rt::Value& object, Expect expect) {
  if (!object.isDictionary()) return "the answer is not an object";
  if (expect == Expect::ObjectWithId && !objectIdText(object["id"])) return "the answer has no id";
  return std::nullopt;
}

// The shared handling of the project calls: an empty answer is "Missing
// payload", a success whose body is not the object asked for is "Bad
// Server Response" (its callers store what it holds: a page's project
// link, the project list); the body is handed on also with an error.
TPAPIClient::Completion objectHandler(ObjectCompletion completion, bool mapServerMessage, const std::string& url,
                                      Expect expect = Expect::Object,
                                      ns::Error missingPayload = projectsError("Missing payload")) {
  return [completion = std::move(completion), mapServerMessage, url, expect, missingPayload = std::move(missingPayload)](
             const rt::Value& object, const std::optional<ns::HTTPResponse>& response,
             const std::optional<ns::Error>& error) {
    std::optional<ns::Error> outcome = error;
    if (!outcome && isEmptyPayload(object)) outcome = missingPayload;
    if (!outcome)
      if (auto why = unusableObject(object, expect)) outcome = badServerResponseError(answerURL(response, url), *why);
    if (outcome && mapServerMessage) outcome = errorWithResponse(*outcome, object);
    if (completion) completion(object, outcome);
  };
}

}  // namespace

std::optional<std::string> objectIdText(const rt::Value& id) {
  if (id.isString() && !id.string().empty()) return id.string();
  if (id.isInt()) return std::to_string(id.intValue());
  return std::nullopt;
}

void getObject(TPAPIClient& client, const std::string& objectId, const std::string& cls, ObjectCompletion completion) {
  const std::string url = TPAPIClient::apiURL("/v2/" + cls + "/" + objectId);
  client.GET(url, rt::Value(), objectHandler(std::move(completion), true, url));
}

void getObjectsOfClass(TPAPIClient& client, const std::string& cls, const std::string& projectId,
                       ObjectCompletion completion) {
  const std::string url = TPAPIClient::apiURL("/v2/projects/" + projectId + "/" + cls);
  client.GET(url, rt::Value(), objectHandler(std::move(completion), true, url));
}

void createProjectWithName(TPAPIClient& client, const std::string& name, const std::optional<std::string>& teamId,
                           ObjectCompletion completion) {
  rt::Value body = rt::Value::dictOf({{"name", name}});
  if (teamId) body.set("team", rt::Value::dictOf({{"type", "teams"}, {"id", *teamId}}));
  const std::string url = TPAPIClient::apiURL("/v2/users/me/projects");
  client.POST(url, body, objectHandler(std::move(completion), true, url, Expect::ObjectWithId), jsonBody());
}

void legacyProjectForPageId(TPAPIClient& client, const std::optional<std::string>& pageId, ObjectCompletion completion) {
  if (!pageId) {
    if (completion) completion(rt::Value(), projectsError("Missing pageID"));
    return;
  }
  const std::string url = TPAPIClient::apiURL("/rpc/get_project");
  client.GET(url, rt::Value::dictOf({{"sketch_page_id", *pageId}}), objectHandler(std::move(completion), false, url));
}

void syncRelease(TPAPIClient& client, const rt::Value& release, ObjectCompletion completion) {
  auto projectId = objectIdText(release["project"]);
  const rt::Value& releaseId = release["id"];
  if (!projectId || !objectIdText(releaseId)) {
    if (completion) completion(rt::Value(), projectsError());
    return;
  }
  rt::Value body = rt::Value::dictOf({{"release", rt::Value::dictOf({{"type", "releases"}, {"id", releaseId}})}});
  // Held: the shared client may be replaced while the requests run.
  auto owner = std::static_pointer_cast<TPAPIClient>(client.shared_from_this());
  client.POST(
      TPAPIClient::apiURL("/v2/projects/" + *projectId + "/project_releases/"), body,
      [owner, projectId = *projectId, completion = std::move(completion)](
          const rt::Value& object, const std::optional<ns::HTTPResponse>&, const std::optional<ns::Error>& error) {
        if (error || object["id"].isNull()) {
          if (completion) completion(rt::Value(), errorWithResponse(error.value_or(projectsError()), object));
          return;
        }
        rt::Value live = rt::Value::dictOf(
            {{"live_project_release", rt::Value::dictOf({{"type", "project_releases"}, {"id", object["id"]}})}});
        const std::string url = TPAPIClient::apiURL("/v2/projects/" + projectId);
        // The project object its caller reads the links from.
        owner->PUT(url, live, objectHandler(completion, true, url, Expect::Object, projectsError()), jsonBody());
      },
      jsonBody());
}

}  // namespace zelto
