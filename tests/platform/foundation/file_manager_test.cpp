#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/process_info.h"
#include "tests/support/test_env.h"

namespace {

TEST(FileManagerTest, WritesReadsListsCopiesMovesAndRemoves) {
  std::string dir = zelto::test::makeTempDir("files");
  std::string file = dir + "/a/b/c.txt";
  EXPECT_FALSE(ns::fileExists(file));
  ASSERT_TRUE(ns::writeFileAtomically(file, std::string("hello")));
  bool isDirectory = true;
  EXPECT_TRUE(ns::fileExists(file, &isDirectory));
  EXPECT_FALSE(isDirectory);
  EXPECT_TRUE(ns::fileExists(dir + "/a", &isDirectory));
  EXPECT_TRUE(isDirectory);
  EXPECT_EQ(ns::readTextFile(file), "hello");
  ASSERT_TRUE(ns::writeFileAtomically(file, rt::Value::Bytes{0, 1, 2}));
  EXPECT_EQ(ns::readFile(file), (rt::Value::Bytes{0, 1, 2}));
  EXPECT_EQ(ns::contentsOfDirectory(dir + "/a/b"), std::vector<std::string>{"c.txt"});  // no temporary left
  EXPECT_FALSE(ns::readFile(dir + "/missing"));
  EXPECT_FALSE(ns::readFile(dir + "/a"));

  EXPECT_FALSE(ns::createDirectory(dir + "/x/y", false));
  EXPECT_TRUE(ns::createDirectory(dir + "/x/y", true));
  EXPECT_TRUE(ns::createDirectory(dir + "/x", false));  // already there
  EXPECT_FALSE(ns::createDirectory(file, true));

  EXPECT_TRUE(ns::copyItem(dir + "/a", dir + "/copy"));
  EXPECT_FALSE(ns::copyItem(dir + "/a", dir + "/copy"));  // destination exists
  EXPECT_EQ(ns::readFile(dir + "/copy/b/c.txt"), (rt::Value::Bytes{0, 1, 2}));
  EXPECT_TRUE(ns::moveItem(dir + "/copy", dir + "/moved"));
  EXPECT_FALSE(ns::moveItem(dir + "/copy", dir + "/moved2"));
  EXPECT_EQ(ns::contentsOfDirectory(dir), (std::vector<std::string>{"a", "moved", "x"}));

  EXPECT_TRUE(ns::removeItem(dir + "/moved"));
  EXPECT_FALSE(ns::removeItem(dir + "/moved"));
  EXPECT_TRUE(ns::contentsOfDirectory(dir + "/nope").empty());
  EXPECT_TRUE(ns::removeItem(dir));
}

TEST(FileManagerTest, ExpandsTilde) {
  std::string home = ns::ProcessInfo::homeDirectory();
  EXPECT_EQ(ns::expandTilde("~"), home);
  EXPECT_EQ(ns::expandTilde("~/Documents/x"), home + "/Documents/x");
  EXPECT_EQ(ns::expandTilde("/abs/~/x"), "/abs/~/x");
  EXPECT_EQ(ns::expandTilde("~no-such-user-zelto/x"), "~no-such-user-zelto/x");
}

}  // namespace
