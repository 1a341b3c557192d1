/*
 * Thin wrappers over the cloud API's app and release calls: each builds its address from
 * TPAPIClient::apiURL, sends one request through the given client and adapts the client's answer
 * to a SitesCompletion or SitesErrorCompletion. The two list fetches share resultsHandler, which
 * passes on only the answer's "results" array and treats a success without one as a failure; the
 * single-app calls pass the whole answer. Error completions come from errorWithResponse, which is
 * given the answer object along with the error.
 */
#include "plugin/cloud/sites_api.h"

#include "plugin/cloud/api_client.h"
#include "plugin/foundation/url_utils.h"

namespace zelto {
namespace {

// JSON encoding with the second option true, used by both list fetches; fetchAppWithAppID passes
// no options at all.
TPRequestOptions authorizedQuery() { return TPRequestOptions{TPBodyEncoding::JSON, true}; }

// A list answer's "results"; a success without them is unusable.
TPAPIClient::Completion resultsHandler(SitesCompletion completion, const std::string& url) {
  // The url is captured so answerOutcome can name the request that failed.
  return [completion = std::move(completion), url](const rt::Value& object,
                                                   const std::optional<ns::HTTPResponse>& response,
                                                   const std::optional<ns::Error>& error) {
    // A missing "results" array counts as a problem even when the transport succeeded, so both
    // cases reach the completion the same way: a null value and an error built from the outcome.
    auto outcome = answerOutcome(
        error, object["results"].isArray() ? std::nullopt : std::optional<std::string>("the answer has no results"),
        response, url);
    if (outcome) return completion(rt::Value(), errorWithResponse(*outcome, object));
    completion(object["results"], std::nullopt);
  };
}

// No trailing slash here: the app itself is "/apps/<id>", its releases "/apps/<id>/releases/".
std::string appURL(const std::string& appId) { return TPAPIClient::apiURL("/apps/" + appId); }

}  // namespace

// A non-dictionary answer, a non-string "message" or an empty one all give nullopt, so a caller
// never gets an empty message.
std::optional<std::string> answerMessage(const rt::Value& answer) {
  if (answer.isDictionary() && answer["message"].isString() && !answer["message"].string().empty())
    return answer["message"].string();
  return std::nullopt;
}

// The page goes in the query as a 64-bit integer; fetchUserAppsWithCompletion always asks for page
// 0.
void fetchUserAppsPage(TPAPIClient& client, long page, SitesCompletion completion) {
  const std::string url = TPAPIClient::apiURL("/apps/");
  client.GET(url, rt::Value::dictOf({{"page", static_cast<std::int64_t>(page)}}),
             resultsHandler(std::move(completion), url), authorizedQuery());
}

void fetchUserAppsWithCompletion(TPAPIClient& client, SitesCompletion completion) {
  fetchUserAppsPage(client, 0, std::move(completion));
}

void fetchReleasesForAppId(TPAPIClient& client, const std::string& appId, long page, SitesCompletion completion) {
  const std::string url = appURL(appId) + "/releases/";
  client.GET(url, rt::Value::dictOf({{"page", static_cast<std::int64_t>(page)}}),
             resultsHandler(std::move(completion), url), authorizedQuery());
}

void fetchReleasesForAppId(TPAPIClient& client, const std::string& appId, SitesCompletion completion) {
  fetchReleasesForAppId(client, appId, 0, std::move(completion));
}

void fetchAppWithAppID(TPAPIClient& client, const std::string& appId, SitesCompletion completion) {
  client.GET(appURL(appId), rt::Value(),
             [completion = std::move(completion)](const rt::Value& object, const std::optional<ns::HTTPResponse>&,
                                                  const std::optional<ns::Error>& error) {
               if (error) return completion(rt::Value(), errorWithResponse(*error, object));
               completion(object, std::nullopt);
             });
}

// A null params value is sent as an empty dictionary so the form body always exists; the answer
// object reaches the completion even on failure, beside the error.
void editAppWithID(TPAPIClient& client, const std::string& appId, const rt::Value& params, SitesCompletion completion) {
  client.PUT(
      appURL(appId), params.isNull() ? rt::Value(rt::Value::Dictionary{}) : params,
      [completion = std::move(completion)](const rt::Value& object, const std::optional<ns::HTTPResponse>&,
                                           const std::optional<ns::Error>& error) {
        completion(object, error ? std::optional<ns::Error>(errorWithResponse(*error, object)) : std::nullopt);
      },
      TPRequestOptions{TPBodyEncoding::Form, false});
}

// The answer body is ignored; only the client's error is passed on.
void deleteAppWithID(TPAPIClient& client, const std::string& appId, SitesErrorCompletion completion) {
  client.Delete(appURL(appId), rt::Value(),
                [completion = std::move(completion)](const rt::Value&, const std::optional<ns::HTTPResponse>&,
                                                     const std::optional<ns::Error>& error) { completion(error); });
}

void deleteAllReleasesWithCompletion(TPAPIClient& client, SitesErrorCompletion completion) {
  client.Delete(TPAPIClient::apiURL("/releases/"), rt::Value(),
                [completion = std::move(completion)](const rt::Value&, const std::optional<ns::HTTPResponse>&,
                                                     const std::optional<ns::Error>& error) { completion(error); });
}

// The stored token is applied before the POST; without a slug the body is an empty dictionary.
void checkSlug(TPAPIClient& client, const std::optional<std::string>& slug,
               std::function<void(const std::optional<std::string>&, const std::optional<ns::Error>&)> completion) {
  client.authorizeFromStoredToken();
  rt::Value params = rt::Value::Dictionary{};
  if (slug) params.set("slug", *slug);
  client.POST(
      TPAPIClient::apiURL("/check_slug"), params,
      [completion = std::move(completion)](const rt::Value& object, const std::optional<ns::HTTPResponse>&,
                                           const std::optional<ns::Error>& error) {
        if (!completion) return;
        // A success needs a string "slug". Otherwise a server "message" wins over the client's
        // error and becomes a "com.zeltoapp" 400; with neither, the client's error is passed as it
        // is, which is nullopt when the request succeeded but held no slug.
        if (!error && object["slug"].isString()) return completion(object["slug"].string(), std::nullopt);
        if (auto message = answerMessage(object)) {
          return completion(std::nullopt,
                            ns::Error(kZeltoServerErrorDomain, 400, rt::Value::dictOf({{"message", *message}})));
        }
        completion(std::nullopt, error);
      },
      jsonBody());
}

}  // namespace zelto
