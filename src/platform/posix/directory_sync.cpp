/*
 * Flushes a folder's entries to the disk with fsync; no failure is reported back.
 */
#include "platform/directory_sync.h"

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

void SyncDirectory(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
