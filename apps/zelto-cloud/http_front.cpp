#include "apps/zelto-cloud/http_front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "apps/zelto-cloud/background_work.h"

namespace zelto::cloud {
namespace {

using Clock = std::chrono::steady_clock;

void addressOf(int fd, bool peer, std::string& ip, int& port) {
  sockaddr_storage addr{};
  socklen_t length = sizeof addr;
  int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &length)
                : getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  if (rc != 0 || addr.ss_family != AF_INET) return;
  auto* in = reinterpret_cast<sockaddr_in*>(&addr);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(in->sin_port);
}

// One connection as one request sees it: reads are buffered (the router
// reads heads a byte at a time), capped by the request's budget, and every
// wait ends at the time-out or when the transfer has fallen below the rate.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int fd, const ConnectionLimits& limits)
      : fd_(fd), limits_(limits), readBudget_(limits.maxHead + limits.smallBody) {}

  bool is_readable() const override { return pos_ < end_ || waitFor(POLLIN); }
  bool is_writable() const override { return waitFor(POLLOUT); }

  ssize_t read(char* ptr, size_t size) override {
    if (pos_ == end_) {
      if (received_ >= readBudget_ || !waitFor(POLLIN)) return -1;
      std::size_t want = std::min(buffer_.size(), readBudget_ - received_);
      ssize_t n = recv(fd_, buffer_.data(), want, 0);
      if (n <= 0) return n;
      received_ += static_cast<std::size_t>(n);
      moved_ += static_cast<std::size_t>(n);
      pos_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    std::size_t n = std::min(size, end_ - pos_);
    std::memcpy(ptr, buffer_.data() + pos_, n);
    pos_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!waitFor(POLLOUT)) return -1;
    ssize_t n = send(fd_, ptr, size, MSG_NOSIGNAL);
    if (n > 0) moved_ += static_cast<std::size_t>(n);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { addressOf(fd_, false, ip, port); }
  socket_t socket() const override { return fd_; }

  void limitBody(std::size_t bytes) { readBudget_ = received_ - (end_ - pos_) + bytes; }
  void closeAfterAnswer() { closing_ = true; }
  // Another request may follow on this connection: the answer went out
  // whole, nothing asked to close, and nothing of a next request was read
  // ahead (pipelined requests are not served).
  bool reusable() const { return !closing_ && !failed_ && pos_ == end_; }
  bool closing() const { return closing_; }

 private:
  // Only time spent waiting on the client counts towards its rate, not
  // the time the server took to answer.
  bool waitFor(short events) const {
    if (waited_ > limits_.rateGrace) {
      double seconds = std::chrono::duration<double>(waited_).count();
      if (static_cast<double>(moved_) < seconds * static_cast<double>(limits_.minRate)) return fail();
    }
    pollfd p{fd_, events, 0};
    auto start = Clock::now();
    int rc;
    do {
      rc = poll(&p, 1, static_cast<int>(limits_.ioTimeout.count()));
    } while (rc < 0 && errno == EINTR);
    waited_ += Clock::now() - start;
    return rc > 0 || fail();
  }
  bool fail() const {
    failed_ = true;
    return false;
  }

  int fd_;
  const ConnectionLimits& limits_;
  mutable Clock::duration waited_{};
  std::array<char, 16 * 1024> buffer_{};
  std::size_t pos_ = 0, end_ = 0;
  std::size_t received_ = 0;
  std::size_t readBudget_;
  std::size_t moved_ = 0;
  bool closing_ = false;
  mutable bool failed_ = false;
};

thread_local ConnectionStream* tCurrent = nullptr;

char lowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of a header in a raw head, or nothing; names compare without case.
std::optional<std::string_view> headerIn(std::string_view head, std::string_view name) {
  std::size_t line = head.find("\r\n");
  while (line != std::string_view::npos && line + 2 < head.size()) {
    std::size_t start = line + 2;
    std::size_t end = head.find("\r\n", start);
    if (end == std::string_view::npos) end = head.size();
    std::string_view field = head.substr(start, end - start);
    if (field.size() > name.size() && field[name.size()] == ':' &&
        std::equal(name.begin(), name.end(), field.begin(), [](char a, char b) { return lowerASCII(a) == lowerASCII(b); })) {
      std::string_view value = field.substr(name.size() + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      return value;
    }
    line = end;
  }
  return std::nullopt;
}

// Lets the client read an answer given before its whole body was taken:
// closing with unread bytes would reset the connection and could discard
// the answer on its side. Bounded, since a worker waits here.
void lingerBeforeClose(int fd) {
  ::shutdown(fd, SHUT_WR);
  char sink[16384];
  auto until = Clock::now() + std::chrono::milliseconds(500);
  std::size_t discarded = 0;
  while (discarded < (1u << 20) && Clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    ssize_t n = recv(fd, sink, sizeof sink, 0);
    if (n <= 0) break;
    discarded += static_cast<std::size_t>(n);
  }
}

// Whether the request shows credentials the server checks: a token, the
// control secret, or a signed address (whose signature is checked by its
// route, as the token is).
bool carriesCredentials(std::string_view head) {
  if (headerIn(head, "Authorization") || headerIn(head, "X-Control-Secret")) return true;
  std::string_view line = head.substr(0, head.find("\r\n"));
  std::size_t query = line.find('?');
  return query != std::string_view::npos && (line.find("?signature=", query) != std::string_view::npos ||
                                             line.find("&signature=", query) != std::string_view::npos);
}

// What a draining connection may still send before it is closed anyway.
constexpr std::size_t kDrainBytes = 1u << 20;
constexpr std::chrono::milliseconds kDrainTime{500};

}  // namespace

class HttpFront::Router : public httplib::Server {
 public:
  using httplib::Server::process_request;

  // cpp-httplib sends a streamed answer only while its own accept loop
  // runs. So one runs, on the read end of a pipe: nothing can connect to
  // it, and a byte written to the other end ends it.
  void startIdleLoop() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(std::strerror(errno)));
    svr_sock_ = ends[0];
    wakeEnd_ = ends[1];
    set_idle_interval(3600);
    new_task_queue = [] { return new NoTasks; };
    loop_ = std::thread([this] { listen_after_bind(); });
    while (!is_running()) std::this_thread::yield();
  }
  // The loop then fails to accept from the pipe, closes it and returns.
  void stopIdleLoop() {
    if (!loop_.joinable()) return;
    char byte = 0;
    [[maybe_unused]] auto n = ::write(wakeEnd_, &byte, 1);
    loop_.join();
    close(wakeEnd_);
  }

 private:
  struct NoTasks : httplib::TaskQueue {
    void enqueue(std::function<void()>) override {}
    void shutdown() override {}
  };
  std::thread loop_;
  int wakeEnd_ = -1;
};

HttpFront::HttpFront(ConnectionLimits limits)
    : limits_(limits), router_(std::make_unique<Router>()), peek_(limits.maxHead + limits.smallBody) {
  router_->set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.headTimeout).count());
  router_->set_keep_alive_max_count(1000);
}

HttpFront::~HttpFront() {
  shutdown();
  if (listener_ >= 0) close(listener_);
}

httplib::Server& HttpFront::routes() { return *router_; }

int HttpFront::open(int port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 1024) != 0) {
    std::string why = std::strerror(errno);
    close(listener_);
    listener_ = -1;
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + why);
  }
  socklen_t length = sizeof addr;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length);
  return ntohs(addr.sin_port);
}

void HttpFront::start() {
  // Connections stop short of what the process may open: files, the
  // database and the workers keep a reserve.
  constexpr rlim_t kReserve = 256;
  ceiling_ = std::max<std::size_t>(limits_.connectionCeiling, 1);
  if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    rlim_t usable = files.rlim_cur > 2 * kReserve ? files.rlim_cur - kReserve : files.rlim_cur / 2;
    ceiling_ = std::min<std::size_t>(ceiling_, usable);
  }
  softCap_ = std::min(limits_.maxConnections, ceiling_);
  listening_ = true;
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("epoll: " + std::string(std::strerror(errno)));
  for (int fd : {listener_, wake_}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
  }
  router_->startIdleLoop();
  running_ = true;
  receiver_ = std::thread([this] { receive(); });
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < std::max<std::size_t>(limits_.workers, 1); ++i) workers_.emplace_back([this] { work(Usual); });
}

void HttpFront::shutdown() {
  if (!running_) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // A worker blocked on a slow client returns at once.
    for (int fd : serving_) ::shutdown(fd, SHUT_RDWR);
  }
  std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
  for (Queue& queue : queues_) queue.ready.notify_all();
  // Only the receiving thread starts workers: once it has ended, the list is whole.
  receiver_.join();
  for (auto& worker : workers_) worker.join();
  workers_.clear();
  bulkThreads_ = idleBulk_ = 0;
  for (Queue& queue : queues_) {
    for (int fd : queue.fds) drop(fd);
    queue.fds.clear();
  }
  for (int fd : returned_) drop(fd);
  returned_.clear();
  router_->stopIdleLoop();
  close(epoll_);
  close(wake_);
  close(listener_);
  listener_ = epoll_ = wake_ = -1;
  running_ = false;
}

void HttpFront::limitBody(std::size_t bytes) {
  if (tCurrent) tCurrent->limitBody(bytes);
}

void HttpFront::closeAfterAnswer() {
  if (tCurrent) tCurrent->closeAfterAnswer();
}

void HttpFront::drop(int fd) {
  close(fd);
  --connections_;
}

void HttpFront::wait(int fd) {
  // Edge-triggered: a head that is only partly there is looked at again
  // when more of it arrives, not on every round.
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
  event.data.fd = fd;
  if (epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return drop(fd);
  sockaddr_in addr{};
  socklen_t length = sizeof addr;
  getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &length);
  const std::uint32_t peer = addr.sin_addr.s_addr;
  const std::uint64_t arrival = nextArrival_++;
  const auto now = Clock::now();
  waiting_[fd] = Waiting{now, now + limits_.headTimeout, peer, arrival, false, false};
  silent_.emplace_back(fd, arrival);
  peerSilent_[peer].emplace_back(fd, arrival);
  ++peerWaiting_[peer];
}

HttpFront::Head HttpFront::peekHead(int fd) {
  ssize_t n = recv(fd, peek_.data(), peek_.size(), MSG_PEEK | MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Head::Incomplete;
  if (n <= 0) return Head::Closed;
  auto it = waiting_.find(fd);
  if (it != waiting_.end()) it->second.sending = true;
  const std::string_view seen(peek_.data(), static_cast<std::size_t>(n));
  Sniffed sniffed = sniffHead(seen, limits_);
  if (sniffed.head == Head::Refused) {
    refuse(fd, sniffed.refusal, sniffed.drain);
    return Head::Refused;
  }
  // A client turned away gets its answer once the head is there, before
  // any body is awaited or read.
  if (anyAway_ && it != waiting_.end())
    if (auto until = turnedAway(it->second.peer, seen)) {
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(*until - Clock::now()).count();
      refuse(fd, "429 Too Many Requests", true,
             "Retry-After: " + std::to_string(std::max<std::int64_t>(seconds, 1)) + "\r\n");
      return Head::Refused;
    }
  return sniffed.head;
}

void HttpFront::turnAway(const std::string& peer, std::string_view method, std::string_view path,
                         Clock::time_point until) {
  // Entries are few (one per client refused lately, per route); past this
  // many, a refusal is left to the route again.
  constexpr std::size_t kMostTurnedAway = 1024;
  in_addr address{};
  if (path.empty()) return;
  if (!peer.empty() && inet_pton(AF_INET, peer.c_str(), &address) != 1) return;
  std::lock_guard lock(awayMutex_);
  for (TurnedAway& away : away_)
    if (away.peer == address.s_addr && away.method == method && away.path == path) {
      away.until = std::max(away.until, until);
      return;
    }
  if (away_.size() >= kMostTurnedAway) {
    const auto now = Clock::now();
    std::erase_if(away_, [now](const TurnedAway& away) { return away.until <= now; });
    if (away_.size() >= kMostTurnedAway) return;
  }
  away_.push_back({address.s_addr, std::string(method), std::string(path), until});
  anyAway_ = true;
}

std::optional<Clock::time_point> HttpFront::turnedAway(std::uint32_t peer, std::string_view seen) {
  const std::size_t end = seen.substr(0, limits_.maxHead).find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  // "METHOD /path?query HTTP/1.1"
  const std::string_view line = seen.substr(0, seen.find("\r\n"));
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view method = line.substr(0, space);
  std::string_view path = line.substr(space + 1);
  path = path.substr(0, std::min(path.find(' '), path.find('?')));
  const auto now = Clock::now();
  std::lock_guard lock(awayMutex_);
  bool anyLeft = false;
  for (const TurnedAway& away : away_) {
    if (away.until <= now) continue;
    anyLeft = true;
    if ((away.peer != 0 && away.peer != peer) || away.method != method) continue;
    if (path.substr(0, away.path.size()) != away.path) continue;
    if (path.size() == away.path.size() || away.path.back() == '/' || path[away.path.size()] == '/') return away.until;
  }
  // All over: heads are no longer looked at for this until the next.
  if (!anyLeft) {
    away_.clear();
    anyAway_ = false;
  }
  return std::nullopt;
}

HttpFront::Sniffed HttpFront::sniffHead(std::string_view seen, const ConnectionLimits& limits) {
  std::size_t end = seen.substr(0, limits.maxHead).find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (seen.size() < limits.maxHead) return {Head::Incomplete};
    return {Head::Refused, "431 Request Header Fields Too Large"};
  }
  std::string_view head = seen.substr(0, end + 2);
  const bool credentials = carriesCredentials(head);
  // A small body is awaited here too, unless the client waits to be told
  // to go on or sends it in chunks. Without credentials only such a body
  // is taken.
  if (headerIn(head, "Transfer-Encoding")) {
    if (credentials) return {Head::ReadyBulk};
    return {Head::Refused, "413 Payload Too Large"};
  }
  auto length = headerIn(head, "Content-Length");
  if (!length) return {Head::Ready};
  std::size_t declared = 0;
  for (char c : *length) {
    if (c < '0' || c > '9') return {Head::Ready};
    if (declared > limits.bulkBody) break;
    declared = declared * 10 + static_cast<std::size_t>(c - '0');
  }
  if (!credentials && declared > limits.smallBody) {
    // A body larger than what is drained would reset the connection all
    // the same: reading some of it first only costs time.
    return {Head::Refused, "413 Payload Too Large", declared <= kDrainBytes};
  }
  if (declared > limits.bulkBody) return {Head::ReadyBulk};
  if (declared > limits.smallBody || headerIn(head, "Expect") || seen.size() >= end + 4 + declared)
    return {Head::Ready};
  return {Head::Incomplete};
}

void HttpFront::forget(int fd) {
  auto it = waiting_.find(fd);
  if (it == waiting_.end()) return;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  const std::uint32_t peer = it->second.peer;
  waiting_.erase(it);
  if (auto count = peerWaiting_.find(peer); count != peerWaiting_.end() && --count->second == 0) {
    peerWaiting_.erase(count);
    peerSilent_.erase(peer);
  }
}

bool HttpFront::live(const std::pair<int, std::uint64_t>& entry) const {
  auto it = waiting_.find(entry.first);
  return it != waiting_.end() && it->second.arrival == entry.second;
}

void HttpFront::trimSilent(Arrivals& silent) {
  while (!silent.empty() && (!live(silent.front()) || waiting_[silent.front().first].sending)) silent.pop_front();
}

bool HttpFront::closeIdle(Arrivals& silent) {
  const auto now = Clock::now();
  for (;;) {
    trimSilent(silent);
    if (silent.empty()) return false;
    const int fd = silent.front().first;
    Waiting& w = waiting_[fd];
    // Bytes may have come that this thread has not looked at yet.
    int pending = 0;
    if (ioctl(fd, FIONREAD, &pending) == 0 && pending > 0) {
      w.sending = true;
      continue;
    }
    if (now - w.since < limits_.idleGrace) return false;
    forget(fd);  // may end `silent` itself: nothing of it is used after
    drop(fd);
    return true;
  }
}

void HttpFront::refuse(int fd, const char* statusLine, bool drained, std::string_view extraHeaders) {
  std::string answer = "HTTP/1.1 " + std::string(statusLine) + "\r\nConnection: close\r\nContent-Length: 0\r\n";
  answer.append(extraHeaders).append("\r\n");
  [[maybe_unused]] auto n = send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  // Closing with unread bytes would reset the connection, and the client
  // could lose the answer: what it still sends is read and dropped for a
  // while first, here, without a worker.
  ::shutdown(fd, SHUT_WR);
  if (!drained) {
    forget(fd);
    return drop(fd);
  }
  auto it = waiting_.find(fd);
  if (it == waiting_.end()) return drop(fd);
  it->second.draining = true;
  it->second.deadline = Clock::now() + kDrainTime;
  drain(fd);
}

void HttpFront::drain(int fd) {
  char sink[16384];
  for (std::size_t dropped = 0; dropped < kDrainBytes;) {
    ssize_t n = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    dropped += static_cast<std::size_t>(n);
  }
  forget(fd);
  drop(fd);
}

void HttpFront::accept() {
  // A bounded number at a time, so the heads of those accepted are read
  // before many more arrive to push them out.
  for (int accepted = 0; accepted < 64; ++accepted) {
    // At the ceiling, with no idle connection past its grace to close,
    // newcomers wait in the listener's queue until a place frees: nobody
    // is closed while sending a request or before having had the time to.
    if (connections_ >= ceiling_ && !closeIdle(silent_)) return takeNewcomers(false);
    sockaddr_in addr{};
    socklen_t length = sizeof addr;
    int client = accept4(listener_, reinterpret_cast<sockaddr*>(&addr), &length, SOCK_CLOEXEC);
    if (client < 0) return;
    const std::uint32_t peer = addr.sin_addr.s_addr;
    if (auto count = peerWaiting_.find(peer); count != peerWaiting_.end() && count->second >= limits_.idlePerPeer)
      closeIdle(peerSilent_[peer]);
    // Past the limit an idle connection that had its grace makes room.
    if (connections_ >= softCap_) closeIdle(silent_);
    ++connections_;
    int yes = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    wait(client);
  }
}

void HttpFront::takeNewcomers(bool on) {
  if (on == listening_) return;
  epoll_event event{};
  event.events = on ? EPOLLIN : 0;
  event.data.fd = listener_;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, listener_, &event);
  listening_ = on;
}

void HttpFront::enqueue(int fd, Lane lane) {
  Queue& queue = queues_[lane];
  {
    std::lock_guard lock(mutex_);
    queue.fds.push_back(fd);
    // Each bulk request has a thread (up to the cap), so none waits for
    // another's body to trickle in.
    if (lane == Bulk && idleBulk_ < queue.fds.size() && bulkThreads_ < std::max<std::size_t>(limits_.bulkWorkers, 1)) {
      ++bulkThreads_;
      workers_.emplace_back([this] { work(Bulk); });
    }
  }
  queue.ready.notify_one();
}

void HttpFront::receive() {
  std::vector<epoll_event> events(256);
  auto lastSweep = Clock::now();
  while (!stopping_) {
    int n = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 100);
    for (int i = 0; i < n; ++i) {
      int fd = events[static_cast<std::size_t>(i)].data.fd;
      if (fd == listener_) {
        accept();
      } else if (fd == wake_) {
        std::uint64_t count;
        [[maybe_unused]] auto r = ::read(wake_, &count, sizeof count);
        std::vector<int> back;
        {
          std::lock_guard lock(mutex_);
          back.swap(returned_);
        }
        for (int client : back) wait(client);
      } else {
        auto it = waiting_.find(fd);
        if (it == waiting_.end()) continue;  // closed earlier in this round
        if (it->second.draining) {
          drain(fd);
          continue;
        }
        Head state = peekHead(fd);
        if (state == Head::Incomplete || state == Head::Refused) continue;
        forget(fd);
        if (state == Head::Closed) {
          drop(fd);
          continue;
        }
        enqueue(fd, state == Head::ReadyBulk ? Bulk : Usual);
      }
    }
    auto now = Clock::now();
    if (now - lastSweep >= std::chrono::milliseconds(50)) {
      lastSweep = now;
      // Newcomers held back are looked at again: a place may have freed.
      takeNewcomers(true);
      std::vector<int> late;
      for (const auto& [fd, w] : waiting_)
        if (w.deadline <= now) late.push_back(fd);
      for (int fd : late) {
        forget(fd);
        drop(fd);
      }
      // Entries of connections gone (or no longer idle) leave from the front.
      trimSilent(silent_);
      for (auto& [peer, silent] : peerSilent_) trimSilent(silent);
    }
  }
  for (const auto& [fd, w] : waiting_) drop(fd);
  waiting_.clear();
}

void HttpFront::work(Lane lane) {
  if (lane == Bulk) lowerThreadWeight();
  Queue& queue = queues_[lane];
  for (;;) {
    int fd;
    {
      std::unique_lock lock(mutex_);
      if (lane == Bulk) ++idleBulk_;
      queue.ready.wait(lock, [&] { return stopping_ || !queue.fds.empty(); });
      if (lane == Bulk) --idleBulk_;
      if (stopping_) return;
      fd = queue.fds.front();
      queue.fds.pop_front();
      serving_.insert(fd);
    }
    serve(fd);
  }
}

void HttpFront::serve(int fd) {
  ConnectionStream stream(fd, limits_);
  tCurrent = &stream;
  bool closed = false;
  bool answered = router_->process_request(stream, false, closed, nullptr);
  tCurrent = nullptr;
  bool again = answered && !closed && stream.reusable();
  {
    std::lock_guard lock(mutex_);
    serving_.erase(fd);
    if (again && !stopping_) {
      returned_.push_back(fd);
      std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
      return;
    }
  }
  if (stream.closing() && !stopping_) lingerBeforeClose(fd);
  drop(fd);
}

}  // namespace zelto::cloud
