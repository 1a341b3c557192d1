// The password store: items by service and account, a store only its user
// can read, atomic writes, and failures a test can ask for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/keychain.h"
#include "tests/support/test_env.h"

namespace {

using ns::Keychain;

class KeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  Keychain& keychain() { return Keychain::shared(); }
  std::string folder;
};

TEST_F(KeychainTest, ItemsAreFoundByServiceAndAccount) {
  ns::Error error;
  EXPECT_FALSE(keychain().passwordForService("svc", "user", &error));
  EXPECT_EQ(error.code, ns::kKeychainItemNotFound);

  ASSERT_TRUE(keychain().setPassword("one", "svc", "user"));
  ASSERT_TRUE(keychain().setPassword("two", "svc.Temp", "user"));
  ASSERT_TRUE(keychain().setPassword("three", "svc", "other"));
  EXPECT_EQ(keychain().passwordForService("svc", "user"), "one");
  EXPECT_EQ(keychain().passwordForService("svc.Temp", "user"), "two");
  EXPECT_EQ(keychain().passwordForService("svc", "other"), "three");

  ASSERT_TRUE(keychain().setPassword("uno", "svc", "user"));
  EXPECT_EQ(keychain().passwordForService("svc", "user"), "uno");

  EXPECT_TRUE(keychain().deletePasswordForService("svc", "user"));
  EXPECT_FALSE(keychain().passwordForService("svc", "user"));
  EXPECT_EQ(keychain().passwordForService("svc", "other"), "three");
  EXPECT_FALSE(keychain().deletePasswordForService("svc", "user", &error));
  EXPECT_EQ(error.code, ns::kKeychainItemNotFound);

  // Another store over the same folder (a later run) sees the same items.
  Keychain::setStoreFolder(folder);
  EXPECT_EQ(Keychain::shared().passwordForService("svc.Temp", "user"), "two");
}

TEST_F(KeychainTest, StoreIsReadableByItsUserAlone) {
  mode_t saved = ::umask(0);  // the widest a careless process could ask for
  bool stored = keychain().setPassword("p", "svc", "user");
  ::umask(saved);
  ASSERT_TRUE(stored);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
  ASSERT_TRUE(keychain().setPassword("q", "svc", "user"));
  EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
  // Nothing half-written is left beside it.
  EXPECT_EQ(ns::contentsOfDirectory(folder), std::vector<std::string>{"items.json"});
}

TEST_F(KeychainTest, AnExistingWideFolderIsNarrowed) {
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
  EXPECT_FALSE(keychain().setPassword("new", "svc", "user", &error));
  Keychain::setFailReads(false);

  Keychain::setFailWrites(true);
  EXPECT_FALSE(keychain().setPassword("new", "svc", "user", &error));
  EXPECT_EQ(error.code, ns::kKeychainIOError);
  EXPECT_FALSE(keychain().deletePasswordForService("svc", "user", &error));
  EXPECT_EQ(error.code, ns::kKeychainIOError);
  EXPECT_EQ(keychain().passwordForService("svc", "user"), "kept");
  Keychain::setFailWrites(false);
  EXPECT_EQ(keychain().passwordForService("svc", "user"), "kept");
}

TEST_F(KeychainTest, ADamagedStoreIsAReadFailureNotAnEmptyOne) {
  ASSERT_TRUE(keychain().setPassword("p", "svc", "user"));
  ASSERT_TRUE(ns::writeFileAtomically(keychain().filePath(), std::string("{not json")));
  ns::Error error;
  EXPECT_FALSE(keychain().passwordForService("svc", "user", &error));
  EXPECT_EQ(error.code, ns::kKeychainIOError);
  // Writing over it would lose every other item: refused.
  EXPECT_FALSE(keychain().setPassword("q", "svc", "user"));
  EXPECT_EQ(ns::readTextFile(keychain().filePath()), "{not json");
}

TEST_F(KeychainTest, ErrorsNeverCarryTheValue) {
  ASSERT_TRUE(keychain().setPassword("hunter2", "svc", "user"));
  Keychain::setFailWrites(true);
  ns::Error error;
  keychain().setPassword("hunter3", "svc", "user", &error);
  EXPECT_EQ(error.userInfo.description().find("hunter"), std::string::npos);
}

}  // namespace
