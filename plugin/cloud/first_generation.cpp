/*
 * Runs the publishing road as a chain of asynchronous steps: an optional asset zip is built,
 * thumbnails go up, then the model file and then the zip, the app record is saved, and a release
 * is requested whose answer fills the app's links. One SharePublishing object carries the state.
 * Each step's callback holds it through shared_from_this and starts the next step, and any failure
 * ends the chain through finish. The record helper retries a forgotten record as a new one. The
 * code-package and GIF-link calls are separate requests on the same client.
 */
#include "plugin/cloud/first_generation.h"

#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/assets_package.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/releases.h"
#include "plugin/cloud/signed_upload.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/foundation/url_utils.h"
#include "plugin/model/app.h"

namespace zelto {
namespace {

// Seconds, passed as the code generation request's time-out, which is 100 minutes.
constexpr double kGenerateCodeTimeout = 6000;

// Completions of this road reach the caller on the main run loop, whichever
// queue the failing or final step ran on.
void onMainNow(std::function<void()> block) {
  // On the main thread the block runs at once, inside the caller. Elsewhere it is queued on the
  // main run loop, so the caller cannot rely on it having run when this returns.
  if (ns::isMainThread())
    block();
  else
    ns::RunLoop::main().async(std::move(block));
}

// One publishing call; its steps run strictly one after the other.
struct SharePublishing : std::enable_shared_from_this<SharePublishing> {
  // Held: the shared client may be replaced while the steps run.
  std::shared_ptr<TPAPIClient> client;
  // The live model: the steps write its id, links and metadata.
  std::shared_ptr<TDModelApp> app;
  std::shared_ptr<TDModelApp> copy;  // read for the record's texts
  // Set when assets are to be packaged. packagePath is the zip built from it, and it is cleared
  // once that zip is uploaded or removed.
  std::optional<std::string> assetsPath;
  std::optional<std::string> packagePath;
  // Both are sent with the release request. platform holds the raw TPReleasePlatform value.
  bool enableCodeGeneration = false;
  unsigned platform = 0;
  // Moved out when called, so at most one result reaches the caller.
  ShareableLinkCompletion completion;

  void packAndUploadThumbnails();
  void uploadModel();
  void uploadAssets(rt::Value record);
  void saveRecord(const rt::Value& record);
  void requestRelease();
  void releaseAnswered(const rt::Value& answer, const std::optional<ns::Error>& error);
  void finish(const ns::Error& error);
};

// Removes any package still on disk, then calls the completion on the main run loop with only the
// error set. The captured self keeps the object alive until that block runs. Because the
// completion is moved out, a second finish calls nothing.
void SharePublishing::finish(const ns::Error& error) {
  // A package that never went up is not left behind.
  if (packagePath) ns::removeItem(*packagePath);
  onMainNow([self = shared_from_this(), error] {
    if (auto done = std::move(self->completion)) done(std::nullopt, rt::Value(), rt::Value(), error);
  });
}

// When assets are given, the zip is built first. A failed zip ends the road before any upload
// starts.
void SharePublishing::packAndUploadThumbnails() {
  if (assetsPath) {
    ns::Error zipError;
    packagePath = createZipFileForLibPath(*client, *assetsPath, *app, &zipError);
    if (!packagePath) return finish(zipError);
  }
  // A thumbnail that failed keeps no address and is tried again next time;
  // the release goes on without it.
  uploadThumbsForApp(*client, app, [self = shared_from_this()](const std::optional<ns::Error>&) {
    // The thumbnail result is ignored. The model step is sent to a global queue instead of running
    // on the thread that delivered the callback.
    ns::dispatchGlobal([self] { self->uploadModel(); });
  });
}

void SharePublishing::uploadModel() {
  // The app itself, so the thumbnail addresses just written go along.
  std::string path = writeModelFile(*app);
  // Announces the design step before its upload begins.
  postUploadStep(kUploadStepDesign);
  uploadToS3WithFilePath(*client, path, std::nullopt,
                         [self = shared_from_this(), path](const std::optional<std::string>&,
                                                           const std::optional<ns::Error>& error) {
                           // The temporary model file is removed whether or not the upload worked.
                           ns::removeItem(path);
                           if (error) return self->finish(*error);
                           // Version, name and the optional repository and page fields come from
                           // the copy. The file name is that of the model file just uploaded.
                           const TDModelApp& copy = *self->copy;
                           rt::Value record = rt::Value::dictOf({{"version", copy.appVersion},
                                                                 {"name", copy.name},
                                                                 {"model_file_name", pathFileName(path)},
                                                                 {"is_mirroring", false}});
                           // The repository fields go only as a pair; one without the other sends
                           // neither.
                           if (copy.githubRepoOwner && copy.githubRepoName) {
                             record.set("github_repo_owner", *copy.githubRepoOwner);
                             record.set("github_repo_name", *copy.githubRepoName);
                           }
                           if (copy.sketchPageID) record.set("sketch_page_id", *copy.sketchPageID);
                           // With a package, the record waits for the asset upload, which adds its
                           // own fields. Without one, the record is saved as it is.
                           if (self->packagePath)
                             self->uploadAssets(std::move(record));
                           else
                             self->saveRecord(record);
                         });
}

// Takes the record by value so the mutable callback can extend it with the asset fields.
void SharePublishing::uploadAssets(rt::Value record) {
  postUploadStep(kUploadStepAssets);
  const std::string package = *packagePath;
  uploadToS3WithFilePath(*client, package, std::nullopt,
                         [self = shared_from_this(), package, record](const std::optional<std::string>&,
                                                                      const std::optional<ns::Error>& error) mutable {
                           // The package is removed and forgotten before the error check, so a
                           // later finish does not try to remove it again.
                           ns::removeItem(package);
                           self->packagePath.reset();
                           if (error) return self->finish(*error);
                           record.set("assets_file_name", pathFileName(package));
                           // is_component is sent only when true, while is_private is always sent.
                           if (self->app->isComponent) record.set("is_component", true);
                           record.set("is_private", self->app->isPrivate);
                           self->saveRecord(record);
                         });
}

void SharePublishing::saveRecord(const rt::Value& record) {
  // The live app receives the id, and the copy travels along to the record helper.
  updateOrCreateApp(*client, app, copy, record, [self = shared_from_this()](const std::optional<ns::Error>& error) {
    if (error) return self->finish(*error);
    // Without an id there is nothing to release; saying so beats a silent
    // completion that the caller would read as neither success nor failure.
    if (!self->app->appID)
      return self->finish(ns::Error::withDescription(kTPAPIClientErrorDomain, kMissingAppIDErrorCode, "Missing app ID"));
    self->requestRelease();
  });
}

void SharePublishing::requestRelease() {
  // Dereferences appID, which the saveRecord callback has just checked.
  rt::Value body = rt::Value::dictOf({{"original_app", rt::Value::dictOf({{"id", *app->appID}})}});
  // The homepage and plugin-version fields are added only when present. The platform is sent as a
  // 64-bit integer.
  if (auto home = app->homepageVarId()) body.set("homepage_var_id", *home);
  if (app->sketchPluginVersion) body.set("sketch_plugin_version", *app->sketchPluginVersion);
  body.set("enable_code_generation", enableCodeGeneration);
  body.set("platform", static_cast<std::int64_t>(platform));
  postUploadStep(kUploadStepWrappingUp);
  const std::string url = TPAPIClient::apiURL("/releases/");
  client->POST(
      url, body,
      [self = shared_from_this(), url](const rt::Value& answer, const std::optional<ns::HTTPResponse>& response,
                                       const std::optional<ns::Error>& error) {
        // A success status with a body that is no release is the
        // server's failure: no link is written or marked valid.
        auto unusable = error ? std::nullopt : unusableReleaseAnswer(answer, ReleaseIdCheck::NotRequired);
        // answerOutcome folds the transport error, the unusable-answer finding, the response and
        // the URL into the one optional error that releaseAnswered acts on.
        self->releaseAnswered(answer, answerOutcome(error, unusable, response, url));
      },
      jsonBody());
}

void SharePublishing::releaseAnswered(const rt::Value& answer, const std::optional<ns::Error>& error) {
  if (error) return finish(*error);
  postUploadStep(kUploadStepFinished);
  // Read once so the same value goes into lastCodeExportID and to the completion.
  const rt::Value& codeGenerationId = answer["code_generation_id"];
  auto shortId = stringOrNone(answer["short_id"]);
  // For example, short_id "ab12" gives the maker site's address plus "/r/ab12". A missing short_id
  // still yields a link ending in "/r/", which is stored and marked valid.
  std::string shareLink = config::value(config::kMakerSiteURL) + "/r/" + shortId.value_or("");
  // links is dereferenced without a check, so the app must carry a links object.
  auto& links = *app->links;
  links.lastReleaseShortID = shortId;
  links.lastShareLink = shareLink;
  links.lastShareLinkValid = true;
  app->fillMetadata(answer["original_app"]);
  // For example, with code generation off and platform 2 (HandOff), the code links are still
  // recorded, but the link handed on below is the share link.
  const bool codeLinks = enableCodeGeneration || platform == static_cast<unsigned>(TPReleasePlatform::HandOff);
  if (codeLinks) {
    links.lastCodeStarlaneReleaseLink = stringOrNone(answer["web_url"]);
    // The slug link exists only when the app has a slug after fillMetadata has run.
    links.lastCodeStarlaneSlugLink =
        app->slug ? std::optional(config::value(config::kHostedSitesURL) + "/" + *app->slug) : std::nullopt;
    links.lastCodeExportID = objectIdText(codeGenerationId);
    links.lastCodeExportLinkValid = true;
  }
  // With code generation, the link handed on is the release's web_url, which may be absent.
  // Otherwise it is the share link.
  std::optional<std::string> link = enableCodeGeneration ? stringOrNone(answer["web_url"]) : std::optional(shareLink);
  // As in finish, the completion is moved out so it runs once.
  if (auto done = std::move(completion)) done(link, codeGenerationId, answer, std::nullopt);
}

}  // namespace

// Builds the publishing state and starts it on a global queue, so this returns before any step
// runs.
void generateShareableLinkForApp(TPAPIClient& client, const std::shared_ptr<TDModelApp>& app,
                                 const std::optional<std::string>& assetsPath, bool enableCodeGeneration,
                                 unsigned platform, ShareableLinkCompletion completion) {
  // Loads the stored token into the client before any request is made.
  client.authorizeFromStoredToken();
  // Child names are adjusted on the live app before the copy is taken, so both carry the adjusted
  // names.
  app->enforceChildrenNamesDistinctFromParents();
  auto publishing = std::make_shared<SharePublishing>();
  // The client must already be owned by a shared_ptr, because it is held through shared_from_this
  // for the whole road.
  publishing->client = std::static_pointer_cast<TPAPIClient>(client.shared_from_this());
  publishing->app = app;
  publishing->copy = std::dynamic_pointer_cast<TDModelApp>(app->copy());
  publishing->assetsPath = assetsPath;
  publishing->enableCodeGeneration = enableCodeGeneration;
  publishing->platform = platform;
  publishing->completion = std::move(completion);
  // If copy() yields no TDModelApp, the live app supplies the record's texts instead.
  if (!publishing->copy) publishing->copy = app;
  ns::dispatchGlobal([publishing] { publishing->packAndUploadThumbnails(); });
}

// Retries at most once: the 404 branch clears the id, so the nested call takes the POST branch.
void updateOrCreateApp(TPAPIClient& client, const std::shared_ptr<TDModelApp>& app,
                       const std::shared_ptr<TDModelApp>& immutableCopy, const rt::Value& params,
                       std::function<void(const std::optional<ns::Error>& error)> completion) {
  // Held so that the nested call after a 404 still has a client.
  auto owner = std::static_pointer_cast<TPAPIClient>(client.shared_from_this());
  if (app->appID) {
    client.PUT(TPAPIClient::apiURL("/apps/" + *app->appID), params,
               [owner, app, immutableCopy, params, completion = std::move(completion)](
                   const rt::Value&, const std::optional<ns::HTTPResponse>&, const std::optional<ns::Error>& error) {
                 // The server forgot the record: make a new one.
                 if (error && error->code == 404) {
                   app->appID.reset();
                   updateOrCreateApp(*owner, app, immutableCopy, params, completion);
                   return;
                 }
                 // Any other error, or none, goes straight to the completion.
                 if (completion) completion(error);
               },
               jsonBody());
    return;
  }
  const std::string url = TPAPIClient::apiURL("/apps/");
  client.POST(
      url, params,
      [app, url, completion = std::move(completion)](const rt::Value& answer,
                                                     const std::optional<ns::HTTPResponse>& response,
                                                     const std::optional<ns::Error>& error) {
        if (error) {
          if (completion) completion(error);
          return;
        }
        // The new record's id is the one thing this answer gives; a
        // success without it is the server's failure.
        auto id = objectIdText(answer["id"]);
        // An id that objectIdText cannot turn into text fails the call with a bad-server-response
        // error that names the answer's URL.
        if (!id) {
          if (completion)
            completion(badServerResponseError(answerURL(response, url), "the app record answer has no id"));
          return;
        }
        // Only a successful answer that carries an id changes the app.
        app->appID = id;
        if (completion) completion(std::nullopt);
      },
      jsonBody());
}

void generateWebCode(TPAPIClient& client, const std::string& codeGenerationId, bool email,
                     std::function<void(const std::optional<std::string>& downloadURL,
                                        const std::optional<ns::Error>& error)> completion) {
  // Chooses the e-mail or web endpoint and sends only the code generation id, as JSON, with the
  // long time-out.
  client.POST(TPAPIClient::apiURL(email ? "/public/generate_code/email" : "/public/generate_code/web"),
              rt::Value::dictOf({{"code_generation_id", codeGenerationId}}),
              [completion = std::move(completion)](const rt::Value& answer, const std::optional<ns::HTTPResponse>&,
                                                   const std::optional<ns::Error>& error) {
                // Nothing is done when no completion is given.
                if (!completion) return;
                // On error, the answer is folded into the error passed on. On success,
                // download_url may still be absent.
                if (error)
                  completion(std::nullopt, errorWithResponse(*error, answer));
                else
                  completion(stringOrNone(answer["download_url"]), std::nullopt);
              },
              TPRequestOptions{TPBodyEncoding::JSON, false, kGenerateCodeTimeout});
}

void generateShareGIFURLWithLocalGIFURL(
    TPAPIClient& client, const std::string& localGIFURL,
    std::function<void(const std::optional<std::string>& shareURL, const std::optional<ns::Error>& error)> completion) {
  const std::string prefix = "file://";
  std::string path = localGIFURL.starts_with(prefix) ? localGIFURL.substr(prefix.size()) : localGIFURL;
  // Keeps the client alive for the second request, which is made from inside the upload callback.
  auto owner = std::static_pointer_cast<TPAPIClient>(client.shared_from_this());
  // Every result passes through done, so it reaches the completion on the main run loop.
  auto done = [completion = std::move(completion)](std::optional<std::string> url, std::optional<ns::Error> error) {
    onMainNow([completion, url, error] {
      if (completion) completion(url, error);
    });
  };
  uploadToS3WithFilePath(client, path, std::nullopt, true,
                         [owner, done](const std::optional<std::string>& url, const std::optional<ns::Error>& error) {
                           if (error) return done(std::nullopt, error);
                           // Dereferences the uploaded address, so the upload must give one
                           // whenever it reports no error.
                           owner->POST(TPAPIClient::apiURL("/gifs/"), rt::Value::dictOf({{"gif_url", *url}}),
                                       [done](const rt::Value& answer, const std::optional<ns::HTTPResponse>&,
                                              const std::optional<ns::Error>& postError) {
                                         if (postError) return done(std::nullopt, postError);
                                         // A success without a url string hands on neither a link
                                         // nor an error.
                                         done(stringOrNone(answer["url"]), std::nullopt);
                                       },
                                       jsonBody());
                         });
}

}  // namespace zelto
