#pragma once
// Files to the maker's storage: the API server signs an upload address for
// the file, and the bytes go there with a PUT of their own, carrying none of
// the client's headers. Upload progress and the publishing stages are posted
// as `kNotificationUploadProgressUpdate`.
//
// Completions of uploads run on the main run loop, except the "Data is
// empty" refusal, which runs at once on the caller's thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace zelto {

class TDModelApp;
class TPAPIClient;

// Posted with no object and exactly one of "progress" (0 to 100, a double:
// the current upload's body sent so far) or "step" (the stage reached).
inline constexpr const char* kNotificationUploadProgressUpdate = "kNotificationUploadProgressUpdate";

// The stage texts of the publishing pipelines.
inline constexpr const char* kUploadStepDesign = "Uploading design...";
inline constexpr const char* kUploadStepAssets = "Uploading assets...";
inline constexpr const char* kUploadStepWrappingUp = "Wrapping up...";
inline constexpr const char* kUploadStepFinished = "Upload finished";

void postUploadStep(const std::string& step);
void postUploadProgress(double percent);

// (address of the stored file, error): exactly one is set.
using UploadCompletion = std::function<void(const std::optional<std::string>& url, const std::optional<ns::Error>& error)>;

// From a file (its name is the path's last component) or from bytes (named
// "file.data"). Without bytes the completion gets, at once, "com.zeltoapp"
// 407 with "message" = "Data is empty", and nothing is sent.
// Private, with progress:
void uploadToS3WithFilePath(TPAPIClient& client, const std::optional<std::string>& filePath,
                            const std::optional<rt::Value::Bytes>& data, UploadCompletion completion);
void uploadToS3WithFilePath(TPAPIClient& client, const std::optional<std::string>& filePath,
                            const std::optional<rt::Value::Bytes>& data, bool isPublic, UploadCompletion completion);
// `disableProgressNotification` silences this upload's "progress" posts.
void uploadToS3WithFilePath(TPAPIClient& client, const std::optional<std::string>& filePath,
                            const std::optional<rt::Value::Bytes>& data, bool isPublic,
                            bool disableProgressNotification, UploadCompletion completion);

// The PUT alone. Only a 2xx answer stores the file: 403 is "Invalid
// signature" ("com.zeltoapp" 403), any other status an error of that domain
// with the status as its code, a transport failure the transfer's own error.
// On success the completion gets the public address when there is one,
// else the signed address.
void uploadToS3WithData(TPAPIClient& client, rt::Value::Bytes data, const std::string& signedUrl,
                        const std::optional<std::string>& publicURLString, const std::string& filename,
                        bool disableProgressNotification, UploadCompletion completion);

// Progress of the upload known to the client's `tasksProgressConfig` as
// `uploadKey`: posts the percentage unless that upload is quiet.
void didSendBodyData(TPAPIClient& client, const std::string& uploadKey, std::int64_t totalBytesSent,
                     std::int64_t totalBytesExpectedToSend);

// Uploads, public and quiet and all at once, the thumbnails of the app's
// screens and their nested components that have a local image and no
// address yet, writing each address into `thumbURLString`. The completion
// runs once, after the last upload, with the first failure (nullopt when
// all succeeded); with nothing to upload it runs during the call.
void uploadThumbsForApp(TPAPIClient& client, const std::shared_ptr<TDModelApp>& app,
                        std::function<void(const std::optional<ns::Error>& error)> completion);

}  // namespace zelto
