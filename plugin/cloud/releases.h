#pragma once
// Publishing an exported page as a release of its cloud project: the
// thumbnails, then the model (which carries their addresses), and the
// zipped assets alongside, all through signed uploads; once all three have
// succeeded, one release request. The release's links go into the app's
// links record before the completion runs.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/value.h"

namespace zelto {

class TDModelApp;
class TPAPIClient;

// Called on the main thread. The completion runs once, on the main run
// loop: with the release answer, or with no result and the first error of
// any step (the steps still running then finish and their outcomes are
// dropped; no release is made). The app is changed in place: view names
// made distinct, thumbnail addresses, links and the server's app record.
// `platform` is the caller's export platform; no request carries it.
void createReleaseForApp(TPAPIClient& client, const std::shared_ptr<TDModelApp>& app,
                         const std::optional<std::string>& assetsPath, int platform, const std::string& projectId,
                         const std::optional<std::string>& projectName,
                         std::function<void(const rt::Value& release, const std::optional<ns::Error>& error)> completion);

// Why a success answer to a release request is no release, or nullopt when
// it is one: it holds a "short_id" (the share link is made of it), and its
// "original_app", when it has one, is a record. A project release also holds
// its "id"; the first-generation road's answer need not.
enum class ReleaseIdCheck { Required, NotRequired };
std::optional<std::string> unusableReleaseAnswer(const rt::Value& answer, ReleaseIdCheck id);

// "[<name>] " before every stage text, or nothing without a project name.
std::string uploadStepPrefix(const std::optional<std::string>& projectName);

// Writes the app's JSON to a new <tempLib>/<UUID>.model and answers its
// path. When the app cannot be encoded or the file written, nothing is
// there: its upload then fails with "Data is empty".
std::string writeModelFile(TDModelApp& app);

}  // namespace zelto
