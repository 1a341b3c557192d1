/*
 * Uploads bytes in two steps: a POST to the API asks for a signed address, then the bytes go there
 * by PUT, and the completion gets the public address (or the signed one when none came back) or an
 * error. PUT progress is posted as notifications unless the caller asked for quiet, which is
 * recorded in the client's tasks-progress config under a per-upload key until the PUT ends.
 * uploadThumbsForApp runs one quiet, public upload per screen or nested component that has a local
 * thumbnail but no address. It calls its completion once, with the first error if any occurred.
 * Every pending step holds a shared pointer to the client, so the client outlives its requests.
 */
#include "plugin/cloud/signed_upload.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/url_session.h"
#include "plugin/cloud/api_client.h"
#include "plugin/foundation/string_utils.h"
#include "plugin/model/app.h"

namespace zelto {
namespace {

constexpr double kPutTimeout = 60;
// 1u << 20 is 1,048,576 bytes.
constexpr std::size_t kPutAnswerMaxBytes = 1u << 20;
// The same value goes in the POST body and in the PUT header, so the two stay in step.
constexpr const char* kUploadContentType = "text/plain";

// Codes are 407 and 403 for the fixed cases here, and the HTTP status otherwise.
ns::Error uploadError(long code, const std::string& message) {
  return ns::Error(kZeltoServerErrorDomain, code, rt::Value::dictOf({{"message", message}}));
}

// Upload keys are unique for the life of the process, so a quiet flag
// silences its own upload and no other.
std::string newUploadKey() {
  // The atomic counter gives concurrent callers distinct keys; because it is pre-incremented, the
  // first key is "upload-1".
  static std::atomic<std::uint64_t> counter{0};
  return "upload-" + std::to_string(++counter);
}

}  // namespace

// Steps and progress share one notification name; a listener tells them apart by whether the
// dictionary holds "step" or "progress".
void postUploadStep(const std::string& step) {
  ns::NotificationCenter::defaultCenter().post(kNotificationUploadProgressUpdate, nullptr,
                                               rt::Value::dictOf({{"step", step}}));
}

void postUploadProgress(double percent) {
  ns::NotificationCenter::defaultCenter().post(kNotificationUploadProgressUpdate, nullptr,
                                               rt::Value::dictOf({{"progress", percent}}));
}

void uploadToS3WithFilePath(TPAPIClient& client, const std::optional<std::string>& filePath,
                            const std::optional<rt::Value::Bytes>& data, UploadCompletion completion) {
  // This overload and the next default to a private upload with progress notifications on.
  uploadToS3WithFilePath(client, filePath, data, false, false, std::move(completion));
}

void uploadToS3WithFilePath(TPAPIClient& client, const std::optional<std::string>& filePath,
                            const std::optional<rt::Value::Bytes>& data, bool isPublic, UploadCompletion completion) {
  uploadToS3WithFilePath(client, filePath, data, isPublic, false, std::move(completion));
}

void uploadToS3WithFilePath(TPAPIClient& client, const std::optional<std::string>& filePath,
                            const std::optional<rt::Value::Bytes>& data, bool isPublic,
                            bool disableProgressNotification, UploadCompletion completion) {
  // "file.data" is the name sent when only data is given.
  std::string filename = "file.data";
  std::optional<rt::Value::Bytes> bytes = data;
  // A file path takes precedence: the read result replaces data, so an unreadable file leads to
  // the empty-data error even when data was passed.
  if (filePath) {
    filename = pathFileName(*filePath);
    bytes = ns::readFile(*filePath);
  }
  // Missing or zero-length bytes fail with 407 before any request, and the completion runs
  // synchronously.
  if (!bytes || bytes->empty()) {
    if (completion) completion(std::nullopt, uploadError(407, "Data is empty"));
    return;
  }
  rt::Value body = rt::Value::dictOf({{"filename", filename}, {"is_public", isPublic}, {"content_type", kUploadContentType}});
  // Holding the bytes behind a shared pointer means the callback captures a pointer, not a copy of
  // the buffer.
  auto shared = std::make_shared<rt::Value::Bytes>(std::move(*bytes));
  // The upload's later steps hold the client: the shared one may be
  // replaced while they run.
  auto owner = std::static_pointer_cast<TPAPIClient>(client.shared_from_this());
  // The URL is captured so a bad answer can be reported with an address via answerURL, together
  // with the response.
  const std::string url = TPAPIClient::apiURL("/generate_upload_url");
  client.POST(url, body,
              [owner, shared, filename, disableProgressNotification, url, completion = std::move(completion)](
                  const rt::Value& answer, const std::optional<ns::HTTPResponse>& response,
                  const std::optional<ns::Error>& error) {
                // A failed POST goes straight to the completion; no PUT is made.
                if (error) {
                  if (completion) completion(std::nullopt, error);
                  return;
                }
                // Without an address to send the bytes to there is no upload.
                if (!answer["signed_url"].isString() || answer["signed_url"].string().empty()) {
                  if (completion)
                    completion(std::nullopt,
                               badServerResponseError(answerURL(response, url), "the answer holds no signed_url"));
                  return;
                }
                uploadToS3WithData(*owner, std::move(*shared), answer["signed_url"].string(),
                                   stringOrNone(answer["public_url"]), filename, disableProgressNotification,
                                   completion);
              });
}

void uploadToS3WithData(TPAPIClient& client, rt::Value::Bytes data, const std::string& signedUrl,
                        const std::optional<std::string>& publicURLString, const std::string& /*filename*/,
                        bool disableProgressNotification, UploadCompletion completion) {
  ns::URLRequest request;
  request.url = signedUrl;
  request.method = "PUT";
  request.timeoutSeconds = kPutTimeout;
  // The storage's answer is read for its status only.
  request.maxResponseBytes = kPutAnswerMaxBytes;
  // The type the address was signed for; nothing of the client's goes along.
  request.setHeader("Content-Type", kUploadContentType);
  request.body = std::move(data);

  // The quiet flag is set before the task starts, so even the first progress callback sees it.
  const std::string key = newUploadKey();
  if (disableProgressNotification) client.setTasksProgressConfigValue(key, true);
  auto owner = std::static_pointer_cast<TPAPIClient>(client.shared_from_this());
  auto onDone = [owner, key, signedUrl, publicURLString, completion = std::move(completion)](const ns::URLResult& result) {
    // Progress posts run on the main loop before this completion, so the
    // quiet flag has done its work and can go.
    owner->setTasksProgressConfigValue(key, rt::Value());
    std::optional<ns::Error> error;
    // With no response the status is 0, which fails the range check even when no error came back.
    long status = result.response ? result.response->statusCode : 0;
    // 403 is checked first, so a rejected signature gets its own message even if a transport error
    // was also reported. For example, status 404 with no error gives code 404 and "Upload failed
    // with status 404".
    if (status == 403) {
      error = uploadError(403, "Invalid signature");
    } else if (result.error) {
      error = result.error;
    } else if (status < 200 || status >= 300) {
      error = uploadError(status, "Upload failed with status " + std::to_string(status));
    }
    // The quiet flag above is cleared even when there is no completion to call.
    if (!completion) return;
    if (error)
      completion(std::nullopt, error);
    else
      completion(publicURLString.value_or(signedUrl), std::nullopt);
  };
  ns::URLSession::shared().dataTask(std::move(request), std::move(onDone),
                                    [owner, key](std::int64_t sent, std::int64_t total) {
                                      didSendBodyData(*owner, key, sent, total);
                                    });
}

void didSendBodyData(TPAPIClient& client, const std::string& uploadKey, std::int64_t totalBytesSent,
                     std::int64_t totalBytesExpectedToSend) {
  // Quiet uploads post no progress.
  if (client.tasksProgressConfigValue(uploadKey).boolValue()) return;
  // An unknown or zero total would divide by zero, so nothing is posted.
  if (totalBytesExpectedToSend <= 0) return;
  // For example, 512 of 2048 bytes sent posts 25.
  postUploadProgress(static_cast<double>(totalBytesSent) / static_cast<double>(totalBytesExpectedToSend) * 100.0);
}

void uploadThumbsForApp(TPAPIClient& client, const std::shared_ptr<TDModelApp>& app,
                        std::function<void(const std::optional<ns::Error>& error)> completion) {
  // Screens are listed first, then each screen's nested components; null entries are skipped.
  std::vector<TDModelViewPtr> items;
  for (const auto& screen : app->screens)
    if (screen) items.push_back(screen);
  for (const auto& screen : app->screens)
    if (screen)
      for (auto& component : screen->nestedComponents())
        if (component) items.push_back(component);

  // Uploads finish on the main loop while the walk may still run on another
  // thread: the count and the first failure change under one lock, so the
  // completion runs exactly once.
  struct Batch {
    std::mutex mutex;
    std::size_t remaining;
    std::optional<ns::Error> firstError;
    std::function<void(const std::optional<ns::Error>&)> completion;
    void finishOne(const std::optional<ns::Error>& error) {
      std::function<void(const std::optional<ns::Error>&)> done;
      std::optional<ns::Error> outcome;
      {
        std::lock_guard lock(mutex);
        // Only the first error is kept; later ones are dropped.
        if (error && !firstError) firstError = error;
        if (--remaining > 0) return;
        // The completion is moved out under the lock and called after unlocking, so it never runs
        // while the mutex is held, and a second call would find it empty.
        done = std::move(completion);
        outcome = firstError;
      }
      if (done) done(outcome);
    }
  };
  auto batch = std::make_shared<Batch>();
  // Every item calls finishOne exactly once, either from its upload's completion or directly, so
  // the count reaches zero on the last one.
  batch->remaining = items.size();
  batch->completion = std::move(completion);
  // With no items, the completion runs at once with no error.
  if (items.empty()) {
    if (batch->completion) batch->completion(std::nullopt);
    return;
  }
  for (const auto& item : items) {
    // Only items with a local thumbnail and no address yet are uploaded, publicly and quietly; the
    // rest count as done straight away.
    if (item->thumbLocalPath && !item->thumbURLString) {
      uploadToS3WithFilePath(client, item->thumbLocalPath, std::nullopt, true, true,
                             [batch, item](const std::optional<std::string>& url, const std::optional<ns::Error>& error) {
                               // A successful upload stores its address on the item even if
                               // another item failed.
                               if (url) item->thumbURLString = url;
                               batch->finishOne(error);
                             });
    } else {
      batch->finishOne(std::nullopt);
    }
  }
}

}  // namespace zelto
