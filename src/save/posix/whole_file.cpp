/*
 * Reads a regular file into memory in one pass, with an optional limit on its size. Every failure
 * goes through fail, which hands over the cause, closes the descriptor and returns none, so no
 * partial contents reach the caller.
 */
#include "save/whole_file.h"

#include "save/system_error.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The cause is already text when this runs, so the close cannot disturb the errno it came from. A
// failed open passes a negative fd, and nothing is closed.
std::optional<QByteArray> fail(int fd, QString* why, const QString& cause)
{
    *why = cause;
    if (fd >= 0)
        ::close(fd);
    return std::nullopt;
}

} // namespace

QString NotRegularFileText()
{
    return QStringLiteral("通常のファイルではありません");
}

std::optional<QByteArray> ReadWholeFileBytes(const QString& path, QString* why, std::int64_t limit)
{
    // Non-blocking, so that a FIFO in its place can never hang the open.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fail(fd, why, SystemErrorText(errno));
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return fail(fd, why, SystemErrorText(errno));
    if (!S_ISREG(info.st_mode))
        return fail(fd, why, S_ISDIR(info.st_mode) ? SystemErrorText(EISDIR) : NotRegularFileText());
    // A negative limit means no limit; a file of exactly the limit is accepted.
    if (limit >= 0 && info.st_size > limit)
        return fail(fd, why, SystemErrorText(EFBIG));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QByteArray bytes;
    // Reserved only after the size has passed the limit, so the allocation is bounded too.
    if (limit >= 0)
        bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    // Reads until the system reports the end rather than relying on st_size, which may have
    // changed. With a limit of 100000, a growing file passes at 65536 bytes and is refused at
    // 131072, before the second piece is appended.
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(fd, why, SystemErrorText(errno));
        if (n == 0)
            break;
        // One that grows while it is read is bounded all the same.
        if (limit >= 0 && bytes.size() + n > limit)
            return fail(fd, why, SystemErrorText(EFBIG));
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return bytes;
}
