/*
 * Screens the path of an earlier save with a row of checks and then reads its bytes under the
 * SaveImage::MaxSize cap. CheckEarlierSave stands on its own, and ReadEarlierSave runs it again
 * before touching the file. Every refusal leaves as an EEarlierSaveError whose text is ready for
 * the player.
 */
#include "save/earlier_save.h"

#include "record/save_image.h"
#include "save/file_identity.h"
#include "save/whole_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

[[noreturn]] void refuse(const QString& why, const QString& earlier)
{
    throw EEarlierSaveError(
        QStringLiteral("前のセーブデータ%1\n%2").arg(why, QDir::toNativeSeparators(earlier)).toStdString());
}

} // namespace

void CheckEarlierSave(const QString& earlier, const QString& save)
{
    if (earlier.isEmpty())
        throw EEarlierSaveError("前のセーブデータが指定されていません。");
    const QFileInfo info(earlier);
    if (!info.exists())
        refuse(QStringLiteral("が見つかりません。"), earlier);
    if (info.isDir())
        refuse(QStringLiteral("として、フォルダが指定されています。"), earlier);
    // A pipe or a device would keep the read waiting, or never end it.
    if (!info.isFile())
        refuse(QStringLiteral("が通常のファイルではありません。"), earlier);
    // Volume and file number are compared rather than path text, so a hard link or a symbolic link
    // to the save is caught too. If either lookup yields none, this check is passed over.
    const std::optional<FileIdentity> was = IdentityOfPath(earlier);
    const std::optional<FileIdentity> now = IdentityOfPath(save);
    if (was && now && was->SameFile(*now))
        refuse(QStringLiteral("が、書き換えるセーブデータと同じファイルです。"
                              "ＨＰが変わる前に取ったコピーかバックアップを指定してください。"),
            earlier);
}

QByteArray ReadEarlierSave(const QString& earlier, const QString& save)
{
    CheckEarlierSave(earlier, save);
    if (QFileInfo(earlier).size() > SaveImage::MaxSize)
        refuse(QStringLiteral("が大きすぎます。"), earlier);
    QString why;
    // The cap is given again because the file may have grown since its size was looked up.
    const std::optional<QByteArray> bytes = ReadWholeFileBytes(earlier, &why, SaveImage::MaxSize);
    if (!bytes)
        refuse(QStringLiteral("を読み込めません（%1）。").arg(why), earlier);
    return *bytes;
}
