// Arbitrary bytes as what the cloud answers the client: the first byte
// picks a call (accounts, projects and their lists, hosted sites, chat,
// uploads, publishing, the updater's versions file), the second the status
// and the body's type, and the rest is the body every request of the call
// gets. The answers come from an in-process protocol, not from a socket.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/foundation/ed25519.h"
#include "platform/foundation/digest.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_protocol.h"
#include "platform/foundation/url_session.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/auth.h"
#include "plugin/cloud/chat_manager.h"
#include "plugin/cloud/first_generation.h"
#include "plugin/cloud/my_exports_controller.h"
#include "plugin/cloud/plugin_updater.h"
#include "plugin/cloud/projects.h"
#include "plugin/cloud/releases.h"
#include "plugin/cloud/select_project_controller.h"
#include "plugin/cloud/signed_upload.h"
#include "plugin/cloud/sites_api.h"
#include "plugin/cloud/user.h"
#include "plugin/foundation/test_reset.h"
#include "plugin/model/app.h"

namespace {

using namespace zelto;

constexpr const char* kCloud = "https://cloud.fuzz.test";

// The status, content type and body that answerRequest hands back for every request made while one
// input runs; the body is the same for each request of the call, including those that completions
// make later.
struct Answer {
  long status = 200;
  std::string contentType;
  std::string body;
};

// A function-local static, so LLVMFuzzerTestOneInput can replace the answer per input while
// answerRequest reads it at request time.
Answer& current() {
  static Answer answer;
  return answer;
}

// Builds a response from current() alone, echoing only the request's address, so one input decides
// every answer.
std::optional<ns::URLResult> answerRequest(const ns::URLRequest& request) {
  ns::URLResult result;
  ns::HTTPResponse response;
  response.statusCode = current().status;
  response.url = request.url;
  // An empty type sends no content-type header at all, which the last entry of kTypes selects.
  if (!current().contentType.empty()) response.headers["content-type"] = current().contentType;
  result.response = response;
  result.data = rt::Value::Bytes(current().body.begin(), current().body.end());
  return result;
}

// Waits until every request the call made has been answered and every
// completion has run, following the requests that completions make.
void settle() {
  // Each round waits for the shared session to go idle, then runs main run-loop turns until none
  // is left; a round that ran nothing ends the wait. The cap of 64 rounds bounds completions that
  // keep making new requests.
  for (int round = 0; round < 64; ++round) {
    ns::URLSession::shared().waitUntilIdle(10);
    bool ran = false;
    while (ns::RunLoop::main().runTurn()) ran = true;
    if (!ran) return;
  }
}

// The second input byte indexes both tables: its low three bits pick the status, and bits 3 and 4
// pick the type. For example, 0x9A (154) gives 154 % 8 = 2, so 204; (154 >> 3) % 4 = 3, so no
// content type; bit 7 is set, so a token is stored.
const long kStatuses[] = {200, 201, 204, 400, 401, 403, 404, 500};
const char* const kTypes[] = {"application/json", "application/json; charset=utf-8", "text/html", ""};

// Anything but an array is ignored; otherwise each record's preview address and both dates are
// read, so fuzzed records are parsed past the call itself.
void readList(const rt::Value& list) {
  if (!list.isArray()) return;
  for (const auto& record : list.array()) {
    previewAddress(record);
    localDateText(record["created_at"]);
    localDateText(record["updated_at"]);
  }
}

// The completion shared by calls that give back a value; the error is dropped and only the value
// is read.
auto resultDone() {
  return [](const rt::Value& result, const std::optional<ns::Error>&) { readList(result); };
}

using Call = std::function<void(TPAPIClient&)>;

// Built once and indexed by the first input byte modulo its 29 entries, so indices 0 to 23 get
// nine byte values each and 24 to 28 get eight.
const std::vector<Call>& calls() {
  static const std::vector<Call> table = {
      [](TPAPIClient& c) { fetchUserAppsPage(c, 0, resultDone()); },
      [](TPAPIClient& c) { fetchReleasesForAppId(c, "42", resultDone()); },
      [](TPAPIClient& c) { fetchAppWithAppID(c, "42", resultDone()); },
      [](TPAPIClient& c) { editAppWithID(c, "42", rt::Value::dictOf({{"name", "Shop"}}), resultDone()); },
      [](TPAPIClient& c) { deleteAppWithID(c, "42", [](const std::optional<ns::Error>&) {}); },
      [](TPAPIClient& c) { checkSlug(c, std::string("shop"), [](const auto&, const auto&) {}); },
      [](TPAPIClient& c) { getChatIncludingHTML(c, true, [](const TPChatReply&, const auto&) {}); },
      [](TPAPIClient& c) { postChatUnreadAck(c, [](const auto&) {}); },
      [](TPAPIClient& c) { getObject(c, "7", "projects", resultDone()); },
      [](TPAPIClient& c) { getObjectsOfClass(c, "releases", "7", resultDone()); },
      [](TPAPIClient& c) { createProjectWithName(c, "Shop", std::string("3"), resultDone()); },
      [](TPAPIClient& c) { legacyProjectForPageId(c, std::string("page-1"), resultDone()); },
      [](TPAPIClient& c) {
        // A release whose project is nested as a dictionary with its own id.
        syncRelease(c, rt::Value::dictOf({{"id", "9"}, {"project", rt::Value::dictOf({{"id", "7"}})}}), resultDone());
      },
      [](TPAPIClient&) { TDUser::sharedInstance()->fetchUserInfoWithCompletion([] {}); },
      [](TPAPIClient& c) { c.loginWithUser(std::string("a@b.test"), std::string("secret"), resultDone()); },
      [](TPAPIClient& c) { c.signupWithEmail("a@b.test", std::string("secret"), resultDone()); },
      [](TPAPIClient& c) { c.updateAnonymousWithEmail("a@b.test", "secret", resultDone()); },
      [](TPAPIClient& c) { c.silentSignupWithCompletion(resultDone()); },
      [](TPAPIClient& c) { c.generateUserTokenWithCompletion(resultDone()); },
      [](TPAPIClient& c) { c.recoverAccountWithEmail("a@b.test", [](const auto&) {}); },
      [](TPAPIClient& c) { c.addTokenToLink(std::string(kCloud) + "/x", [](const std::string&) {}); },
      [](TPAPIClient&) {
        TPSelectProjectController::refreshCachedProjects([](const std::optional<ns::Error>&) {});
      },
      [](TPAPIClient& c) {
        uploadToS3WithFilePath(c, std::nullopt, rt::Value::Bytes{'a', 'b'}, true, [](const auto&, const auto&) {});
      },
      [](TPAPIClient& c) {
        // Freshly created app models, so the call runs on empty models and whatever the answer
        // holds.
        updateOrCreateApp(c, TDModel::create<TDModelApp>(), TDModel::create<TDModelApp>(), rt::Value::Dictionary{},
                          [](const std::optional<ns::Error>&) {});
      },
      [](TPAPIClient& c) { generateWebCode(c, "5", false, [](const auto&, const auto&) {}); },
      [](TPAPIClient& c) {
        // Freshly created app model.
        generateShareableLinkForApp(c, TDModel::create<TDModelApp>(), std::nullopt, true, 1,
                                    [](const auto&, const rt::Value&, const rt::Value&, const auto&) {});
      },
      [](TPAPIClient& c) {
        // Freshly created app model, with project "7" named "Shop".
        createReleaseForApp(c, TDModel::create<TDModelApp>(), std::nullopt, 1, "7", std::string("Shop"),
                            [](const rt::Value&, const std::optional<ns::Error>&) {});
      },
      [](TPAPIClient&) { TPPluginUpdater::checkForUpdateNow(false); },
      [](TPAPIClient&) { TPPluginUpdater::performUpdate(); },
  };
  return table;
}

}  // namespace

// Runs once per process: the environment points the cloud at kCloud, and the URL protocol stays
// installed for every input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelto::fuzz::prepareEnvironment(kCloud);
  // An update key whose private half no one has: a versions file's
  // signature is checked, and never holds.
  if (auto pair = ns::ed25519Generate()) setenv("ZELTO_UPDATE_KEY", ns::base64Encode(pair->publicKey).c_str(), 1);
  // From here on every request of the shared session is answered in-process by answerRequest.
  ns::setURLProtocol(answerRequest);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zelto::fuzz::Input input(data, size);
  const auto& table = calls();
  // The first byte picks the call.
  const Call& call = table[input.byte() % table.size()];
  std::uint8_t shape = input.byte();
  // The rest of the input, after both bytes, becomes the body.
  current() = {kStatuses[shape % std::size(kStatuses)], kTypes[(shape >> 3) % std::size(kTypes)],
               std::string(input.rest())};
  // The account calls want a stored token half the time.
  auto client = TPAPIClient::sharedClient();
  // Bit 7 of the second byte decides whether a token is stored.
  if (shape & 0x80) client->setAccessToken(std::string("token.fuzz"));
  call(*client);
  // Completions run before the resets, so they still see the state the call was made with.
  settle();
  // Plug-in state, notification observers and pending run-loop work are cleared, so the next input
  // starts without what this one left behind.
  resetPluginStateForTesting();
  ns::NotificationCenter::defaultCenter().reset();
  ns::RunLoop::main().reset();
  return 0;
}
