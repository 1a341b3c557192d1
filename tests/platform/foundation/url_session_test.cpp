// URLSession against servers started by the tests on 127.0.0.1: a
// cpp-httplib server, and a raw one that echoes the request head byte for
// byte (httplib keeps no header order).
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_session.h"
#include "tests/support/local_server.h"

namespace {

using zelto::test::LocalServer;

std::string text(const std::optional<rt::Value::Bytes>& data) {
  return data ? std::string(data->begin(), data->end()) : "<none>";
}

// Answers one connection with the raw request (head and body) as the body.
class EchoServer {
 public:
  EchoServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener_, 1);
    socklen_t len = sizeof addr;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serveOne(); });
  }
  ~EchoServer() {
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  int port = 0;

 private:
  void serveOne() {
    int c = accept(listener_, nullptr, nullptr);
    if (c < 0) return;
    std::string request;
    char buf[4096];
    std::size_t headEnd = std::string::npos, need = 0;
    while (true) {
      if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
        need = headEnd + 4;
        auto cl = request.find("Content-Length: ");
        if (cl != std::string::npos && cl < headEnd) need += std::stoul(request.substr(cl + 16));
      }
      if (headEnd != std::string::npos && request.size() >= need) break;
      ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(request.size()) +
                        "\r\n\r\n" + request;
    (void)!write(c, reply.data(), reply.size());
    close(c);
  }
  int listener_ = -1;
  std::thread thread_;
};

class URLSessionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ns::URLSession::shared().setRequestTap(nullptr);
    ns::RunLoop::main().reset();
  }
  ns::URLSession& session = ns::URLSession::shared();
};

TEST_F(URLSessionTest, HeadersGoOutInOrderAndAnEmptyOneStaysEmpty) {
  EchoServer echo;
  ns::URLRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(echo.port) + "/echo";
  request.method = "POST";
  request.headers = {{"X-Zeta", "2"}, {"X-Empty", ""}, {"X-Alpha", "1"}};
  request.setHeader("x-zeta", "3");  // replaces in place
  request.setBody("abc");
  auto result = session.sendSynchronous(request, 10);
  ASSERT_FALSE(result.error) << result.error->localizedDescription();
  std::string raw = text(result.data);
  EXPECT_TRUE(raw.starts_with("POST /echo HTTP/1.1\r\n")) << raw;
  auto zeta = raw.find("\r\nX-Zeta: 3\r\n"), empty = raw.find("\r\nX-Empty:\r\n"), alpha = raw.find("\r\nX-Alpha: 1\r\n");
  ASSERT_NE(zeta, std::string::npos) << raw;
  ASSERT_NE(empty, std::string::npos) << raw;
  ASSERT_NE(alpha, std::string::npos) << raw;
  EXPECT_LT(zeta, empty);
  EXPECT_LT(empty, alpha);
  EXPECT_EQ(raw.find("Expect:"), std::string::npos);
  EXPECT_TRUE(raw.ends_with("\r\n\r\nabc")) << raw;
}

TEST_F(URLSessionTest, DataTaskPostsAndCompletesOnTheMainLoop) {
  std::string received;
  LocalServer server;
  server.http.Post("/upload", [&](const httplib::Request& req, httplib::Response& res) {
    received = req.get_header_value("Content-Type") + "|" + req.body;
    res.status = 201;
    res.set_header("X-Reply", "Yes");
    res.set_content("stored", "text/plain");
  });
  server.start();

  std::vector<std::string> taps;
  session.setRequestTap([&](const ns::URLRequest& r) { taps.push_back(r.method + " " + r.url); });
  ns::URLRequest request;
  request.url = server.url("/upload");
  request.method = "POST";
  request.setHeader("Content-Type", "application/json");
  request.setBody(R"({"a":1})");
  std::optional<ns::URLResult> result;
  std::thread::id completedOn;
  std::int64_t lastSent = -1, lastTotal = -1;
  session.dataTask(
      request,
      [&](const ns::URLResult& r) {
        result = r;
        completedOn = std::this_thread::get_id();
      },
      [&](std::int64_t sent, std::int64_t total) {
        lastSent = sent;
        lastTotal = total;
      });
  EXPECT_EQ(taps, std::vector<std::string>{"POST " + request.url});  // tapped as it starts
  EXPECT_FALSE(result);  // only the main loop delivers it
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return result.has_value(); }, 10));
  EXPECT_EQ(completedOn, std::this_thread::get_id());
  ASSERT_FALSE(result->error);
  ASSERT_TRUE(result->response);
  EXPECT_EQ(result->response->statusCode, 201);
  EXPECT_EQ(result->response->url, request.url);
  EXPECT_EQ(result->response->headers.at("x-reply"), "Yes");
  EXPECT_EQ(text(result->data), "stored");
  EXPECT_EQ(received, R"(application/json|{"a":1})");
  EXPECT_EQ(lastTotal, 7);
  EXPECT_EQ(lastSent, 7);
}

TEST_F(URLSessionTest, MethodsCarryTheirBodies) {
  LocalServer server;
  auto echo = [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.method + ":" + req.body, "text/plain");
  };
  server.http.Put("/m", echo).Patch("/m", echo).Delete("/m", echo).Get("/m", echo);
  server.start();
  for (std::string method : {"GET", "PUT", "PATCH", "DELETE"}) {
    ns::URLRequest request;
    request.url = server.url("/m");
    request.method = method;
    if (method != "GET") request.setBody("b-" + method);
    auto result = session.sendSynchronous(request, 10);
    ASSERT_FALSE(result.error) << method;
    EXPECT_EQ(text(result.data), method + ":" + (method == "GET" ? "" : "b-" + method));
  }
}

TEST_F(URLSessionTest, HTTPErrorStatusIsAResponseNotAnError) {
  LocalServer server;
  server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("no such thing", "text/plain");
  });
  server.start();
  ns::URLRequest request;
  request.url = server.url("/missing");
  // On the main thread with the main loop not running: must still complete.
  auto result = session.sendSynchronous(request, 10);
  EXPECT_FALSE(result.error);
  ASSERT_TRUE(result.response);
  EXPECT_EQ(result.response->statusCode, 404);
  EXPECT_EQ(text(result.data), "no such thing");
}

TEST_F(URLSessionTest, UnreachablePortCannotConnect) {
  ns::URLRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(zelto::test::closedPort()) + "/";
  std::optional<ns::URLResult> result;
  session.dataTask(request, [&](const ns::URLResult& r) { result = r; });
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return result.has_value(); }, 10));
  ASSERT_TRUE(result->error);
  EXPECT_EQ(result->error->domain, ns::kURLErrorDomain);
  EXPECT_EQ(result->error->code, ns::kURLErrorCannotConnectToHost);
  EXPECT_FALSE(result->error->localizedDescription().empty());
  EXPECT_FALSE(result->response);
  EXPECT_FALSE(result->data);
}

TEST_F(URLSessionTest, SendSynchronousHonoursItsTimeLimit) {
  std::mutex mutex;  // outlive the server, whose handler uses them
  std::condition_variable cv;
  bool release = false;
  LocalServer server;
  server.http.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    cv.wait_for(lock, std::chrono::seconds(2), [&] { return release; });
    res.set_content("late", "text/plain");
  });
  server.start();
  ns::URLRequest request;
  request.url = server.url("/slow");
  auto start = std::chrono::steady_clock::now();
  auto result = session.sendSynchronous(request, 0.2);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(elapsed, 1.0);
  EXPECT_GE(elapsed, 0.15);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, ns::kURLErrorTimedOut);
  EXPECT_FALSE(result.response);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
}

}  // namespace
