#include "app/instance_guard.h"

#include <QDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString runtimeFolder()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    struct stat info { };
    if (!xdg.isEmpty() && ::stat(xdg.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        return QString::fromLocal8Bit(xdg);
    return QDir::tempPath() + QStringLiteral("/veldanox-edit-%1").arg(::getuid());
}

} // namespace

QString InstanceGuard::PathFor(const QString& name)
{
    return runtimeFolder() + u'/' + name;
}

InstanceGuard::State InstanceGuard::Acquire(const QString& name)
{
    const QByteArray folder = QFile::encodeName(runtimeFolder());
    ::mkdir(folder.constData(), 0700);
    // A folder that another user could write to would let them hold or fake our guard.
    struct stat info { };
    if (::lstat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()
        || (info.st_mode & 022) != 0)
        return State::Unavailable;

    const QByteArray path = QFile::encodeName(PathFor(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return State::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return State::Taken; // the descriptor stays open, and the lock held, for the life of the process
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? State::HeldByOther : State::Unavailable;
}
