#include "settings/registry.h"

#include "save/directory_sync.h"
#include "save/file_identity.h"
#include "save/whole_file.h"
#include "settings/posix/file_lock.h"
#include "settings/posix/file_replace.h"
#include "settings/registry_hive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <optional>
#include <sys/stat.h>

namespace {

// Longer than another instance's store takes on a busy disk, short enough for a close to wait.
constexpr std::chrono::milliseconds lockWait { 5000 };

QString lockPath()
{
    return TRegistry::HivePath() + QStringLiteral(".lock");
}

// The process's hold on the hive's lock, shared by its open accessors.
struct HiveLock {
    int fd = -1;
    int holders = 0;
};
HiveLock hiveLock;

bool holdHiveLock(QString* why, bool* busy = nullptr)
{
    if (hiveLock.holders == 0 && (hiveLock.fd = TakeFileLock(lockPath(), lockWait, why, busy)) < 0)
        return false;
    ++hiveLock.holders;
    return true;
}

void releaseHiveLock()
{
    if (--hiveLock.holders == 0) {
        ReleaseFileLock(hiveLock.fd);
        hiveLock.fd = -1;
    }
}

QString nativeHivePath()
{
    return QDir::toNativeSeparators(TRegistry::HivePath());
}

// Far above any hive of placements: a larger one is not read at all, as if it were damaged.
constexpr std::int64_t hiveLimit = 1 << 20;

// The hive last read or written by this process, and the file it was in: read again only once
// another program has replaced or changed that file.
struct ReadHive {
    QString path;
    FileIdentity identity;
    RegistryHive hive;
};
std::optional<ReadHive> lastHive;

void remember(const QString& path, const std::optional<FileIdentity>& identity, const RegistryHive& hive)
{
    if (identity)
        lastHive = ReadHive { path, *identity, hive };
    else
        lastHive.reset();
}

// The hive as it is on disk now; none (and why) when it cannot be read or decoded, and then it
// must not be written either.
std::optional<RegistryHive> loadHive(QString* why)
{
    const QString path = TRegistry::HivePath();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return RegistryHive();
    if (!info.isFile()) {
        *why = QStringLiteral("%1 を読み取れません: %2").arg(nativeHivePath(), NotRegularFileText());
        return std::nullopt;
    }
    const std::optional<FileIdentity> before = IdentityOfPath(path);
    if (before && lastHive && lastHive->path == path && lastHive->identity == *before)
        return lastHive->hive;
    QString cause;
    const std::optional<QByteArray> bytes = ReadWholeFileBytes(path, &cause, hiveLimit);
    if (!bytes) {
        *why = QStringLiteral("%1 を読み取れません: %2").arg(nativeHivePath(), cause);
        if (before && before->size > hiveLimit)
            *why += QStringLiteral("（上限 %1 バイト）").arg(hiveLimit);
        return std::nullopt;
    }
    RegistryHive hive = RegistryHive::Parse(*bytes);
    if (!hive.Decoded()) {
        *why = QStringLiteral("%1 を解釈できません: %2").arg(nativeHivePath(), hive.Why());
        return std::nullopt;
    }
    // Kept only when nobody changed the file while it was read.
    const std::optional<FileIdentity> after = IdentityOfPath(path);
    remember(path, before && after && *before == *after ? after : std::nullopt, hive);
    return hive;
}

// Replaces the hive file as a whole: a temporary file with the old one's mode, synced, then
// renamed over it; never over a hive whose mode allows no write. Only under the hive's lock.
bool saveHive(const RegistryHive& hive, QString* why)
{
    const QString path = TRegistry::HivePath();
    const QString dir = QFileInfo(path).absolutePath();
    QString cause;
    if (!MakeFolders(dir, &cause)) {
        *why = QStringLiteral("フォルダ %1 を作成できません: %2").arg(QDir::toNativeSeparators(dir), cause);
        return false;
    }
    const QFileInfo old(path);
    if (old.exists() && !(old.permissions() & QFileDevice::WriteOwner)) {
        *why = QStringLiteral("%1 は読み取り専用です").arg(nativeHivePath());
        return false;
    }
    // A hive that is a link is replaced where it points.
    const QString target = old.isSymLink() && old.exists() ? old.canonicalFilePath() : path;
    struct stat info { };
    const int mode = old.exists() && ::stat(QFile::encodeName(target).constData(), &info) == 0
        ? int(info.st_mode & 07777)
        : -1;
    // What a store killed on the way left: no other store runs while the lock is held.
    RemoveAbandonedReplacements(target);
    if (!ReplaceWholeFile(target, hive.Bytes(), mode, &cause)) {
        *why = QStringLiteral("%1 に書き込めません: %2").arg(nativeHivePath(), cause);
        return false;
    }
    remember(path, IdentityOfPath(path), hive);
    // The rename is only durable once the folder's entry is on disk too.
    SyncDirectory(QFileInfo(target).absolutePath());
    return true;
}

// The key path below the root that a request names, or nothing for a malformed one.
std::optional<QString> resolve(const QString& key, bool open, const QString& current)
{
    QString path = key.startsWith(u'\\') || !open || current.isEmpty() ? key : current + u'\\' + key;
    while (path.startsWith(u'\\'))
        path.remove(0, 1);
    while (path.endsWith(u'\\'))
        path.chop(1);
    if (path.isEmpty() || path.split(u'\\').contains(QString()))
        return std::nullopt;
    return path;
}

// No key open, and why the last open failed when it says.
QString notOpen(const QString& failure)
{
    const QString text = QStringLiteral("キーが開かれていません");
    return failure.isEmpty() ? text : text + QStringLiteral(": ") + failure;
}

ERegistryException valueError(const char* what, const QString& name, const QString& why)
{
    return ERegistryException(QStringLiteral("レジストリの値 \"%1\" を%2（%3）")
                                  .arg(name, QString::fromUtf8(what), why)
                                  .toStdString());
}

} // namespace

QString TRegistry::HivePath()
{
    // Relative values of XDG_CONFIG_HOME are to be ignored.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/veldanox-edit/HKEY_LOCAL_MACHINE.reg");
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) noexcept
{
    try {
        const std::optional<QString> path = resolve(key, open_, path_);
        CloseKey();
        failure_.clear();
        if (!path || RootKey != HKEY_LOCAL_MACHINE)
            return false;
        QString why;
        const QString folder = QFileInfo(lockPath()).absolutePath();
        if (canCreate && !MakeFolders(folder, &why)) {
            failure_ = QStringLiteral("フォルダ %1 を作成できません: %2")
                           .arg(QDir::toNativeSeparators(folder), why);
            return false;
        }
        bool busy = false;
        locked_ = holdHiveLock(&why, &busy);
        // Held by another program: nothing is read meanwhile either. Where the lock file cannot
        // be made the hive can still be read, never written (WriteInteger asks again).
        if (!locked_ && (canCreate || busy)) {
            failure_ = why;
            return false;
        }
        std::optional<RegistryHive> hive = loadHive(&failure_);
        if (!hive) {
            CloseKey();
            return false;
        }
        if (!hive->HasKey(*path)) {
            if (!canCreate || (hive->AddKey(*path), !saveHive(*hive, &failure_))) {
                CloseKey();
                return false;
            }
        }
        open_ = true;
        path_ = *path;
        return true;
    } catch (...) {
        CloseKey();
        return false;
    }
}

std::int32_t TRegistry::ReadInteger(const QString& name) const
{
    if (!open_)
        throw valueError("読み取れません", name, notOpen(failure_));
    QString why;
    const std::optional<RegistryHive> hive = loadHive(&why);
    if (!hive)
        throw valueError("読み取れません", name, why);
    const std::optional<RegistryHive::Value> value = hive->Find(path_, name);
    if (!value)
        throw valueError("読み取れません", name, QStringLiteral("値がありません"));
    if (value->type != RegistryHive::REG_DWORD || value->data.size() != 4)
        throw valueError("読み取れません", name, QStringLiteral("4 バイトの REG_DWORD ではありません"));
    return qFromLittleEndian<qint32>(value->data.constData());
}

void TRegistry::WriteInteger(const QString& name, std::int32_t value)
{
    WriteIntegers({ { name, value } });
}

void TRegistry::WriteIntegers(std::initializer_list<std::pair<QString, std::int32_t>> values)
{
    if (values.size() == 0)
        return;
    const QString& name = values.begin()->first;
    if (!open_)
        throw valueError("書き込めません", name, notOpen(failure_));
    QString why;
    if (!locked_ && !(locked_ = holdHiveLock(&why)))
        throw valueError("書き込めません", name, why);
    std::optional<RegistryHive> hive = loadHive(&why);
    if (!hive)
        throw valueError("書き込めません", name, why);
    const QByteArray before = hive->Bytes();
    for (const auto& [each, value] : values)
        hive->SetDword(path_, each, value);
    // A window closed where it was opened changes nothing: the hive on the disk already says so,
    // and a durable replace costs flushes to the disk.
    if (hive->Bytes() == before)
        return;
    if (!saveHive(*hive, &why))
        throw valueError("書き込めません", name, why);
}

void TRegistry::CloseKey() noexcept
{
    if (locked_)
        releaseHiveLock();
    locked_ = false;
    open_ = false;
    path_.clear();
}
