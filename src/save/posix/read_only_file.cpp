/*
 * Opens a regular file for reading and keeps any failure as text instead of throwing. The
 * constructor stores the descriptor only after every check has passed, so fd_ alone tells whether
 * the object is usable. Read, Rewind and Identity all test it first, and on an object that never
 * opened, why_ still holds the reason.
 */
#include "save/read_only_file.h"

#include "save/posix/stat_identity.h"
#include "save/system_error.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFile::ReadOnlyFile(const QString& fileName)
{
    // Non-blocking, so that a FIFO can never hang the open.
    const int fd
        = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why_ = SystemErrorText(errno);
        return;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        why_ = SystemErrorText(errno);
    else if (!S_ISREG(info.st_mode)) {
        // A folder gets the more telling text, but notRegular_ is set for it as well.
        why_ = S_ISDIR(info.st_mode) ? SystemErrorText(EISDIR) : NotRegularFileText();
        notRegular_ = true;
    }
    // A filled why_ serves as the sign that one of the checks above failed.
    if (!why_.isEmpty()) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    size_ = std::int64_t(info.st_size);
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ReadOnlyFile::IsOpen() const
{
    return fd_ >= 0;
}

std::int64_t ReadOnlyFile::Read(void* buffer, std::int64_t count)
{
    if (fd_ < 0)
        return -1;
    for (;;) {
        // A single successful read is passed on as it is, so a count below the one asked for does
        // not mean the end; only 0 does.
        const ssize_t n = ::read(fd_, buffer, std::size_t(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            why_ = SystemErrorText(errno);
        return std::int64_t(n);
    }
}

bool ReadOnlyFile::Rewind()
{
    if (fd_ < 0)
        return false;
    if (::lseek(fd_, 0, SEEK_SET) == 0)
        return true;
    why_ = SystemErrorText(errno);
    return false;
}

std::optional<FileIdentity> ReadOnlyFile::Identity(QString* why) const
{
    struct stat info { };
    // Being const, this hands the cause to the caller and leaves why_ alone. The descriptor is
    // tested first, so errno is read only after fstat has really failed.
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        *why = fd_ < 0 ? why_ : SystemErrorText(errno);
        return std::nullopt;
    }
    return IdentityOfStat(info);
}

QString ReadOnlyFile::TooLargeText()
{
    return SystemErrorText(EFBIG);
}
