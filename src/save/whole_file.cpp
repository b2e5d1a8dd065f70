#include "save/whole_file.h"

namespace {

std::optional<QByteArray> fail(QString* why, const QString& cause)
{
    *why = cause;
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> ReadWholeFileBytes(const QString& path, QString* why, std::int64_t limit)
{
    ReadOnlyFile file(path);
    if (!file.IsOpen())
        return fail(why, file.Why());
    if (limit >= 0 && file.Size() > limit)
        return fail(why, ReadOnlyFile::TooLargeText());
    QByteArray bytes;
    if (limit >= 0)
        bytes.reserve(qsizetype(file.Size()));
    char buffer[65536];
    for (;;) {
        const std::int64_t n = file.Read(buffer, sizeof buffer);
        if (n < 0)
            return fail(why, file.Why());
        if (n == 0)
            break;
        // One that grows while it is read is bounded all the same.
        if (limit >= 0 && bytes.size() + n > limit)
            return fail(why, ReadOnlyFile::TooLargeText());
        bytes.append(buffer, qsizetype(n));
    }
    return bytes;
}
