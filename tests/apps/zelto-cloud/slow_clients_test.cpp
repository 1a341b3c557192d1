// Slow clients and slow work hold up nobody else: heads are awaited off the
// workers and cut off at their deadline, stalled bodies end, huge bodies
// have workers of their own, and password hashing runs outside the
// database's write lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "apps/zelto-cloud/security.h"
#include "tests/apps/zelto-cloud/cloud_api.h"
#include "tests/apps/zelto-cloud/raw_connection.h"

namespace zelto::test {
namespace {

// With two workers and twenty connections parked mid-head, the API calls below get answered only
// if a head that is still arriving takes no worker while it waits.
TEST(CloudSlowClients, HeadsSentAByteAtATimeHoldNoWorker) {
  auto options = LocalCloud::testOptions();
  options.connections.workers = 2;
  LocalCloud cloud(options);
  std::string token = cloud.signUp("ann@example.com");
  std::vector<std::unique_ptr<RawConnection>> slow;
  const std::string head =
      "GET /users/me HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nAuthorization: JWT " + token + "\r\n\r\n";
  // Each connection opens and sends only the first five bytes, "GET /", then goes quiet.
  for (int i = 0; i < 20; ++i) {
    slow.push_back(std::make_unique<RawConnection>(cloud.port()));
    slow.back()->send(head.substr(0, 5));
  }
  CloudAPI api(cloud);
  // Round r sends the byte at 5 + r, so after three rounds bytes 0 to 7 are out and the send after
  // the loop can start at byte 8 with no gap.
  for (int round = 0; round < 3; ++round) {
    for (auto& connection : slow) connection->send(head.substr(5 + round, 1));
    // Five reads and one write per round must go through while all twenty heads are still
    // unfinished.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(api.get("/users/me", token).status, 200);
    EXPECT_EQ(api.post("/v2/users/me/projects", {{"name", "P" + std::to_string(round)}}, token).status, 201);
  }
  // The slow ones are answered too once their heads are whole.
  for (auto& connection : slow) connection->send(head.substr(8));
  // The head asks for Connection: close, so each receive ends when the server closes instead of
  // waiting ten seconds; the first 12 characters are the status line.
  for (auto& connection : slow)
    EXPECT_EQ(connection->receive(std::chrono::seconds(10)).substr(0, 12), "HTTP/1.1 200");
}

// With 300 ms head and I/O deadlines, each case sends its bytes and then nothing more, and the
// server must close the connection well inside the 20 seconds the test waits.
TEST(CloudSlowClients, StalledRequestsAreCutOff) {
  auto options = LocalCloud::testOptions();
  options.connections.headTimeout = std::chrono::milliseconds(300);
  options.connections.ioTimeout = std::chrono::milliseconds(300);
  LocalCloud cloud(options);
  struct Case {
    const char* what;
    std::string sent;
  } cases[] = {
      {"nothing sent", ""},
      {"half a head", "GET /users/me HTTP/1.1\r\nHost: 12"},
      {"a small body cut short", "POST /signup HTTP/1.1\r\nHost: 1\r\nContent-Length: 100\r\n\r\n{\"email\""},
      {"a large body cut short", "POST /recover_account HTTP/1.1\r\nHost: 1\r\nContent-Length: 1000000\r\n\r\n{\"a\""},
  };
  for (const auto& c : cases) {
    RawConnection connection(cloud.port());
    // Sending an empty string returns at once, so the first case opens a connection and stays
    // silent.
    connection.send(c.sent);
    bool closed = false;
    // closed turns true only when recv reports the end; if the 20 seconds run out first it stays
    // false and the case fails.
    connection.receive(std::chrono::seconds(20), &closed);
    EXPECT_TRUE(closed) << c.what;
  }
}

// One usual worker, two bulk workers and a bulk threshold of 1 MiB (1,048,576 bytes): the declared
// 64 MiB body and the chunked body with no length must each go to a bulk worker, or the GETs below
// find the only usual worker busy.
TEST(CloudSlowClients, HugeBodiesHoldNoUsualWorker) {
  auto options = LocalCloud::testOptions();
  options.connections.workers = 1;
  options.connections.bulkWorkers = 2;
  options.connections.bulkBody = 1 << 20;
  // A stalled body would hold its worker far longer than the calls below wait.
  options.connections.ioTimeout = std::chrono::seconds(100);
  options.connections.rateGrace = std::chrono::seconds(100);
  LocalCloud cloud(options);
  CloudAPI api(cloud);
  std::string token = cloud.signUp("ann@example.com");
  struct Case {
    const char* what;
    std::string framing, firstBytes;
  } cases[] = {
      {"declared huge", "Content-Length: " + std::to_string(64 << 20), "abcd"},
      {"chunked", "Transfer-Encoding: chunked", "4\r\nabcd\r\n"},
  };
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (const auto& c : cases) {
    // The PUT needs a signed storage address; only its path and query, from /storage/ on, go on
    // the request line.
    std::string address = api.post("/generate_upload_url", {{"filename", c.what}}, token).body["signed_url"];
    std::string target = address.substr(address.find("/storage/"));
    stalled.push_back(std::make_unique<RawConnection>(cloud.port()));
    // True means the server neither answered nor closed before the head and the first body bytes
    // were out.
    ASSERT_TRUE(stalled.back()->send("PUT " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + c.framing + "\r\n\r\n" +
                                     c.firstBytes))
        << c.what;
  }
  // A 20-second read timeout turns a held worker into a null result, which the assertion reports.
  httplib::Client client("127.0.0.1", cloud.port());
  client.set_read_timeout(20, 0);
  for (int i = 0; i < 3; ++i) {
    auto r = client.Get("/users/me", {{"Authorization", "JWT " + token}});
    ASSERT_TRUE(r) << "the only usual worker is held by a huge body";
    EXPECT_EQ(r->status, 200);
  }
}

// Times 20,000 iterations to learn the cost of one, then picks enough for about two seconds: if
// calibration took 0.01 s, one iteration is 5e-7 s and 2.0 / 5e-7 gives 4,000,000, kept within
// 200,000 to 50,000,000.
TEST(CloudSlowClients, PasswordHashingHoldsNoLock) {
  auto options = LocalCloud::testOptions();
  // About two seconds of hashing: the writes below take far less.
  auto start = std::chrono::steady_clock::now();
  cloud::hashPassword("calibration", 20'000);
  double perIteration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 20'000;
  options.passwordIterations = static_cast<int>(std::clamp(2.0 / perIteration, 200'000.0, 50'000'000.0));
  LocalCloud cloud(options);
  std::atomic<bool> answered{false};
  int status = 0;
  // Only this signup carries a password, so it is the one that hashes; status is read only after
  // join, and answered tells the main thread whether a reply has come.
  std::thread slow([&, port = cloud.port()] {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    auto r = client.Post("/signup", R"({"email":"slow@example.com","password":"pw"})", "application/json");
    status = r ? r->status : -1;
    answered = true;
  });
  while (cloud->requests().empty()) std::this_thread::yield();
  CloudAPI api(cloud);
  // Five signups without a password and five project creations, each a write, must finish while
  // the hashing is still going on.
  for (int i = 0; i < 5; ++i) {
    Answer signup = api.post("/signup", {{"email", "anon-" + std::to_string(i) + "@example.com"}});
    ASSERT_EQ(signup.status, 201) << signup.raw;
    std::string token = signup.body["access_token"];
    EXPECT_EQ(api.post("/v2/users/me/projects", {{"name", "P"}}, token).status, 201);
  }
  // If the reply had already come, the hashing ended before the writes did and the test would show
  // nothing about the lock.
  EXPECT_FALSE(answered) << "the writes went on while the password was being hashed";
  slow.join();
  EXPECT_EQ(status, 201);
}

}  // namespace
}  // namespace zelto::test
