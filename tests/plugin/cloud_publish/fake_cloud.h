#pragma once
// A scripted cloud on 127.0.0.1 for the publishing tests: upload addresses,
// a storage that takes signed PUTs (each can be held back or answered with
// any status), the registry, apps, releases and projects. It records every
// request; the test decides every answer.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/json.h"
#include "platform/foundation/keychain.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "plugin/cloud/api_client.h"
#include "plugin/cloud/signed_upload.h"
#include "plugin/model/decoder.h"
#include "tests/support/local_server.h"
#include "tests/support/test_env.h"

namespace zelto::test {

struct RecordedRequest {
  std::string method;
  std::string path;    // without the query
  std::string query;   // as sent, without "?"
  std::string body;
  std::map<std::string, std::string> headers;
  rt::Value json() const { return ns::parseJSON(body).value_or(rt::Value()); }
};

// A scripted answer: status, JSON body.
struct Answer {
  int status = 200;
  std::string body = "{}";
};

class FakeCloud {
 public:
  FakeCloud() {
    auto record = [this](const httplib::Request& req) {
      RecordedRequest r{req.method, req.path, {}, req.body, {}};
      for (const auto& [k, v] : req.params) r.query += (r.query.empty() ? "" : "&") + k + "=" + v;
      for (const auto& [k, v] : req.headers) r.headers[k] = v;
      std::lock_guard lock(mutex_);
      requests_.push_back(r);
      return r;
    };
    server.http.Post("/generate_upload_url", [this, record](const auto& req, auto& res) {
      record(req);
      rt::Value body = ns::parseJSON(req.body).value_or(rt::Value());
      std::string name = body["filename"].string();
      Answer answer;
      {
        std::lock_guard lock(mutex_);
        if (uploadURLAnswer) answer = *uploadURLAnswer;
      }
      if (answer.status != 200) {
        res.status = answer.status;
        res.set_content(answer.body, "application/json");
        return;
      }
      rt::Value reply = rt::Value::dictOf({{"signed_url", server.url("/storage/" + name + "?sig=abc")}});
      if (withPublicURL) reply.set("public_url", server.url("/public/" + name));
      res.set_content(*ns::toJSON(reply), "application/json");
    });
    server.http.Put(R"(/storage/(.+))", [this, record](const auto& req, auto& res) {
      record(req);
      std::string name = req.matches[1];
      std::unique_lock lock(mutex_);
      stored[name] = req.body;
      held_.push_back(name);
      gate_.wait(lock, [&] { return !shouldHold(name); });
      held_.erase(std::find(held_.begin(), held_.end(), name));
      res.status = putStatus ? putStatus(name) : 200;
    });
    // Everything else answers as the test scripted it, else 404.
    auto scripted = [this, record](const httplib::Request& req, httplib::Response& res) {
      RecordedRequest recorded = record(req);
      std::function<Answer(const RecordedRequest&)> handler;
      {
        std::lock_guard lock(mutex_);
        auto it = scripted_.find(req.method + " " + req.path);
        if (it != scripted_.end()) handler = it->second;
      }
      Answer answer{404, "{\"error\":\"Not found\"}"};
      if (handler) answer = handler(recorded);
      res.status = answer.status;
      res.set_content(answer.body, "application/json");
    };
    server.http.Get(".*", scripted);
    server.http.Post(".*", scripted);
    server.http.Put(".*", scripted);
    server.http.Delete(".*", scripted);
    server.start();
    setting("ZELTO_API_URL", server.url(""));
    setting("ZELTO_SITE_URL", "https://maker.test");
    setting("ZELTO_SITES_URL", "https://sites.test");
  }

  // Lets every held PUT go; then `server`, the last member, stops and waits
  // for its handlers before any other member is destroyed.
  ~FakeCloud() {
    releaseAll();
    for (const auto& [name, value] : savedSettings_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

  // Scripts the answer to a method and path of the API.
  void on(const std::string& method, const std::string& path, Answer answer) {
    on(method, path, [answer](const RecordedRequest&) { return answer; });
  }
  void on(const std::string& method, const std::string& path, std::function<Answer(const RecordedRequest&)> handler) {
    std::lock_guard lock(mutex_);
    scripted_[method + " " + path] = std::move(handler);
  }

  // PUTs of names ending with `suffix` wait until `release`.
  void hold(const std::string& suffix) {
    std::lock_guard lock(mutex_);
    holds_.push_back(suffix);
  }
  void release(const std::string& suffix) {
    {
      std::lock_guard lock(mutex_);
      std::erase(holds_, suffix);
    }
    gate_.notify_all();
  }
  void releaseAll() {
    {
      std::lock_guard lock(mutex_);
      holds_.clear();
    }
    gate_.notify_all();
  }
  // How many PUTs are waiting now.
  std::size_t heldCount() {
    std::lock_guard lock(mutex_);
    return held_.size();
  }

  std::vector<RecordedRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<RecordedRequest> requestsTo(const std::string& method, const std::string& pathPrefix) {
    std::vector<RecordedRequest> out;
    for (auto& r : requests())
      if (r.method == method && r.path.rfind(pathPrefix, 0) == 0) out.push_back(r);
    return out;
  }
  std::string storedWithSuffix(const std::string& suffix) {
    std::lock_guard lock(mutex_);
    for (const auto& [name, body] : stored)
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return body;
    return {};
  }

  bool withPublicURL = true;
  std::optional<Answer> uploadURLAnswer;  // replaces the signed address
  std::function<int(const std::string& name)> putStatus;
  std::map<std::string, std::string> stored;

 private:
  // Points an address setting here until the cloud goes away.
  void setting(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    savedSettings_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  bool shouldHold(const std::string& name) const {
    for (const auto& suffix : holds_)
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return true;
    return false;
  }
  std::mutex mutex_;
  std::condition_variable gate_;
  std::vector<std::string> holds_;
  std::vector<std::string> held_;
  std::map<std::string, std::function<Answer(const RecordedRequest&)>> scripted_;
  std::vector<RecordedRequest> requests_;
  std::vector<std::pair<std::string, std::optional<std::string>>> savedSettings_;

 public:
  // Declared last, so destroyed first: its destructor stops the server and
  // waits for every handler, and the handlers use the members above. (Going
  // the other way, a handler released by the destructor could still be
  // recording a request or reading `putStatus` while they were destroyed.)
  LocalServer server;
};

// Collects every kNotificationUploadProgressUpdate while alive.
class UploadNotifications {
 public:
  UploadNotifications() {
    token_ = ns::NotificationCenter::defaultCenter().addObserver(
        kNotificationUploadProgressUpdate, nullptr, [this](const ns::Notification& n) {
          std::lock_guard lock(mutex_);
          if (n.userInfo.contains("step")) steps_.push_back(n.userInfo["step"].string());
          if (n.userInfo.contains("progress")) progress_.push_back(n.userInfo["progress"].doubleValue());
        });
  }
  ~UploadNotifications() { ns::NotificationCenter::defaultCenter().removeObserver(token_); }
  std::vector<std::string> steps() {
    std::lock_guard lock(mutex_);
    return steps_;
  }
  std::vector<double> progress() {
    std::lock_guard lock(mutex_);
    return progress_;
  }

 private:
  std::mutex mutex_;
  ns::NotificationCenter::Token token_ = 0;
  std::vector<std::string> steps_;
  std::vector<double> progress_;
};

// A client with a token in a keychain of its own, talking to a FakeCloud.
class PublishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TDModel::setMapping(TDModelDecoder::sharedInstance());
    keychain_ = makeTempDir("zelto-keychain");
    ns::Keychain::setStoreFolder(keychain_);
    client = std::make_shared<TPAPIClient>();
    client->setAccessToken("tok");
  }
  void TearDown() override {
    cloud.releaseAll();
    ns::URLSession::shared().waitUntilIdle(10);
    ns::RunLoop::main().runUntilIdle();
  }

  // Runs the main loop until `done`, which may also watch the server's
  // threads: the loop is woken every few milliseconds to look again.
  bool runUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1500; ++i)
      if (ns::RunLoop::main().runUntil(done, 0.01)) return true;
    return false;
  }

  FakeCloud cloud;
  std::shared_ptr<TPAPIClient> client;
  std::string keychain_;
};

}  // namespace zelto::test
