#include "save/backup_file.h"

#include "save/system_error.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray path(const QString& name)
{
    return QFile::encodeName(name);
}

[[noreturn]] void raise(const QString& what, int error)
{
    throw EBackupError(QStringLiteral("%1（%2）").arg(what, SystemErrorText(error)).toStdString());
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

TBackupFile::~TBackupFile()
{
    if (fd_ >= 0 && !published_) {
        // Only while the name still denotes the file we made.
        struct stat mine {
        }, atName {};
        if (::fstat(fd_, &mine) == 0 && ::lstat(path(temporary_).constData(), &atName) == 0
            && sameFile(mine, atName))
            ::unlink(path(temporary_).constData());
    }
    close();
}

void TBackupFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool TBackupFile::Create(const QString& temporaryName, const QString& original)
{
    struct stat save { };
    if (::stat(path(original).constData(), &save) != 0)
        raise(QStringLiteral("セーブデータの状態を調べられません"), errno);
    // Nobody else may read it before its owner and bits are the save's.
    const int fd
        = ::open(path(temporaryName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        raise(QStringLiteral("作れません"), errno);
    }
    fd_ = fd;
    temporary_ = temporaryName;
    published_ = false;
    // Held while it is written: a later run removes it only once nobody holds it.
    ::flock(fd_, LOCK_EX | LOCK_NB);
    // Only root may give a file away; a member of the save's group may still give it the group.
    // Neither allowed, the backup keeps our own group, as any file we make would.
    if (::fchown(fd_, save.st_uid, save.st_gid) != 0 && errno == EPERM
        && ::fchown(fd_, uid_t(-1), save.st_gid) != 0) { }
    const mode_t mode = save.st_mode & 0777;
    if (::fchmod(fd_, mode) != 0) {
        const int error = errno;
        struct stat now { };
        // A file system with fixed bits (FAT) may refuse even the bits it already has.
        if (::fstat(fd_, &now) != 0 || (now.st_mode & 0777) != mode)
            raise(QStringLiteral("許可の設定ができません"), error);
    }
    return true;
}

void TBackupFile::Write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            raise(QStringLiteral("書き込めません"), errno);
        // No error for a write that takes nothing: a full disk, as far as anyone can tell.
        if (n == 0)
            raise(QStringLiteral("書き込めません"), ENOSPC);
        bytes = bytes.subspan(std::size_t(n));
    }
}

void TBackupFile::FlushToDisk()
{
    if (::fsync(fd_) != 0)
        raise(QStringLiteral("ディスクに書き込めません"), errno);
}

bool TBackupFile::Publish(const QString& name)
{
    const QByteArray from = path(temporary_);
    const QByteArray to = path(name);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        published_ = true;
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        raise(QStringLiteral("名前を付けられません"), errno);
    // A file system without that kind of rename: a second name, then the temporary's goes.
    if (::link(from.constData(), to.constData()) == 0) {
        published_ = true;
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != ENOTSUP)
        raise(QStringLiteral("名前を付けられません"), errno);
    // Nor hard links (FAT): a rename, after looking that the name is free.
    struct stat taken { };
    if (::lstat(to.constData(), &taken) == 0)
        return false;
    if (errno != ENOENT)
        raise(QStringLiteral("名前を付けられません"), errno);
    if (::rename(from.constData(), to.constData()) != 0)
        raise(QStringLiteral("名前を付けられません"), errno);
    published_ = true;
    return true;
}

void RemoveAbandonedTemporary(const QString& name)
{
    const QByteArray at = path(name);
    const int fd = ::open(at.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat held {
    }, atName {};
    // The lock answers only when no running program writes it any more.
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(at.constData(), &atName) == 0 && sameFile(held, atName))
        ::unlink(at.constData());
    ::close(fd);
}

bool NameFitsFolder(const QString& folder, const QString& name)
{
    const long limit = ::pathconf(path(folder).constData(), _PC_NAME_MAX);
    const qsizetype length = path(name).size();
    return length <= (limit > 0 ? limit : NAME_MAX) && path(folder).size() + 1 + length < PATH_MAX;
}
