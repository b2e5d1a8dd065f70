#pragma once

#include "record/exception.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <utility>

class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

#ifdef _WIN32
// The system's own handle type and root, declared word for word as <windows.h> declares them, so
// that this header needs none of it and either may come first.
struct HKEY__;
typedef struct HKEY__* HKEY;
typedef unsigned long long ULONG_PTR;
typedef long LONG;
// clang-format off
#    define HKEY_LOCAL_MACHINE ((HKEY) (ULONG_PTR)((LONG)0x80000002))
// clang-format on
#else
// Root keys with their Win32 handle values; only HKEY_LOCAL_MACHINE has a hive here.
enum HKEY : std::uint32_t { HKEY_LOCAL_MACHINE = 0x80000002 };
#endif

// The registry accessor the windows use. On Windows it is the system's registry, opened with full
// access. On Linux HKEY_LOCAL_MACHINE is one hive file in the
// Windows registry export text format (HivePath()). The accessor holds only the open key's path:
// every call reads the hive afresh, and every WriteInteger replaces the whole file atomically and
// durably on its own (temporary file, synced, renamed), so CloseKey has nothing left to flush.
// Lines the program did not write are kept byte for byte, those that do not parse too (they count
// as missing values). A hive that cannot be read or decoded is never overwritten: its keys count
// as missing and every write raises, naming the file and why. A hive whose mode allows no write
// is not replaced; a replacement keeps the old file's mode. While a key is open the accessor holds
// an advisory lock on HKEY_LOCAL_MACHINE.reg.lock beside the hive (waited for at most five
// seconds), so two programs' read-change-replace never loses a value and one program's values of
// a key are never mixed with another's. A key is opened without it only for reading, where the
// lock file cannot be made; a write that cannot get it raises. The accessors of one process share
// the lock (one thread), so a second accessor never waits for the first.
class TRegistry {
public:
    TRegistry() = default;
    ~TRegistry() { CloseKey(); }
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    HKEY RootKey = HKEY_LOCAL_MACHINE;

    // Opens the key (relative to the open key unless it starts with a backslash). With canCreate a
    // missing key and its missing parents are created and written at once. Answers false and
    // leaves no key open on any failure; never raises.
    bool OpenKey(const QString& key, bool canCreate) noexcept;
    // The named value of the open key, when it is a 4-byte REG_DWORD; raises otherwise.
    std::int32_t ReadInteger(const QString& name) const;
    // Stores a 4-byte REG_DWORD, replacing any value of that name; raises when no key is open or
    // the hive cannot be written.
    void WriteInteger(const QString& name, std::int32_t value);
    // Stores several, in their order; on Linux in one replacement of the hive, so all or none of
    // them are written. A failure names the first.
    void WriteIntegers(std::initializer_list<std::pair<QString, std::int32_t>> values);
    void CloseKey() noexcept;

    bool HasCurrentKey() const { return open_; }
    QString CurrentPath() const { return path_; }

    // $XDG_CONFIG_HOME (else ~/.config)/veldanox-edit/HKEY_LOCAL_MACHINE.reg
    static QString HivePath();

private:
    bool open_ = false;
    QString path_;
    QString failure_; // why the last OpenKey failed, when the system or the hive said
#ifdef _WIN32
    HKEY key_ = nullptr;
#else
    bool locked_ = false; // this accessor counts among the holders of the process's hive lock
#endif
};
