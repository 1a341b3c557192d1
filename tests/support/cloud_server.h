#pragma once
// The local cloud for tests: a CloudServer on 127.0.0.1 and a free port with
// a temporary data folder, and every cloud address setting (API, chat,
// hosted sites, web app, maker's site, storage, hand-off viewer) pointed at it
// until it goes away.
// Link the test with `zelto_cloud_server` and `zelto_plugin_foundation`.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/zelto-cloud/cloud_server.h"
#include "plugin/foundation/config.h"
#include "tests/support/test_env.h"

namespace zelto::test {

class LocalCloud {
 public:
  // Cheap password hashing: tests sign up many accounts. The control
  // routes are on, behind a secret made at start (`controlHeaders`), and a
  // few workers are enough for any test.
  static cloud::CloudServer::Options testOptions() {
    cloud::CloudServer::Options options;
    options.passwordIterations = 1000;
    options.controlRoutes = true;
    options.connections.workers = 8;
    return options;
  }

  explicit LocalCloud(cloud::CloudServer::Options options = testOptions()) : folder_(makeTempDir("zelto-cloud")) {
    options.dataFolder = folder_;
    options_ = options;
    for (const auto* setting : kSettings) {
      const char* old = std::getenv(setting->env);
      saved_.emplace_back(setting->env, old ? std::optional<std::string>(old) : std::nullopt);
    }
    launch();
  }

  ~LocalCloud() {
    server_->stop();
    server_.reset();
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1);
      else unsetenv(name);
    }
    config::reload();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  LocalCloud(const LocalCloud&) = delete;
  LocalCloud& operator=(const LocalCloud&) = delete;

  cloud::CloudServer& server() { return *server_; }
  cloud::CloudServer* operator->() { return server_.get(); }
  int port() const { return server_->port(); }
  std::string baseURL() const { return server_->baseURL(); }
  std::string url(const std::string& path) const { return baseURL() + path; }
  const std::string& dataFolder() const { return folder_; }
  // What a control call carries in "X-Control-Secret".
  std::string controlSecret() const { return server_->controlSecret(); }

  // A new server on the same data folder, as after a process restart; on the
  // same port when it is still free, so addresses handed out stay good.
  void restart() {
    int port = server_->port();
    server_->stop();
    server_.reset();
    options_.port = port;
    try {
      launch();
    } catch (const std::exception&) {
      options_.port = 0;
      launch();
    }
  }

  // An account's access token; without a password the account is anonymous.
  std::string signUp(const std::string& email, const std::optional<std::string>& password = "secret") {
    return server_->signUp(email, password);
  }

 private:
  static constexpr const config::Setting* kSettings[] = {&config::kAPIBaseURL, &config::kChatServerURL,
                                                         &config::kHostedSitesURL, &config::kWebAppURL,
                                                         &config::kMakerSiteURL, &config::kStorageBucketURL,
                                                         &config::kHandoffViewerURL};

  void launch() {
    server_ = std::make_unique<cloud::CloudServer>(options_);
    server_->start();
    for (const auto* setting : kSettings) setenv(setting->env, server_->baseURL().c_str(), 1);
    config::reload();
  }

  std::string folder_;
  cloud::CloudServer::Options options_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
  std::unique_ptr<cloud::CloudServer> server_;
};

}  // namespace zelto::test
