// zelto-cloud: the loopback cloud server for the demo and offline runs.
//   zelto-cloud [--port N] [--data FOLDER] [--control] [--token-lifetime SECONDS]
// Prints its address (and, with --control, the secret the control routes
// want in "X-Control-Secret"), then answers until interrupted.
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "apps/zelto-cloud/cloud_server.h"

namespace {

int usage() {
  std::cerr << "usage: zelto-cloud [--port N] [--data FOLDER] [--control] [--token-lifetime SECONDS]\n";
  return 2;
}

bool number(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return *text && !*end && out >= low && out <= high;
}

}  // namespace

int main(int argc, char** argv) {
  zelto::cloud::CloudServer::Options options;
  options.dataFolder = "zelto-cloud-data";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    long value = 0;
    if (arg == "--port" && i + 1 < argc) {
      if (!number(argv[++i], 0, 65535, value)) return usage();
      options.port = static_cast<int>(value);
    } else if (arg == "--data" && i + 1 < argc) {
      options.dataFolder = argv[++i];
    } else if (arg == "--control") {
      options.controlRoutes = true;
    } else if (arg == "--token-lifetime" && i + 1 < argc) {
      if (!number(argv[++i], 1, 10L * 365 * 24 * 3600, value)) return usage();
      options.tokenLifetime = std::chrono::seconds(value);
    } else {
      return usage();
    }
  }

  // Wait for the stop signal in this thread; the server's threads never see it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Idle connections cost a descriptor each: take all the system allows,
  // so that a crowd of them is met by closing idle ones, not by failing
  // to accept.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  zelto::cloud::CloudServer server(options);
  try {
    server.start();
  } catch (const std::exception& e) {
    std::cerr << "zelto-cloud: " << e.what() << "\n";
    return 1;
  }
  std::cout << "zelto-cloud listening on " << server.baseURL() << " (data in " << options.dataFolder << ")\n";
  if (options.controlRoutes) std::cout << "zelto-cloud control secret: " << server.controlSecret() << "\n";
  std::cout << std::flush;
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  return 0;
}
