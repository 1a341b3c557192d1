#pragma once
// A thin layer over SQLite connections to one file in WAL mode. Every value reaches SQL through a
// bound parameter; only the constant schema text is executed directly.
#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zelto::cloud {

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement& operator=(Statement&&) = delete;

  // Binds the next parameter, left to right.
  Statement& bind(const std::string& text);
  Statement& bind(const char* text) { return bind(std::string(text)); }
  Statement& bind(std::int64_t number);
  Statement& bind(int number) { return bind(static_cast<std::int64_t>(number)); }
  Statement& bind(bool flag) { return bind(static_cast<std::int64_t>(flag ? 1 : 0)); }
  Statement& bind(std::nullptr_t);
  Statement& bind(const std::optional<std::string>& text);
  Statement& bind(const std::optional<std::int64_t>& number);

  // Advances; true while there is a row to read.
  bool step();
  // Runs a statement that returns no rows.
  void run();

  std::string text(int column) const;
  std::optional<std::string> optionalText(int column) const;
  std::int64_t integer(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 1;
};

class Database {
 public:
  // `writeLock` is shared by every connection to the same file: writers
  // queue on it in this process instead of in SQLite's busy loop, which
  // sleeps in steps far longer than a short transaction lasts.
  Database(const std::string& path, std::mutex& writeLock);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  template <class... Args>
  Statement query(std::string_view sql, Args&&... args) {
    Statement s(db_, sql);
    (s.bind(std::forward<Args>(args)), ...);
    return s;
  }
  // Writes belong in a Transaction; a statement alone reads.
  template <class... Args>
  void run(std::string_view sql, Args&&... args) {
    query(sql, std::forward<Args>(args)...).run();
  }
  std::int64_t changes() const { return sqlite3_changes(db_); }
  // Called after each commit with the pages in the log; replaces SQLite's
  // own checkpoints after commits.
  void onCommit(int (*hook)(void*, sqlite3*, const char*, int), void* context) {
    sqlite3_wal_hook(db_, hook, context);
  }
  // Copies the log into the database file as far as readers allow, without
  // waiting for writers; syncs both files.
  void checkpoint();

  // The schema, made or brought up to date; once, before any other use.
  void prepareSchema();

  // A short write: takes the write lock and SQLite's at once. Nothing slow
  // (hashing, files, archives) may run while one is open.
  class Transaction {
   public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();

   private:
    Database& db_;
    std::unique_lock<std::mutex> lock_;
    bool done_ = false;
  };

 private:
  void exec(const char* constantSQL);
  bool hasColumn(const char* table, const char* column);
  sqlite3* db_ = nullptr;
  std::mutex& writeLock_;
};

// One connection per thread that needs one at a time; a lease gives one
// back when it ends. Connections are made on demand and kept for reuse.
//
// Checkpoints run on a thread of their own. A checkpoint syncs the files,
// which on a busy disk can wait for every other file's pending writes (an
// upload's 200 MiB, say); run by a commit it would do so holding the write
// lock, and every writer would wait with it.
class Connections {
 public:
  explicit Connections(std::string path);
  ~Connections();
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  class Lease {
   public:
    Lease(Connections& pool, std::unique_ptr<Database> db) : pool_(&pool), db_(std::move(db)) {}
    Lease(Lease&&) = default;
    ~Lease();
    Database& operator*() const { return *db_; }
    Database* operator->() const { return db_.get(); }

   private:
    Connections* pool_;
    std::unique_ptr<Database> db_;
  };
  Lease acquire();

 private:
  static int committed(void* self, sqlite3*, const char*, int pages);
  void checkpoints();

  std::string path_;
  std::mutex writeLock_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Database>> idle_;

  std::mutex checkpointMutex_;
  std::condition_variable checkpointWanted_;
  bool wanted_ = false;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace zelto::cloud
