#pragma once
// The site sheet against the local cloud: an account signed in on it and
// sites made there directly.
#include "platform/foundation/file_manager.h"
#include "platform/foundation/json.h"
#include "tests/plugin/sites/sites_fixture.h"
#include "tests/support/cloud_server.h"

namespace zelto::test {

class LocalSitesTest : public SitesTest {
 protected:
  void SetUp() override {
    SitesTest::SetUp();
    for (const char* env : {"ZELTO_API_URL", "ZELTO_SITES_URL"}) setenv(env, local.baseURL().c_str(), 1);
    config::reload();
    token = local.signUp("owner@example.com", "pw");
    ns::URLSession::shared().setRequestTap([this](const ns::URLRequest& r) {
      std::lock_guard lock(tapped_);
      if (r.method == "PUT") sentPuts_.push_back(r);
    });
    client()->setAccessToken(token);
  }

  // Sends a JSON request as the owner; the answer's body parsed.
  rt::Value call(const std::string& method, const std::string& path, const rt::Value& body = rt::Value()) {
    ns::URLRequest request;
    request.method = method;
    request.url = local.url(path);
    request.setHeader("Authorization", "JWT " + token);
    if (!body.isNull()) {
      request.setHeader("Content-Type", "application/json");
      request.setBody(*ns::toJSON(body));
    }
    auto result = ns::URLSession::shared().sendSynchronous(request, 10);
    if (!result.data || result.data->empty()) return rt::Value();
    return ns::parseJSON(std::string(result.data->begin(), result.data->end())).value_or(rt::Value());
  }

  // A site made with `fields`, then edited with `edits` (when given); its record.
  rt::Value makeSite(const rt::Value& fields, const rt::Value& edits = rt::Value()) {
    rt::Value record = call("POST", "/apps/", fields);
    if (!edits.isNull()) record = call("PUT", "/apps/" + record["id"].string(), edits);
    return record;
  }

  // The manage sheet for that record, loaded and refreshed from the server.
  std::shared_ptr<TPManageSiteController> openSheet(const rt::Value& record) {
    auto sheet = std::make_shared<TPManageSiteController>();
    auto app = TDModel::create<TDModelApp>();
    app->decodeFromDictionary(record);
    app->fillMetadata(record);
    sheet->setApp(app);
    return present(sheet);
  }

  // The PUT requests the client sent, as they left.
  std::vector<ns::URLRequest> puts() {
    std::lock_guard lock(tapped_);
    return sentPuts_;
  }
  void clearPuts() {
    std::lock_guard lock(tapped_);
    sentPuts_.clear();
  }

  // A small PNG or JPEG file of this test's own.
  std::string imageFile(const std::string& name) {
    const std::string path = makeTempDir("site-images") + "/" + name;
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
        0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff,
        0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    ns::writeFileAtomically(path, rt::Value::Bytes(png, png + sizeof png));
    return path;
  }

  bool isOpen(const std::shared_ptr<appkit::NSViewController>& sheet) const {
    const auto& shown = presenter->presentedViewControllers();
    return std::find(shown.begin(), shown.end(), sheet) != shown.end();
  }

  LocalCloud local;
  std::string token;
  std::mutex tapped_;
  std::vector<ns::URLRequest> sentPuts_;
};

}  // namespace zelto::test
