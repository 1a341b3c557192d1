#pragma once
// For test programs that run the real web engine: include it in one file.
// - Without a display the program starts a virtual one of its own (Xvfb
//   picks a free number and writes it back) and ends it after the last test.
// - The toolkit's libraries keep process-long allocations that the leak
//   checker would report at exit; ours stay checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern "C" [[gnu::used]] inline const char* __lsan_default_suppressions() {
  return "leak:libjavascriptcoregtk\nleak:libwebkit2gtk\nleak:libfontconfig\nleak:libdbus\nleak:libglib\n"
         "leak:libgobject\nleak:libgio\nleak:libgtk\nleak:libgdk\n";
}

namespace zelto::test {

class VirtualDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    if (getenv("DISPLAY")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    server_ = fork();
    if (server_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  void TearDown() override {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }

 private:
  pid_t server_ = 0;
};

[[maybe_unused]] inline ::testing::Environment* const kVirtualDisplay =
    ::testing::AddGlobalTestEnvironment(new VirtualDisplay);

}  // namespace zelto::test
