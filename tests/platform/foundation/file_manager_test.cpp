/*
 * Exercises the file helpers in a fresh temporary folder per test: atomic writes that create
 * missing parent folders, reads of ordinary files, of size-less proc files and of missing paths,
 * directory creation, copy, move and recursive removal, exact byte comparison with fileHolds,
 * tilde expansion, and the permission rules for private folders and for files made with an
 * explicit mode. Tests that check modes set the umask to 0 around the call under test, so the
 * observed mode comes from the helper alone, and restore it before any assertion could return
 * early. modeOf uses lstat, so it reports a link itself rather than its target.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/file_manager.h"
#include "platform/foundation/process_info.h"
#include "tests/support/test_env.h"

namespace {

TEST(FileManagerTest, WritesReadsListsCopiesMovesAndRemoves) {
  std::string dir = zelto::test::makeTempDir("files");
  std::string file = dir + "/a/b/c.txt";
  EXPECT_FALSE(ns::fileExists(file));
  // Neither a nor a/b exists yet, so this write succeeding shows writeFileAtomically creates the
  // parent folders.
  ASSERT_TRUE(ns::writeFileAtomically(file, std::string("hello")));
  // Starting at true proves fileExists overwrites the flag rather than leaving it.
  bool isDirectory = true;
  EXPECT_TRUE(ns::fileExists(file, &isDirectory));
  EXPECT_FALSE(isDirectory);
  EXPECT_TRUE(ns::fileExists(dir + "/a", &isDirectory));
  EXPECT_TRUE(isDirectory);
  EXPECT_EQ(ns::readTextFile(file), "hello");
  ASSERT_TRUE(ns::writeFileAtomically(file, rt::Value::Bytes{0, 1, 2}));
  EXPECT_EQ(ns::readFile(file), (rt::Value::Bytes{0, 1, 2}));
  // Only c.txt is listed, so the temporary used for the atomic replace did not survive it.
  EXPECT_EQ(ns::contentsOfDirectory(dir + "/a/b"), std::vector<std::string>{"c.txt"});  // no temporary left
  EXPECT_FALSE(ns::readFile(dir + "/missing"));
  // Reading a directory fails instead of returning empty bytes.
  EXPECT_FALSE(ns::readFile(dir + "/a"));
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/empty", std::string()));
  // An empty file reads as an empty vector, which is distinct from the failure a missing file
  // gives.
  EXPECT_EQ(ns::readFile(dir + "/empty"), rt::Value::Bytes{});
  EXPECT_TRUE(ns::removeItem(dir + "/empty"));
  // A file that tells no size is read to its end.
  auto status = ns::readTextFile("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("\nPid:"), std::string::npos);

  // Without intermediates the call fails while x is missing; with them it builds both levels; an
  // existing directory then counts as success, but an existing file fails even with intermediates.
  EXPECT_FALSE(ns::createDirectory(dir + "/x/y", false));
  EXPECT_TRUE(ns::createDirectory(dir + "/x/y", true));
  EXPECT_TRUE(ns::createDirectory(dir + "/x", false));  // already there
  EXPECT_FALSE(ns::createDirectory(file, true));

  EXPECT_TRUE(ns::copyItem(dir + "/a", dir + "/copy"));
  // copyItem refuses to overwrite an existing destination.
  EXPECT_FALSE(ns::copyItem(dir + "/a", dir + "/copy"));  // destination exists
  EXPECT_EQ(ns::readFile(dir + "/copy/b/c.txt"), (rt::Value::Bytes{0, 1, 2}));
  EXPECT_TRUE(ns::moveItem(dir + "/copy", dir + "/moved"));
  // The source was already moved away, so a second move has nothing to move.
  EXPECT_FALSE(ns::moveItem(dir + "/copy", dir + "/moved2"));
  // The listing comes back in name order here.
  EXPECT_EQ(ns::contentsOfDirectory(dir), (std::vector<std::string>{"a", "moved", "x"}));

  EXPECT_TRUE(ns::removeItem(dir + "/moved"));
  EXPECT_FALSE(ns::removeItem(dir + "/moved"));
  // A missing directory lists as empty rather than failing.
  EXPECT_TRUE(ns::contentsOfDirectory(dir + "/nope").empty());
  // Removes the folder and everything still in it.
  EXPECT_TRUE(ns::removeItem(dir));
}

TEST(FileManagerTest, AFileHoldsExactlyItsBytes) {
  std::string dir = zelto::test::makeTempDir("holds");
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/f", rt::Value::Bytes{1, 2, 3}));
  // The link reaches the same three bytes, yet its case below expects false, so fileHolds does not
  // follow links.
  ASSERT_EQ(::symlink((dir + "/f").c_str(), (dir + "/link").c_str()), 0);
  struct Case {
    std::string path;
    rt::Value::Bytes bytes;
    bool holds;
  };
  // Exact match, one byte differing, a prefix, a longer run, a link, a missing path and a
  // directory; only the first holds.
  for (const Case& c : std::vector<Case>{{dir + "/f", {1, 2, 3}, true},
                                         {dir + "/f", {1, 2, 4}, false},
                                         {dir + "/f", {1, 2}, false},
                                         {dir + "/f", {1, 2, 3, 4}, false},
                                         {dir + "/link", {1, 2, 3}, false},
                                         {dir + "/missing", {}, false},
                                         {dir, {}, false}})
    EXPECT_EQ(ns::fileHolds(c.path, c.bytes), c.holds) << c.path << " " << c.bytes.size();
  EXPECT_TRUE(ns::removeItem(dir));
}

TEST(FileManagerTest, ExpandsTilde) {
  std::string home = ns::ProcessInfo::homeDirectory();
  EXPECT_EQ(ns::expandTilde("~"), home);
  EXPECT_EQ(ns::expandTilde("~/Documents/x"), home + "/Documents/x");
  EXPECT_EQ(ns::expandTilde("/abs/~/x"), "/abs/~/x");
  // Only a bare ~ or a leading ~/ is expanded; a ~ later in a path and a ~name naming no user are
  // left unchanged.
  EXPECT_EQ(ns::expandTilde("~no-such-user-zelto/x"), "~no-such-user-zelto/x");
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type bits.
  return st.st_mode & 07777;
}

TEST(FileManagerTest, APrivateFolderIsTheUsersAloneOrRefused) {
  std::string dir = zelto::test::makeTempDir("private");
  mode_t saved = ::umask(0);  // the widest a careless process could ask for
  std::string why;
  // The parent new does not exist, so this also shows intermediate folders are made; why receives
  // the reason on failure.
  bool made = ns::ensurePrivateDirectory(dir + "/new/mine", &why);
  ::umask(saved);
  ASSERT_TRUE(made) << why;
  // 0700 under umask 0 means the helper sets the mode itself rather than relying on the umask.
  EXPECT_EQ(modeOf(dir + "/new/mine"), 0700u);
  EXPECT_TRUE(ns::ensurePrivateDirectory(dir + "/new/mine"));  // again: still fine

  // One of ours left wide (as the shared folder used to be) is narrowed.
  ASSERT_EQ(::mkdir((dir + "/wide").c_str(), 0755), 0);
  ::chmod((dir + "/wide").c_str(), 0755);
  // An existing folder the user owns is narrowed to 0700 rather than refused.
  EXPECT_TRUE(ns::ensurePrivateDirectory(dir + "/wide"));
  EXPECT_EQ(modeOf(dir + "/wide"), 0700u);

  // A link in its place, even to a folder of ours, is refused and left alone.
  ASSERT_EQ(::symlink((dir + "/wide").c_str(), (dir + "/link").c_str()), 0);
  why.clear();
  EXPECT_FALSE(ns::ensurePrivateDirectory(dir + "/link", &why));
  EXPECT_FALSE(why.empty());
  // lstat confirms the link is still a link: neither replaced nor followed.
  EXPECT_TRUE(S_ISLNK(([&] {
    struct stat st {};
    ::lstat((dir + "/link").c_str(), &st);
    return st.st_mode;
  })()));

  // So is a file.
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/file", std::string("x")));
  // A plain file in the place of the folder is refused as well.
  EXPECT_FALSE(ns::ensurePrivateDirectory(dir + "/file"));

  // And a folder someone else made first (as another user could in a shared
  // temporary directory), which keeps its owner and mode.
  if (::geteuid() == 0) {
    // Handing a folder to another user needs root, so this case runs only as root.
    ASSERT_EQ(::mkdir((dir + "/theirs").c_str(), 0777), 0);
    ::chmod((dir + "/theirs").c_str(), 0777);
    ASSERT_EQ(::chown((dir + "/theirs").c_str(), 65534, 65534), 0);
    why.clear();
    EXPECT_FALSE(ns::ensurePrivateDirectory(dir + "/theirs", &why));
    // The refusal reason names the owning uid.
    EXPECT_NE(why.find("owned by user 65534"), std::string::npos) << why;
    // Refused folders keep their mode: 0777 stays 0777.
    EXPECT_EQ(modeOf(dir + "/theirs"), 0777u);
  }
  ns::removeItem(dir);
}

TEST(FileManagerTest, FilesMadeWithAModeHaveExactlyIt) {
  std::string dir = zelto::test::makeTempDir("modes");
  mode_t saved = ::umask(0);
  // Both creators take the mode explicitly; with the umask at 0, any extra bit they asked for
  // would show up below.
  bool written = ns::writeFileAtomically(dir + "/a.model", std::string("{}"), 0600);
  bool created = ns::createExclusiveFile(dir + "/b.tmp", 0600);
  ::umask(saved);
  ASSERT_TRUE(written);
  ASSERT_TRUE(created);
  EXPECT_EQ(modeOf(dir + "/a.model"), 0600u);
  EXPECT_EQ(modeOf(dir + "/b.tmp"), 0600u);
  EXPECT_EQ(ns::readTextFile(dir + "/a.model"), "{}");
  // An exclusive file is new: nothing in its place, a link least of all.
  EXPECT_FALSE(ns::createExclusiveFile(dir + "/b.tmp", 0600));
  ASSERT_EQ(::symlink((dir + "/elsewhere").c_str(), (dir + "/c.tmp").c_str()), 0);
  // An exclusive create over a link fails, and the next line shows the link's target was not
  // created through it.
  EXPECT_FALSE(ns::createExclusiveFile(dir + "/c.tmp", 0600));
  EXPECT_FALSE(ns::fileExists(dir + "/elsewhere"));
  // Replacing a file keeps the mode asked for.
  ::chmod((dir + "/a.model").c_str(), 0644);
  // The file was widened to 0644 first; the replacement ends at 0600, so the requested mode wins
  // over the old file's mode.
  ASSERT_TRUE(ns::writeFileAtomically(dir + "/a.model", std::string("[]"), 0600));
  EXPECT_EQ(modeOf(dir + "/a.model"), 0600u);
  ns::removeItem(dir);
}

}  // namespace
