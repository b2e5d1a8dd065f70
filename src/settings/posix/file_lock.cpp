/*
 * Takes and gives up an flock on a lock file. TakeFileLock opens or makes the file, checks that it
 * is a regular one, then tries for the lock until it gets it or the wait runs out. The descriptor
 * it returns holds the lock, so the caller must keep it open and hand it to ReleaseFileLock, where
 * closing it drops the lock.
 */
#include "settings/posix/file_lock.h"

#include "save/system_error.h"
#include "save/whole_file.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

int TakeFileLock(const QString& path, std::chrono::milliseconds wait, QString* why, bool* busy)
{
    if (busy)
        *busy = false;
    // Read-only is enough for flock, and lets a user lock a file that root once made. The name is
    // ours: a link in its place is never followed (nor its target made), a FIFO never waited for.
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        *why = QStringLiteral("%1 を開けません: %2")
                   .arg(QDir::toNativeSeparators(path),
                       errno == ELOOP ? QStringLiteral("シンボリックリンクです") : SystemErrorText(errno));
        return -1;
    }
    struct stat info { };
    // Asks about the open descriptor, not the path, so the answer is for the very file that would
    // be locked.
    const bool looked = ::fstat(fd, &info) == 0;
    if (!looked || !S_ISREG(info.st_mode)) {
        // Put into words before the close, which could change errno.
        const QString cause = looked ? NotRegularFileText() : SystemErrorText(errno);
        ::close(fd);
        *why = QStringLiteral("%1 を開けません: %2").arg(QDir::toNativeSeparators(path), cause);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The steady clock does not jump when the system's time is set, so the wait keeps its length.
    const auto end = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        const int error = errno;
        // The deadline is checked after a try, so a wait of 0 still tries once. A signal only
        // leads to another try; any other error but a held lock gives up at once.
        if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= end) {
            ::close(fd);
            if (busy)
                *busy = error == EWOULDBLOCK;
            *why = error == EWOULDBLOCK ? QStringLiteral("%1 を他のプログラムが %2 秒を超えて使用中です")
                                              .arg(QDir::toNativeSeparators(path))
                                              .arg(double(wait.count()) / 1000)
                                        : QStringLiteral("%1 をロックできません: %2")
                                              .arg(QDir::toNativeSeparators(path), SystemErrorText(error));
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ReleaseFileLock(int fd)
{
    if (fd >= 0)
        ::close(fd);
}
