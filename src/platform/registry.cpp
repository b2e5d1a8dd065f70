/*
 * Keeps registry keys and integer values in one text file laid out like a regedit export.
 * parseHive splits the file into sections and entries that hold their raw text, and serialise
 * joins that text again, so lines nobody changed come back as they were. TRegistry holds just the
 * open key's path; the file is loaded anew for each request that reaches it. A write runs from
 * loadHive through setDword to saveHive, and a file that does not parse is refused, not
 * overwritten. OpenKey must have succeeded before ReadInteger or WriteInteger, which throw
 * otherwise.
 */
#include "platform/registry.h"

#include "platform/directory_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <optional>

namespace {

// Windows' own type numbers. An entry written as hex(N) may carry other ones, which are kept but
// not interpreted.
constexpr quint32 REG_SZ = 1;
constexpr quint32 REG_BINARY = 3;
constexpr quint32 REG_DWORD = 4;

const QString rootName = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString formatLine = QStringLiteral("Windows Registry Editor Version 5.00");

// The data is in the registry's byte form: a REG_DWORD is little-endian, a REG_SZ is UTF-16 with
// its terminating zero.
struct Value {
    quint32 type = 0;
    QByteArray data;
};

// A value line with its continuation lines, or a blank or comment line, exactly as read.
struct Entry {
    QString raw; // line ends included
    bool isValue = false;
    QString name;
    Value value;
};

// One key line and what follows it up to the next. The same path may occur in several sections;
// lookups start from the last.
struct Section {
    QString path; // below the root, no leading backslash; empty for the root itself
    QString headerRaw;
    QList<Entry> entries;
};

enum class Encoding { Utf8, Utf8Bom, Utf16Le };

// With valid false the rest may be half filled, so callers test it before they use or save
// anything. A default-made hive is valid and empty, which is how a missing file is represented.
struct Hive {
    bool valid = true;
    Encoding encoding = Encoding::Utf8;
    QString eol = QStringLiteral("\r\n");
    QString head; // the format line and anything before the first key
    QList<Section> sections;
};

bool same(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool allHex(QStringView text)
{
    return std::all_of(
        text.begin(), text.end(), [](QChar c) { return std::isxdigit(c.unicode()) && c.unicode() < 128; });
}

// A quoted name or string with the export format's two escapes, \\ and \".
std::optional<QString> parseQuoted(QStringView line, qsizetype& pos)
{
    // On success pos stands just past the closing quote, so the caller can go on with what follows
    // the name. A missing closing quote or a backslash before any other character is refused.
    if (pos >= line.size() || line[pos] != u'"')
        return std::nullopt;
    QString out;
    for (++pos; pos < line.size(); ++pos) {
        if (line[pos] == u'"') {
            ++pos;
            return out;
        }
        if (line[pos] == u'\\' && (++pos >= line.size() || (line[pos] != u'\\' && line[pos] != u'"')))
            return std::nullopt;
        out += line[pos];
    }
    return std::nullopt;
}

std::optional<QByteArray> parseHexBytes(QStringView text)
{
    QByteArray bytes;
    text = text.trimmed();
    // No digits at all is a valid empty value, but an empty part is not: "01,,02" and "01," are
    // both refused.
    if (text.isEmpty())
        return bytes;
    for (QStringView part : text.split(u',')) {
        part = part.trimmed();
        if (part.isEmpty() || part.size() > 2 || !allHex(part))
            return std::nullopt;
        bytes.append(char(part.toUInt(nullptr, 16)));
    }
    return bytes;
}

// Prefixes are matched in lower case. Any other form, a deletion ("name"=-) among them, yields
// nothing, and parseHive then rejects the whole file.
std::optional<Value> parseData(QStringView data)
{
    data = data.trimmed();
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        const std::optional<QString> text = parseQuoted(data, pos);
        if (!text || pos != data.size())
            return std::nullopt;
        // The size counts the terminating zero: "AB" becomes (2 + 1) * 2 = 6 bytes.
        return Value { REG_SZ,
            QByteArray(reinterpret_cast<const char*>(text->utf16()), (text->size() + 1) * 2) };
    }
    if (data.startsWith(u"dword:")) {
        const QStringView digits = data.mid(6);
        if (digits.size() != 8 || !allHex(digits))
            return std::nullopt;
        // Exactly eight digits are required; "dword:0000000a" is stored as the bytes 0A 00 00 00.
        QByteArray bytes(4, '\0');
        qToLittleEndian(quint32(digits.toUInt(nullptr, 16)), bytes.data());
        return Value { REG_DWORD, bytes };
    }
    if (data.startsWith(u"hex")) {
        const qsizetype colon = data.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const QStringView kind = data.left(colon);
        quint32 type = REG_BINARY;
        if (kind != u"hex") {
            // For "hex(2)", six characters long, this takes 6 - 5 = 1 character from index 4, the
            // "2". The number is hexadecimal, so "hex(b)" is type 11.
            const QStringView number = kind.mid(4, kind.size() - 5);
            if (!kind.startsWith(u"hex(") || !kind.endsWith(u')') || number.isEmpty() || number.size() > 8
                || !allHex(number))
                return std::nullopt;
            type = number.toUInt(nullptr, 16);
        }
        std::optional<QByteArray> bytes = parseHexBytes(data.mid(colon + 1));
        if (!bytes)
            return std::nullopt;
        return Value { type, *bytes };
    }
    return std::nullopt;
}

// "[HKEY_LOCAL_MACHINE\A\B]" -> "A\B"; keys under other roots and deletions do not belong here.
std::optional<QString> parseKeyLine(QStringView line)
{
    if (!line.startsWith(u'[') || !line.endsWith(u']'))
        return std::nullopt;
    const QStringView full = line.mid(1, line.size() - 2);
    if (!full.startsWith(rootName, Qt::CaseInsensitive))
        return std::nullopt;
    if (full.size() == rootName.size())
        return QString();
    // Without this test a longer root name that merely begins with the same letters would be taken
    // for this root.
    if (full[rootName.size()] != u'\\')
        return std::nullopt;
    const QString path = full.mid(rootName.size() + 1).toString();
    if (path.split(u'\\').contains(QString()))
        return std::nullopt;
    return path;
}

Hive parseHive(const QByteArray& bytes)
{
    Hive hive;
    if (bytes.isEmpty())
        return hive;
    QString text;
    // The byte order mark picks the encoding, and serialise writes the same one back. Bytes that
    // do not decode make the hive invalid, since saving the replacement characters would alter the
    // file.
    if (bytes.startsWith("\xFF\xFE")) {
        hive.encoding = Encoding::Utf16Le;
        QStringDecoder decode(QStringDecoder::Utf16LE);
        text = decode(bytes);
        hive.valid = !decode.hasError();
    } else {
        hive.encoding = bytes.startsWith("\xEF\xBB\xBF") ? Encoding::Utf8Bom : Encoding::Utf8;
        QStringDecoder decode(QStringDecoder::Utf8);
        text = decode(bytes);
        hive.valid = !decode.hasError();
    }
    if (!hive.valid)
        return hive;

    QStringList lines; // each with its line end
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = text.indexOf(u'\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        lines.append(text.mid(start, next - start));
        start = next;
    }
    // Lines added later take the line end of the first line; a file without a line end keeps the
    // CRLF default.
    if (lines.first().endsWith(u"\r\n"))
        hive.eol = QStringLiteral("\r\n");
    else if (lines.first().endsWith(u'\n'))
        hive.eol = QStringLiteral("\n");

    bool formatSeen = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = QStringView(lines[i]).trimmed();
        const bool filler = line.isEmpty() || line.startsWith(u';');
        // Blank lines may come before the format line, but a comment or anything else there makes
        // the file invalid. Blank and comment lines after it go to the head until the first key
        // appears.
        if (!formatSeen || (filler && hive.sections.isEmpty())) {
            formatSeen = formatSeen || line == formatLine;
            if (!formatSeen && !line.isEmpty()) {
                hive.valid = false;
                return hive;
            }
            hive.head += lines[i];
            continue;
        }
        if (filler) {
            hive.sections.last().entries.append({ lines[i] });
            continue;
        }
        if (line.startsWith(u'[')) {
            const std::optional<QString> path = parseKeyLine(line);
            if (!path) {
                hive.valid = false;
                return hive;
            }
            hive.sections.append({ *path, lines[i], {} });
            continue;
        }
        // A value line: "name"=data or @=data, hex data continued with a trailing backslash.
        Entry entry { lines[i], true };
        qsizetype pos = 0;
        if (line.startsWith(u'@')) {
            pos = 1;
        } else {
            const std::optional<QString> name = parseQuoted(line, pos);
            if (!name) {
                hive.valid = false;
                return hive;
            }
            entry.name = *name;
        }
        QString data = line.mid(pos).trimmed().toString();
        if (hive.sections.isEmpty() || !data.startsWith(u'=')) {
            hive.valid = false;
            return hive;
        }
        data.remove(0, 1);
        // Joins a continued value for parsing: "hex:01,\" followed by "  02" becomes "hex:01,02".
        // The raw text collects the lines unjoined, so saving keeps the layout.
        while (data.trimmed().startsWith(u"hex") && data.trimmed().endsWith(u'\\') && i + 1 < lines.size()) {
            data = data.trimmed().chopped(1) + lines[++i].trimmed();
            entry.raw += lines[i];
        }
        const std::optional<Value> value = parseData(data);
        if (!value) {
            hive.valid = false;
            return hive;
        }
        entry.value = *value;
        hive.sections.last().entries.append(entry);
    }
    if (!formatSeen)
        hive.valid = false;
    return hive;
}

QByteArray serialise(const Hive& hive)
{
    QString text = hive.head;
    for (const Section& section : hive.sections) {
        text += section.headerRaw;
        for (const Entry& entry : section.entries)
            text += entry.raw;
    }
    if (hive.encoding == Encoding::Utf16Le)
        return QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(text);
    const QByteArray utf8 = text.toUtf8();
    return hive.encoding == Encoding::Utf8Bom ? QByteArray("\xEF\xBB\xBF") + utf8 : utf8;
}

Hive loadHive()
{
    const QFileInfo info(TRegistry::HivePath());
    // A missing file is an empty registry, but a link whose target is gone is not: it falls
    // through to the next test and counts as unreadable, so it is not replaced by a new file.
    if (!info.exists() && !info.isSymLink())
        return {};
    QFile file(info.filePath());
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        Hive unreadable;
        unreadable.valid = false;
        return unreadable;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Hive unreadable;
        unreadable.valid = false;
        return unreadable;
    }
    return parseHive(bytes);
}

// Replaces the hive file as a whole: a temporary file, synced, then renamed over it.
bool saveHive(const Hive& hive, QString* why)
{
    const QString path = TRegistry::HivePath();
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        *why = QStringLiteral("フォルダ %1 を作成できません").arg(QDir::toNativeSeparators(dir));
        return false;
    }
    QSaveFile file(path);
    const QByteArray bytes = serialise(hive);
    // Until commit succeeds the old file stays in place; after a failed open or short write the
    // temporary file is dropped with the QSaveFile.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *why = QStringLiteral("%1 に書き込めません").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // The rename is only durable once the folder's entry is on disk too.
    SyncDirectory(dir);
    return true;
}

// Looks at the last line of a piece, which may hold several: "x\r\n\r\n" ends in a blank line,
// "x\r\n" does not.
bool isBlankLine(const QString& raw)
{
    QStringView text(raw);
    if (text.endsWith(u'\n'))
        text.chop(text.endsWith(u"\r\n") ? 2 : 1);
    return text.sliced(text.lastIndexOf(u'\n') + 1).trimmed().isEmpty();
}

// The text that stands last in the file, where a new key will be attached. The reference is good
// only until the hive's lists change.
QString& lastPiece(Hive& hive)
{
    if (hive.sections.isEmpty())
        return hive.head;
    Section& last = hive.sections.last();
    return last.entries.isEmpty() ? last.headerRaw : last.entries.last().raw;
}

void endLine(QString& raw, const QString& eol)
{
    if (!raw.isEmpty() && !raw.endsWith(u'\n'))
        raw += eol;
}

// A key also exists when just a subkey is listed: "[HKEY_LOCAL_MACHINE\A\B]" makes "A" exist. Such
// a key gets a section of its own at its first new value.
bool hasKey(const Hive& hive, const QString& path)
{
    return std::any_of(hive.sections.begin(), hive.sections.end(), [&](const Section& s) {
        return same(s.path, path) || s.path.startsWith(path + u'\\', Qt::CaseInsensitive);
    });
}

// The last section of the key, added (after a blank line, as regedit lays them out) when missing.
Section& sectionFor(Hive& hive, const QString& path)
{
    for (qsizetype i = hive.sections.size() - 1; i >= 0; --i) {
        if (same(hive.sections[i].path, path))
            return hive.sections[i];
    }
    if (hive.head.isEmpty() && hive.sections.isEmpty())
        hive.head = formatLine + hive.eol + hive.eol;
    QString& last = lastPiece(hive);
    // The line must be ended before the blank-line test, or the new header could land on the same
    // line as a last value that has no line end.
    endLine(last, hive.eol);
    const QString gap = isBlankLine(last) ? QString() : hive.eol;
    const QString name = path.isEmpty() ? rootName : rootName + u'\\' + path;
    hive.sections.append({ path, gap + u'[' + name + u']' + hive.eol, { Entry { hive.eol } } });
    return hive.sections.last();
}

// Searches backwards, so the last of several equal names wins, and an earlier section of the key
// still counts when a later one lacks the name. Being a template, it gives a const entry for a
// const hive and a changeable one otherwise.
template <class H>
auto findValue(H& hive, const QString& path, const QString& name) -> decltype(&hive.sections[0].entries[0])
{
    for (qsizetype i = hive.sections.size() - 1; i >= 0; --i) {
        auto& section = hive.sections[i];
        if (!same(section.path, path))
            continue;
        for (qsizetype j = section.entries.size() - 1; j >= 0; --j) {
            if (section.entries[j].isValue && same(section.entries[j].name, name))
                return &section.entries[j];
        }
    }
    return nullptr;
}

QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

void setDword(Hive& hive, const QString& path, const QString& name, std::int32_t number)
{
    Entry entry { QString(), true, name, { REG_DWORD, QByteArray(4, '\0') } };
    qToLittleEndian(number, entry.value.data.data());
    // The cast to unsigned writes negative numbers in two's complement: -1 becomes ffffffff and 10
    // becomes 0000000a.
    const QString line = (name.isEmpty() ? QStringLiteral("@") : quoted(name)) + QStringLiteral("=dword:")
        + QStringLiteral("%1").arg(quint32(number), 8, 16, QLatin1Char('0'));

    // An existing value is replaced where it stands, whatever its type was, and a last line
    // without a line end stays without one.
    if (Entry* old = findValue(hive, path, name)) {
        entry.raw = line + (old->raw.endsWith(u'\n') ? hive.eol : QString());
        *old = entry;
        return;
    }
    Section& section = sectionFor(hive, path);
    // A new value goes after the section's last value, or right after the header if there is none,
    // so the blank line before the next key stays below it.
    qsizetype at = 0;
    for (qsizetype j = 0; j < section.entries.size(); ++j) {
        if (section.entries[j].isValue)
            at = j + 1;
    }
    endLine(at == 0 ? section.headerRaw : section.entries[at - 1].raw, hive.eol);
    entry.raw = line + hive.eol;
    section.entries.insert(at, entry);
}

// The key path below the root that a request names, or nothing for a malformed one.
std::optional<QString> resolve(const QString& key, bool open, const QString& current)
{
    // A leading backslash makes the key absolute. With "A" open, "B" means "A\B" and "\B" means
    // "B"; an empty key means "A" again. With nothing open, an empty key is malformed.
    QString path = key.startsWith(u'\\') || !open || current.isEmpty() ? key : current + u'\\' + key;
    while (path.startsWith(u'\\'))
        path.remove(0, 1);
    while (path.endsWith(u'\\'))
        path.chop(1);
    if (path.isEmpty() || path.split(u'\\').contains(QString()))
        return std::nullopt;
    return path;
}

ERegistryException valueError(const char* what, const QString& name, const QString& why)
{
    // The three texts go in with one arg() call, so a "%2" inside a value name is not taken for a
    // placeholder.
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
        // Resolved before CloseKey, which clears the path a relative key builds on. From there on
        // a failure leaves no key open, even if one was open before.
        const std::optional<QString> path = resolve(key, open_, path_);
        CloseKey();
        if (!path || RootKey != HKEY_LOCAL_MACHINE)
            return false;
        Hive hive = loadHive();
        if (!hive.valid)
            return false;
        if (!hasKey(hive, *path)) {
            QString why;
            if (!canCreate)
                return false;
            sectionFor(hive, *path);
            if (!saveHive(hive, &why))
                return false;
        }
        // Set only after a new key has reached the disk, so an open key is one the file has held.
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
        throw valueError("読み取れません", name, QStringLiteral("キーが開かれていません"));
    const Hive hive = loadHive();
    const Entry* entry = hive.valid ? findValue(hive, path_, name) : nullptr;
    if (!entry)
        throw valueError("読み取れません", name, QStringLiteral("値がありません"));
    // The type alone is not enough: "hex(4):0a,00" has the REG_DWORD type with two bytes and is
    // refused, while "hex(4):0a,00,00,00" reads as 10.
    if (entry->value.type != REG_DWORD || entry->value.data.size() != 4)
        throw valueError("読み取れません", name, QStringLiteral("4 バイトの REG_DWORD ではありません"));
    return qFromLittleEndian<qint32>(entry->value.data.constData());
}

void TRegistry::WriteInteger(const QString& name, std::int32_t value)
{
    if (!open_)
        throw valueError("書き込めません", name, QStringLiteral("キーが開かれていません"));
    // Starts from the file as it is now, not as it was at OpenKey, so values written since then
    // are carried over. Each call rewrites the whole file.
    Hive hive = loadHive();
    if (!hive.valid)
        throw valueError("書き込めません", name,
            QStringLiteral("%1 を解釈できません").arg(QDir::toNativeSeparators(HivePath())));
    setDword(hive, path_, name, value);
    QString why;
    if (!saveHive(hive, &why))
        throw valueError("書き込めません", name, why);
}

void TRegistry::CloseKey() noexcept
{
    open_ = false;
    path_.clear();
}
