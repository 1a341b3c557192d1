// The password store: items by service and account, a store only its user
// can read, atomic writes, and failures a test can ask for.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/keychain.h"
#include "tests/support/test_env.h"

// Read below to copy this process's environment into each spawned writer.
extern "C" char** environ;

namespace {

using ns::Keychain;

// Gives each test a fresh store folder and points the shared Keychain at it; TearDown clears both
// failure switches so a test stopping early does not leave them on for the next.
class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store folder itself is not created here; the keychain makes it when it first writes.
    folder = zelto::test::makeTempDir("keychain-test") + "/store";
    Keychain::setStoreFolder(folder);
  }
  void TearDown() override {
    Keychain::setFailReads(false);
    Keychain::setFailWrites(false);
  }
  static mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
  }
  // Fetched on each call, so a test that calls setStoreFolder again reaches the store it set up.
  Keychain& keychain() { return Keychain::shared(); }
  std::string folder;
};

TEST_F(KeychainTest, ItemsAreFoundByServiceAndAccount) {
  ns::Error error;
  EXPECT_FALSE(keychain().passwordForService("svc", "user", &error));
  // A missing item fails with kKeychainItemNotFound, distinct from the I/O error code used below.
  EXPECT_EQ(error.code, ns::kKeychainItemNotFound);

  ASSERT_TRUE(keychain().setPassword("one", "svc", "user"));
  // svc.Temp is a separate service, not a variant of svc.
  ASSERT_TRUE(keychain().setPassword("two", "svc.Temp", "user"));
  ASSERT_TRUE(keychain().setPassword("three", "svc", "other"));
  EXPECT_EQ(keychain().passwordForService("svc", "user"), "one");
  EXPECT_EQ(keychain().passwordForService("svc.Temp", "user"), "two");
  EXPECT_EQ(keychain().passwordForService("svc", "other"), "three");

  // Setting an existing service and account replaces its password.
  ASSERT_TRUE(keychain().setPassword("uno", "svc", "user"));
  EXPECT_EQ(keychain().passwordForService("svc", "user"), "uno");

  EXPECT_TRUE(keychain().deletePasswordForService("svc", "user"));
  EXPECT_FALSE(keychain().passwordForService("svc", "user"));
  EXPECT_EQ(keychain().passwordForService("svc", "other"), "three");
  // A second delete finds nothing and says so with the not-found code.
  EXPECT_FALSE(keychain().deletePasswordForService("svc", "user", &error));
  EXPECT_EQ(error.code, ns::kKeychainItemNotFound);

  // Another store over the same folder (a later run) sees the same items.
  Keychain::setStoreFolder(folder);
  EXPECT_EQ(Keychain::shared().passwordForService("svc.Temp", "user"), "two");
}

TEST_F(KeychainTest, StoreIsReadableByItsUserAlone) {
  // With the umask at 0, the 0700 folder and 0600 file below come from the keychain setting them
  // itself.
  mode_t saved = ::umask(0);  // the widest a careless process could ask for
  bool stored = keychain().setPassword("p", "svc", "user");
  ::umask(saved);
  ASSERT_TRUE(stored);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
  ASSERT_TRUE(keychain().setPassword("q", "svc", "user"));
  EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
  // A lock file sits beside the items and is also readable by its user alone.
  EXPECT_EQ(modeOf(folder + "/items.lock"), 0600u);
  // Nothing half-written is left beside it; the lock file stays.
  EXPECT_EQ(ns::contentsOfDirectory(folder), (std::vector<std::string>{"items.json", "items.lock"}));
}

TEST_F(KeychainTest, AnExistingWideFolderIsNarrowed) {
  // The folder already exists with 0755; the first write narrows it instead of refusing it.
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  ASSERT_TRUE(keychain().setPassword("p", "svc", "user"));
  EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(KeychainTest, FailuresCanBeAskedForAndKeepTheStoreIntact) {
  ASSERT_TRUE(keychain().setPassword("kept", "svc", "user"));

  Keychain::setFailReads(true);
  ns::Error error;
  EXPECT_FALSE(keychain().passwordForService("svc", "user", &error));
  EXPECT_EQ(error.code, ns::kKeychainIOError);
  // Even a write fails while reads fail, so setPassword depends on reading the current items
  // first.
  EXPECT_FALSE(keychain().setPassword("new", "svc", "user", &error));
  Keychain::setFailReads(false);

  Keychain::setFailWrites(true);
  EXPECT_FALSE(keychain().setPassword("new", "svc", "user", &error));
  EXPECT_EQ(error.code, ns::kKeychainIOError);
  EXPECT_FALSE(keychain().deletePasswordForService("svc", "user", &error));
  EXPECT_EQ(error.code, ns::kKeychainIOError);
  // Failed writes and deletes leave the stored password intact, both while writes fail and after.
  EXPECT_EQ(keychain().passwordForService("svc", "user"), "kept");
  Keychain::setFailWrites(false);
  EXPECT_EQ(keychain().passwordForService("svc", "user"), "kept");
}

// A damaged store used to make every later read and write fail for good,
// so the user could never sign in again. It is set aside now, and a new
// store started.
TEST_F(KeychainTest, ADamagedStoreIsSetAsideAndANewOneStarted) {
  struct Case {
    const char* name;
    std::string contents;
  } cases[] = {
      {"not JSON", "{not json"},
      {"cut short", R"({"svc":{"user":"p)"},
      {"empty", ""},
      {"binary", std::string("\x00\xff\x13\x37", 4)},
      {"a list", R"(["svc"])"},
      {"a text", R"("svc")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from no folder at all, so the one before leaves nothing behind.
    ns::removeItem(folder);
    Keychain::setStoreFolder(folder);
    ASSERT_TRUE(keychain().setPassword("p", "svc", "user"));
    // Overwrites the store file directly, bypassing the keychain.
    ASSERT_TRUE(ns::writeFileAtomically(keychain().filePath(), c.contents));

    // Reading finds nothing (the items are gone) rather than failing.
    ns::Error error;
    EXPECT_FALSE(keychain().passwordForService("svc", "user", &error));
    // Damage reads as not found rather than as an I/O error.
    EXPECT_EQ(error.code, ns::kKeychainItemNotFound);
    // The damaged file is moved within the store folder to a name starting items.json.damaged-,
    // with its contents unchanged, and the store path is left empty.
    std::string aside = keychain().lastSetAside();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(std::filesystem::path(aside).parent_path(), std::filesystem::path(folder));
    EXPECT_TRUE(std::filesystem::path(aside).filename().string().starts_with("items.json.damaged-")) << aside;
    EXPECT_EQ(ns::readTextFile(aside), c.contents);  // kept for whoever looks, never read again
    EXPECT_FALSE(ns::fileExists(keychain().filePath()));

    // The user can sign in again.
    ASSERT_TRUE(keychain().setPassword("again", "svc", "user", &error)) << error.localizedDescription();
    EXPECT_EQ(keychain().passwordForService("svc", "user"), "again");
    // The new store is again written with mode 0600.
    EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
  }
}

TEST_F(KeychainTest, AWriteOverADamagedStoreSetsItAsideToo) {
  ASSERT_TRUE(keychain().setPassword("p", "svc", "user"));
  ASSERT_TRUE(ns::writeFileAtomically(keychain().filePath(), std::string("{not json")));
  ns::Error error;
  // A write over a damaged store succeeds; the old items are lost and the damaged file is set
  // aside as on a read.
  ASSERT_TRUE(keychain().setPassword("q", "svc", "other", &error)) << error.localizedDescription();
  EXPECT_EQ(keychain().passwordForService("svc", "other"), "q");
  EXPECT_FALSE(keychain().passwordForService("svc", "user"));
  EXPECT_EQ(ns::readTextFile(keychain().lastSetAside()), "{not json");
  // Deleting from a damaged store: nothing to delete, and a clean store after.
  ASSERT_TRUE(ns::writeFileAtomically(keychain().filePath(), std::string("garbage")));
  // A delete over a damaged store finds nothing, and the next write starts a clean store.
  EXPECT_FALSE(keychain().deletePasswordForService("svc", "other", &error));
  EXPECT_EQ(error.code, ns::kKeychainItemNotFound);
  EXPECT_TRUE(keychain().setPassword("r", "svc", "user"));
  EXPECT_EQ(keychain().passwordForService("svc", "user"), "r");
}

// ---- several writers at once ----

// Not a test of its own: the child process of the test below runs it (the
// test program runs itself with this filter) and writes its share of items.
TEST(KeychainWriterProcess, DISABLED_Writes) {
  const char* store = std::getenv("ZELTO_KEYCHAIN_WRITER_FOLDER");
  const char* prefix = std::getenv("ZELTO_KEYCHAIN_WRITER_PREFIX");
  const char* count = std::getenv("ZELTO_KEYCHAIN_WRITER_COUNT");
  const char* go = std::getenv("ZELTO_KEYCHAIN_WRITER_GO");
  // All four variables must be set; when they are not, as in an ordinary run with disabled tests
  // included, the test skips.
  if (!store || !prefix || !count || !go) GTEST_SKIP() << "run by ManyProcessesWritingAtOnceKeepEveryWrite";
  // Every writer starts at the same moment.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(go) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Keychain::setStoreFolder(store);
  // atoi gives 0 for text that is not a number, and then nothing is written.
  int n = std::atoi(count);
  for (int i = 0; i < n; ++i) {
    ns::Error error;
    // Each writer uses account names prefix-i that no other writer uses, so every write must
    // survive the others' concurrent updates to the same file.
    ASSERT_TRUE(Keychain::shared().setPassword("v" + std::to_string(i), "svc",
                                               std::string(prefix) + "-" + std::to_string(i), &error))
        << error.localizedDescription();
  }
}

TEST_F(KeychainTest, ManyProcessesWritingAtOnceKeepEveryWrite) {
  // 4 processes of 150 writes each: 600 distinct items expected.
  constexpr int kProcesses = 4;
  constexpr int kWrites = 150;
  const std::string go = folder + "-go";
  std::filesystem::create_directories(folder);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("ZELTO_KEYCHAIN_WRITER_")) env.emplace_back(*e);
    env.push_back("ZELTO_KEYCHAIN_WRITER_FOLDER=" + folder);
    env.push_back("ZELTO_KEYCHAIN_WRITER_PREFIX=p" + std::to_string(p));
    env.push_back("ZELTO_KEYCHAIN_WRITER_COUNT=" + std::to_string(kWrites));
    env.push_back("ZELTO_KEYCHAIN_WRITER_GO=" + go);
    std::vector<char*> envp;
    // envp points into the strings of env, which stay alive until posix_spawn returns.
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // /proc/self/exe names this test binary, so each child reruns it with a filter selecting only
    // the writer test.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=KeychainWriterProcess.DISABLED_Writes";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string brief = "--gtest_brief=1";
    char* argv[] = {self.data(), filter.data(), disabled.data(), brief.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    children.push_back(pid);
  }
  // The go file appears only after every child is spawned, so all writers start together and
  // contend for the store.
  ASSERT_TRUE(ns::writeFileAtomically(go, std::string("go")));
  for (pid_t pid : children) {
    int status = 0;
    // Each child ends by itself: its wait for the start is bounded, and so
    // is its work.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A failing ASSERT in a child makes its gtest run exit non-zero, caught here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << pid << " status " << status;
  }
  std::remove(go.c_str());

  // A new store over the folder reads what the children wrote on disk.
  Keychain::setStoreFolder(folder);
  int kept = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kWrites; ++i)
      if (keychain().passwordForService("svc", "p" + std::to_string(p) + "-" + std::to_string(i)) ==
          "v" + std::to_string(i))
        ++kept;
  // Any write lost between a read and the next write would show as fewer than 600.
  EXPECT_EQ(kept, kProcesses * kWrites) << "kept " << kept << " of " << kProcesses * kWrites << " writes";
  // No writer left a file of its own behind, and none found a damaged store.
  EXPECT_EQ(ns::contentsOfDirectory(folder), (std::vector<std::string>{"items.json", "items.lock"}));
}

TEST_F(KeychainTest, ThreadsWritingAtOnceKeepEveryWrite) {
  constexpr int kThreads = 4;
  // 4 threads of 25 writes: 100 distinct accounts in one process.
  constexpr int kWrites = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kWrites; ++i)
        Keychain::shared().setPassword("v", "svc", "t" + std::to_string(t) + "-" + std::to_string(i));
    });
  for (auto& thread : threads) thread.join();
  int kept = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kWrites; ++i)
      if (keychain().passwordForService("svc", "t" + std::to_string(t) + "-" + std::to_string(i))) ++kept;
  EXPECT_EQ(kept, kThreads * kWrites);
}

TEST_F(KeychainTest, ErrorsNeverCarryTheValue) {
  ASSERT_TRUE(keychain().setPassword("hunter2", "svc", "user"));
  Keychain::setFailWrites(true);
  ns::Error error;
  keychain().setPassword("hunter3", "svc", "user", &error);
  // The error from a failed write must not mention the password it was given.
  EXPECT_EQ(error.userInfo.description().find("hunter"), std::string::npos);
}

}  // namespace
