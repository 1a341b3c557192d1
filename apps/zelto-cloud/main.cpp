// zelto-cloud: the loopback cloud server for the demo and offline runs.
//   zelto-cloud [--port N] [--data FOLDER] [--no-control]
// Prints its address, then answers until interrupted.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "apps/zelto-cloud/cloud_server.h"

namespace {

int usage() {
  std::cerr << "usage: zelto-cloud [--port N] [--data FOLDER] [--no-control]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zelto::cloud::CloudServer::Options options;
  options.dataFolder = "zelto-cloud-data";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      long port = std::strtol(argv[++i], &end, 10);
      if (*end || port < 0 || port > 65535) return usage();
      options.port = static_cast<int>(port);
    } else if (arg == "--data" && i + 1 < argc) {
      options.dataFolder = argv[++i];
    } else if (arg == "--no-control") {
      options.controlRoutes = false;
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

  zelto::cloud::CloudServer server(options);
  try {
    server.start();
  } catch (const std::exception& e) {
    std::cerr << "zelto-cloud: " << e.what() << "\n";
    return 1;
  }
  std::cout << "zelto-cloud listening on " << server.baseURL() << " (data in " << options.dataFolder << ")"
            << std::endl;
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  return 0;
}
