/*
 * Holds a save open for reading and writing under an exclusive flock for as long as the object
 * lives. The constructor runs its checks in order, closing the descriptor before each throw, since
 * the destructor will not run for an object that was never finished. Seek, Read and Write report
 * through their return value and lastError_, while SetSize, Reserve, FlushToDisk and Identity
 * throw EWriteError.
 */
#include "save/file_stream.h"

#include "save/posix/stat_identity.h"
#include "save/read_only_file.h"
#include "save/system_error.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string reason(const QString& fileName, const QString& what)
{
    return QStringLiteral("ファイル %1 を開けません (%2)").arg(fileName, what).toStdString();
}

} // namespace

TFileStream::TFileStream(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    // Non-blocking, so that opening a FIFO can never hang; regular files ignore the flag.
    fd_ = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        throw EFOpenError(reason(fileName, SystemErrorText(errno)));
    struct stat info { };
    if (::fstat(fd_, &info) != 0) {
        // The close below may change errno, so the cause is put aside first.
        const int error = errno;
        ::close(fd_);
        throw EFOpenError(reason(fileName, SystemErrorText(error)));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw EFOpenError(reason(fileName, NotRegularFileText()));
    }
    // Root may write any file; a file nobody may write is read-only for root as well.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        ::close(fd_);
        throw EFOpenError(reason(fileName, QStringLiteral("読み取り専用のファイルです")));
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, which gets its own
    // message. The lock belongs to this open file, so closing the descriptor in the destructor
    // releases it.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd_);
        throw EFOpenError(reason(fileName,
            error == EWOULDBLOCK ? QStringLiteral("他のプログラムが使用中です") : SystemErrorText(error)));
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

TFileStream::~TFileStream()
{
    ::close(fd_);
}

std::int64_t TFileStream::Size() const
{
    struct stat info { };
    // The size is asked of the system each time, so it follows writes and SetSize; -1 means it
    // could not be told.
    return ::fstat(fd_, &info) == 0 ? std::int64_t(info.st_size) : -1;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == soFromBeginning ? SEEK_SET : origin == soFromCurrent ? SEEK_CUR : SEEK_END;
    // The offset may be negative with soFromCurrent or soFromEnd: -16 from the end of a 100-byte
    // file gives 84. A result before the start of the file fails and leaves the position where it
    // was.
    const std::int64_t position = ::lseek(fd_, off_t(offset), whence);
    lastError_ = position < 0 ? errno : 0;
    return position;
}

namespace {

// The system may hand over a large request in parts; go on until all of it or nothing more.
template <typename Buffer, typename Transfer>
std::int64_t transferAll(Buffer* buffer, std::int64_t count, Transfer transfer)
{
    std::int64_t done = 0;
    // Each turn asks only for what is left: for 100 bytes, a first transfer of 60 is followed by a
    // request for 40 at buffer + 60. An error after some progress still returns the bytes already
    // moved, so callers must compare the result with count.
    while (done < count) {
        const ssize_t n = transfer(buffer + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
    // Reaching the end of the file sets no errno, so an older value left standing would be
    // reported as the cause of a short read.
    errno = 0;
    const std::int64_t done = transferAll(
        static_cast<char*>(buffer), count, [this](char* at, size_t n) { return ::read(fd_, at, n); });
    // A short count with errno still 0 means the end of the file, which is how LastError words it.
    lastError_ = done == count ? 0 : errno;
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count)
{
    errno = 0;
    const std::int64_t done = transferAll(static_cast<const char*>(buffer), count,
        [this](const char* at, size_t n) { return ::write(fd_, at, n); });
    // Judged by the count, not by errno, which an interrupted and retried write may have left set.
    lastError_ = done == count ? 0 : errno;
    return done;
}

QString TFileStream::LastError() const
{
    return lastError_ == 0 ? QStringLiteral("ファイルの終わりです") : SystemErrorText(lastError_);
}

FileIdentity TFileStream::Identity() const
{
    struct stat info { };
    if (::fstat(fd_, &info) != 0)
        throw EWriteError(
            QStringLiteral("ファイルの状態を調べられません (%1)").arg(SystemErrorText(errno)).toStdString());
    return IdentityOfStat(info);
}

void TFileStream::SetSize(std::int64_t size)
{
    // Cutting drops the bytes past the new end, and growing adds zeros there. The file position is
    // not moved, so it may lie beyond the end after a cut.
    if (::ftruncate(fd_, off_t(size)) != 0)
        throw EWriteError(QStringLiteral("ファイルの大きさを変えられません (%1)")
                              .arg(SystemErrorText(errno))
                              .toStdString());
}

void TFileStream::Reserve(std::int64_t size)
{
    if (size <= 0)
        return;
    int error = 0;
    // posix_fallocate returns its error instead of setting errno, so the returned value is what
    // gets tested. Bytes already in the range keep their contents, and a size below the current
    // one does not shorten the file.
    while ((error = ::posix_fallocate(fd_, 0, off_t(size))) == EINTR) { }
    // Without the call (EOPNOTSUPP after the C library's own way failed, EINVAL) nothing changed.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL && error != ENOSYS)
        throw EWriteError(
            QStringLiteral("ディスクに場所を取れません (%1)").arg(SystemErrorText(error)).toStdString());
}

void TFileStream::FlushToDisk()
{
    // A completed write may still be only in the system's cache; fsync waits until the data and
    // the file's size have been handed to the device.
    if (::fsync(fd_) != 0)
        throw EWriteError(QStringLiteral("ファイルをディスクに書き込めません (%1)")
                              .arg(SystemErrorText(errno))
                              .toStdString());
}
