/*
 * Syncs folders and open files through fsync, reporting any failure as false.
 */
#include "save/directory_sync.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

bool SyncDirectory(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool SyncFileToDisk(QFileDevice& file)
{
    // The flush comes first because fsync cannot see bytes still in Qt's own buffer.
    return file.flush() && file.handle() >= 0 && ::fsync(file.handle()) == 0;
}
