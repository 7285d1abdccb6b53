// Persistent key-value settings store of the engine layer (text, bool, integer values).
//
// Backed by one SQLite file. Every write is its own transaction with synchronous=FULL, so a
// crash or power loss in the middle of a write leaves either the old or the new value, never a
// half-written store. A file that SQLite cannot read as a database, or that fails its integrity
// check, is moved aside to "<path>.damaged" and replaced by an empty store (all getters then
// return their defaults); the caller is told through OpenResult and the debug log.
//
// Until Open succeeds (and after Close) the store keeps values in memory only, which is what
// headless tests use. All operations are thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace kavro::engine {

class SettingsStore {
  public:
    enum class OpenResult {
        kOpened,           // existing store read
        kCreated,          // no file yet: a new, empty store was created
        kReplacedDamaged,  // the file was damaged; it was moved aside and a new store created
        kFailed            // the file could not be created (the store stays in memory)
    };

    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The store of the process (the console uses one).
    static SettingsStore& Instance();

    OpenResult Open(const std::string& path, std::string* message = nullptr);
    void Close();
    bool IsPersistent() const;

    std::string GetStringForKey(const std::string& key, const std::string& def = {}) const;
    bool GetBoolForKey(const std::string& key, bool def = false) const;
    int32_t GetIntegerForKey(const std::string& key, int32_t def = 0) const;

    // Setters return false when the value could not be made durable (it is still kept in
    // memory for this run, and the failure is reported on the debug log).
    bool SetStringForKey(const std::string& key, const std::string& value);
    bool SetBoolForKey(const std::string& key, bool value);
    bool SetIntegerForKey(const std::string& key, int32_t value);

    // Forgets every value, in memory and on disk.
    bool Clear();

  private:
    enum class Kind : int { kText = 0, kBool = 1, kInteger = 2 };
    struct Value {
        Kind kind;
        std::string text;
    };

    bool Put(const std::string& key, Kind kind, const std::string& text);
    bool LoadAllLocked(std::string* error);
    void CloseLocked();

    mutable std::mutex m_mutex;
    sqlite3* m_pDb = nullptr;               // guarded by m_mutex
    std::map<std::string, Value> m_values;  // guarded by m_mutex; mirror of the file
};

}  // namespace kavro::engine
