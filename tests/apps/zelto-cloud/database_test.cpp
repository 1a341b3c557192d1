// The database's log is carried into its file by a thread of its own, not
// by the commits: the file still takes what was committed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "apps/zelto-cloud/database.h"
#include "tests/support/test_env.h"

namespace zelto::test {
namespace {

namespace fs = std::filesystem;

TEST(CloudDatabase, CommittedPagesReachTheFileWithoutACheckpointingCommit) {
  std::string folder = makeTempDir("zelto-cloud-db");
  fs::path path = fs::path(folder) / "cloud.sqlite3";
  {
    cloud::Connections pool(path.string());
    auto db = pool.acquire();
    {
      cloud::Database::Transaction tx(*db);
      db->run("CREATE TABLE blobs (b TEXT)");
      tx.commit();
    }
    auto startSize = fs::file_size(path);
    // Some 2,000 pages, past the log size that asks for a checkpoint.
    const std::string page(4000, 'x');
    for (int i = 0; i < 2000; ++i) {
      cloud::Database::Transaction tx(*db);
      db->run("INSERT INTO blobs (b) VALUES (?)", page + std::to_string(i));
      tx.commit();
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (fs::file_size(path) < startSize + (4u << 20) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(fs::file_size(path), startSize + (4u << 20)) << "no checkpoint copied the log into the file";
    auto count = db->query("SELECT count(*) FROM blobs");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.integer(0), 2000);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace zelto::test
