/*
 * Reads a file in one go, or replaces one through a temporary file that is renamed over it only
 * after every earlier step has succeeded. Both report the first failing call's errno as text
 * through why, which must not be null.
 */
#include "platform/posix/whole_file.h"

#include "platform/system_error.h"

#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool failed(QString* why)
{
    *why = SystemErrorText(errno);
    return false;
}

} // namespace

std::optional<QByteArray> ReadWholeFileBytes(const QString& path, QString* why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // The text is made before close, which could change errno.
        failed(why);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed(why);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return bytes;
}

bool ReplaceWholeFile(const QString& path, const QByteArray& bytes, int mode, QString* why)
{
    // The temporary sits in the target's folder because rename cannot cross file systems.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(why);
    if (mode < 0) {
        // The umask can only be read by setting it, so it is put back at once; 022 gives mode
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = int(0666 & ~mask);
    }
    // The first call that fails gives the cause; a write that takes nothing is asked again, so
    // a full disk says so instead of ending short.
    int cause = ::fchmod(fd, mode_t(mode)) == 0 ? 0 : errno;
    for (qsizetype done = 0; cause == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno != EINTR)
            cause = errno;
        done += n > 0 ? n : 0;
    }
    // Syncing before the rename keeps the name from pointing at contents that never reached the
    // disk.
    if (cause == 0 && ::fsync(fd) != 0)
        cause = errno;
    if (::close(fd) != 0 && cause == 0)
        cause = errno;
    if (cause == 0 && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
        cause = errno;
    if (cause != 0) {
        ::unlink(temporary.constData());
        *why = SystemErrorText(cause);
        return false;
    }
    return true;
}
