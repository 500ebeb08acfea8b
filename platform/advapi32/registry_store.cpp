/*
 * Keeps the registry in one SQLite database: registry.db under the machine's root, or an in-memory
 * one when there is no root. The key and value calls pass a lambda to transact(), which takes the
 * process's lock, makes the connection fit the current root and process, and runs the lambda
 * between BEGIN and COMMIT. Inside, Query borrows prepared statements that Database caches;
 * Refusal carries a caller's error and SqlError a database one, and both end as a Win32 code.
 * flush() and check_database() take the lock themselves and run outside a transaction.
 */
#include "registry_store.h"

#include <sched.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>

#include "machine.h"

namespace reg {
namespace {

namespace fs = std::filesystem;

// Must equal the user_version that kSchema sets at its end: open() refuses a database whose number
// differs from this one.
constexpr int kSchemaVersion = 1;

// Keys every registry starts with: the two hives and the keys that
// HKEY_CLASSES_ROOT and HKEY_CURRENT_CONFIG stand for.
constexpr const char* kSchema = R"sql(
CREATE TABLE keys(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  parent INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  class TEXT NOT NULL DEFAULT '',
  written INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX keys_by_name ON keys(parent, folded);
CREATE INDEX keys_in_order ON keys(parent, id);
CREATE TABLE vals(
  id INTEGER PRIMARY KEY,
  key INTEGER NOT NULL,
  name TEXT NOT NULL,
  folded TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE UNIQUE INDEX vals_by_name ON vals(key, folded);
CREATE INDEX vals_in_order ON vals(key, id);
INSERT INTO keys(id, parent, name, folded) VALUES
  (1, 0, 'HKEY_LOCAL_MACHINE', 'hkey_local_machine'),
  (2, 0, 'HKEY_CURRENT_USER', 'hkey_current_user'),
  (5, 1, 'SOFTWARE', 'software'),
  (6, 1, 'SYSTEM', 'system'),
  (7, 6, 'CurrentControlSet', 'currentcontrolset'),
  (8, 7, 'Hardware Profiles', 'hardware profiles'),
  (3, 5, 'Classes', 'classes'),
  (4, 8, 'Current', 'current');
PRAGMA user_version = 1;
)sql";

// A failed SQLite call, carried to the edge of the registry call that made it.
struct SqlError {
  // May be an extended result code, whose low byte is the primary one. SQLITE_BUSY_SNAPSHOT is
  // 517, for example, and 517 & 0xFF gives 5, SQLITE_BUSY.
  int code;
  std::string what;
};

// Last-write times come from the machine's clock, like every time of the machine.
int64_t now_filetime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

constexpr auto kBusyLimit = std::chrono::seconds(60);

// Lets another process finish its write: first by yielding, then by short sleeps.
void back_off(int attempt) {
  // Attempts 0 to 15 yield. Attempt 16 sleeps 20 microseconds, attempt 17 sleeps 40, and from
  // attempt 65 on (20 * 50) the sleep stays at 1000.
  if (attempt < 16)
    sched_yield();
  else
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(1000, 20 * (attempt - 15))));
}

// SQLite's busy handler: waits for a lock held by another process, giving up
// after a minute.
int wait_while_busy(void*, int attempt) {
  // SQLite passes the number of earlier calls for the same lock, so attempt 0 marks a new wait and
  // restarts the clock. The start time has to outlive a single call, hence the thread_local.
  thread_local std::chrono::steady_clock::time_point started;
  auto now = std::chrono::steady_clock::now();
  if (attempt == 0) started = now;
  // Returning 0 makes SQLite stop waiting and hand SQLITE_BUSY to the statement that met the lock.
  if (now - started > kBusyLimit) return 0;
  back_off(attempt);
  return 1;
}

// The process's connection with its cache of prepared statements. Whoever uses it must hold
// `mutex` for the whole use and call ensure_open() first, since a move to another root, a fork or
// an earlier failure may have left no usable connection.
class Database {
 public:
  // The connection is opened with SQLITE_OPEN_NOMUTEX, so SQLite does not serialise threads on it;
  // this lock does.
  std::mutex mutex;

  // Opens (or reopens, after a move to another root or a fork) the database
  // of the process's machine. Throws SqlError.
  void ensure_open() {
    fs::path root = machine::root();
    std::string wanted = root.empty() ? std::string(":memory:") : (root / "registry.db").string();
    // After fail() has closed the connection db_ is null, so the next registry call gets past this
    // line and opens the file again.
    if (db_ && wanted == path_ && pid_ == getpid()) return;
    if (db_ && pid_ != getpid()) {
      // The parent process's connection: leave it alone, as closing it here
      // could disturb the parent's locks.
      db_ = nullptr;
      // These statements belong to the parent's connection too, so they are forgotten without
      // being finalised.
      statements_.clear();
    }
    if (wanted != path_) {
      close();
      // Handles remember the generation they were opened in, and existing() refuses those of an
      // earlier one. path_ starts empty and `wanted` never is, so the first open already raises
      // this to 1 and 0 never names a real database.
      ++generation_;
      path_ = wanted;
      reported_damage_ = false;
    }
    close();
    open();
  }

  uint64_t generation() const { return generation_; }
  const std::string& path() const { return path_; }
  sqlite3* handle() const { return db_; }

  // Returns the cached statement for this SQL text, preparing it on first use. The cache compares
  // the pointer and not the characters, so callers pass string literals, whose address stays
  // valid. Two Query objects alive at once on the same literal would share one statement and
  // disturb each other.
  sqlite3_stmt* statement(const char* sql) {
    auto it = statements_.find(sql);
    if (it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) throw SqlError{rc, sqlite3_errmsg(db_)};
    statements_.emplace(sql, stmt);
    return stmt;
  }

  // Runs one or more statements separated by semicolons, as kSchema needs. SQLite allocates the
  // message, so it is copied and freed before the throw.
  void exec(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      std::string what = message ? message : sqlite3_errstr(rc);
      sqlite3_free(message);
      throw SqlError{rc, what};
    }
  }

  // Maps a failure to its Win32 error, telling the machine log about it.
  LONG fail(const SqlError& e) {
    // Extended codes are switched on in open(), so the primary code has to be cut out before the
    // switch.
    int primary = e.code & 0xFF;
    switch (primary) {
      case SQLITE_CORRUPT:
      case SQLITE_NOTADB:
        if (!reported_damage_)
          machine::log("registry", path_ + " is damaged (" + e.what + "); registry calls fail until it is replaced");
        reported_damage_ = true;
        // Closing makes the next call open the path afresh, which is how a replaced file is picked
        // up. The log line is written once per path, though each call keeps failing.
        close();
        return ERROR_REGISTRY_CORRUPT;
      case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
      case SQLITE_TOOBIG:
        return ERROR_INVALID_PARAMETER;
      default:
        machine::log("registry", path_ + ": " + e.what);
        if (primary == SQLITE_CANTOPEN) close();
        return ERROR_REGISTRY_IO_FAILED;
    }
  }

  // Finalises the cached statements before closing the connection they belong to. When fail()
  // calls this, the Query objects of the failed call have already been destroyed by unwinding, so
  // none is left holding a finalised statement.
  void close() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

 private:
  void open() {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the error text and must be
      // closed. It is null when SQLite could not allocate one.
      std::string what = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      close();
      throw SqlError{rc, what};
    }
    pid_ = getpid();
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, wait_while_busy, nullptr);
    try {
      // WAL lets readers go on while one process writes; NORMAL synchronisation
      // keeps every committed write once the call returns, whatever becomes
      // of the process.
      if (path_ != ":memory:") exec("PRAGMA journal_mode = WAL");
      exec("PRAGMA synchronous = NORMAL");
      int version = user_version();
      // SQLite reports user_version 0 for a database in which it was never set, so 0 means the
      // tables are still to be made.
      if (version == 0) {
        exec("BEGIN IMMEDIATE");
        try {
          // Asked again under the write lock. If two processes both read 0, the second waits at
          // BEGIN IMMEDIATE, then reads 1 here and skips kSchema, whose CREATE TABLE would
          // otherwise fail on the existing tables.
          if (user_version() == 0) exec(kSchema);
          exec("COMMIT");
        } catch (...) {
          // Called directly and not through exec(), so that a failing rollback cannot throw and
          // replace the first error.
          sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
          throw;
        }
        version = user_version();
      }
      if (version != kSchemaVersion)
        throw SqlError{SQLITE_CORRUPT, "unknown registry layout " + std::to_string(version)};
    } catch (...) {
      // Leaves db_ null, so a half-prepared connection is not taken for a usable one by
      // ensure_open().
      close();
      throw;
    }
  }

  int user_version() {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throw SqlError{rc, sqlite3_errmsg(db_)};
    rc = sqlite3_step(stmt);
    int version = rc == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) throw SqlError{rc, sqlite3_errmsg(db_)};
    return version;
  }

  sqlite3* db_ = nullptr;
  std::string path_;
  pid_t pid_ = 0;
  uint64_t generation_ = 0;
  bool reported_damage_ = false;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

Database& database() {
  static Database* d = new Database;  // never destroyed: registry calls may come from atexit paths
  return *d;
}

// One prepared statement in use: bind in order, step through rows.
class Query {
 public:
  Query(Database& db, const char* sql) : db_(db), stmt_(db.statement(sql)) {}
  // The statement goes back to the cache, so its scan is ended and its bindings dropped. A lookup
  // that stops at its first row would otherwise leave its read open.
  ~Query() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& bind(int64_t v) {
    // SQLite numbers parameters from 1, so the counter is raised before use: the first bind()
    // fills the first question mark.
    check(sqlite3_bind_int64(stmt_, ++bound_, v));
    return *this;
  }
  Query& bind(std::string_view text) {
    // A string_view may have a null data pointer, which SQLite would bind as NULL and the NOT NULL
    // columns would reject. SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer
    // need not outlive the call.
    check(sqlite3_bind_text(stmt_, ++bound_, text.data() ? text.data() : "", static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Query& bind_blob(std::string_view bytes) {
    // The length is passed on as an int, so a larger one must be refused before the cast. fail()
    // turns this into ERROR_INVALID_PARAMETER.
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw SqlError{SQLITE_TOOBIG, "value too large"};
    // A zero-length blob must not be bound from a null pointer, which would store NULL.
    check(sqlite3_bind_blob(stmt_, ++bound_, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  // True while there is a row to read.
  bool next() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SqlError{rc, sqlite3_errmsg(db_.handle())};
  }
  void run() {
    while (next()) {
    }
  }
  int64_t integer(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string text(int column) {
    // The text is fetched before its length, because fetching may convert the column and the
    // length must be that of the result. Passing the length keeps embedded zero bytes.
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, sqlite3_column_bytes(stmt_, column)) : std::string();
  }
  std::string blob(int column) {
    auto p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    // SQLite returns a null pointer for a zero-length blob as well as for NULL; both come out as
    // an empty string.
    return p ? std::string(p, sqlite3_column_bytes(stmt_, column)) : std::string();
  }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) throw SqlError{rc, sqlite3_errmsg(db_.handle())};
  }
  Database& db_;
  sqlite3_stmt* stmt_;
  int bound_ = 0;
};

// A failure that is the caller's, not the database's: ends the transaction
// with this Win32 error.
struct Refusal {
  // Returned to the caller as it is, without the log entry that fail() writes for database errors.
  LONG error;
};

enum class Access { Read, Write };

bool busy(const SqlError& e) {
  int primary = e.code & 0xFF;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Runs `body(db)` in one transaction, under the process's registry lock.
// SQLite answers "busy" without waiting in a few cases (two processes making
// a new database at once, one of them turning it to WAL); the whole
// transaction is then tried again, for up to a minute.
template <class Body>
LONG transact(Access access, Body&& body) {
  Database& db = database();
  std::lock_guard lock(db.mutex);
  auto deadline = std::chrono::steady_clock::now() + kBusyLimit;
  for (int attempt = 0;; ++attempt) {
    bool begun = false;
    auto abandon = [&] {
      // The result is ignored on purpose: after some errors SQLite has already rolled back by
      // itself, and this second rollback then fails harmlessly.
      if (begun && db.handle()) sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    };
    try {
      db.ensure_open();
      // A writer takes the write lock at the start. Beginning as a reader and upgrading later
      // could fail at once if another process had written in between.
      db.exec(access == Access::Write ? "BEGIN IMMEDIATE" : "BEGIN");
      begun = true;
      // May run several times, once per attempt, so a body must give the same result when
      // repeated. It also fills the caller's outputs before COMMIT, so the return code decides
      // whether they count.
      body(db);
      db.exec("COMMIT");
      return ERROR_SUCCESS;
    } catch (const Refusal& r) {
      abandon();
      return r.error;
    } catch (const SqlError& e) {
      abandon();
      if (busy(e) && std::chrono::steady_clock::now() < deadline) {
        back_off(attempt);
        continue;
      }
      return db.fail(e);
    } catch (const std::bad_alloc&) {
      abandon();
      return ERROR_NOT_ENOUGH_MEMORY;
    }
  }
}

// The row of a key a handle refers to, refusing handles of another database
// and keys deleted since they were opened.
int64_t existing(Database& db, KeyRef key) {
  // Generation 0 matches whichever database is open; other values must name the current one.
  if (key.generation != 0 && key.generation != db.generation()) throw Refusal{ERROR_INVALID_HANDLE};
  Query q(db, "SELECT 1 FROM keys WHERE id = ?");
  // Ids come from AUTOINCREMENT and are not given out again, so a stale handle cannot land on a
  // key created later.
  if (!q.bind(key.id).next()) throw Refusal{ERROR_KEY_DELETED};
  return key.id;
}

// The subkey `name` of `parent`, or 0.
int64_t child(Database& db, int64_t parent, std::string_view name) {
  Query q(db, "SELECT id FROM keys WHERE parent = ? AND folded = ?");
  // 0 can stand for "none" because row ids start at 1; as a parent, 0 marks the two hives.
  return q.bind(parent).bind(fold(name)).next() ? q.integer(0) : 0;
}

void touch(Database& db, int64_t key) {
  Query(db, "UPDATE keys SET written = ? WHERE id = ?").bind(now_filetime()).bind(key).run();
}

// Follows the path one name at a time, and an empty path gives `from` itself. From row 1,
// {"Software", "Classes"} leads to row 5 and then to row 3.
int64_t walk(Database& db, int64_t from, const std::vector<std::string>& path) {
  int64_t id = from;
  for (const auto& name : path) {
    id = child(db, id, name);
    if (!id) throw Refusal{ERROR_FILE_NOT_FOUND};
  }
  return id;
}

}  // namespace

std::string fold(std::string_view name) {
  // Lowers ASCII letters and leaves other bytes alone, so accented letters stay case-sensitive.
  // The `folded` columns hold results of this rule; with another rule, stored names could no
  // longer be found.
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

LONG open_key(KeyRef from, const std::vector<std::string>& path, KeyRef* out) {
  return transact(Access::Read, [&](Database& db) {
    int64_t id = walk(db, existing(db, from), path);
    *out = KeyRef{id, db.generation()};
  });
}

LONG create_key(KeyRef from, const std::vector<std::string>& path, std::string_view class_name, KeyRef* out,
                bool* created) {
  // Makes each missing key along the path in one transaction, so a failure leaves none of them
  // behind. Just the last key gets class_name. `made` is overwritten at each step and so tells
  // about the last key; for an empty path it stays false.
  return transact(Access::Write, [&](Database& db) {
    int64_t id = existing(db, from);
    bool made = false;
    for (size_t i = 0; i < path.size(); ++i) {
      int64_t next = child(db, id, path[i]);
      made = next == 0;
      if (made) {
        int64_t now = now_filetime();
        Query q(db, "INSERT INTO keys(parent, name, folded, class, written) VALUES(?, ?, ?, ?, ?)");
        q.bind(id).bind(path[i]).bind(fold(path[i])).bind(i + 1 == path.size() ? class_name : "").bind(now).run();
        // The row id is the connection's latest insert, so it is read before anything else can
        // insert. The lock keeps other threads out.
        next = sqlite3_last_insert_rowid(db.handle());
        touch(db, id);
      }
      id = next;
    }
    *out = KeyRef{id, db.generation()};
    if (created) *created = made;
  });
}

LONG delete_key(KeyRef from, const std::vector<std::string>& path) {
  return transact(Access::Write, [&](Database& db) {
    int64_t id = walk(db, existing(db, from), path);
    // Compares the row id and not the path, so a predefined key is refused whichever way it was
    // reached.
    if (id <= kCurrentConfig) throw Refusal{ERROR_ACCESS_DENIED};
    // A key with subkeys stays, since deleting its row would leave them with a parent that does
    // not exist.
    if (Query(db, "SELECT 1 FROM keys WHERE parent = ? LIMIT 1").bind(id).next()) throw Refusal{ERROR_ACCESS_DENIED};
    // The parent must be read while the row is still there, as its write time changes with the
    // deletion.
    Query parent(db, "SELECT parent FROM keys WHERE id = ?");
    parent.bind(id).next();
    touch(db, parent.integer(0));
    // The schema declares no foreign keys, so the values have to be removed by hand.
    Query(db, "DELETE FROM vals WHERE key = ?").bind(id).run();
    Query(db, "DELETE FROM keys WHERE id = ?").bind(id).run();
  });
}

namespace {

void set_value_in(Database& db, KeyRef key, std::string_view name, DWORD type, std::string_view data) {
  int64_t id = existing(db, key);
  // Overwriting keeps the value's place in the enumeration and its written name.
  Query q(db,
          "INSERT INTO vals(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
          "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
  q.bind(id).bind(name).bind(fold(name)).bind(static_cast<int64_t>(type)).bind_blob(data).run();
  touch(db, id);
}

// False when there was no such value.
bool delete_value_in(Database& db, KeyRef key, std::string_view name) {
  int64_t id = existing(db, key);
  Query(db, "DELETE FROM vals WHERE key = ? AND folded = ?").bind(id).bind(fold(name)).run();
  // Counts the rows of the latest write, so it has to be read before touch() runs its UPDATE.
  if (sqlite3_changes(db.handle()) == 0) return false;
  touch(db, id);
  return true;
}

}  // namespace

LONG set_value(KeyRef key, std::string_view name, DWORD type, std::string_view data) {
  return transact(Access::Write, [&](Database& db) { set_value_in(db, key, name, type, data); });
}

LONG apply(const std::vector<ValueChange>& changes) {
  // One transaction covers the whole list: if one change is refused, for example because its key
  // was deleted, the earlier ones are undone. Removing a value that does not exist is not an error
  // here, unlike in delete_value().
  return transact(Access::Write, [&](Database& db) {
    for (const ValueChange& c : changes) {
      if (c.remove)
        delete_value_in(db, c.key, c.name);
      else
        set_value_in(db, c.key, c.name, c.type, c.data);
    }
  });
}

LONG query_value(KeyRef key, std::string_view name, Value* out) {
  return transact(Access::Read, [&](Database& db) {
    Query q(db, "SELECT name, type, data FROM vals WHERE key = ? AND folded = ?");
    if (!q.bind(existing(db, key)).bind(fold(name)).next()) throw Refusal{ERROR_FILE_NOT_FOUND};
    *out = Value{q.text(0), static_cast<DWORD>(q.integer(1)), q.blob(2)};
  });
}

LONG delete_value(KeyRef key, std::string_view name) {
  return transact(Access::Write, [&](Database& db) {
    if (!delete_value_in(db, key, name)) throw Refusal{ERROR_FILE_NOT_FOUND};
  });
}

LONG value_at(KeyRef key, DWORD index, Value* out) {
  // Indexes count from 0 in row-id order. Deleting an entry moves the later ones down by one, so
  // after index 2 is deleted the former index 3 answers to 2.
  return transact(Access::Read, [&](Database& db) {
    Query q(db, "SELECT name, type, data FROM vals WHERE key = ? ORDER BY id LIMIT 1 OFFSET ?");
    if (!q.bind(existing(db, key)).bind(static_cast<int64_t>(index)).next()) throw Refusal{ERROR_NO_MORE_ITEMS};
    *out = Value{q.text(0), static_cast<DWORD>(q.integer(1)), q.blob(2)};
  });
}

LONG subkey_at(KeyRef key, DWORD index, SubKey* out) {
  return transact(Access::Read, [&](Database& db) {
    Query q(db, "SELECT name, class, written FROM keys WHERE parent = ? ORDER BY id LIMIT 1 OFFSET ?");
    if (!q.bind(existing(db, key)).bind(static_cast<int64_t>(index)).next()) throw Refusal{ERROR_NO_MORE_ITEMS};
    *out = SubKey{q.text(0), q.text(1), q.integer(2)};
  });
}

LONG key_info(KeyRef key, KeyInfo* out) {
  // All the figures are read in one transaction, so they describe the same moment.
  return transact(Access::Read, [&](Database& db) {
    int64_t id = existing(db, key);
    KeyInfo info;
    Query self(db, "SELECT class, written FROM keys WHERE id = ?");
    self.bind(id).next();
    info.class_name = self.text(0);
    info.written = self.integer(1);
    // How many rows of the key's subkeys or values there are, and the longest
    // of the two measures asked for.
    auto counts = [&](const char* sql, DWORD* count, DWORD* longest_name, DWORD* longest_other) {
      Query q(db, sql);
      q.bind(id).next();
      *count = static_cast<DWORD>(q.integer(0));
      *longest_name = static_cast<DWORD>(q.integer(1));
      *longest_other = static_cast<DWORD>(q.integer(2));
    };
    // The cast to BLOB makes length() count bytes where it would count characters: "é" in UTF-8 is
    // 2, not 1. max() over no rows is NULL, which coalesce turns into 0.
    counts("SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
           "coalesce(max(length(CAST(class AS BLOB))), 0) FROM keys WHERE parent = ?",
           &info.subkeys, &info.max_subkey_name, &info.max_subkey_class);
    counts("SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), "
           "coalesce(max(length(data)), 0) FROM vals WHERE key = ?",
           &info.values, &info.max_value_name, &info.max_value_data);
    *out = std::move(info);
  });
}

LONG flush() {
  Database& db = database();
  std::lock_guard lock(db.mutex);
  try {
    db.ensure_open();
    // Copies what it can from the write-ahead log into the main file without waiting for other
    // users. An in-memory database has no such log.
    if (db.path() != ":memory:") db.exec("PRAGMA wal_checkpoint(PASSIVE)");
    return ERROR_SUCCESS;
  } catch (const SqlError& e) {
    return db.fail(e);
  }
}

LONG check_database(std::string* detail) {
  Database& db = database();
  std::lock_guard lock(db.mutex);
  try {
    db.ensure_open();
    std::string problems;
    Query q(db, "PRAGMA quick_check");
    while (q.next()) {
      std::string line = q.text(0);
      // quick_check answers with a single "ok" or a row per problem; two problems "a" and "b"
      // become "a; b".
      if (line != "ok") problems += (problems.empty() ? "" : "; ") + line;
    }
    if (problems.empty()) return ERROR_SUCCESS;
    if (detail) *detail = problems;
    machine::log("registry", db.path() + " is damaged: " + problems);
    return ERROR_REGISTRY_CORRUPT;
  } catch (const SqlError& e) {
    if (detail) *detail = e.what;
    return db.fail(e);
  }
}

}  // namespace reg
