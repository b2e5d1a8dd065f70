/*
 * Builds a piecewise reader on ReadOnlyFile, adding exceptions for the open and identity, and a
 * flag that tells a failure from the end of the file. Read and Rewind set failed_ anew each time,
 * and LastError depends on it.
 */
#include "save/file_reader.h"

#include "record/save_image.h"

#include <QDir>

namespace {

[[noreturn]] void raise(const QString& path, const QString& cause)
{
    throw EReadError(
        QStringLiteral("%1 を読み込めません（%2）").arg(QDir::toNativeSeparators(path), cause).toStdString());
}

} // namespace

TFileReader::TFileReader(const QString& path)
    : path_(path)
    , file_(path)
{
    if (!file_.IsOpen())
        raise(path, file_.NotRegular() ? NotRegularFileText() : file_.Why());
}

bool TFileReader::Rewind()
{
    failed_ = !file_.Rewind();
    return !failed_;
}

std::int64_t TFileReader::Read(void* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    failed_ = false;
    // One request may be met in parts: asked for 100 bytes, pieces of 60 and then 0 return 60 with
    // failed_ false, while 60 and then -1 return 60 with it true.
    while (done < count) {
        const std::int64_t n = file_.Read(static_cast<char*>(buffer) + done, count - done);
        failed_ = n < 0;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

QString TFileReader::LastError() const
{
    return failed_ ? file_.Why() : QStringLiteral("ファイルの終わりです");
}

FileIdentity TFileReader::Identity() const
{
    QString why;
    const std::optional<FileIdentity> identity = file_.Identity(&why);
    if (!identity)
        raise(path_, why);
    return *identity;
}
