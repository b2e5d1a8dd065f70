/*
 * Reads a regular file in pieces straight from a descriptor that the constructor opens and the
 * destructor closes. Rewind and Read leave their outcome in lastError_, where 0 means no failure,
 * and LastError turns it into text.
 */
#include "save/file_reader.h"

#include "record/save_image.h"
#include "save/posix/stat_identity.h"
#include "save/system_error.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void raise(const QString& path, const QString& cause)
{
    throw EReadError(
        QStringLiteral("%1 を読み込めません（%2）").arg(QDir::toNativeSeparators(path), cause).toStdString());
}

} // namespace

TFileReader::TFileReader(const QString& path)
    : path_(path)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is cleared once the file
    // is known to be regular.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        raise(path, SystemErrorText(errno));
    struct stat info { };
    if (::fstat(fd_, &info) != 0) {
        // Kept before the close, which may overwrite errno. The descriptor is closed by hand
        // because a constructor that throws never gets its destructor run.
        const int error = errno;
        ::close(fd_);
        raise(path, SystemErrorText(error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        raise(path, QStringLiteral("通常のファイルではありません"));
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

TFileReader::~TFileReader()
{
    ::close(fd_);
}

bool TFileReader::Rewind()
{
    const bool done = ::lseek(fd_, 0, SEEK_SET) == 0;
    lastError_ = done ? 0 : errno;
    return done;
}

std::int64_t TFileReader::Read(void* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    lastError_ = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, std::size_t(count - done));
        // A signal that interrupts the read before any byte arrives is no failure, so the same
        // piece is asked for again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            lastError_ = errno;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

QString TFileReader::LastError() const
{
    return lastError_ == 0 ? QStringLiteral("ファイルの終わりです") : SystemErrorText(lastError_);
}

FileIdentity TFileReader::Identity() const
{
    struct stat info { };
    if (::fstat(fd_, &info) != 0)
        raise(path_, SystemErrorText(errno));
    return IdentityOfStat(info);
}
