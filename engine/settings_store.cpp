/*
 * Holds typed settings in a map and mirrors changes to a SQLite table while a database is open.
 * Open loads the whole table into the map, and the getters read only the map. Setters go through
 * Put, which changes the map first and then the table. Without a database the store still works,
 * in memory only. One mutex guards the map and the handle; methods ending in Locked expect the
 * caller to hold it.
 */
#include "engine/settings_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/debug_log.h"

namespace kavro::engine {
namespace {

// Any stat failure counts as missing, including a directory that may not be searched.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool Exec(sqlite3* db, const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        if (error) {
            *error = msg ? msg : sqlite3_errmsg(db);
        }
        // SQLite allocates the message, so it is freed here, after the copy; freeing null does
        // nothing.
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// A missing store is created here for the owner alone (0600, whatever the umask) before SQLite
// opens it: the agent's identity and server are in it, and SQLite gives its "-journal" and
// "-wal" files the mode of the database file. An existing file keeps its mode.
bool CreatePrivate(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) {
            *error = std::strerror(errno);
        }
        return false;
    }
    ::close(fd);
    return true;
}

// Opens and verifies the database; returns nullptr with an error text on any failure.
sqlite3* OpenVerified(const std::string& path, std::string* error) {
    // Has to run before sqlite3_open_v2, which would otherwise create the missing file with its
    // own mode.
    if (!CreatePrivate(path, error)) {
        return nullptr;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        if (error) {
            *error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        }
        // A failed open can still hand back a handle, which must be closed; closing null does
        // nothing. The error text is copied first because it belongs to the handle.
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 2000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 2000);
    // quick_check reads every page: a truncated or overwritten file fails here rather than on
    // some later read.
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    bool ok = rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW &&
              std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0;
    if (!ok && error) {
        *error = sqlite3_errmsg(db);
        if (error->empty() || *error == "not an error") {
            *error = "integrity check failed";
        }
    }
    // Needed before sqlite3_close, which refuses a connection that still has unfinalized
    // statements.
    sqlite3_finalize(stmt);
    if (ok) {
        // A rollback journal deleted after each commit, with full syncing, so a finished write is
        // meant to survive a power cut. The table is created only if absent, which lets the same
        // path serve new and existing files.
        ok = Exec(db, "PRAGMA journal_mode=DELETE", error) &&
             Exec(db, "PRAGMA synchronous=FULL", error) &&
             Exec(db,
                  "CREATE TABLE IF NOT EXISTS settings ("
                  " key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value TEXT NOT NULL)",
                  error);
    }
    if (!ok) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() {
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
}

// The one store is built on first use, which C++ makes thread-safe, and closes its database when
// it is destroyed at program exit.
SettingsStore& SettingsStore::Instance() {
    static SettingsStore store;
    return store;
}

// Called with m_mutex held. Open and the destructor use this rather than Close, which would lock
// the same non-recursive mutex twice. The map is left alone, so values stay readable after
// closing.
void SettingsStore::CloseLocked() {
    if (m_pDb) {
        sqlite3_close(m_pDb);
        m_pDb = nullptr;
    }
}

void SettingsStore::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
}

bool SettingsStore::IsPersistent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pDb != nullptr;
}

bool SettingsStore::LoadAllLocked(std::string* error) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_pDb, "SELECT key, kind, value FROM settings", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        if (error) {
            *error = sqlite3_errmsg(m_pDb);
        }
        return false;
    }
    // Rows are gathered in a local map and swapped in only after the last one has been read, so an
    // error halfway leaves m_values as it was.
    std::map<std::string, Value> loaded;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const int kind = sqlite3_column_int(stmt, 1);
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        if (!k || kind < 0 || kind > 2) {
            continue;  // a foreign row: ignore it rather than misread it
        }
        loaded[k] = Value{static_cast<Kind>(kind), v ? v : ""};
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        if (error) {
            *error = sqlite3_errmsg(m_pDb);
        }
        return false;
    }
    // Replaces the map outright: values set before Open are dropped, not written to the database.
    m_values = std::move(loaded);
    return true;
}

SettingsStore::OpenResult SettingsStore::Open(const std::string& path, std::string* message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
    // Must be asked before OpenVerified, which creates a missing file; afterwards the answer would
    // be true for a new store as well.
    const bool existed = FileExists(path);
    std::string error;
    m_pDb = OpenVerified(path, &error);
    if (m_pDb && LoadAllLocked(&error)) {
        if (message) {
            *message =
                existed ? "settings store opened: " + path : "settings store created: " + path;
        }
        return existed ? OpenResult::kOpened : OpenResult::kCreated;
    }
    CloseLocked();
    if (!existed) {
        if (message) {
            *message = "settings store cannot be created: " + path + ": " + error;
        }
        DebugLog("SettingsStore::Open cannot create (%s): %s", path.c_str(), error.c_str());
        return OpenResult::kFailed;
    }
    // The file exists but cannot be used: keep it for inspection, start afresh.
    const std::string aside = path + ".damaged";
    // Only the latest damaged copy is kept; an earlier one is removed first.
    std::remove(aside.c_str());
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
        std::remove(path.c_str());
    }
    // A journal left from the old file could be taken by SQLite as an unfinished transaction and
    // rolled back into the new one.
    std::remove((path + "-journal").c_str());
    DebugLog("SettingsStore::Open damaged store (%s): %s; moved to %s, defaults in use",
             path.c_str(), error.c_str(), aside.c_str());
    std::string error2;
    m_pDb = OpenVerified(path, &error2);
    // Nothing is loaded after a replacement. The map starts empty, so each getter returns the
    // caller's default until something is set.
    m_values.clear();
    if (!m_pDb) {
        if (message) {
            *message = "settings store damaged and cannot be recreated: " + path + ": " + error2;
        }
        return OpenResult::kFailed;
    }
    if (message) {
        *message = "settings store was damaged (" + error + "); moved to " + aside +
                   " and replaced by defaults";
    }
    return OpenResult::kReplacedDamaged;
}

std::string SettingsStore::GetStringForKey(const std::string& key, const std::string& def) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_values.find(key);
    // A key stored as another kind counts as absent: there is no conversion, so an integer 5 read
    // as a string gives def.
    if (it == m_values.end() || it->second.kind != Kind::kText) {
        return def;
    }
    return it->second.text;
}

bool SettingsStore::GetBoolForKey(const std::string& key, bool def) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end() || it->second.kind != Kind::kBool) {
        return def;
    }
    return it->second.text == "1";
}

int32_t SettingsStore::GetIntegerForKey(const std::string& key, int32_t def) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end() || it->second.kind != Kind::kInteger) {
        return def;
    }
    // strtoll reports overflow through errno but never resets it, so an old error would look like
    // a new one. An empty text, "12x" and 3000000000 (above 2147483647) all give def.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(it->second.text.c_str(), &end, 10);
    if (errno != 0 || end == it->second.text.c_str() || *end != '\0' || v < INT32_MIN ||
        v > INT32_MAX) {
        return def;
    }
    return static_cast<int32_t>(v);
}

bool SettingsStore::SetStringForKey(const std::string& key, const std::string& value) {
    return Put(key, Kind::kText, value);
}

bool SettingsStore::SetBoolForKey(const std::string& key, bool value) {
    return Put(key, Kind::kBool, value ? "1" : "0");
}

bool SettingsStore::SetIntegerForKey(const std::string& key, int32_t value) {
    return Put(key, Kind::kInteger, std::to_string(value));
}

bool SettingsStore::Put(const std::string& key, Kind kind, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The map changes before the database is tried. If the write then fails, Put returns false,
    // yet the getters already see the new value until the next successful Open reloads the table.
    // With no database open, true means only that the value is in memory.
    m_values[key] = Value{kind, text};
    if (!m_pDb) {
        return true;
    }
    sqlite3_stmt* stmt = nullptr;
    // One row per key: setting an existing key overwrites both its kind and its value, so a key
    // can change type.
    int rc = sqlite3_prepare_v2(m_pDb,
                                "INSERT INTO settings(key, kind, value) VALUES(?1, ?2, ?3) "
                                "ON CONFLICT(key) DO UPDATE SET kind=?2, value=?3",
                                -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
        sqlite3_bind_text(stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 2, static_cast<int>(kind));
        sqlite3_bind_text(stmt, 3, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        DebugLog("SettingsStore::Put key(%s) not stored: %s", key.c_str(), sqlite3_errmsg(m_pDb));
        return false;
    }
    return true;
}

bool SettingsStore::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Memory is emptied even if the DELETE then fails. In that case false is returned and the old
    // rows come back with the next Open.
    m_values.clear();
    if (!m_pDb) {
        return true;
    }
    std::string error;
    return Exec(m_pDb, "DELETE FROM settings", &error);
}

}  // namespace kavro::engine
