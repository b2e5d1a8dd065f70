#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Which file a name or an open file denotes, and the state that any write changes: enough to tell
// that the file at a name is still the one that was opened, and that nobody wrote to it since.
struct FileIdentity {
    std::uint64_t volume = 0; // POSIX st_dev; Win32 the volume serial number
    std::uint64_t file = 0; // POSIX st_ino; Win32 the file index
    std::int64_t size = 0;
    std::int64_t modified = 0; // last write, in the system's own units (POSIX ns, Win32 FILETIME)

    bool SameFile(const FileIdentity& other) const { return volume == other.volume && file == other.file; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What the name denotes now (a link followed); none when it names nothing that can be looked at.
std::optional<FileIdentity> IdentityOfPath(const QString& fileName);
