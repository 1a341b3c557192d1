#pragma once
// A cpp-httplib server on 127.0.0.1 and a free port, for tests that speak
// real HTTP. Register handlers on `http`, then `start`; the destructor stops
// it and waits for its threads (release any handler that blocks first).
// Link the test with the `cpp-httplib` target.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace zelto::test {

class LocalServer {
 public:
  httplib::Server http;
  int port = 0;

  void start() {
    port = http.bind_to_any_port("127.0.0.1");
    if (port <= 0) throw std::runtime_error("LocalServer: cannot bind");
    thread_ = std::thread([this] { http.listen_after_bind(); });
    // stop() only works once the accept loop runs.
    while (!http.is_running()) std::this_thread::yield();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  ~LocalServer() {
    if (thread_.joinable()) {
      http.stop();
      thread_.join();
    }
  }

 private:
  std::thread thread_;
};

// A port on 127.0.0.1 that nobody listens on: connections are refused.
inline int closedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace zelto::test
