#pragma once
// A thin layer over one SQLite connection. Every value reaches SQL through a
// bound parameter; only the constant schema text is executed directly.
#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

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
  explicit Database(const std::string& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  template <class... Args>
  Statement query(std::string_view sql, Args&&... args) {
    Statement s(db_, sql);
    (s.bind(std::forward<Args>(args)), ...);
    return s;
  }
  template <class... Args>
  void run(std::string_view sql, Args&&... args) {
    query(sql, std::forward<Args>(args)...).run();
  }
  std::int64_t changes() const { return sqlite3_changes(db_); }

  // One request's work is one transaction, under the connection's lock.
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
  sqlite3* db_ = nullptr;
  std::mutex mutex_;
};

}  // namespace zelto::cloud
