#include "save/read_only_file.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFile::ReadOnlyFile(const QString& fileName)
{
    // Non-blocking, so that a FIFO can never hang the open; regular files ignore the flag.
    const int fd
        = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return;
    }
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
        const ssize_t n = ::read(fd_, buffer, std::size_t(count));
        if (n < 0 && errno == EINTR)
            continue;
        return std::int64_t(n);
    }
}
