#include "save/save_backups.h"

#include "record/save_image.h"
#include "save/save_guard.h"
#include "save/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

std::vector<SaveBackup> ListBackups(const QString& fileName)
{
    const QFileInfo save(fileName);
    const QString saveName = save.fileName();
    // The stamp and number are read from the end; the rest must be what BackupName makes of them.
    static const QRegularExpression tail(QStringLiteral("\\.(\\d{8}-\\d{6})(?:-(\\d{1,9}))?\\.bak\\z"));
    const QDir folder = save.absoluteDir();
    // Every entry, to be sure of the shortened names below; only regular files are backups.
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::vector<SaveBackup> found;
    for (const QFileInfo& entry : entries) {
        // Never a link, a folder, a FIFO, a device or a socket, whatever its name: the listing's
        // own look, nothing is opened.
        if (entry.isSymLink() || !entry.isFile())
            continue;
        const QString name = entry.fileName();
        const QRegularExpressionMatch match = tail.match(name);
        if (!match.hasMatch())
            continue;
        const QString stamp = match.captured(1);
        const int attempt = match.hasCaptured(2) ? match.captured(2).toInt() : 1;
        const auto nameFor = [&](const QString& save) {
            return QFileInfo(SaveGuard::BackupName(folder.filePath(save), stamp, attempt)).fileName();
        };
        if (nameFor(saveName) != name)
            continue;
        // A shortened name that another file here (not a backup itself) would be given as well may
        // be that file's.
        const QString start = name.left(match.capturedStart(0));
        if (start != saveName && std::any_of(entries.begin(), entries.end(), [&](const QFileInfo& other) {
                const QString otherName = other.fileName();
                return otherName != saveName && otherName.startsWith(start)
                    && !tail.match(otherName).hasMatch() && nameFor(otherName) == name;
            }))
            continue;
        // By hand: a parse by format costs more than all the rest of the listing.
        const auto number = [&](int from, int count) { return QStringView(stamp).mid(from, count).toInt(); };
        const QDate date(number(0, 4), number(4, 2), number(6, 2));
        const QTime time(number(9, 2), number(11, 2), number(13, 2));
        QDateTime written = date.isValid() && time.isValid() ? QDateTime(date, time) : QDateTime();
        if (!written.isValid())
            written = entry.lastModified();
        found.push_back({ entry.absoluteFilePath(), written, entry.size(), attempt });
    }
    std::sort(found.begin(), found.end(), [](const SaveBackup& a, const SaveBackup& b) {
        if (a.written != b.written)
            return a.written > b.written;
        if (a.attempt != b.attempt)
            return a.attempt > b.attempt;
        return a.path > b.path;
    });
    return found;
}

QByteArray ReadWholeFile(const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    const qint64 expected = QFileInfo(path).size();
    if (expected > SaveImage::MaxSize)
        throw EReadError(
            QStringLiteral("%1 は大きすぎます（%2 バイト）").arg(native).arg(expected).toStdString());
    QString why;
    const std::optional<QByteArray> bytes = ReadWholeFileBytes(path, &why);
    if (!bytes)
        throw EReadError(QStringLiteral("%1 を読み込めません（%2）").arg(native, why).toStdString());
    if (bytes->size() != expected)
        throw EReadError(QStringLiteral("%1 を読み込めません（%2 / %3 バイト）")
                             .arg(native)
                             .arg(bytes->size())
                             .arg(expected)
                             .toStdString());
    return *bytes;
}

bool SaveAtOpen::SameBytes(std::span<const std::uint8_t> now) const
{
    if (!bytes)
        return true;
    return std::size_t(bytes->size()) == now.size()
        && (now.empty() || std::memcmp(bytes->constData(), now.data(), now.size()) == 0);
}
