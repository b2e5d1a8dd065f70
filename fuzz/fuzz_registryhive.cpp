// libFuzzer target for the hive reader and writer: whatever the bytes, the reader neither crashes
// nor loses a byte; an unchanged hive writes back byte for byte; writing one value changes only
// that value's line (or adds lines for it) and leaves every other line and value as it was.
#include "settings/registry_hive.h"

#include <QStringDecoder>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

const std::array<QString, 3> keys = { QStringLiteral("SOFTWARE\\TALQEN\\VELDANOX\\UNIT8"),
    QStringLiteral("SOFTWARE\\TALQEN\\VELDANOX\\UNIT9"),
    QStringLiteral("SOFTWARE\\TALQEN\\VELDANOX\\Aboutman") };
const std::array<QString, 5> names = { QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Width"),
    QStringLiteral("Height"), QString() };

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool sameValue(const std::optional<RegistryHive::Value>& a, const std::optional<RegistryHive::Value>& b)
{
    return a.has_value() == b.has_value() && (!a || (a->type == b->type && a->data == b->data));
}

QString text(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes);
    return QStringDecoder(QStringDecoder::Utf8)(bytes);
}

QString lineAt(const QString& text, qsizetype at)
{
    const qsizetype start = text.lastIndexOf(u'\n', at - 1) + 1;
    const qsizetype end = text.indexOf(u'\n', start);
    return text.mid(start, end < 0 ? -1 : end - start).trimmed();
}

// The text differs from the old one in one place only: lines added there, or the lines of the
// one entry that names the value replaced by its new line.
void checkOnlyOnePlaceChanged(
    const QString& before, const QString& after, const QString& key, const QString& name, const QString& line)
{
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix
        && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QString removed = before.mid(prefix, before.size() - prefix - suffix);
    if (removed.isEmpty()) {
        // Of the places where the same lines could have been added, the one at a line's start.
        qsizetype start = prefix;
        const qsizetype length = after.size() - before.size();
        while (start > 0 && after[start - 1] != u'\n' && after[start - 1] == after[start + length - 1])
            --start;
        const QString header = QStringLiteral("[HKEY_LOCAL_MACHINE\\") + key + u']';
        for (QStringView piece : QStringView(after).mid(start, length).split(u'\n')) {
            const QStringView trimmed = piece.trimmed();
            check(trimmed.isEmpty() || trimmed == header || trimmed == line
                || trimmed == u"Windows Registry Editor Version 5.00");
        }
        return;
    }
    const QString added = after.mid(prefix, after.size() - prefix - suffix);
    // A replacement begins in the line that names the value; any further line is its continuation.
    const QString first = lineAt(before, prefix);
    // The default value is the one of no name, so "" names it as well as @ does.
    const QString quoted = name.isEmpty() ? QStringLiteral("@") : u'"' + name + u'"';
    check(first.startsWith(quoted, Qt::CaseInsensitive) || (name.isEmpty() && first.startsWith(u"\"\"")));
    check(added.count(u'\n') <= 1);
    qsizetype at = before.indexOf(u'\n', prefix);
    while (at >= 0 && at < prefix + removed.size()) {
        check(lineAt(before, at).endsWith(u'\\'));
        at = before.indexOf(u'\n', at + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const RegistryHive hive = RegistryHive::Parse(bytes);
    if (!hive.Decoded())
        return 0;
    const QByteArray unchanged = hive.Bytes();
    // Only up to three bytes of no character (after a byte order mark) count as an empty hive.
    check(unchanged == bytes
        || (bytes.size() <= 6
            && (unchanged.isEmpty() || unchanged == "\xEF\xBB\xBF" || unchanged == "\xFF\xFE")));
    check(RegistryHive::Parse(unchanged).Bytes() == unchanged);

    const QString& key = keys[size % keys.size()];
    const QString& name = names[(size / 3) % names.size()];
    const std::int32_t number = std::int32_t(qHashBits(data, size));
    RegistryHive written = hive;
    written.SetDword(key, name, number);
    const QByteArray after = written.Bytes();

    const RegistryHive reread = RegistryHive::Parse(after);
    check(reread.Decoded() && reread.Bytes() == after);
    const std::optional<RegistryHive::Value> value = reread.Find(key, name);
    check(value && value->type == RegistryHive::REG_DWORD && value->data.size() == 4
        && std::memcmp(value->data.constData(), &number, 4) == 0);
    for (const QString& otherKey : keys) {
        for (const QString& otherName : names) {
            if (otherKey == key && otherName == name)
                continue;
            check(sameValue(hive.Find(otherKey, otherName), reread.Find(otherKey, otherName)));
        }
        check(!hive.HasKey(otherKey) || reread.HasKey(otherKey));
    }

    const QString line = (name.isEmpty() ? QStringLiteral("@") : u'"' + name + u'"')
        + QStringLiteral("=dword:") + QStringLiteral("%1").arg(quint32(number), 8, 16, QLatin1Char('0'));
    if (!text(unchanged).trimmed().isEmpty())
        checkOnlyOnePlaceChanged(text(unchanged), text(after), key, name, line);
    return 0;
}
