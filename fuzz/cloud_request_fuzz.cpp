// Arbitrary bytes as what a client sends the local cloud: first as the
// connection's first bytes are looked at before a worker takes them (is
// the head whole, which lane, refused?), then the request line and headers,
// the body as the routes read it (by length or in chunks, as a form,
// multipart or JSON) and the address's query. In process: the bytes reach
// the server's router through a stream over memory.
#include <httplib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "apps/zelto-cloud/http_front.h"
#include "apps/zelto-cloud/request_parsing.h"

namespace {

using namespace zelto::cloud;

class MemoryStream final : public httplib::Stream {
 public:
  explicit MemoryStream(std::string_view bytes) : bytes_(bytes) {}
  bool is_readable() const override { return at_ < bytes_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    std::size_t n = std::min(size, bytes_.size() - at_);
    if (n == 0) return 0;
    std::memcpy(ptr, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char*, size_t size) override { return static_cast<ssize_t>(size); }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 40000;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 8080;
  }
  socket_t socket() const override { return INVALID_SOCKET; }
  bool atEnd() const { return at_ >= bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// Small caps, so that bodies past them are met as often as those within.
constexpr std::size_t kBodyLimit = 8192;
constexpr std::size_t kUploadLimit = 4096;

void readFields(const json& object) {
  for (const char* key : {"email", "password", "name", "slug", "public", "count", "team", "id"}) {
    jsonText(object, key);
    jsonFlag(object, key);
    jsonInteger(object, key);
  }
}

// What a route of the server does with a request: its body read (streamed
// for uploads, whole and capped for the rest), then read as an object.
void route(const httplib::Request& req, const httplib::ContentReader* reader) {
  urlQuery(req.target);
  RequestBody body{reader, false, {}, {}};
  if (req.path.rfind("/storage/", 0) == 0) {
    std::size_t seen = 0;
    readBody(req, reader, kUploadLimit, [&](std::string_view bytes) { return (seen += bytes.size()) <= kUploadLimit; },
             nullptr);
  } else {
    auto append = [&body](std::string_view bytes) {
      body.bytes.append(bytes);
      return true;
    };
    if (readBody(req, reader, kBodyLimit, append, &body.fields) == BodyRead::Done) {
      try {
        readFields(bodyObject(req.get_header_value("Content-Type"), body));
      } catch (const HttpError&) {
      }
    }
  }
  // What is left unread is drained, as the server does before answering.
  readBody(req, reader, 1u << 20, [](std::string_view) { return true; }, nullptr);
}

class Router : public httplib::Server {
 public:
  using httplib::Server::process_request;
  Router() {
    set_payload_max_length(1u << 20);
    Get(".*", [](const httplib::Request& req, httplib::Response& res) {
      route(req, nullptr);
      res.set_content("{}", "application/json");
    });
    auto withBody = [](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
      route(req, &reader);
      res.set_content("{}", "application/json");
    };
    Post(".*", withBody);
    Put(".*", withBody);
    Patch(".*", withBody);
    Delete(".*", withBody);
  }
};

// The receiving thread's look at what has arrived, as much as its buffer
// holds, under the server's limits and under small ones the inputs reach.
void sniff(std::string_view bytes) {
  ConnectionLimits small;
  small.maxHead = 512;
  small.smallBody = 256;
  small.bulkBody = 2048;
  for (const ConnectionLimits& limits : {ConnectionLimits{}, small}) {
    std::string_view seen = bytes.substr(0, limits.maxHead + limits.smallBody);
    auto sniffed = HttpFront::sniffHead(seen, limits);
    // A full buffer that is still not enough would hold the connection
    // until its deadline, however fast the client sends.
    if (sniffed.head == HttpFront::Head::Incomplete && seen.size() >= limits.maxHead + limits.smallBody)
      __builtin_trap();
    if ((sniffed.head == HttpFront::Head::Refused) != (sniffed.refusal != nullptr) ||
        sniffed.head == HttpFront::Head::Closed)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Router* router = new Router;
  sniff(std::string_view(reinterpret_cast<const char*>(data), size));
  MemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  // Requests on one connection follow each other, as a kept-alive one's do.
  for (int i = 0; i < 8 && !stream.atEnd(); ++i) {
    bool closed = false;
    if (!router->process_request(stream, false, closed, nullptr) || closed) break;
  }
  return 0;
}
