// SqliteStore: the key-value store on one SQLite database in WAL mode. This is the only file that knows
// SQLite. Each Set/Delete is its own autocommit transaction: once it returns, the value is in the WAL and
// survives the process being killed; Save() checkpoints so it also survives a power cut.
#include "platform/storage/sqlite_store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/core/log.h"

namespace nl {

namespace {

// Type tags as written in the file. Existing players' stores hold these numbers: never renumber them.
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;
constexpr int kTypeString = 3;

// Long enough to ride out another process's commit or a WAL recovery, short enough that a wedged
// second copy of the game does not freeze this one for good.
constexpr int kBusyTimeoutMs = 2000;

// Sidecars SQLite keeps next to the database; they are part of the same store and travel with it.
constexpr std::array<const char*, 3> kSidecars = {"-wal", "-shm", "-journal"};

// Builds log messages in one allocation (and sidesteps a false -Wrestrict in GCC 12's operator+).
std::string Cat(std::initializer_list<std::string_view> parts) {
    size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string out;
    out.reserve(size);
    for (std::string_view part : parts) out += part;
    return out;
}

std::string Quoted(const std::filesystem::path& path) {
    return Cat({"\"", path.string(), "\""});
}

// Keys come from game code and may hold anything; keep the log readable and one line long.
std::string QuotedKey(std::string_view key) {
    constexpr size_t kMaxShown = 80;
    std::string out = "\"";
    for (size_t i = 0; i < key.size() && i < kMaxShown; ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (key.size() > kMaxShown) out += "...";
    out += '"';
    return out;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path result = path;
    result += std::string(suffix);
    return result;
}

// SQLite treats names starting with "file:" as URIs in this build; a relative path must stay a path.
std::string SqliteFileName(const std::filesystem::path& file) {
    std::string name = file.string();
    if (name.rfind("file:", 0) == 0) name.insert(0, "./");
    return name;
}

// A string_view of an empty string may have no data at all, and SQLite binds a null pointer as NULL.
const char* TextData(std::string_view text) {
    return text.data() ? text.data() : "";
}

bool IsNotAStore(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string StampNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return stamp;
}

bool AnyExists(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return true;
    for (const char* sidecar : kSidecars) {
        if (std::filesystem::exists(std::filesystem::symlink_status(WithSuffix(path, sidecar), ec)))
            return true;
    }
    return false;
}

struct MoveResult {
    std::filesystem::path aside;
    bool moved = false;        // the database file itself went aside
    std::string sidecarError;  // set when a sidecar stayed behind (the fresh store must not pick it up)
    std::string error;         // set when the database file could not be moved
};

// Renames the store and its sidecars to "<file>.corrupt-YYYYMMDD-HHMMSS[-N]". Never deletes: the
// player's progress may still be recoverable from the old file by hand.
MoveResult MoveAside(const std::filesystem::path& file) {
    MoveResult result;
    const std::filesystem::path base = WithSuffix(file, Cat({".corrupt-", StampNow()}));
    result.aside = base;
    for (int n = 2; AnyExists(result.aside); ++n)
        result.aside = WithSuffix(base, Cat({"-", std::to_string(n)}));

    std::error_code ec;
    std::filesystem::rename(file, result.aside, ec);
    if (ec) {
        result.error = ec.message();
        return result;
    }
    result.moved = true;
    for (const char* sidecar : kSidecars) {
        const std::filesystem::path from = WithSuffix(file, sidecar);
        if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec))) continue;
        std::filesystem::rename(from, WithSuffix(result.aside, sidecar), ec);
        if (ec) result.sidecarError = Cat({Quoted(from), ": ", ec.message()});
    }
    return result;
}

}  // namespace

namespace detail {

// The open connection and the statements every operation reuses.
struct SqliteDatabase {
    struct Failure {
        int64_t count = 0;
        std::string message;
    };

    std::filesystem::path path;
    sqlite3* db = nullptr;
    sqlite3_stmt* get = nullptr;
    sqlite3_stmt* set = nullptr;
    sqlite3_stmt* has = nullptr;
    sqlite3_stmt* erase = nullptr;
    sqlite3_stmt* eraseAll = nullptr;
    sqlite3_stmt* keys = nullptr;
    // Failures after Open, by operation and SQLite result code: the first of each kind is logged, the
    // rest counted, so a full disk does not write an error every frame.
    mutable std::map<std::pair<std::string, int>, Failure> failures;
    mutable int64_t failureTotal = 0;
    bool keepFileAsIs = false;  // closing must not checkpoint into a file we are about to move aside

    ~SqliteDatabase() {
        for (sqlite3_stmt* statement : {get, set, has, erase, eraseAll, keys}) sqlite3_finalize(statement);
        if (db && keepFileAsIs) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        if (db) sqlite3_close_v2(db);
        for (const auto& [kind, failure] : failures) {
            if (failure.count > 1) {
                Log::Warning(
                    Cat({"store: ", kind.first, " failed ", std::to_string(failure.count - 1),
                         " more times on ", Quoted(path), " without being logged (", failure.message, ")"}));
            }
        }
    }

    void Fail(const char* operation, std::string_view key, bool withKey, int rc) const {
        ++failureTotal;
        const std::string reason = sqlite3_errmsg(db);
        Failure& failure = failures[{operation, rc & 0xff}];
        if (failure.count++ == 0) {
            failure.message = reason;
            Log::Error(Cat({"store: ", operation, withKey ? Cat({"(", QuotedKey(key), ")"}) : "",
                            " failed on ", Quoted(path), ": ", reason, "; further ", operation,
                            " failures like this one are counted, not logged"}));
        }
        // An autocommit statement that failed normally leaves no transaction open; make sure of it, so
        // one failure never holds the write lock or swallows later writes into a transaction.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};

}  // namespace detail

namespace {

using Database = detail::SqliteDatabase;

// Resets a reused statement however the operation ends.
class Use {
  public:
    explicit Use(sqlite3_stmt* statement) : statement_(statement) {}
    ~Use() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

  private:
    sqlite3_stmt* statement_;
};

int BindKey(sqlite3_stmt* statement, std::string_view key) {
    return sqlite3_bind_text64(statement, 1, TextData(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
}

enum class Verdict { Ok, NotAStore, Unusable };

struct Attempt {
    std::unique_ptr<Database> database;
    Verdict verdict = Verdict::Ok;
    std::string reason;
};

// One step of opening: runs `sql`, calling onRow for each row. Returns the SQLite result code.
// Several games opening one new data folder at once meet here: switching a fresh file to WAL and
// creating its table may be refused as busy at once (SQLite skips the busy handler where waiting could
// deadlock), so such a step is tried again for as long as any other write would wait.
template <typename OnRow>
int Run(sqlite3* db, const char* sql, OnRow&& onRow) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    while (true) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(statement)) == SQLITE_ROW) onRow(statement);
            sqlite3_finalize(statement);
            if (rc == SQLITE_DONE) return SQLITE_OK;
        }
        const int primary = rc & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= giveUp)
            return rc;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int Run(sqlite3* db, const char* sql) {
    return Run(db, sql, [](sqlite3_stmt*) {});
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

Attempt TryOpen(const std::filesystem::path& file) {
    Attempt attempt;
    attempt.database = std::make_unique<Database>();
    Database& d = *attempt.database;
    d.path = file;

    auto verdictFor = [&](int rc, Verdict otherwise) {
        attempt.verdict = IsNotAStore(rc) ? Verdict::NotAStore : otherwise;
        attempt.reason = d.db ? sqlite3_errmsg(d.db) : sqlite3_errstr(rc);
        if (attempt.verdict != Verdict::Ok) d.keepFileAsIs = true;
        return std::move(attempt);
    };

    int rc = sqlite3_open_v2(SqliteFileName(file).c_str(), &d.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) return verdictFor(rc, Verdict::Unusable);
    sqlite3_extended_result_codes(d.db, 1);
    sqlite3_busy_timeout(d.db, kBusyTimeoutMs);

    // Check before anything writes: switching the journal mode would rewrite the header of a file we may
    // have to set aside byte for byte.
    std::string firstProblem;
    rc = Run(d.db, "PRAGMA quick_check", [&](sqlite3_stmt* s) {
        if (firstProblem.empty()) firstProblem = ColumnText(s, 0);
    });
    if (rc != SQLITE_OK) return verdictFor(rc, Verdict::Unusable);
    if (firstProblem != "ok") {
        attempt.verdict = Verdict::NotAStore;
        attempt.reason = Cat({"its integrity check failed: ", firstProblem});
        d.keepFileAsIs = true;
        return attempt;
    }

    std::string journalMode;
    rc = Run(d.db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) { journalMode = ColumnText(s, 0); });
    if (rc != SQLITE_OK) return verdictFor(rc, Verdict::Unusable);
    if (journalMode != "wal") {
        // Still safe (every write is committed), just slower; some network file systems cannot share
        // the WAL index.
        Log::Warning(Cat({"store: ", Quoted(file), " cannot use write-ahead logging (journal mode is \"",
                          journalMode, "\"); writes will be slower"}));
    }
    rc = Run(d.db, "PRAGMA synchronous=NORMAL");
    if (rc != SQLITE_OK) return verdictFor(rc, Verdict::Unusable);

    // A table of another shape (someone else's database under our name) fails here or at prepare, with
    // a plain SQL error: that file is not a store either.
    rc = Run(d.db,
             "CREATE TABLE IF NOT EXISTS entries ("
             "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");
    if (rc != SQLITE_OK)
        return verdictFor(rc, (rc & 0xff) == SQLITE_ERROR ? Verdict::NotAStore : Verdict::Unusable);

    const std::pair<sqlite3_stmt**, const char*> statements[] = {
        {&d.get, "SELECT type, value FROM entries WHERE key = ?1"},
        {&d.set, "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?1, ?2, ?3)"},
        {&d.has, "SELECT 1 FROM entries WHERE key = ?1"},
        {&d.erase, "DELETE FROM entries WHERE key = ?1"},
        {&d.eraseAll, "DELETE FROM entries"},
        {&d.keys, "SELECT key FROM entries ORDER BY key"},
    };
    for (const auto& [target, sql] : statements) {
        rc = sqlite3_prepare_v3(d.db, sql, -1, SQLITE_PREPARE_PERSISTENT, target, nullptr);
        if (rc != SQLITE_OK) {
            return verdictFor(rc, (rc & 0xff) == SQLITE_ERROR ? Verdict::NotAStore : Verdict::Unusable);
        }
    }
    return attempt;
}

// Runs the lookup statement for `key`; onRow(statement, type) sees the row when there is one.
template <typename OnRow>
void Lookup(const Database& d, const char* operation, std::string_view key, OnRow&& onRow) {
    Use use(d.get);
    int rc = BindKey(d.get, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(d.get);
    if (rc == SQLITE_ROW) {
        onRow(d.get, sqlite3_column_int(d.get, 0));
    } else if (rc != SQLITE_DONE) {
        d.Fail(operation, key, true, rc);
    }
}

// Runs the upsert for `key`; bindValue binds parameter 3.
template <typename BindValue>
bool Write(const Database& d, const char* operation, std::string_view key, int type, BindValue&& bindValue) {
    Use use(d.set);
    int rc = BindKey(d.set, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(d.set, 2, type);
    if (rc == SQLITE_OK) rc = bindValue(d.set);
    if (rc == SQLITE_OK) rc = sqlite3_step(d.set);
    if (rc == SQLITE_DONE) return true;
    d.Fail(operation, key, true, rc);
    return false;
}

}  // namespace

SqliteStore::SqliteStore(std::filesystem::path file) : path_(std::move(file)) {}

SqliteStore::~SqliteStore() {
    if (&Store::Current() == this) Store::SetCurrent(nullptr);
}

std::unique_ptr<SqliteStore> SqliteStore::Open(const std::filesystem::path& file) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(file));
    const std::string memoryOnly =
        "; progress is kept in memory for this session only and will be lost on exit";
    auto fallBack = [&](const std::string& message) {
        Log::Error(Cat({message, memoryOnly}));
        store->memory_ = std::make_unique<MemoryStore>();
        return std::move(store);
    };

    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return fallBack(
                Cat({"store: cannot create the data folder ", Quoted(folder), " (", ec.message(), ")"}));
        }
    }

    Attempt attempt = TryOpen(file);
    if (attempt.verdict == Verdict::Ok) {
        store->db_ = std::move(attempt.database);
        return store;
    }
    if (attempt.verdict == Verdict::Unusable) {
        return fallBack(Cat({"store: cannot open ", Quoted(file), " (", attempt.reason, ")"}));
    }

    // Not a store: close it without touching its bytes, set it aside, and start again.
    attempt.database.reset();
    const std::string notAStore =
        Cat({"store: ", Quoted(file), " is not a valid store (", attempt.reason, ")"});
    MoveResult move = MoveAside(file);
    if (!move.moved) {
        return fallBack(
            Cat({notAStore, " and could not be moved aside (", move.error, "); it was left untouched"}));
    }
    store->movedAsideTo_ = move.aside;
    const std::string movedTo = Cat({notAStore, "; it was moved to ", Quoted(move.aside)});
    if (!move.sidecarError.empty()) {
        // A WAL left behind would be replayed into the fresh database.
        return fallBack(Cat({movedTo, ", but its journal could not follow (", move.sidecarError, ")"}));
    }
    Attempt fresh = TryOpen(file);
    if (fresh.verdict != Verdict::Ok) {
        return fallBack(Cat({movedTo, ", but a new store could not be started (", fresh.reason, ")"}));
    }
    Log::Error(Cat({movedTo, " and a new store was started"}));
    store->db_ = std::move(fresh.database);
    return store;
}

bool SqliteStore::inMemoryFallback() const {
    return memory_ != nullptr;
}

int64_t SqliteStore::failureCount() const {
    return db_ ? db_->failureTotal : 0;
}

bool SqliteStore::SetInt(std::string_view key, int32_t value) {
    if (memory_) return memory_->SetInt(key, value);
    return Write(*db_, "SetInt", key, kTypeInt,
                 [&](sqlite3_stmt* s) { return sqlite3_bind_int(s, 3, value); });
}

bool SqliteStore::SetFloat(std::string_view key, float value) {
    if (memory_) return memory_->SetFloat(key, value);
    // float -> double is exact, and so is the way back. SQLite turns NaN into NULL; GetFloat reads a
    // float-typed NULL back as NaN.
    return Write(*db_, "SetFloat", key, kTypeFloat,
                 [&](sqlite3_stmt* s) { return sqlite3_bind_double(s, 3, static_cast<double>(value)); });
}

bool SqliteStore::SetString(std::string_view key, std::string_view value) {
    if (memory_) return memory_->SetString(key, value);
    return Write(*db_, "SetString", key, kTypeString, [&](sqlite3_stmt* s) {
        return sqlite3_bind_text64(s, 3, TextData(value), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    });
}

int32_t SqliteStore::GetInt(std::string_view key, int32_t defaultValue) const {
    if (memory_) return memory_->GetInt(key, defaultValue);
    int32_t result = defaultValue;
    Lookup(*db_, "GetInt", key, [&](sqlite3_stmt* s, int type) {
        if (type != kTypeInt || sqlite3_column_type(s, 1) != SQLITE_INTEGER) return;
        const sqlite3_int64 value = sqlite3_column_int64(s, 1);
        // Only a hand-edited file could hold more; such a value is not ours to truncate.
        if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
            result = static_cast<int32_t>(value);
        }
    });
    return result;
}

float SqliteStore::GetFloat(std::string_view key, float defaultValue) const {
    if (memory_) return memory_->GetFloat(key, defaultValue);
    float result = defaultValue;
    Lookup(*db_, "GetFloat", key, [&](sqlite3_stmt* s, int type) {
        if (type != kTypeFloat) return;
        const int column = sqlite3_column_type(s, 1);
        if (column == SQLITE_FLOAT) result = static_cast<float>(sqlite3_column_double(s, 1));
        if (column == SQLITE_NULL) result = std::numeric_limits<float>::quiet_NaN();
    });
    return result;
}

std::string SqliteStore::GetString(std::string_view key, std::string_view defaultValue) const {
    if (memory_) return memory_->GetString(key, defaultValue);
    std::string result(defaultValue);
    Lookup(*db_, "GetString", key, [&](sqlite3_stmt* s, int type) {
        if (type == kTypeString && sqlite3_column_type(s, 1) == SQLITE_TEXT) result = ColumnText(s, 1);
    });
    return result;
}

bool SqliteStore::HasKey(std::string_view key) const {
    if (memory_) return memory_->HasKey(key);
    Use use(db_->has);
    int rc = BindKey(db_->has, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(db_->has);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) db_->Fail("HasKey", key, true, rc);
    return false;
}

void SqliteStore::DeleteKey(std::string_view key) {
    if (memory_) return memory_->DeleteKey(key);
    Use use(db_->erase);
    int rc = BindKey(db_->erase, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(db_->erase);
    if (rc != SQLITE_DONE) db_->Fail("DeleteKey", key, true, rc);
}

void SqliteStore::DeleteAll() {
    if (memory_) return memory_->DeleteAll();
    Use use(db_->eraseAll);
    const int rc = sqlite3_step(db_->eraseAll);
    if (rc != SQLITE_DONE) db_->Fail("DeleteAll", {}, false, rc);
}

bool SqliteStore::Save() {
    if (memory_) return false;  // already reported at Open: there is nothing durable to flush to
    // TRUNCATE waits (through the busy handler) for other readers, syncs the WAL, copies it into the
    // database, syncs that, and empties the WAL.
    const int rc = sqlite3_wal_checkpoint_v2(db_->db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    db_->Fail("Save", {}, false, rc);
    return false;
}

std::vector<std::string> SqliteStore::Keys() const {
    if (memory_) return memory_->Keys();
    std::vector<std::string> keys;
    Use use(db_->keys);
    int rc;
    while ((rc = sqlite3_step(db_->keys)) == SQLITE_ROW) keys.push_back(ColumnText(db_->keys, 0));
    if (rc != SQLITE_DONE) {
        db_->Fail("Keys", {}, false, rc);
        keys.clear();  // a partial list would look like lost keys to whoever reads it
    }
    return keys;
}

std::filesystem::path DefaultDataFolder() {
    // Per the XDG base directory rules, a relative XDG_DATA_HOME is invalid and ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / "nitrolap";
    std::filesystem::path home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
        home = env;
    } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    } else {
        std::error_code ec;
        home = std::filesystem::current_path(ec);
    }
    return home / ".local" / "share" / "nitrolap";
}

std::filesystem::path StoreFileIn(const std::filesystem::path& dataFolder) {
    return dataFolder / "nitrolap.db";
}

}  // namespace nl
