#pragma once
// Plain HTTP calls to the local cloud for these tests: JSON in, the status
// and the parsed JSON (when it is JSON) out.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "tests/apps/zelto-cloud/zip_bytes.h"
#include "tests/support/cloud_server.h"

namespace zelto::test {

using json = nlohmann::json;

struct Answer {
  int status = 0;
  std::string raw;
  std::string contentType;
  json body;  // null unless the answer is JSON
  std::string error() const { return body.is_object() ? body.value("error", "") : ""; }
};

class CloudAPI {
 public:
  explicit CloudAPI(LocalCloud& cloud)
      : base_(cloud.baseURL()), control_{{"X-Control-Secret", cloud.controlSecret()}}, client_("127.0.0.1", cloud.port()) {
    client_.set_read_timeout(120, 0);
  }

  Answer get(const std::string& path, const std::string& token = "") { return send("GET", path, "", "", token); }
  Answer del(const std::string& path, const std::string& token = "") { return send("DELETE", path, "", "", token); }
  Answer post(const std::string& path, const json& body, const std::string& token = "") {
    return send("POST", path, body.dump(), "application/json", token);
  }
  Answer put(const std::string& path, const json& body, const std::string& token = "") {
    return send("PUT", path, body.dump(), "application/json", token);
  }

  // A control call, with the secret the server printed.
  Answer control(const std::string& method, const std::string& path, const json& body = nullptr) {
    return send(method, path, body.is_null() ? "" : body.dump(), "application/json", "", control_);
  }

  // `target` may be a whole address of this server (a signed URL, say).
  Answer send(const std::string& method, const std::string& target, const std::string& body,
              const std::string& contentType, const std::string& token = "",
              httplib::Headers headers = {}) {
    std::string path = target.rfind(base_, 0) == 0 ? target.substr(base_.size()) : target;
    if (!token.empty()) headers.emplace("Authorization", "JWT " + token);
    httplib::Result r = method == "GET"      ? client_.Get(path.c_str(), headers)
                        : method == "POST"   ? client_.Post(path.c_str(), headers, body, contentType.c_str())
                        : method == "PUT"    ? client_.Put(path.c_str(), headers, body, contentType.c_str())
                        : method == "PATCH"  ? client_.Patch(path.c_str(), headers, body, contentType.c_str())
                                             : client_.Delete(path.c_str(), headers, body, contentType.c_str());
    if (!r) throw std::runtime_error(method + " " + path + ": " + httplib::to_string(r.error()));
    Answer a{r->status, r->body, r->get_header_value("Content-Type"), nullptr};
    if (a.contentType.find("application/json") != std::string::npos) a.body = json::parse(a.raw, nullptr, false);
    return a;
  }

  // Asks for an upload address and PUTs the bytes to it; the public address.
  std::string upload(const std::string& token, const std::string& filename, const std::string& bytes,
                     bool isPublic = false) {
    Answer address = post("/generate_upload_url",
                          {{"filename", filename}, {"is_public", isPublic}, {"content_type", "text/plain"}}, token);
    if (address.status != 200) throw std::runtime_error("generate_upload_url: " + address.raw);
    Answer stored = send("PUT", address.body["signed_url"], bytes, "text/plain");
    if (stored.status != 200) throw std::runtime_error("signed PUT: " + stored.raw);
    return address.body["public_url"];
  }

 private:
  std::string base_;
  httplib::Headers control_;
  httplib::Client client_;
};

}  // namespace zelto::test
