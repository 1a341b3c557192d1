#pragma once
// A thin layer over SQLite connections to one file in WAL mode. Every value reaches SQL through a
// bound parameter; only the constant schema text is executed directly.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
class Connections {
 public:
  explicit Connections(std::string path);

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
  std::string path_;
  std::mutex writeLock_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Database>> idle_;
};

}  // namespace zelto::cloud
