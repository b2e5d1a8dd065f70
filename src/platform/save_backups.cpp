#include "platform/save_backups.h"

#include "platform/save_guard.h"
#include "record/save_image.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

std::vector<SaveBackup> ListBackups(const QString& fileName)
{
    const QFileInfo save(fileName);
    // The stamp and number are read from the end; the rest must be what BackupName makes of them.
    static const QRegularExpression tail(QStringLiteral("\\.(\\d{8}-\\d{6})(?:-(\\d{1,9}))?\\.bak\\z"));
    std::vector<SaveBackup> found;
    const QFileInfoList entries = save.absoluteDir().entryInfoList(
        { QStringLiteral("*.bak") }, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        const QRegularExpressionMatch match = tail.match(entry.fileName());
        if (!match.hasMatch() || !entry.isFile())
            continue;
        const QString stamp = match.captured(1);
        const int attempt = match.hasCaptured(2) ? match.captured(2).toInt() : 1;
        const QString expected = SaveGuard::BackupName(save.absoluteFilePath(), stamp, attempt);
        if (QFileInfo(expected).fileName() != entry.fileName())
            continue;
        QDateTime written = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd-HHmmss"));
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(
            QStringLiteral("%1 を読み込めません（%2）").arg(native, file.errorString()).toStdString());
    const qint64 expected = file.size();
    if (expected > SaveImage::MaxSize)
        throw EReadError(
            QStringLiteral("%1 は大きすぎます（%2 バイト）").arg(native).arg(expected).toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() != expected)
        throw EReadError(QStringLiteral("%1 を読み込めません（%2）")
                             .arg(native,
                                 file.error() != QFileDevice::NoError
                                     ? file.errorString()
                                     : QStringLiteral("%1 / %2 バイト").arg(bytes.size()).arg(expected))
                             .toStdString());
    return bytes;
}

QByteArray DigestOfFile(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty file still has a 32-byte digest, so an empty answer can only mean failure.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    return hash.result();
}
