#pragma once
// A plain TCP connection to the local cloud, for what an HTTP client will
// not do: send a head a byte at a time, stall mid-body, or keep sending a
// body after the server has answered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelto::test {

class RawConnection {
 public:
  // From `source` when given: another address of the loopback range,
  // for a second client the server tells apart.
  explicit RawConnection(int port, const char* source = nullptr) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (source) {
      sockaddr_in from{};
      from.sin_family = AF_INET;
      if (inet_pton(AF_INET, source, &from.sin_addr) != 1 || bind(fd_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
        throw std::runtime_error("RawConnection: cannot use the source address");
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("RawConnection: cannot connect");
  }
  ~RawConnection() { close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the server has closed its side or answered.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      if (readable(std::chrono::milliseconds(0))) return false;
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0) continue;
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // What the server sends until it closes, or until `limit` has passed;
  // `closed` tells which.
  std::string receive(std::chrono::milliseconds limit, bool* closed = nullptr) {
    std::string out;
    auto until = std::chrono::steady_clock::now() + limit;
    if (closed) *closed = false;
    while (std::chrono::steady_clock::now() < until) {
      if (!readable(std::chrono::milliseconds(50))) continue;
      char buffer[65536];
      ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  bool readable(std::chrono::milliseconds wait) {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(wait.count())) > 0;
  }
  int fd_;
};

}  // namespace zelto::test
