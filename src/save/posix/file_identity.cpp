/*
 * Turns stat results into the FileIdentity that other code compares.
 */
#include "save/file_identity.h"

#include "save/posix/stat_identity.h"

#include <QFile>

FileIdentity IdentityOfStat(const struct stat& info)
{
    // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
    return { std::uint64_t(info.st_dev), std::uint64_t(info.st_ino), std::int64_t(info.st_size),
        std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

std::optional<FileIdentity> IdentityOfPath(const QString& fileName)
{
    struct stat info { };
    // stat follows a link, so the target is described.
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return std::nullopt;
    return IdentityOfStat(info);
}
