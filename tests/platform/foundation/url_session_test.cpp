// URLSession against servers started by the tests on 127.0.0.1: a
// cpp-httplib server, and a raw one that echoes the request head byte for
// byte (httplib keeps no header order).
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <condition_variable>
#include <thread>

#include "platform/foundation/run_loop.h"
#include "platform/foundation/url_protocol.h"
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
  // Port 0 lets the kernel pick a free loopback port, and getsockname reads it back into `port`
  // before the thread starts. A test can therefore build its URL as soon as construction returns.
  // The backlog of 1 matches serveOne, which answers a single connection.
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
    // The thread blocks in accept until the client under test connects.
    thread_ = std::thread([this] { serveOne(); });
  }
  // shutdown comes before join so that an accept still blocked, because no client came, returns
  // with an error and serveOne ends at its c < 0 check. close comes last, once the thread can no
  // longer use the descriptor.
  ~EchoServer() {
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  // Filled by the constructor from the bound address; 0 only before that.
  int port = 0;

 private:
  // Reads until the head's blank line has arrived and then until the head plus the Content-Length
  // bytes are in. It replies with exactly those bytes as its body. Example: if "\r\n\r\n" starts
  // at index 116 and Content-Length is 3, need = 116 + 4 + 3 = 123 bytes.
  void serveOne() {
    int c = accept(listener_, nullptr, nullptr);
    if (c < 0) return;
    std::string request;
    char buf[4096];
    std::size_t headEnd = std::string::npos, need = 0;
    while (true) {
      // The head end is searched for only until it is found. After that `need` stays fixed for the
      // remaining reads.
      if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
        need = headEnd + 4;
        // The match is case-sensitive and is counted only if it lies inside the head, so body text
        // containing the phrase is ignored. stoul parses the digits after the 16-character prefix
        // and stops at the CR. With no such header, need is the head alone.
        auto cl = request.find("Content-Length: ");
        if (cl != std::string::npos && cl < headEnd) need += std::stoul(request.substr(cl + 16));
      }
      // This check comes before each read, so a complete request does not block in a read waiting
      // for bytes the client will never send.
      if (headEnd != std::string::npos && request.size() >= need) break;
      ssize_t n = read(c, buf, sizeof buf);
      // A closed connection or a read error ends the loop, and whatever has arrived is echoed as
      // it stands.
      if (n <= 0) break;
      request.append(buf, static_cast<std::size_t>(n));
    }
    // The reply's Content-Length is the byte count of the echoed request. Connection: close tells
    // the client nothing more follows on this socket.
    std::string reply = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(request.size()) +
                        "\r\n\r\n" + request;
    (void)!write(c, reply.data(), reply.size());
    close(c);
  }
  // Stays -1 until the constructor's socket call replaces it.
  int listener_ = -1;
  std::thread thread_;
};

// Every test uses the process-wide shared session. TearDown removes the request tap and the URL
// protocol hook and resets the main run loop, so nothing installed or queued by one test reaches
// the next.
class URLSessionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ns::URLSession::shared().setRequestTap(nullptr);
    ns::setURLProtocol(nullptr);
    ns::RunLoop::main().reset();
  }
  // A reference to the singleton, not a fresh session, so anything set on it persists across tests
  // unless TearDown clears it.
  ns::URLSession& session = ns::URLSession::shared();
};

// Goes through EchoServer because that server returns the head byte for byte, which lets the test
// check header order and spelling on the wire.
TEST_F(URLSessionTest, HeadersGoOutInOrderAndAnEmptyOneStaysEmpty) {
  EchoServer echo;
  ns::URLRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(echo.port) + "/echo";
  request.method = "POST";
  // Headers are a list, not a map, so they go out in the order given.
  request.headers = {{"X-Zeta", "2"}, {"X-Empty", ""}, {"X-Alpha", "1"}};
  // The lowercase name still matches the existing header. The header keeps its first place and its
  // spelling "X-Zeta" and takes the value 3, which is why zeta must come before empty below.
  request.setHeader("x-zeta", "3");  // replaces in place
  request.setBody("abc");
  auto result = session.sendSynchronous(request, 10);
  ASSERT_FALSE(result.error) << result.error->localizedDescription();
  std::string raw = text(result.data);
  EXPECT_TRUE(raw.starts_with("POST /echo HTTP/1.1\r\n")) << raw;
  // An empty value must go out as "X-Empty:" with no trailing space.
  auto zeta = raw.find("\r\nX-Zeta: 3\r\n"), empty = raw.find("\r\nX-Empty:\r\n"), alpha = raw.find("\r\nX-Alpha: 1\r\n");
  ASSERT_NE(zeta, std::string::npos) << raw;
  ASSERT_NE(empty, std::string::npos) << raw;
  ASSERT_NE(alpha, std::string::npos) << raw;
  EXPECT_LT(zeta, empty);
  EXPECT_LT(empty, alpha);
  // No Expect header is added, so the body follows the head at once; the ends_with check finds it
  // right after the blank line.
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
  // The tap receives each request as the session starts it.
  session.setRequestTap([&](const ns::URLRequest& r) { taps.push_back(r.method + " " + r.url); });
  ns::URLRequest request;
  request.url = server.url("/upload");
  request.method = "POST";
  request.setHeader("Content-Type", "application/json");
  request.setBody(R"({"a":1})");
  std::optional<ns::URLResult> result;
  std::thread::id completedOn;
  std::int64_t lastSent = -1, lastTotal = -1;
  // The third argument is a progress callback taking (bytes sent, total bytes).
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
  // The tap has already run inside dataTask, before any turn of the loop.
  EXPECT_EQ(taps, std::vector<std::string>{"POST " + request.url});  // tapped as it starts
  EXPECT_FALSE(result);  // only the main loop delivers it
  // runUntil runs the main loop until the predicate holds or 10 seconds pass, and returns false on
  // timeout.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return result.has_value(); }, 10));
  // The completion ran on the thread that ran the main loop, which is the test's own thread.
  EXPECT_EQ(completedOn, std::this_thread::get_id());
  ASSERT_FALSE(result->error);
  ASSERT_TRUE(result->response);
  EXPECT_EQ(result->response->statusCode, 201);
  EXPECT_EQ(result->response->url, request.url);
  // Response header names are stored lowercased, so the server's "X-Reply" is looked up as
  // "x-reply".
  EXPECT_EQ(result->response->headers.at("x-reply"), "Yes");
  EXPECT_EQ(text(result->data), "stored");
  EXPECT_EQ(received, R"(application/json|{"a":1})");
  // Progress counts body bytes: {"a":1} is 7 bytes, and the last report has sent equal to total.
  EXPECT_EQ(lastTotal, 7);
  EXPECT_EQ(lastSent, 7);
}

// GET goes without a body and the other methods carry theirs. The handler echoes method and body,
// so each round trip shows both arrived intact.
TEST_F(URLSessionTest, MethodsCarryTheirBodies) {
  LocalServer server;
  auto echo = [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(req.method + ":" + req.body, "text/plain");
  };
  // cpp-httplib's route setters return the server, so they chain.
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
  // Only transport failures fill error. An HTTP 404 comes back as a response with its status and
  // its body.
  EXPECT_FALSE(result.error);
  ASSERT_TRUE(result.response);
  EXPECT_EQ(result.response->statusCode, 404);
  EXPECT_EQ(text(result.data), "no such thing");
}

TEST_F(URLSessionTest, UnreachablePortCannotConnect) {
  ns::URLRequest request;
  // closedPort gives a port with nothing listening on it.
  request.url = "http://127.0.0.1:" + std::to_string(zelto::test::closedPort()) + "/";
  std::optional<ns::URLResult> result;
  session.dataTask(request, [&](const ns::URLResult& r) { result = r; });
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return result.has_value(); }, 10));
  ASSERT_TRUE(result->error);
  EXPECT_EQ(result->error->domain, ns::kURLErrorDomain);
  EXPECT_EQ(result->error->code, ns::kURLErrorCannotConnectToHost);
  EXPECT_FALSE(result->error->localizedDescription().empty());
  // A failed connection yields only the error: no response and no data.
  EXPECT_FALSE(result->response);
  EXPECT_FALSE(result->data);
}

TEST_F(URLSessionTest, AProtocolAnswersWhatItClaimsAndTheRestGoesOut) {
  std::vector<std::string> asked;
  // The hook is consulted for both dataTask and sendSynchronous before any network transfer. A
  // result answers the request; nullopt lets it go out.
  ns::setURLProtocol([&](const ns::URLRequest& r) -> std::optional<ns::URLResult> {
    asked.push_back(r.method + " " + r.url);
    if (r.url.find("/claimed") == std::string::npos) return std::nullopt;
    ns::URLResult answer;
    answer.response = ns::HTTPResponse{201, r.url, {{"content-type", "text/plain"}}};
    answer.data = rt::Value::Bytes{'o', 'k', '!', '!'};
    return answer;
  });
  // Unclaimed requests go to a closed port, so a CannotConnectToHost error proves the request left
  // for the network.
  const std::string base = "http://127.0.0.1:" + std::to_string(zelto::test::closedPort());
  struct Case {
    std::string path;
    // A limit of 0 lets the four-byte answer through, so 0 does not cap the answer at zero bytes.
    // A limit of 4 passes the 4-byte answer: the limit is inclusive.
    std::size_t limit;
    bool answered;  // else the transfer went out, to a port that refuses
    long error;     // 0: none
  } cases[] = {
      {"/claimed", 0, true, 0},
      {"/claimed", 4, true, 0},
      {"/claimed", 3, false, ns::kURLErrorDataLengthExceedsMaximum},  // the request's limit holds
      {"/elsewhere", 0, false, ns::kURLErrorCannotConnectToHost},
  };
  for (const Case& c : cases) {
    ns::URLRequest request;
    request.url = base + c.path;
    request.maxResponseBytes = c.limit;
    std::optional<ns::URLResult> viaTask;
    session.dataTask(request, [&](const ns::URLResult& r) { viaTask = r; });
    ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return viaTask.has_value(); }, 10)) << c.path;
    // Each case is sent once by each path and both results must match. The hook is therefore asked
    // twice per case.
    for (const ns::URLResult& result : {*viaTask, session.sendSynchronous(request, 10)}) {
      EXPECT_EQ(text(result.data), c.answered ? "ok!!" : "<none>") << c.path << " " << c.limit;
      EXPECT_EQ(result.error ? result.error->code : 0, c.error) << c.path << " " << c.limit;
      if (!c.error) EXPECT_EQ(result.response->statusCode, 201);
    }
  }
  // 4 cases × 2 sends = 8 calls. The hook also sees the requests it declines.
  EXPECT_EQ(asked.size(), 8u);
}

TEST_F(URLSessionTest, SendSynchronousHonoursItsTimeLimit) {
  std::mutex mutex;  // outlive the server, whose handler uses them
  std::condition_variable cv;
  bool release = false;
  LocalServer server;
  server.http.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    // The handler waits up to 2 seconds or until released, so the client's 0.2-second limit must
    // expire first.
    cv.wait_for(lock, std::chrono::seconds(2), [&] { return release; });
    res.set_content("late", "text/plain");
  });
  server.start();
  ns::URLRequest request;
  request.url = server.url("/slow");
  auto start = std::chrono::steady_clock::now();
  // The time limit is in seconds and takes fractions.
  auto result = session.sendSynchronous(request, 0.2);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The call returned near its own limit: not before 0.15 s, and well before the server's 2-second
  // wait would end.
  EXPECT_LT(elapsed, 1.0);
  EXPECT_GE(elapsed, 0.15);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, ns::kURLErrorTimedOut);
  EXPECT_FALSE(result.response);
  {
    // Releasing the handler lets it return now instead of waiting out its 2 seconds while the
    // server is torn down.
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
}

// ---- redirects ----

// Records what reaches it; answers 200 "elsewhere".
struct OtherSite {
  // ".*" routes every path for GET and POST to seen, so any request that reaches this site is
  // recorded.
  OtherSite() {
    server.http.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { seen(req, res); });
    server.http.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { seen(req, res); });
    server.start();
  }
  // Runs on the server's threads, hence the lock around the list.
  void seen(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    requests.push_back(req.method + " " + req.path + " " + req.body);
    res.set_content("elsewhere", "text/plain");
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return requests.size();
  }
  std::mutex mutex;
  std::vector<std::string> requests;
  LocalServer server;  // last: stops before the members above go
};

TEST_F(URLSessionTest, SameOriginPolicyRefusesARedirectToAnotherOriginAndSendsNothingThere) {
  OtherSite other;
  LocalServer home;
  std::atomic<int> homeHits{0};
  home.http.Post("/auth", [&](const httplib::Request&, httplib::Response& res) {
    ++homeHits;
    res.status = 307;  // keeps the method and the body
    res.set_header("Location", other.server.url("/steal?x=1"));
  });
  home.http.Get("/same", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    res.set_header("Location", "/landed");
  });
  home.http.Get("/landed", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_content("landed:" + req.get_header_value("X-Secret"), "text/plain");
  });
  // Another host name for the same machine is another origin too.
  home.http.Get("/by-name", [&](const httplib::Request&, httplib::Response& res) {
    res.status = 301;
    res.set_header("Location", "http://localhost:" + std::to_string(home.port) + "/landed");
  });
  home.start();

  ns::URLRequest login;
  login.url = home.url("/auth");
  login.method = "POST";
  // SameOrigin follows a redirect only when the Location has the same scheme, host and port; any
  // other Location ends the request with an error.
  login.redirects = ns::RedirectPolicy::SameOrigin;
  login.setHeader("X-Secret", "serial-123");
  login.setBody("password=hunter2");
  auto refused = session.sendSynchronous(login, 10);
  ASSERT_TRUE(refused.error);
  EXPECT_EQ(refused.error->domain, ns::kURLErrorDomain);
  EXPECT_EQ(refused.error->code, ns::kURLErrorRedirectRefused);
  // The error text names the refused origin. originOfURL of the other server's URL gives the exact
  // string to look for.
  EXPECT_NE(refused.error->localizedDescription().find(*ns::originOfURL(other.server.url(""))), std::string::npos)
      << refused.error->localizedDescription();
  // refusedRedirect holds the Location that was refused, and response holds the 307 that asked for
  // it.
  EXPECT_EQ(refused.refusedRedirect, other.server.url("/steal?x=1"));
  ASSERT_TRUE(refused.response);
  EXPECT_EQ(refused.response->statusCode, 307);
  // Home was hit once and the other site never: the refusal comes before any connection to the
  // Location.
  EXPECT_EQ(homeHits.load(), 1);
  EXPECT_EQ(other.count(), 0u) << "nothing of the request may reach the other site";

  ns::URLRequest byName;
  byName.url = home.url("/by-name");
  byName.redirects = ns::RedirectPolicy::SameOrigin;
  auto byNameResult = session.sendSynchronous(byName, 10);
  ASSERT_TRUE(byNameResult.error);
  EXPECT_EQ(byNameResult.error->code, ns::kURLErrorRedirectRefused);

  // On the same origin the redirect is followed, headers and all.
  ns::URLRequest same;
  same.url = home.url("/same");
  same.redirects = ns::RedirectPolicy::SameOrigin;
  same.setHeader("X-Secret", "serial-123");
  auto followed = session.sendSynchronous(same, 10);
  ASSERT_FALSE(followed.error) << followed.error->localizedDescription();
  // The header came along on the same-origin hop.
  EXPECT_EQ(text(followed.data), "landed:serial-123");
  EXPECT_EQ(followed.response->url, home.url("/landed"));

  // The default follows every redirect, as before.
  ns::URLRequest open;
  // No redirect policy is set here, so the default applies.
  open.url = home.url("/auth");
  open.method = "POST";
  open.setBody("public=1");
  auto anywhere = session.sendSynchronous(open, 10);
  ASSERT_FALSE(anywhere.error);
  EXPECT_EQ(text(anywhere.data), "elsewhere");
  // The 307 kept POST and its body, and the request reached the other site this time.
  EXPECT_EQ(other.count(), 1u);
}

TEST_F(URLSessionTest, SameOriginRedirectOfAPostWith303GoesOnAsAGetWithoutTheBody) {
  LocalServer home;
  std::vector<std::string> seen;
  std::mutex mutex;
  home.http.Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    seen.push_back("POST " + req.body);
    res.status = 303;
    res.set_header("Location", "/done");
  });
  home.http.Get("/done", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    // Records the body and Content-Type of the follow-up GET; both must be empty.
    seen.push_back("GET " + req.body + "|" + req.get_header_value("Content-Type"));
    res.set_content("ok", "text/plain");
  });
  home.start();
  ns::URLRequest request;
  request.url = home.url("/form");
  request.method = "POST";
  request.redirects = ns::RedirectPolicy::SameOrigin;
  request.setHeader("Content-Type", "application/json");
  request.setBody("{}");
  auto result = session.sendSynchronous(request, 10);
  ASSERT_FALSE(result.error) << result.error->localizedDescription();
  EXPECT_EQ(text(result.data), "ok");
  std::lock_guard lock(mutex);
  // A 303 turns the POST into a GET and drops both the body and the Content-Type that described
  // it.
  EXPECT_EQ(seen, (std::vector<std::string>{"POST {}", "GET |"}));
}

TEST_F(URLSessionTest, OriginsCompareSchemeHostAndPort) {
  EXPECT_EQ(ns::originOfURL("HTTPS://Api.Example.com/v2/x?y=1"), "https://api.example.com:443");
  EXPECT_EQ(ns::originOfURL("http://127.0.0.1:8080/"), "http://127.0.0.1:8080");
  EXPECT_EQ(ns::originOfURL("http://example.com"), "http://example.com:80");
  EXPECT_NE(ns::originOfURL("http://example.com/"), ns::originOfURL("https://example.com/"));
  EXPECT_FALSE(ns::originOfURL("not a url"));
}

// ---- headers ----

TEST_F(URLSessionTest, AHeaderWithALineBreakIsNeverSent) {
  LocalServer server;
  std::atomic<int> hits{0};
  server.http.Get("/h", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("ok", "text/plain");
  });
  server.start();
  // Each value holds a CR, LF or NUL byte, and each name holds a space or a colon. Any of these
  // could change the head on the wire, so the request is refused before a connection is made and
  // hits stays 0.
  for (std::pair<std::string, std::string> header :
       {std::pair<std::string, std::string>{"Authorization", "JWT a\r\nX-Evil: 1"},
        {"Authorization", "JWT a\nb"},
        {"Authorization", std::string("JWT a\0b", 7)},
        {"X-Bad Name", "v"},
        {"X-Bad:Name", "v"}}) {
    ns::URLRequest request;
    request.url = server.url("/h");
    request.headers.push_back(header);
    auto result = session.sendSynchronous(request, 10);
    ASSERT_TRUE(result.error) << header.first;
    // The refusal is reported with the bad-URL code.
    EXPECT_EQ(result.error->code, ns::kURLErrorBadURL);
    // The value may be a credential: the error names the header only.
    EXPECT_EQ(result.error->localizedDescription().find("JWT"), std::string::npos);
    EXPECT_FALSE(result.response);
  }
  EXPECT_EQ(hits.load(), 0);
}

// ---- answer size ----

TEST_F(URLSessionTest, AnAnswerLongerThanTheRequestTakesFailsAndIsNotKept) {
  // A 1 MiB limit, 64 KiB chunks and a 400 MiB answer, so a client that kept reading would take
  // far longer than the test allows.
  constexpr std::size_t kLimit = 1u << 20;
  constexpr std::size_t kChunk = 64u << 10;
  constexpr std::size_t kHuge = 400u << 20;  // as the answer of the report
  std::atomic<std::size_t> streamed{0};
  LocalServer server;
  // Announced length: refused before the body comes.
  server.http.Get("/announced", [&](const httplib::Request&, httplib::Response& res) {
    // Giving the length up front sends Content-Length: 400 MiB, so the client can refuse from the
    // head alone.
    res.set_content_provider(kHuge, "application/json", [&](size_t, size_t length, httplib::DataSink& sink) {
      std::string chunk(std::min(length, kChunk), 'a');
      streamed += chunk.size();
      return sink.write(chunk.data(), chunk.size());
    });
  });
  // No length (chunked): stopped as soon as it passes the limit. The
  // stream ends by itself at 400 MiB should the client go on reading.
  server.http.Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/json", [&](size_t offset, httplib::DataSink& sink) {
      // Ends the chunked stream once 400 MiB have been offered.
      if (offset >= kHuge) {
        sink.done();
        return true;
      }
      std::string chunk(kChunk, 'b');
      streamed += chunk.size();
      return sink.write(chunk.data(), chunk.size());
    });
  });
  server.http.Get("/exact", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(kLimit, 'c'), "application/json");
  });
  server.start();

  // Both ways of sending the size must fail with the size error within 10 seconds, and no partial
  // data may be kept.
  for (const char* path : {"/announced", "/stream"}) {
    SCOPED_TRACE(path);
    streamed = 0;
    ns::URLRequest request;
    request.url = server.url(path);
    request.maxResponseBytes = kLimit;
    auto start = std::chrono::steady_clock::now();
    auto result = session.sendSynchronous(request, 30);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->domain, ns::kURLErrorDomain);
    EXPECT_EQ(result.error->code, ns::kURLErrorDataLengthExceedsMaximum);
    // The error text contains the limit in bytes, "1048576".
    EXPECT_NE(result.error->localizedDescription().find(std::to_string(kLimit)), std::string::npos)
        << result.error->localizedDescription();
    EXPECT_FALSE(result.data);
    EXPECT_LT(elapsed, 10.0);
    // The server got to send a small part of its answer at most (what the
    // sockets buffer), nowhere near all of it.
    EXPECT_LT(streamed.load(), std::size_t{64u << 20});
  }

  // An answer of exactly the limit is whole; the default limit is generous.
  ns::URLRequest exact;
  exact.url = server.url("/exact");
  exact.maxResponseBytes = kLimit;
  auto whole = session.sendSynchronous(exact, 10);
  ASSERT_FALSE(whole.error) << whole.error->localizedDescription();
  // Exactly kLimit bytes are kept whole, which confirms that the limit is inclusive.
  EXPECT_EQ(whole.data->size(), kLimit);
  // A request made without a limit gets kDefaultMaxResponseBytes.
  EXPECT_EQ(ns::URLRequest().maxResponseBytes, ns::kDefaultMaxResponseBytes);

  // A data task fails the same way, on the main loop.
  ns::URLRequest task;
  task.url = server.url("/stream");
  task.maxResponseBytes = kLimit;
  std::optional<ns::URLResult> result;
  session.dataTask(task, [&](const ns::URLResult& r) { result = r; });
  // The limit also applies on the asynchronous path, with the error delivered through the main
  // loop.
  ASSERT_TRUE(ns::RunLoop::main().runUntil([&] { return result.has_value(); }, 30));
  ASSERT_TRUE(result->error);
  EXPECT_EQ(result->error->code, ns::kURLErrorDataLengthExceedsMaximum);
}

}  // namespace
