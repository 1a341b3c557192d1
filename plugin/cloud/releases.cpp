#include "plugin/cloud/releases.h"

#include "platform/foundation/file_manager.h"
#include "platform/foundation/run_loop.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/assets_package.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/signed_upload.h"
#include "plugin/foundation/config.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/foundation/temp_lib.h"
#include "plugin/model/app.h"

namespace zelto {
namespace {

using ReleaseCompletion = std::function<void(const rt::Value& release, const std::optional<ns::Error>& error)>;

// One publishing call, shared by its steps. Every field is read and written
// on the main run loop only: each step hands its outcome there, so the join
// sees one outcome at a time.
struct Publishing : std::enable_shared_from_this<Publishing> {
  // Held: the shared client may be replaced while the steps run.
  std::shared_ptr<TPAPIClient> client;
  std::shared_ptr<TDModelApp> app;
  std::string projectId;
  std::string prefix;
  std::optional<ns::Error> firstError;
  ReleaseCompletion completion;
  bool thumbnailsDone = false;
  bool modelDone = false;
  bool assetsDone = false;
  std::optional<std::string> modelFilePath;
  std::optional<std::string> assetsPackagePath;

  void thumbnailsFinished(const std::optional<ns::Error>& error);
  void startModelStep(std::shared_ptr<TDModelApp> copy);
  void startAssetsStep(const std::string& assetsPath);
  // Each step's outcome, with the flag it sets.
  void report(bool Publishing::*flag, const std::optional<ns::Error>& error);
  void join(const std::optional<ns::Error>& error);
  void requestRelease();
  void releaseAnswered(const rt::Value& answer, const std::optional<ns::Error>& error);
};

// Hands a step's outcome to the main run loop, whichever thread reports it.
void onMain(std::function<void()> block) { ns::RunLoop::main().async(std::move(block)); }

void Publishing::report(bool Publishing::*flag, const std::optional<ns::Error>& error) {
  onMain([self = shared_from_this(), flag, error] {
    self.get()->*flag = !error;
    self->join(error);
  });
}

void Publishing::thumbnailsFinished(const std::optional<ns::Error>& error) {
  onMain([self = shared_from_this(), error] {
    self->thumbnailsDone = !error;
    self->join(error);
    if (error) return;
    // Taken now: the model carries the thumbnail addresses just written, and
    // later edits of the app on the main thread do not reach the upload.
    auto copy = std::dynamic_pointer_cast<TDModelApp>(self->app->copy());
    if (!copy) {
      self->report(&Publishing::modelDone, ns::Error(kZeltoServerErrorDomain, 407,
                                                     rt::Value::dictOf({{"message", "Data is empty"}})));
      return;
    }
    ns::dispatchGlobal([self, copy] { self->startModelStep(copy); });
  });
}

void Publishing::startModelStep(std::shared_ptr<TDModelApp> copy) {
  std::string path = writeModelFile(*copy);
  onMain([self = shared_from_this(), path] { self->modelFilePath = path; });
  uploadToS3WithFilePath(*client, path, std::nullopt,
                         [self = shared_from_this(), path](const std::optional<std::string>&,
                                                           const std::optional<ns::Error>& error) {
                           ns::removeItem(path);
                           self->report(&Publishing::modelDone, error);
                         });
}

void Publishing::startAssetsStep(const std::string& assetsPath) {
  ns::Error zipError;
  auto package = createZipFileForLibPath(*client, assetsPath, projectId, *app, &zipError);
  if (!package) {
    report(&Publishing::assetsDone, zipError);
    return;
  }
  onMain([self = shared_from_this(), package] { self->assetsPackagePath = package; });
  uploadToS3WithFilePath(*client, package, std::nullopt,
                         [self = shared_from_this(), package = *package](const std::optional<std::string>&,
                                                                         const std::optional<ns::Error>& error) {
                           ns::removeItem(package);
                           self->report(&Publishing::assetsDone, error);
                         });
}

void Publishing::join(const std::optional<ns::Error>& error) {
  if (firstError) return;
  if (error) {
    firstError = error;
    auto done = std::move(completion);
    completion = nullptr;
    if (done) done(rt::Value(), error);
    return;
  }
  // Each flag is set once, so this holds for exactly one outcome.
  if (thumbnailsDone && modelDone && assetsDone) requestRelease();
}

void Publishing::requestRelease() {
  postUploadStep(prefix + kUploadStepWrappingUp);
  rt::Value body = rt::Value::Dictionary{};
  if (modelFilePath) body.set("model_file_name", pathFileName(*modelFilePath));
  if (assetsPackagePath) body.set("assets_file_name", pathFileName(*assetsPackagePath));
  if (auto home = app->homepageVarId()) body.set("homepage_slug", *home);
  if (app->sketchPluginVersion) body.set("sketch_plugin_version", *app->sketchPluginVersion);
  const std::string url = TPAPIClient::apiURL("/v2/projects/" + projectId + "/releases/");
  client->POST(
      url, body,
      [self = shared_from_this(), url](const rt::Value& answer, const std::optional<ns::HTTPResponse>& response,
                                       const std::optional<ns::Error>& error) {
        // A success status with a body that is no release is the
        // server's failure: nothing of it is taken.
        auto unusable = error ? std::nullopt : unusableReleaseAnswer(answer, ReleaseIdCheck::Required);
        auto outcome = answerOutcome(error, unusable, response, url);
        self->releaseAnswered(outcome ? rt::Value() : answer, outcome);
      },
      TPRequestOptions{TPBodyEncoding::JSON, true});
}

void Publishing::releaseAnswered(const rt::Value& answer, const std::optional<ns::Error>& error) {
  auto done = std::move(completion);
  completion = nullptr;
  if (error) {
    if (done) done(rt::Value(), error);
    return;
  }
  postUploadStep(prefix + kUploadStepFinished);
  auto& links = *app->links;
  links.lastReleaseShortID = stringOrNone(answer["short_id"]);
  app->fillMetadata(answer["original_app"]);
  links.lastCodeStarlaneReleaseLink = stringOrNone(answer["web_url"]);
  // A record without a slug has no site address to point at.
  links.lastCodeStarlaneSlugLink =
      app->slug ? std::optional(config::value(config::kHostedSitesURL) + "/" + *app->slug) : std::nullopt;
  links.lastCodeExportID = stringOrNone(answer["code_generation_id"]);
  links.lastCodeExportLinkValid = true;
  if (done) done(answer, std::nullopt);
}

}  // namespace

std::optional<std::string> unusableReleaseAnswer(const rt::Value& answer, ReleaseIdCheck id) {
  if (!answer.isDictionary()) return "the release answer is not an object";
  if (id == ReleaseIdCheck::Required && !objectIdText(answer["id"])) return "the release answer has no id";
  if (!answer["short_id"].isString() || answer["short_id"].string().empty())
    return "the release answer has no short id";
  if (!answer["original_app"].isNull() && !answer["original_app"].isDictionary())
    return "the release answer's original_app is not a record";
  return std::nullopt;
}

std::string uploadStepPrefix(const std::optional<std::string>& projectName) {
  return projectName ? "[" + *projectName + "] " : std::string();
}

void createReleaseForApp(TPAPIClient& client, const std::shared_ptr<TDModelApp>& app,
                         const std::optional<std::string>& assetsPath, int /*platform*/, const std::string& projectId,
                         const std::optional<std::string>& projectName, ReleaseCompletion completion) {
  client.authorizeFromStoredToken();
  auto publishing = std::make_shared<Publishing>();
  publishing->client = std::static_pointer_cast<TPAPIClient>(client.shared_from_this());
  publishing->app = app;
  publishing->projectId = projectId;
  publishing->prefix = uploadStepPrefix(projectName);
  publishing->completion = std::move(completion);
  publishing->assetsDone = !assetsPath;
  app->enforceChildrenNamesDistinctFromParents();
  postUploadStep(publishing->prefix + kUploadStepDesign);
  uploadThumbsForApp(client, app, [publishing](const std::optional<ns::Error>& error) {
    publishing->thumbnailsFinished(error);
  });
  // The assets go alongside: nothing but the release request waits for them.
  if (assetsPath) ns::dispatchGlobal([publishing, path = *assetsPath] { publishing->startAssetsStep(path); });
}

std::string writeModelFile(TDModelApp& app) {
  const std::string path = tempLib() + "/" + uuidString() + ".model";
  // Into the user's own folder only, readable by the user alone; otherwise
  // nothing is written and the upload finds no data.
  if (!ensureTempLib()) return path;
  if (auto json = app.toJson()) ns::writeFileAtomically(path, *json, 0600);
  return path;
}

}  // namespace zelto
