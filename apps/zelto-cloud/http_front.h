#pragma once
// The connection side of the cloud server. One thread accepts on 127.0.0.1
// and holds every connection until its request head (and a small body) has
// wholly arrived; only then does a worker of a fixed pool run the request
// through cpp-httplib's router. A client that sends a byte at a time costs
// a file descriptor and a deadline, never a worker. Once a worker has it, a
// request must keep its bytes coming: each wait is bounded, and after a
// grace period the transfer must keep a minimum average rate.
//
// After each answer the connection goes back to the waiting thread, so a
// kept-alive connection holds no worker between requests either. Requests
// with a huge or chunked body go to threads of their own (see
// ConnectionLimits::bulkBody). The waiting thread sleeps until a
// connection sends something new or a deadline comes.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "apps/zelto-cloud/connection_limits.h"

namespace zelto::cloud {

class HttpFront {
 public:
  explicit HttpFront(ConnectionLimits limits);
  ~HttpFront();
  HttpFront(const HttpFront&) = delete;
  HttpFront& operator=(const HttpFront&) = delete;

  // Routes are registered here before `open`.
  httplib::Server& routes();

  // Listens on 127.0.0.1:`port` (0: any free port); the port. Throws.
  int open(int port);
  void start();
  // Stops accepting, ends every connection and waits for the workers.
  void shutdown();
  bool running() const { return running_; }

  // For the request being answered on the calling worker thread:
  // the bytes its body may still take on the wire (head excluded).
  static void limitBody(std::size_t bytes);
  // The connection ends with this answer (a body was left unread).
  static void closeAfterAnswer();

  // Until `until`, requests `method` `path` (or any path below it) from
  // the address `peer` ("": from anyone) are answered "429 Too Many
  // Requests" as soon as their head is read, by the receiving thread: a
  // route that has refused a client for a while is not asked again
  // meanwhile, however fast the client repeats. Any thread.
  void turnAway(const std::string& peer, std::string_view method, std::string_view path,
                std::chrono::steady_clock::time_point until);

  // What the first bytes of a connection (`seen`, at most maxHead +
  // smallBody of them) say: the head, and a small declared body, is not all
  // there yet; it is, for the usual or the bulk lane; or it is refused with
  // `refusal`'s status line, what the client still sends read and dropped
  // first if `drain`. Closed is for the connection alone.
  enum class Head { Incomplete, Ready, ReadyBulk, Closed, Refused };
  struct Sniffed {
    Head head;
    const char* refusal = nullptr;
    bool drain = true;
  };
  static Sniffed sniffHead(std::string_view seen, const ConnectionLimits& limits);

 private:
  class Router;
  struct Waiting {
    std::chrono::steady_clock::time_point since, deadline;
    std::uint32_t peer;     // IPv4 address, network order
    std::uint64_t arrival;  // order of arrival among the waiting
    bool sending;           // some of its request has come: it is not idle
    bool draining;          // answered and refused: its bytes are dropped until it closes
  };
  // Connections in order of arrival; entries of connections that left
  // since are skipped as they come to the front.
  using Arrivals = std::deque<std::pair<int, std::uint64_t>>;

  // The two pools: requests with a body of any size, and huge bodies.
  enum Lane { Usual, Bulk };
  struct Queue {
    std::deque<int> fds;  // heads arrived, waiting for a worker
    std::condition_variable ready;
  };

  void receive();
  void work(Lane lane);
  void serve(int fd);
  // Whether the head (and a small declared body) is all buffered in `fd`;
  // false with `fd` closed when the client gave up or sent too much head.
  // Refused: an error was answered and the connection drains.
  Head peekHead(int fd);
  void wait(int fd);
  void drop(int fd);
  // Receiving thread only: forgets a waiting connection (not closing it);
  // closes the idle one of `silent` that has waited longest, once past
  // its grace; answers `statusLine` (and `extraHeaders`, whole lines)
  // before dropping what the client still sends (unless not `drained`:
  // then closes at once);
  // takes new connections or leaves them queued.
  void forget(int fd);
  bool closeIdle(Arrivals& silent);
  void takeNewcomers(bool on);
  bool live(const std::pair<int, std::uint64_t>& entry) const;
  // Drops the entries at the front of connections gone or no longer idle.
  void trimSilent(Arrivals& silent);
  void refuse(int fd, const char* statusLine, bool drained = true, std::string_view extraHeaders = {});
  // When the head in `seen` from `peer` is turned away (see turnAway): until when.
  std::optional<std::chrono::steady_clock::time_point> turnedAway(std::uint32_t peer, std::string_view seen);
  void drain(int fd);
  void accept();
  void enqueue(int fd, Lane lane);

  ConnectionLimits limits_;
  std::unique_ptr<Router> router_;
  int listener_ = -1;
  int epoll_ = -1;
  int wake_ = -1;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> connections_{0};
  std::thread receiver_;
  std::vector<std::thread> workers_;
  std::vector<char> peek_;

  // The receiving thread's own tables.
  std::unordered_map<int, Waiting> waiting_;
  // The waiting connections that have sent nothing yet, in all and per
  // address, in order of arrival.
  Arrivals silent_;
  std::unordered_map<std::uint32_t, Arrivals> peerSilent_;
  // The table's limits, within what the process may open.
  std::size_t softCap_ = 0, ceiling_ = 0;
  bool listening_ = true;
  std::unordered_map<std::uint32_t, std::size_t> peerWaiting_;
  std::uint64_t nextArrival_ = 0;

  struct TurnedAway {
    std::uint32_t peer;  // 0: anyone
    std::string method, path;
    std::chrono::steady_clock::time_point until;
  };
  std::mutex awayMutex_;
  std::vector<TurnedAway> away_;
  std::atomic<bool> anyAway_{false};

  std::mutex mutex_;
  Queue queues_[2];
  std::size_t bulkThreads_ = 0, idleBulk_ = 0;
  std::vector<int> returned_;        // answered, waiting for the next head
  std::unordered_set<int> serving_;  // in a worker now
};

}  // namespace zelto::cloud
