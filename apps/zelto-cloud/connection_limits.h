#pragma once
// What the cloud server's connections may cost it (see http_front.h).
#include <chrono>
#include <cstddef>

namespace zelto::cloud {

struct ConnectionLimits {
  // Workers mostly wait (on the database's write lock, on hashing or on a
  // client), so there are more of them than busy clients: a request waiting
  // must not keep a quick one from starting.
  std::size_t workers = 128;
  // From connecting (or the previous answer) to a whole request head.
  std::chrono::milliseconds headTimeout{10'000};
  // The longest wait for more bytes once a worker runs the request, and for
  // the client to take more of the answer.
  std::chrono::milliseconds ioTimeout{5'000};
  // After this long spent waiting on the client, a request must have moved
  // `minRate` bytes a second of that waiting on average, in and out
  // together.
  std::chrono::milliseconds rateGrace{10'000};
  std::size_t minRate = 16 * 1024;
  std::size_t maxHead = 16 * 1024;
  // Bodies of a declared length up to this are awaited with the head. A
  // request without credentials (a token, a signed address or the control
  // secret) may send no more, and no chunks: such bodies are refused as
  // soon as their head is read, so nobody holds a worker without one.
  std::size_t smallBody = 64 * 1024;
  // Requests whose body is declared larger than this, or comes in chunks,
  // are served by threads of their own at a lower CPU weight: huge bodies
  // neither hold the other workers nor take their processor. A thread is
  // started for each such request as it comes, up to `bulkWorkers`, so a
  // body that trickles in waits on its own bytes and holds up no other.
  std::size_t bulkBody = 16u << 20;
  std::size_t bulkWorkers = 96;
  // When the connections reach `maxConnections`, or one address holds
  // `idlePerPeer` that are waiting for a request, the one that has waited
  // longest without sending a byte is closed to make room: a new
  // connection is never the one turned away while an idle one is held,
  // and one whose request is arriving is not idle.
  std::size_t maxConnections = 1024;
  std::size_t idlePerPeer = 512;
  // An idle connection is closed to make room only once it has had this
  // long to send its request: a client may take a moment between
  // connecting and writing. Until then the table grows past the limits
  // above, up to `connectionCeiling` (and what the process may open);
  // there newcomers wait in the listener's queue for a place. So a crowd
  // reopening its connections as fast as they are closed cannot close a
  // newcomer before it has spoken.
  std::chrono::milliseconds idleGrace{2'000};
  std::size_t connectionCeiling = 8192;
};

}  // namespace zelto::cloud
