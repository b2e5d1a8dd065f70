/*
 * Replaces a small file in one step and makes the folders it needs. ReplaceWholeFile fills a
 * temporary file and renames it over the target, so a reader finds the old contents or the new,
 * never a mix. RemoveAbandonedReplacements knows leftovers by the name pattern used there, so the
 * two must change together.
 */
#include "settings/posix/file_replace.h"

#include "save/system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReplaceWholeFile(const QString& path, const QByteArray& bytes, int mode, QString* why)
{
    // mkostemp overwrites the six X in place, so the array must be writable. The file lies beside
    // its target because rename cannot cross file systems.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        *why = SystemErrorText(errno);
        return false;
    }
    if (mode < 0) {
        // The umask can be read only by setting it, so it is put back at once. A mask of 0022
        // gives mode 0644.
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
        // A partial write moves on by what was taken; an interrupted one adds nothing and is tried
        // again.
        done += n > 0 ? n : 0;
    }
    // Synced before the rename, so the name does not come to stand for contents that are not on
    // the disk yet.
    if (cause == 0 && ::fsync(fd) != 0)
        cause = errno;
    // Closed whatever happened before, but an earlier cause is kept.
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

void RemoveAbandonedReplacements(const QString& path)
{
    const QFileInfo file(path);
    const QString prefix = file.fileName() + u'.';
    const QDir dir = file.absoluteDir();
    for (const QString& name :
        dir.entryList({ prefix + QStringLiteral("??????") }, QDir::Files | QDir::Hidden | QDir::System)) {
        const QStringView random = QStringView(name).sliced(prefix.size());
        // mkostemp's letters and digits; a word (a user's "backup", "Broken") is no temporary of ours.
        const bool ours = std::all_of(random.begin(), random.end(),
            [](QChar c) { return c.unicode() < 128 && std::isalnum(c.unicode()); });
        // Six letters with no capital after the first count as a word: "aB3xYz" is removed,
        // "abcdef" stays, even if mkostemp happened to make it.
        const bool word = std::all_of(random.begin() + 1, random.end(), [](QChar c) { return c.isLower(); })
            && random[0].isLetter();
        if (!ours || word)
            continue;
        const QByteArray at = QFile::encodeName(dir.filePath(name));
        struct stat info { };
        if (::lstat(at.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(at.constData());
    }
}

bool MakeFolders(const QString& dir, QString* why)
{
    const QByteArray path = QFile::encodeName(dir);
    // Each prefix that ends before a slash or at the end is made in turn: "/a/b" gives "/a", then
    // "/a/b". Starting at 1 skips the root.
    for (qsizetype at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const QByteArray part = path.left(at);
        struct stat info { };
        // Making first and asking afterwards accepts a folder that another program makes at the
        // same moment. stat follows links, so a link to a folder will do.
        if (::mkdir(part.constData(), 0777) == 0
            || (errno == EEXIST && ::stat(part.constData(), &info) == 0 && S_ISDIR(info.st_mode)))
            continue;
        *why = errno == EEXIST ? QStringLiteral("同じ名前のファイルがあります") : SystemErrorText(errno);
        return false;
    }
    return true;
}
