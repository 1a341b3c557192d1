// Load on the zelto-cloud program, on 127.0.0.1 only, ending by itself:
//   1. quiet: N clients mixing sign-up, log-in, project listing, 1 MiB
//      uploads and releases; latency per kind, errors, resident memory;
//   2. stressed: the same while one client sends 200 MiB bodies, another
//      uploads zip bombs and releases them, and 50 connections dribble
//      their heads a byte at a time;
//   3. crashes: uploads killed (SIGKILL) at random points, the program
//      started again each time, then the folder checked: no partial file
//      stored, no orphan left, the database intact;
//   4. cheap attacks, one at a time on a fresh program: 200 slow bodies
//      without a token, 20 half-sent request heads, 1,100 idle connections
//      held and reopened, 50 trickled chunked uploads, and a flood of form
//      entries. For each, the server's processor use with the attack alone
//      (percent of a core, over 2 s), then a normal request's worst latency
//      (a new connection each time) and an account's 20 MiB upload time,
//      against the same without attack.
//   bench_cloud_load [--seconds 60] [--stress-seconds 30] [--clients 50] [--crashes 100]
//                    [--attack-seconds 10] [--only-attacks 1] [--attack idle] [--attack-cpus 2,3]
//                    [--stress-attackers 1]
// --stress-attackers 0 runs the stressed phase without its attackers: what
// the second phase alone changes (a fuller program, a busier machine).
// --attack-cpus puts the attackers on processors of their own, as if they
// came from elsewhere: the program and the probe stay where the bench was put.
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/zelto-cloud/security.h"
#include "tests/apps/zelto-cloud/raw_connection.h"
#include "tests/apps/zelto-cloud/zip_bytes.h"
#include "tests/support/cloud_process.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;
using zelto::test::CloudProcess;
using zelto::test::RawConnection;

struct Settings {
  int seconds = 60;
  int stressSeconds = 30;
  int clients = 50;
  int crashes = 100;
  int attackSeconds = 10;
  bool stressAttackers = true;
  bool onlyAttacks = false;
  std::string attackFilter;  // only the attacks whose name holds it (and none, to compare)
  std::string attackCPUs;    // processors for the attackers, "2,3"; empty: the bench's
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }

// Processor time the calling thread has used, in seconds.
double threadCPUSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return seconds(t);
}

// Adds the processor time of the thread it lives in to `total` when it ends.
struct ThreadCPUTally {
  double& total;
  std::mutex& mutex;
  ~ThreadCPUTally() {
    std::lock_guard lock(mutex);
    total += threadCPUSeconds();
  }
};

// The program this bench started last (a child of its main thread).
pid_t newestChild() {
  std::ifstream children("/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(getpid()) + "/children");
  pid_t pid = -1;
  for (pid_t next; children >> next;) pid = next;
  return pid;
}

// Processor time used so far by the threads of `pid` running at a lower
// weight than the usual one (niced), in seconds.
double lowWeightCPUSeconds(pid_t pid) {
  double total = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream stat(task.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto end = text.rfind(')');
    if (end == std::string::npos) continue;
    // After the name: state, ten fields, utime, stime, three more, nice.
    std::istringstream fields(text.substr(end + 2));
    std::vector<std::string> f;
    for (std::string field; f.size() < 17 && fields >> field;) f.push_back(field);
    if (f.size() < 17 || std::stol(f[16]) <= 0) continue;
    total += static_cast<double>(std::stoll(f[11]) + std::stoll(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  return total;
}

// Latencies by kind of call, and every failure.
class Results {
 public:
  void add(const std::string& kind, Clock::duration took, bool ok) {
    std::lock_guard lock(mutex_);
    samples_[kind].push_back(ms(took));
    if (!ok) ++errors_[kind];
  }
  double percentile(const std::string& kind, double p) {
    std::lock_guard lock(mutex_);
    auto& v = samples_[kind];
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
  }
  std::size_t count(const std::string& kind) {
    std::lock_guard lock(mutex_);
    return samples_[kind].size();
  }
  std::size_t errors() {
    std::lock_guard lock(mutex_);
    std::size_t total = 0;
    for (const auto& [kind, n] : errors_) total += n;
    return total;
  }
  std::map<std::string, std::size_t> errorsByKind() {
    std::lock_guard lock(mutex_);
    return errors_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, std::size_t> errors_;
};

const std::vector<std::string> kKinds = {"read", "upload", "release", "login", "signup"};

std::string randomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(rng());
  return out;
}

// One client: its own account, project and connection, a mix of calls
// weighted as a person's session would be (mostly reading, some uploads
// and releases, few log-ins and sign-ups), with 20–180 ms between calls.
void client(int port, int id, Clock::time_point until, const std::string& payload, Results& results,
            std::atomic<int>& emails) {
  httplib::Client http("127.0.0.1", port);
  http.set_read_timeout(60, 0);
  http.set_write_timeout(60, 0);
  std::mt19937 rng(static_cast<std::uint32_t>(id));
  auto timed = [&](const std::string& kind, auto call) {
    auto start = Clock::now();
    bool ok = call();
    results.add(kind, Clock::now() - start, ok);
    return ok;
  };
  auto email = [&] { return "user" + std::to_string(emails++) + "@example.com"; };
  std::string me = email(), token, project, model;
  auto headers = [&] { return httplib::Headers{{"Authorization", "JWT " + token}}; };
  // A sign-up after the first is someone else's: this client keeps its own.
  auto signup = [&](const std::string& address, bool own) {
    auto r = http.Post("/signup", json{{"email", address}, {"password", "pw-" + address}}.dump(), "application/json");
    if (!r || r->status != 201) return false;
    if (own) token = json::parse(r->body)["access_token"];
    return true;
  };
  if (!timed("signup", [&] { return signup(me, true); })) return;
  {
    auto r = http.Post("/v2/users/me/projects", headers(), R"({"name":"Load"})", "application/json");
    if (!r || r->status != 201) return results.add("setup", {}, false);
    project = json::parse(r->body)["id"];
  }
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 160));
    int pick = static_cast<int>(rng() % 100);
    if (pick < 55) {
      timed("read", [&] {
        auto r = http.Get("/v2/users/me/projects/?page_size=20", headers());
        return r && r->status == 200;
      });
    } else if (pick < 70) {
      timed("read", [&] {
        auto r = http.Get("/users/me", headers());
        return r && r->status == 200;
      });
    } else if (pick < 84) {
      std::string name = "M" + std::to_string(id) + "-" + std::to_string(rng()) + ".model";
      if (timed("upload", [&] {
            auto a = http.Post("/generate_upload_url", headers(), json{{"filename", name}}.dump(), "application/json");
            if (!a || a->status != 200) return false;
            std::string url = json::parse(a->body)["signed_url"];
            auto r = http.Put(url.substr(url.find("/storage/")), payload, "application/octet-stream");
            return r && r->status == 200;
          }))
        model = name;
    } else if (pick < 94) {
      if (model.empty()) continue;
      timed("release", [&] {
        auto r = http.Post("/v2/projects/" + project + "/releases/", headers(),
                           json{{"model_file_name", model}}.dump(), "application/json");
        return r && r->status == 201;
      });
    } else if (pick < 97) {
      timed("login", [&] {
        auto r = http.Post("/auth", json{{"username", me}, {"password", "pw-" + me}}.dump(), "application/json");
        if (!r || r->status != 200) return false;
        token = json::parse(r->body)["access_token"];
        return true;
      });
    } else {
      timed("signup", [&] { return signup(email(), false); });
    }
  }
}

void runClients(int port, const Settings& settings, int seconds, Results& results, std::atomic<int>& emails) {
  std::string payload = randomBytes(1 << 20, 7);
  auto until = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (int i = 0; i < settings.clients; ++i)
    threads.emplace_back(client, port, i, until, std::cref(payload), std::ref(results), std::ref(emails));
  for (auto& t : threads) t.join();
}

void report(const char* title, Results& results) {
  std::printf("%s\n  %-8s %8s %9s %9s %9s\n", title, "kind", "calls", "p50 ms", "p99 ms", "max ms");
  for (const auto& kind : kKinds)
    std::printf("  %-8s %8zu %9.1f %9.1f %9.1f\n", kind.c_str(), results.count(kind), results.percentile(kind, 0.5),
                results.percentile(kind, 0.99), results.percentile(kind, 1.0));
  std::printf("  errors: %zu", results.errors());
  for (const auto& [kind, n] : results.errorsByKind()) std::printf(" %s=%zu", kind.c_str(), n);
  std::printf("\n");
}

// 1 GiB of zeros in about 1 MiB.
std::string zipBomb(const std::string& folder) {
  std::vector<zelto::test::ZipEntry> entries;
  for (int entry = 0; entry < 4; ++entry)
    entries.push_back({"zeros-" + std::to_string(entry) + ".bin", std::string(1 << 20, '\0'), 256});
  return zelto::test::zipBytes(folder + "/bomb.zip", entries);
}

// The attackers of the stressed phase, until `until`. Their material (the
// bomb) is made beforehand: making it is not part of the attack.
void attack(int port, Clock::time_point until, const std::string& bomb, std::atomic<int>& emails,
            std::map<std::string, int>& counts, std::mutex& countsMutex, double& cpuSeconds) {
  auto count = [&](const char* what) {
    std::lock_guard lock(countsMutex);
    ++counts[what];
  };
  std::vector<std::thread> threads;
  auto account = [&](httplib::Client& http) {
    auto r = http.Post("/signup", json{{"email", "attacker" + std::to_string(emails++) + "@example.com"},
                                       {"password", "pw"}}
                                      .dump(),
                       "application/json");
    return r && r->status == 201 ? std::string(json::parse(r->body)["access_token"]) : std::string();
  };
  // 200 MiB bodies through upload addresses, made on the fly.
  threads.emplace_back([&] {
    ThreadCPUTally tally{cpuSeconds, countsMutex};
    httplib::Client http("127.0.0.1", port);
    http.set_write_timeout(120, 0);
    http.set_read_timeout(120, 0);
    std::string token = account(http);
    std::string block(1 << 20, 'b');
    while (Clock::now() < until) {
      auto a = http.Post("/generate_upload_url", {{"Authorization", "JWT " + token}}, R"({"filename":"big.bin"})",
                         "application/json");
      if (!a || a->status != 200) break;
      std::string url = json::parse(a->body)["signed_url"];
      http.Put(
          url.substr(url.find("/storage/")), 200u << 20,
          [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            (void)offset;
            return sink.write(block.data(), std::min(length, block.size()));
          },
          "application/octet-stream");
      count("200 MiB bodies");
    }
  });
  // Zip bombs (1 GiB of zeros in about 1 MiB), uploaded and released.
  threads.emplace_back([&] {
    ThreadCPUTally tally{cpuSeconds, countsMutex};
    httplib::Client http("127.0.0.1", port);
    http.set_read_timeout(120, 0);
    std::string token = account(http);
    httplib::Headers auth{{"Authorization", "JWT " + token}};
    auto project = http.Post("/v2/users/me/projects", auth, R"({"name":"Bomb"})", "application/json");
    if (!project || project->status != 201) return;
    std::string projectId = json::parse(project->body)["id"];
    auto put = [&](const std::string& name, const std::string& bytes) {
      auto a = http.Post("/generate_upload_url", auth, json{{"filename", name}}.dump(), "application/json");
      std::string url = json::parse(a->body)["signed_url"];
      http.Put(url.substr(url.find("/storage/")), bytes, "application/zip");
    };
    put("bomb.model", "{}");
    for (int i = 0; Clock::now() < until; ++i) {
      std::string name = "bomb" + std::to_string(i) + ".tmp";
      put(name, bomb);
      http.Post("/v2/projects/" + projectId + "/releases/", auth,
                json{{"model_file_name", "bomb.model"}, {"assets_file_name", name}}.dump(), "application/json");
      count("zip bombs");
    }
  });
  // 50 connections sending their heads a byte at a time.
  for (int i = 0; i < 50; ++i) {
    threads.emplace_back([&, i] {
      ThreadCPUTally tally{cpuSeconds, countsMutex};
      std::string head = "GET /users/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(200, 'p') + "\r\n\r\n";
      while (Clock::now() < until) {
        RawConnection slow(port);
        count("slow connections");
        for (std::size_t at = 0; at < head.size() && Clock::now() < until; ++at) {
          if (!slow.send(head.substr(at, 1))) break;
          std::this_thread::sleep_for(std::chrono::milliseconds(100 + i));
        }
      }
    });
  }
  for (auto& t : threads) t.join();
}

// ---- crashes

struct Stored {
  std::string key;
  std::int64_t size;
  std::string md5;
};

std::vector<Stored> storedUploads(const std::string& folder, std::string& integrity) {
  sqlite3* db = nullptr;
  std::vector<Stored> out;
  if (sqlite3_open_v2((folder + "/cloud.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    integrity = "cannot open";
    return out;
  }
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr);
  integrity = sqlite3_step(s) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) : "no answer";
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "SELECT key, size, md5 FROM uploads WHERE stored = 1", -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW)
    out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int64(s, 1),
                   reinterpret_cast<const char*>(sqlite3_column_text(s, 2))});
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

std::string fileMD5(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  zelto::cloud::StreamingMD5 md5;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) md5.add(std::string_view(buffer, static_cast<std::size_t>(in.gcount())));
  return md5.hex();
}

struct CrashFigures {
  int runs = 0, stored = 0, killedBeforeStored = 0, retriedAfterRestart = 0;
  int partialFiles = 0, orphans = 0, integrityFailures = 0, retryFailures = 0;
};

CrashFigures crashes(const Settings& settings, const std::string& folder) {
  CrashFigures f;
  std::mt19937 rng(42);
  std::string token;
  std::vector<std::string> pending;  // addresses whose upload was killed
  for (int run = 0; run < settings.crashes; ++run) {
    CloudProcess process(ZELTO_CLOUD_BINARY, folder);
    httplib::Client http("127.0.0.1", process.port());
    http.set_read_timeout(30, 0);
    if (token.empty()) {
      auto r = http.Post("/signup", R"({"email":"crash@example.com","password":"pw"})", "application/json");
      token = json::parse(r->body)["access_token"];
    }
    httplib::Headers auth{{"Authorization", "JWT " + token}};

    // What the last crash left: every stored file whole, nothing else.
    std::string integrity;
    auto stored = storedUploads(folder, integrity);
    if (integrity != "ok") ++f.integrityFailures;
    std::set<std::string> keys;
    for (const auto& s : stored) {
      keys.insert(s.key);
      fs::path path = fs::path(folder) / "storage" / s.key;
      std::error_code ec;
      if (!fs::exists(path) || static_cast<std::int64_t>(fs::file_size(path, ec)) != s.size || fileMD5(path) != s.md5)
        ++f.partialFiles;
    }
    for (const auto& entry : fs::directory_iterator(fs::path(folder) / "storage"))
      if (!keys.count(entry.path().filename().string())) ++f.orphans;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(folder) / "incoming")) ++f.orphans;
    // A killed upload's address takes its upload now.
    for (const auto& address : pending) {
      auto r = http.Put(address, "retried", "text/plain");
      ++f.retriedAfterRestart;
      if (!r || r->status != 200) ++f.retryFailures;
    }
    pending.clear();

    auto a = http.Post("/generate_upload_url", auth, json{{"filename", "c" + std::to_string(run)}}.dump(),
                       "application/json");
    std::string url = json::parse(a->body)["signed_url"];
    std::string address = url.substr(url.find("/storage/"));
    std::size_t size = (256u << 10) + rng() % (8u << 20);
    std::string bytes = randomBytes(size, static_cast<std::uint32_t>(run));
    std::atomic<bool> done{false};
    std::atomic<int> status{0};
    std::thread upload([&] {
      httplib::Client uploader("127.0.0.1", process.port());
      auto r = uploader.Put(address, bytes, "application/octet-stream");
      status = r ? r->status : -1;
      done = true;
    });
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 60'000));
    process.kill9();
    upload.join();
    ++f.runs;
    if (status == 200) ++f.stored;
    else {
      ++f.killedBeforeStored;
      pending.push_back(address);
    }
  }
  return f;
}

// ---- cheap attacks


// A non-blocking connection to the program; -1 when none can be made now.
int openConnection(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  // Above what select() takes, which the HTTP client may use: the probe's
  // own connections keep the low numbers.
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 4096);
  close(fd);
  return high;
}

// Whether the server has answered or closed `fd` (what it sent is dropped).
bool answeredOrClosed(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return false;
  char sink[4096];
  ssize_t n = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
  return n != -1 || (errno != EAGAIN && errno != EWOULDBLOCK);
}

// Many connections, each sending `head` once connected and then `piece`
// every `interval`, reopened whenever the server answers or closes one.
class Crowd {
 public:
  Crowd(int port, std::size_t size, std::function<std::string(std::size_t)> head, std::string piece,
        std::chrono::milliseconds interval, std::function<void(const char*)> count)
      : port_(port), head_(std::move(head)), piece_(std::move(piece)), interval_(interval), count_(std::move(count)),
        fds_(size, -1), sent_(size, false) {
    thread_ = std::thread([this] { run(); });
  }
  ~Crowd() {
    stop_ = true;
    thread_.join();
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
 private:
  void run() {
    while (!stop_) {
      auto round = Clock::now();
      for (std::size_t i = 0; i < fds_.size() && !stop_; ++i) {
        int& fd = fds_[i];
        if (fd >= 0 && answeredOrClosed(fd)) {
          close(fd);
          fd = -1;
        }
        if (fd < 0) {
          fd = openConnection(port_);
          sent_[i] = false;
          if (fd < 0) continue;
          count_("connections opened by the attacker");
        }
        const std::string bytes = sent_[i] ? piece_ : head_(i);
        if (bytes.empty()) continue;
        ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent_[i] = true;
      }
      std::this_thread::sleep_until(round + interval_);
    }
  }

  int port_;
  std::function<std::string(std::size_t)> head_;
  std::string piece_;
  std::chrono::milliseconds interval_;
  std::function<void(const char*)> count_;
  std::vector<int> fds_;
  std::vector<bool> sent_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

std::string signUp(int port, const std::string& email) {
  httplib::Client http("127.0.0.1", port);
  auto r = http.Post("/signup", json{{"email", email}, {"password", "pw"}}.dump(), "application/json");
  return r && r->status == 201 ? std::string(json::parse(r->body)["access_token"]) : std::string();
}

std::string uploadTarget(int port, const std::string& token, const std::string& name) {
  httplib::Client http("127.0.0.1", port);
  auto a = http.Post("/generate_upload_url", {{"Authorization", "JWT " + token}}, json{{"filename", name}}.dump(),
                     "application/json");
  if (!a || a->status != 200) return "";
  std::string url = json::parse(a->body)["signed_url"];
  return url.substr(url.find("/storage/"));
}

// What a person sees meanwhile: a read every 50 ms on a new connection
// (its worst time, and failures), and three 20 MiB uploads one after
// another (the slowest).
struct Probe {
  double worstReadMs = 0;
  int reads = 0, failedReads = 0;
  double worstUploadMs = 0;
  int failedUploads = 0;
  std::string firstFailure;
};

Probe probe(int port, const std::string& token, int seconds, const std::string& payload) {
  Probe out;
  std::mutex mutex;
  auto until = Clock::now() + std::chrono::seconds(seconds);
  std::thread reader([&] {
    while (Clock::now() < until) {
      auto start = Clock::now();
      httplib::Client http("127.0.0.1", port);
      http.set_connection_timeout(30, 0);
      http.set_read_timeout(30, 0);
      auto r = http.Get("/users/me", {{"Authorization", "JWT " + token}});
      double took = ms(Clock::now() - start);
      {
        std::lock_guard lock(mutex);
        ++out.reads;
        out.worstReadMs = std::max(out.worstReadMs, took);
        if (!r || r->status != 200) {
          ++out.failedReads;
          if (out.firstFailure.empty())
            out.firstFailure = "read: " + (r ? std::to_string(r->status) : httplib::to_string(r.error()));
        }
      }
      std::this_thread::sleep_until(start + std::chrono::milliseconds(50));
    }
  });
  for (int i = 0; i < 3; ++i) {
    auto start = Clock::now();
    std::string target = uploadTarget(port, token, "probe" + std::to_string(i) + "-" + std::to_string(rand()) + ".bin");
    httplib::Client http("127.0.0.1", port);
    http.set_write_timeout(60, 0);
    http.set_read_timeout(60, 0);
    std::string failure = target.empty() ? "no upload address" : "";
    if (!target.empty()) {
      auto r = http.Put(target, payload, "application/octet-stream");
      if (!r) failure = "upload: " + httplib::to_string(r.error());
      else if (r->status != 200) failure = "upload: " + std::to_string(r->status) + " " + r->body;
    }
    double took = ms(Clock::now() - start);
    std::lock_guard lock(mutex);
    out.worstUploadMs = std::max(out.worstUploadMs, took);
    if (!failure.empty()) {
      ++out.failedUploads;
      if (out.firstFailure.empty()) out.firstFailure = failure;
    }
  }
  reader.join();
  return out;
}

// Runs `start` on the processors listed in `cpus` ("2,3"; empty: where
// it is), so the threads it starts stay there; this thread comes back.
template <typename Start>
auto startOn(const std::string& cpus, Start start) {
  if (cpus.empty()) return start();
  cpu_set_t before, set;
  sched_getaffinity(0, sizeof before, &before);
  CPU_ZERO(&set);
  std::istringstream list(cpus);
  for (std::string cpu; std::getline(list, cpu, ',');) CPU_SET(std::stoi(cpu), &set);
  sched_setaffinity(0, sizeof set, &set);
  auto started = start();
  sched_setaffinity(0, sizeof before, &before);
  return started;
}

// Processor time this process (the attackers and the probe) has used, in seconds.
double ownCPUSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool runAttacks(const Settings& settings, const std::string& folder, std::atomic<int>& emails) {
  const std::string payload = randomBytes(20u << 20, 11);
  struct Attack {
    const char* name;
    // Starts the attack on a program; what it left running, ended by its destruction.
    std::function<std::shared_ptr<void>(int port, std::function<void(const char*)> count)> start;
    double readGoalMs, uploadGoalMs;
    // The most of a core the server may use with the attack alone (percent).
    double cpuGoal = 100;
  };
  auto email = [&](const char* who) { return std::string(who) + std::to_string(emails++) + "@example.com"; };
  std::string floodOwner;
  const std::vector<Attack> attacks = {
      {"none", [](int, auto) { return std::shared_ptr<void>(); }, 1000, 3000},
      {"200 slow bodies without a token (8 MB declared, 24 KiB/s)",
       [](int port, auto count) {
         auto head = [](std::size_t) {
           return std::string("POST /signup HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                              "Content-Length: 8000000\r\n\r\n{\"email\":\"");
         };
         return std::shared_ptr<void>(
             std::make_shared<Crowd>(port, 200, head, std::string(2458, 'a'), std::chrono::milliseconds(100), count));
       },
       1000, 3000},
      {"20 half-sent request heads",
       [](int port, auto count) {
         auto head = [](std::size_t) { return std::string("GET /users/me HTTP/1.1\r\nHost: 127.0.0.1\r\n"); };
         return std::shared_ptr<void>(
             std::make_shared<Crowd>(port, 20, head, std::string(), std::chrono::milliseconds(100), count));
       },
       1000, 3000, 5},
      {"1,100 idle connections, reopened when closed",
       [](int port, auto count) {
         return std::shared_ptr<void>(std::make_shared<Crowd>(port, 1100, [](std::size_t) { return std::string(); },
                                                              std::string(), std::chrono::milliseconds(20), count));
       },
       1000, 3000},
      {"50 trickled chunked uploads (one 16-byte chunk every 500 ms)",
       [&](int port, auto count) {
         std::string token = signUp(port, email("trickler"));
         auto targets = std::make_shared<std::vector<std::string>>();
         for (int i = 0; i < 50; ++i) targets->push_back(uploadTarget(port, token, "trickle" + std::to_string(i)));
         auto head = [targets](std::size_t i) {
           return "PUT " + (*targets)[i] +
                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n";
         };
         return std::shared_ptr<void>(std::make_shared<Crowd>(port, 50, head, "10\r\n" + std::string(16, 't') + "\r\n",
                                                              std::chrono::milliseconds(500), count));
       },
       1000, 3000},
      {"form-entry flood (8 senders: 7 MiB entries and small ones, no token)",
       [&](int port, std::function<void(const char*)> count) {
         floodOwner = signUp(port, email("siteowner"));
         httplib::Client http("127.0.0.1", port);
         http.Post("/apps/", {{"Authorization", "JWT " + floodOwner}}, R"({"name":"Flooded"})", "application/json");
         struct Flood {
           std::atomic<bool> stop{false};
           std::vector<std::thread> threads;
           ~Flood() {
             stop = true;
             for (auto& t : threads) t.join();
           }
         };
         auto flood = std::make_shared<Flood>();
         const auto big = std::make_shared<std::string>(json{{"message", std::string(7u << 20, 'm')}}.dump());
         for (int i = 0; i < 8; ++i)
           flood->threads.emplace_back([port, big, count, f = flood.get()] {
             httplib::Client http("127.0.0.1", port);
             http.set_write_timeout(30, 0);
             http.set_read_timeout(30, 0);
             while (!f->stop) {
               auto r = http.Post("/forms/flooded", *big, "application/json");
               count(r && r->status == 201 ? "7 MiB entries taken" : "7 MiB entries refused");
               r = http.Post("/forms/flooded", R"({"message":"=1+1","name":"x"})", "application/json");
               count(r && r->status == 201 ? "small entries taken" : "small entries refused");
             }
           });
         return std::shared_ptr<void>(flood);
       },
       1000, 3000},
  };

  bool pass = true;
  double quietRead = 0, quietUpload = 0;
  std::printf("cheap attacks, %d s each (a read every 50 ms on a new connection, three 20 MiB uploads)\n",
              settings.attackSeconds);
  std::printf("cpu: percent of a core used with the attack alone, by the program and by the attackers\n");
  std::printf("  %-72s %9s %7s %10s %7s %8s %8s\n", "attack", "read max", "failed", "upload max", "failed", "cpu",
              "attack");
  for (const auto& attack : attacks) {
    if (&attack != attacks.data() && std::string(attack.name).find(settings.attackFilter) == std::string::npos) continue;
    const std::string data = folder + "/attack-" + std::to_string(&attack - attacks.data());
    CloudProcess process(ZELTO_CLOUD_BINARY, data);
    std::map<std::string, int> counts;
    std::mutex countsMutex;
    auto count = [&](const char* what) {
      std::lock_guard lock(countsMutex);
      ++counts[what];
    };
    std::string token = signUp(process.port(), email("person"));
    auto running = startOn(settings.attackCPUs, [&] { return attack.start(process.port(), count); });
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the attack in full swing
    // What the attack alone costs the server, before anyone else asks.
    const double cpuBefore = process.cpuSeconds(), attackerBefore = ownCPUSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpu = (process.cpuSeconds() - cpuBefore) / 2 * 100;
    const double attackerCPU = (ownCPUSeconds() - attackerBefore) / 2 * 100;
    Probe p = probe(process.port(), token, settings.attackSeconds, payload);
    std::printf("  %-72s %7.1f ms %7d %7.1f ms %7d %6.1f %% %6.1f %%\n", attack.name, p.worstReadMs, p.failedReads,
                p.worstUploadMs, p.failedUploads, cpu, attackerCPU);
    if (!p.firstFailure.empty()) std::printf("    first failure: %s\n", p.firstFailure.c_str());
    running.reset();
    for (const auto& [what, n] : counts) std::printf("    %s: %d\n", what.c_str(), n);
    if (std::string(attack.name).find("form") != std::string::npos) {
      std::error_code ec;
      auto size = fs::file_size(data + "/cloud.sqlite3", ec);
      httplib::Client http("127.0.0.1", process.port());
      http.set_read_timeout(120, 0);
      auto start = Clock::now();
      auto csv = http.Get("/forms/flooded/csv", {{"Authorization", "JWT " + floodOwner}});
      std::printf("    database after the flood: %.1f MiB; the owner's CSV: %s, %.1f KiB in %.1f ms\n",
                  static_cast<double>(size) / (1 << 20), csv ? std::to_string(csv->status).c_str() : "failed",
                  csv ? static_cast<double>(csv->body.size()) / 1024 : 0.0, ms(Clock::now() - start));
    }
    bool ok = p.failedReads == 0 && p.failedUploads == 0 && p.worstReadMs <= attack.readGoalMs &&
              p.worstUploadMs <= attack.uploadGoalMs && cpu <= attack.cpuGoal;
    if (&attack == attacks.data()) {
      quietRead = p.worstReadMs;
      quietUpload = p.worstUploadMs;
    } else {
      // Against the quiet figures, with 10 ms as the least a read is held to:
      // below that the ratio measures the scheduler, not the attack.
      double readRatio = p.worstReadMs / std::max(quietRead, 10.0);
      double uploadRatio = p.worstUploadMs / std::max(quietUpload, 1.0);
      std::printf("    against none: read %.2fx, upload %.2fx\n", readRatio, uploadRatio);
      ok = ok && readRatio <= 2.0 && uploadRatio <= 2.0;
    }
    std::string cpuGoal =
        attack.cpuGoal < 100 ? ", server cpu alone <= " + std::to_string(int(attack.cpuGoal)) + " %" : "";
    std::printf("    goal (no failure, read <= %.0f ms, upload <= %.0f ms, both within 2x of none%s): %s\n",
                attack.readGoalMs, attack.uploadGoalMs, cpuGoal.c_str(), ok ? "met" : "MISSED");
    pass = pass && ok;
  }
  return pass;
}

}  // namespace

int main(int argc, char** argv) {
  // A refused body closes the connection under its sender: that is no reason to end.
  signal(SIGPIPE, SIG_IGN);
  setvbuf(stdout, nullptr, _IOLBF, 0);
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i];
    int value = std::atoi(argv[i + 1]);
    if (arg == "--seconds") settings.seconds = value;
    else if (arg == "--stress-seconds") settings.stressSeconds = value;
    else if (arg == "--clients") settings.clients = value;
    else if (arg == "--crashes") settings.crashes = value;
    else if (arg == "--attack-seconds") settings.attackSeconds = value;
    else if (arg == "--stress-attackers") settings.stressAttackers = value != 0;
    else if (arg == "--only-attacks") settings.onlyAttacks = value != 0;
    else if (arg == "--attack") settings.attackFilter = argv[i + 1];
    else if (arg == "--attack-cpus") settings.attackCPUs = argv[i + 1];
  }
  std::string folder = (fs::temp_directory_path() / ("zelto-cloud-load-" + std::to_string(getpid()))).string();
  fs::create_directories(folder);
  std::atomic<int> emails{0};
  bool pass = true;
  if (settings.onlyAttacks) settings.crashes = 0;
  if (!settings.onlyAttacks) {
    std::string bomb = zipBomb(folder);
    CloudProcess process(ZELTO_CLOUD_BINARY, folder + "/data");
    long startKiB = process.residentKiB();
    Results warm;
    runClients(process.port(), settings, 5, warm, emails);
    long warmKiB = process.residentKiB();

    Results quiet;
    std::atomic<bool> sampling{true};
    long peakKiB = 0;
    std::thread sampler([&] {
      while (sampling) {
        peakKiB = std::max(peakKiB, process.residentKiB());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    const pid_t server = newestChild();
    double cpuBefore = process.cpuSeconds();
    runClients(process.port(), settings, settings.seconds, quiet, emails);
    const double quietCPU = (process.cpuSeconds() - cpuBefore) / settings.seconds * 100;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    long afterKiB = process.residentKiB();
    report(("quiet: " + std::to_string(settings.clients) + " clients, " + std::to_string(settings.seconds) + " s")
               .c_str(),
           quiet);
    std::printf("  resident MiB: start %.1f, after warm-up %.1f, peak %.1f, after the run %.1f\n", startKiB / 1024.0,
                warmKiB / 1024.0, peakKiB / 1024.0, afterKiB / 1024.0);
    bool quietOK = quiet.errors() == 0 && quiet.percentile("read", 0.99) <= 100 &&
                   quiet.percentile("upload", 0.99) <= 500 && afterKiB - warmKiB <= 50 * 1024;
    std::printf("  goal (no error, p99 read <= 100 ms, upload <= 500 ms, memory within 50 MiB): %s\n",
                quietOK ? "met" : "MISSED");
    pass = pass && quietOK;

    Results stressed;
    std::map<std::string, int> counts;
    std::mutex countsMutex;
    double attackerSeconds = 0;
    cpuBefore = process.cpuSeconds();
    const double lowBefore = lowWeightCPUSeconds(server);
    auto until = Clock::now() + std::chrono::seconds(settings.stressSeconds);
    std::thread attackers([&] {
      if (settings.stressAttackers) attack(process.port(), until, bomb, emails, counts, countsMutex, attackerSeconds);
    });
    runClients(process.port(), settings, settings.stressSeconds, stressed, emails);
    attackers.join();
    const double stressedCPU = (process.cpuSeconds() - cpuBefore) / settings.stressSeconds * 100;
    const double lowCPU = (lowWeightCPUSeconds(server) - lowBefore) / settings.stressSeconds * 100;
    sampling = false;
    sampler.join();
    report(("stressed: the same for " + std::to_string(settings.stressSeconds) + " s, " +
            (settings.stressAttackers ? "under attack" : "without the attackers (control)"))
               .c_str(),
           stressed);
    std::printf("  attacks:");
    for (const auto& [what, n] : counts) std::printf(" %s=%d", what.c_str(), n);
    std::printf("\n  resident MiB after: %.1f (peak over both phases %.1f)\n", process.residentKiB() / 1024.0,
                peakKiB / 1024.0);
    // The attackers run in this process: on the same processors as the
    // program when the bench is pinned.
    std::printf("  cpu, percent of a core: program quiet %.1f, stressed %.1f (its low-weight bulk and archive "
                "threads %.1f); the attackers' own threads %.1f\n",
                quietCPU, stressedCPU, lowCPU, attackerSeconds / settings.stressSeconds * 100);
    bool stressOK = true;
    for (const auto& kind : {"read", "upload"}) {
      double ratio = stressed.percentile(kind, 0.99) / std::max(quiet.percentile(kind, 0.99), 1.0);
      std::printf("  p99 %s stressed/quiet: %.2f\n", kind, ratio);
      stressOK = stressOK && ratio <= 2.0;
    }
    std::printf("  goal (p99 within 2x the quiet figure): %s\n", stressOK ? "met" : "MISSED");
    pass = pass && stressOK;
  }
  if (settings.crashes > 0) {
    CrashFigures f = crashes(settings, folder + "/crash");
    std::printf("crashes: %d uploads killed at random points, restarted each time\n", f.runs);
    std::printf("  stored before the kill %d, killed before stored %d (retried after restart %d, failed %d)\n",
                f.stored, f.killedBeforeStored, f.retriedAfterRestart, f.retryFailures);
    std::printf("  partial files %d, orphans %d, integrity failures %d\n", f.partialFiles, f.orphans,
                f.integrityFailures);
    bool crashOK = f.partialFiles == 0 && f.orphans == 0 && f.integrityFailures == 0 && f.retryFailures == 0;
    std::printf("  goal (no partial file, no orphan, database intact): %s\n", crashOK ? "met" : "MISSED");
    pass = pass && crashOK;
  }
  if (settings.attackSeconds > 0) pass = runAttacks(settings, folder, emails) && pass;
  std::error_code ec;
  fs::remove_all(folder, ec);
  return pass ? 0 : 1;
}
