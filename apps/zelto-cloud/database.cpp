/*
 * Wraps SQLite for the server. Statement prepares SQL, binds parameters left to right and reads
 * columns. Database owns one WAL-mode connection, creates or upgrades the schema, and runs writes
 * in transactions under a mutex shared by all its connections. Connections pools Database objects
 * and moves checkpoints to a thread of their own: each pooled connection's commit hook only raises
 * a flag once the log reaches kCheckpointPages, and the thread runs a passive checkpoint at most
 * once per kCheckpointSpacing. The Connections constructor prepares the schema before that thread
 * opens its own connection.
 */
#include "apps/zelto-cloud/database.h"

#include <chrono>
#include <stdexcept>

namespace zelto::cloud {
namespace {

// The log's size that asks for a checkpoint (SQLite's own default).
constexpr int kCheckpointPages = 1000;
// While readers keep the log from starting over, it stays past that size
// and every commit asks again: back to back, checkpoints would sync the
// files dozens of times a second, and each sync makes the file system
// write out every other file's pending data first, which stalls the
// commits writing the log meanwhile. One a second keeps the log short.
constexpr std::chrono::milliseconds kCheckpointSpacing{1000};

// SQLite keeps only the connection's latest error text, so this must run right after the failing
// call, before another call on the same connection replaces it.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Kept in one place so a fresh folder and an old one end with the same tables.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE COLLATE NOCASE,
  password_hash TEXT,
  is_anonymous INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS tokens (
  token_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  created_at TEXT NOT NULL,
  expires_at INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS one_time_tokens (
  token_hash TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(id),
  purpose TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS teams (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS memberships (
  id TEXT PRIMARY KEY,
  team_id TEXT NOT NULL REFERENCES teams(id),
  account_id TEXT NOT NULL REFERENCES accounts(id),
  role TEXT NOT NULL,
  UNIQUE (team_id, account_id)
);
CREATE TABLE IF NOT EXISTS apps (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES accounts(id),
  project_id TEXT,
  sketch_page_id TEXT,
  slug TEXT NOT NULL UNIQUE,
  fields TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS projects (
  id TEXT PRIMARY KEY,
  short_id TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  owner_id TEXT NOT NULL REFERENCES accounts(id),
  team_id TEXT REFERENCES teams(id),
  app_id TEXT NOT NULL REFERENCES apps(id),
  live_project_release_id TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS releases (
  id TEXT PRIMARY KEY,
  short_id TEXT NOT NULL UNIQUE,
  app_id TEXT NOT NULL REFERENCES apps(id),
  project_id TEXT,
  version INTEGER NOT NULL,
  model_key TEXT NOT NULL,
  assets_key TEXT,
  homepage TEXT,
  sketch_plugin_version TEXT,
  platform INTEGER,
  code_generation_id TEXT NOT NULL UNIQUE,
  code_package_key TEXT,
  email_page_key TEXT,
  created_at TEXT NOT NULL
);
-- Releases are made under the write lock, and each looks up its app's
-- latest: a scan of every release there would hold up every other writer.
CREATE INDEX IF NOT EXISTS releases_by_app ON releases(app_id, version);
CREATE INDEX IF NOT EXISTS releases_by_project ON releases(project_id, version);
CREATE TABLE IF NOT EXISTS project_releases (
  id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL REFERENCES projects(id),
  release_id TEXT NOT NULL REFERENCES releases(id),
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS uploads (
  key TEXT PRIMARY KEY,
  filename TEXT NOT NULL,
  content_type TEXT NOT NULL,
  is_public INTEGER NOT NULL,
  owner_id TEXT REFERENCES accounts(id),
  stored INTEGER NOT NULL DEFAULT 0,
  size INTEGER,
  md5 TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS uploads_by_name ON uploads(owner_id, filename);
-- An upload address being written to now; a second writer is turned away.
CREATE TABLE IF NOT EXISTS upload_claims (
  key TEXT PRIMARY KEY REFERENCES uploads(key)
);
-- What an uploaded archive holds, read once when it is stored.
CREATE TABLE IF NOT EXISTS package_entries (
  key TEXT NOT NULL REFERENCES uploads(key),
  md5 TEXT NOT NULL,
  filename TEXT NOT NULL,
  PRIMARY KEY (key, md5)
);
CREATE TABLE IF NOT EXISTS registry (
  scope TEXT NOT NULL,
  md5 TEXT NOT NULL,
  filename TEXT NOT NULL,
  PRIMARY KEY (scope, md5)
);
CREATE TABLE IF NOT EXISTS gifs (
  id TEXT PRIMARY KEY,
  owner_id TEXT NOT NULL REFERENCES accounts(id),
  gif_url TEXT NOT NULL,
  created_at TEXT NOT NULL
);
-- What visitors sent through a site's forms: a JSON object of texts.
CREATE TABLE IF NOT EXISTS form_entries (
  app_id TEXT NOT NULL,
  fields TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS form_entries_by_app ON form_entries(app_id);
-- The support-chat state each account last acknowledged, by its digest.
CREATE TABLE IF NOT EXISTS chat_acks (
  account_id TEXT PRIMARY KEY REFERENCES accounts(id),
  state_digest TEXT NOT NULL
);
)SQL";

}  // namespace

// Only the first statement in `sql` is compiled, and any text after it is ignored because no tail
// pointer is asked for. If preparing fails, the constructor throws and no Statement exists to be
// finalized.
Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) fail(db, "prepare");
}

// Finalizing a null statement does nothing, so a moved-from Statement can be destroyed.
Statement::~Statement() { sqlite3_finalize(stmt_); }

// The source gives up its statement so that only one object finalizes it. next_ is carried over so
// that binding continues at the same parameter, for example after query() returns a Statement it
// has already bound.
Statement::Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_), next_(other.next_) {
  other.stmt_ = nullptr;
}

Statement& Statement::bind(const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` may be a temporary, as in the const
  // char* overload, and be gone before step(). SQL parameters count from 1, which is why next_
  // starts there.
  if (sqlite3_bind_text(stmt_, next_++, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
    fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(std::int64_t number) {
  if (sqlite3_bind_int64(stmt_, next_++, number) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

Statement& Statement::bind(std::nullptr_t) {
  if (sqlite3_bind_null(stmt_, next_++) != SQLITE_OK) fail(db_, "bind");
  return *this;
}

// An empty optional binds SQL NULL, so an absent value is stored as NULL and not as an empty
// string or 0.
Statement& Statement::bind(const std::optional<std::string>& text) { return text ? bind(*text) : bind(nullptr); }

Statement& Statement::bind(const std::optional<std::int64_t>& number) {
  return number ? bind(*number) : bind(nullptr);
}

// SQLITE_BUSY, once the busy timeout has passed, and every other code besides ROW and DONE throw
// through fail.
bool Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "step");
}

void Statement::run() {
  while (step()) {
  }
}

std::string Statement::text(int column) const {
  // The text is fetched before its byte count so that the count measures the converted text, and
  // embedded NUL bytes are kept. A NULL column yields an empty string; optionalText tells the two
  // apart.
  auto p = sqlite3_column_text(stmt_, column);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : std::string();
}

std::optional<std::string> Statement::optionalText(int column) const {
  if (isNull(column)) return std::nullopt;
  return text(column);
}

// A NULL column reads as 0.
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

Database::Database(const std::string& path, std::mutex& writeLock) : writeLock_(writeLock) {
  // With NOMUTEX the connection does no locking of its own, so each Database must be used by one
  // thread at a time.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    // A failed open can still return a handle that carries the error and must be closed. A null
    // handle means SQLite could not allocate one.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
  // Checkpoints and other processes may still hold the file for a moment.
  sqlite3_busy_timeout(db_, 10'000);
  // foreign_keys holds for a single connection only, so every connection sets it. With WAL,
  // synchronous NORMAL skips the sync at each commit and leaves syncing to checkpoints.
  exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;");
}

Database::~Database() { sqlite3_close(db_); }

void Database::prepareSchema() {
  // The write lock and BEGIN IMMEDIATE make the CREATE and ALTER steps land together. If any of
  // them throws, tx's destructor rolls all of them back.
  Transaction tx(*this);
  exec(kSchema);
  // Folders made before tokens expired: their tokens end now.
  if (!hasColumn("tokens", "expires_at")) exec("ALTER TABLE tokens ADD COLUMN expires_at INTEGER NOT NULL DEFAULT 0");
  if (!hasColumn("releases", "email_page_key")) exec("ALTER TABLE releases ADD COLUMN email_page_key TEXT");
  tx.commit();
}

bool Database::hasColumn(const char* table, const char* column) {
  auto s = query("SELECT 1 FROM pragma_table_info(?) WHERE name = ?", table, column);
  return s.step();
}

void Database::exec(const char* constantSQL) {
  char* message = nullptr;
  // sqlite3_exec runs each statement of the text in turn, which the multi-statement schema needs.
  // SQLite allocates the message, and it is freed here before the throw.
  if (sqlite3_exec(db_, constantSQL, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown";
    sqlite3_free(message);
    throw std::runtime_error("SQL: " + text);
  }
}

// lock_ is declared before done_ and initialized before BEGIN runs, so the process mutex is held
// before SQLite's write lock is asked for. If BEGIN throws, the constructed lock_ is destroyed and
// releases the mutex.
Database::Transaction::Transaction(Database& db) : db_(db), lock_(db.writeLock_) { db_.exec("BEGIN IMMEDIATE"); }

Database::Transaction::~Transaction() {
  // The result is ignored because a destructor must not throw. The rollback runs before lock_ is
  // released, so the next writer never finds this transaction still open.
  if (!done_) sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Database::Transaction::commit() {
  // If COMMIT throws, done_ stays false and the destructor rolls back.
  db_.exec("COMMIT");
  done_ = true;
}

void Database::checkpoint() {
  // A passive checkpoint neither waits for readers nor calls the busy handler; it copies only what
  // they allow.
  if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) != SQLITE_OK)
    fail(db_, "checkpoint");
}

Connections::Connections(std::string path) : path_(std::move(path)) {
  // The temporary lease returns this first connection to idle_ at the end of the statement, before
  // the checkpoint thread opens its own connection.
  acquire()->prepareSchema();
  checkpointer_ = std::thread([this] { checkpoints(); });
}

Connections::~Connections() {
  {
    std::lock_guard lock(checkpointMutex_);
    // stopping_ is set under checkpointMutex_ so the thread cannot check its predicate, miss this
    // notify, and then sleep.
    stopping_ = true;
  }
  checkpointWanted_.notify_all();
  // The thread closes its own Database on return. Joining here keeps the mutexes and path_ alive
  // for as long as the thread uses them.
  checkpointer_.join();
}

// This runs inside a commit, where the process write lock is still held, so it only raises a flag.
// The checkpoint's sync happens elsewhere. For example, pages 999 returns at once, while pages
// 1000 wakes the thread.
int Connections::committed(void* self, sqlite3*, const char*, int pages) {
  if (pages < kCheckpointPages) return SQLITE_OK;
  auto& pool = *static_cast<Connections*>(self);
  {
    std::lock_guard lock(pool.checkpointMutex_);
    pool.wanted_ = true;
  }
  pool.checkpointWanted_.notify_one();
  return SQLITE_OK;
}

void Connections::checkpoints() {
  // This connection has no commit hook and never opens a Transaction; it takes writeLock_ only
  // because the constructor requires it.
  Database db(path_, writeLock_);
  std::unique_lock lock(checkpointMutex_);
  for (;;) {
    // Requests that arrive while the thread is busy or spaced out leave wanted_ true, so any
    // number of them fold into one checkpoint.
    checkpointWanted_.wait(lock, [this] { return stopping_ || wanted_; });
    if (stopping_) return;
    wanted_ = false;
    // The mutex is released for the checkpoint so committers setting wanted_ never wait on its
    // sync.
    lock.unlock();
    try {
      db.checkpoint();
    } catch (const std::exception&) {
      // Tried again after the next commits; the log only grows meanwhile.
    }
    lock.lock();
    // This wait wakes early only for stopping_. With commits every 10 ms and the log past 1000
    // pages, the result is one checkpoint a second.
    checkpointWanted_.wait_for(lock, kCheckpointSpacing, [this] { return stopping_; });
  }
}

Connections::Lease Connections::acquire() {
  {
    // Only the idle list is guarded. A new Database is opened outside the mutex so that opening
    // files does not hold up other callers.
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto db = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(db));
    }
  }
  auto db = std::make_unique<Database>(path_, writeLock_);
  // Reused connections keep this hook, so it is set only once, here.
  db->onCommit(&Connections::committed, this);
  return Lease(*this, std::move(db));
}

Connections::Lease::~Lease() {
  // A moved-from Lease holds no connection and returns nothing. idle_ has no cap, so it grows to
  // the largest number of leases held at once.
  if (!db_) return;
  std::lock_guard lock(pool_->mutex_);
  pool_->idle_.push_back(std::move(db_));
}

}  // namespace zelto::cloud
