#include "settings/registry_hive.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>
#include <algorithm>

namespace {

const QString rootName = QStringLiteral("HKEY_LOCAL_MACHINE");
const QString formatLine = QStringLiteral("Windows Registry Editor Version 5.00");

bool same(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool allHex(QStringView text)
{
    return std::all_of(
        text.begin(), text.end(), [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); });
}

// A quoted name or string with the export format's two escapes, \\ and \".
std::optional<QString> parseQuoted(QStringView line, qsizetype& pos)
{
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

std::optional<RegistryHive::Value> parseData(QStringView data)
{
    data = data.trimmed();
    if (data.startsWith(u'"')) {
        qsizetype pos = 0;
        const std::optional<QString> text = parseQuoted(data, pos);
        if (!text || pos != data.size())
            return std::nullopt;
        return RegistryHive::Value { RegistryHive::REG_SZ,
            QByteArray(reinterpret_cast<const char*>(text->utf16()), (text->size() + 1) * 2) };
    }
    if (data.startsWith(u"dword:")) {
        const QStringView digits = data.mid(6);
        if (digits.size() != 8 || !allHex(digits))
            return std::nullopt;
        QByteArray bytes(4, '\0');
        qToLittleEndian(quint32(digits.toUInt(nullptr, 16)), bytes.data());
        return RegistryHive::Value { RegistryHive::REG_DWORD, bytes };
    }
    if (data.startsWith(u"hex")) {
        const qsizetype colon = data.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const QStringView kind = data.left(colon);
        quint32 type = RegistryHive::REG_BINARY;
        if (kind != u"hex") {
            const QStringView number = kind.size() >= 5 ? kind.mid(4, kind.size() - 5) : QStringView();
            if (!kind.startsWith(u"hex(") || !kind.endsWith(u')') || number.isEmpty() || number.size() > 8
                || !allHex(number))
                return std::nullopt;
            type = number.toUInt(nullptr, 16);
        }
        std::optional<QByteArray> bytes = parseHexBytes(data.mid(colon + 1));
        if (!bytes)
            return std::nullopt;
        return RegistryHive::Value { type, *bytes };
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
    if (full[rootName.size()] != u'\\')
        return std::nullopt;
    const QString path = full.mid(rootName.size() + 1).toString();
    if (path.split(u'\\').contains(QString()))
        return std::nullopt;
    return path;
}

// A continuation line holds hex bytes; a name, a key or a blank line after a trailing backslash
// begins something new.
bool continuesHex(QStringView line)
{
    line = line.trimmed();
    return !line.isEmpty() && line[0].unicode() < 128 && std::isxdigit(line[0].unicode());
}

bool isBlankLine(const QString& raw)
{
    QStringView text(raw);
    if (text.endsWith(u'\n'))
        text.chop(text.endsWith(u"\r\n") ? 2 : 1);
    return text.sliced(text.lastIndexOf(u'\n') + 1).trimmed().isEmpty();
}

void endLine(QString& raw, const QString& eol)
{
    if (!raw.isEmpty() && !raw.endsWith(u'\n'))
        raw += eol;
}

QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

// The decoded text, or nothing when it does not encode back to exactly these bytes: a byte that
// belongs to no character, the last ones included, is never dropped by a later write.
std::optional<QString> decode(QStringDecoder::Encoding encoding, const QByteArray& bytes)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    QStringEncoder encoder(encoding,
        bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xEF\xBB\xBF") ? QStringEncoder::Flag::WriteBom
                                                                         : QStringEncoder::Flag::Default);
    if (decoder.hasError() || QByteArray(encoder(text)) != bytes)
        return std::nullopt;
    return text;
}

} // namespace

RegistryHive RegistryHive::Parse(const QByteArray& bytes)
{
    RegistryHive hive;
    std::optional<QString> text;
    qsizetype bomSize = 0;
    if (bytes.startsWith("\xFF\xFE")) {
        hive.encoding_ = Encoding::Utf16Le;
        bomSize = 2;
        text = decode(QStringDecoder::Utf16LE, bytes);
    } else {
        hive.encoding_ = bytes.startsWith("\xEF\xBB\xBF") ? Encoding::Utf8Bom : Encoding::Utf8;
        bomSize = hive.encoding_ == Encoding::Utf8Bom ? 3 : 0;
        text = decode(QStringDecoder::Utf8, bytes);
    }
    if (!text) {
        // A lone or incomplete character is what an emptied file can be left with: nothing to keep.
        if (bytes.size() - bomSize <= 3)
            return hive;
        hive.decoded_ = false;
        hive.why_ = hive.encoding_ == Encoding::Utf16Le ? QStringLiteral("UTF-16 として解釈できません")
                                                        : QStringLiteral("UTF-8 として解釈できません");
        return hive;
    }

    QStringList lines; // each with its line end
    for (qsizetype start = 0; start < text->size();) {
        const qsizetype end = text->indexOf(u'\n', start);
        const qsizetype next = end < 0 ? text->size() : end + 1;
        lines.append(text->mid(start, next - start));
        start = next;
    }
    if (!lines.isEmpty() && lines.first().endsWith(u'\n'))
        hive.eol_ = lines.first().endsWith(u"\r\n") ? QStringLiteral("\r\n") : QStringLiteral("\n");

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = QStringView(lines[i]).trimmed();
        if (line.startsWith(u'[')) {
            const std::optional<QString> path = parseKeyLine(line);
            hive.sections_.append({ path.value_or(QString()), lines[i], {}, path.has_value() });
            continue;
        }
        // The format line, and anything before the first key, means nothing to the values.
        if (hive.sections_.isEmpty()) {
            hive.head_ += lines[i];
            continue;
        }
        Section& section = hive.sections_.last();
        Entry entry { lines[i] };
        if (!section.ours || line.isEmpty() || line.startsWith(u';')) {
            section.entries.append(entry);
            continue;
        }
        // A value line: "name"=data or @=data, hex data continued with a trailing backslash.
        qsizetype pos = 0;
        if (line.startsWith(u'@')) {
            pos = 1;
        } else {
            const std::optional<QString> name = parseQuoted(line, pos);
            if (!name) {
                section.entries.append(entry);
                continue;
            }
            entry.name = *name;
        }
        entry.named = true;
        QStringView rest = line.sliced(pos).trimmed();
        const bool assigned = rest.startsWith(u'=');
        QString data = (assigned ? rest.sliced(1) : rest).trimmed().toString();
        // Each continuation is appended where the backslash was: linear in the value's lines.
        const bool hex = assigned && data.startsWith(u"hex");
        while (hex && data.endsWith(u'\\') && i + 1 < lines.size() && continuesHex(lines[i + 1])) {
            data.chop(1);
            data += QStringView(lines[++i]).trimmed();
            entry.raw += lines[i];
        }
        const std::optional<Value> value = assigned ? parseData(data) : std::nullopt;
        entry.good = value.has_value();
        if (value)
            entry.value = *value;
        section.entries.append(entry);
    }
    return hive;
}

QByteArray RegistryHive::Bytes() const
{
    QString text = head_;
    for (const Section& section : sections_) {
        text += section.headerRaw;
        for (const Entry& entry : section.entries)
            text += entry.raw;
    }
    if (encoding_ == Encoding::Utf16Le)
        return QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)(text);
    const QByteArray utf8 = text.toUtf8();
    return encoding_ == Encoding::Utf8Bom ? QByteArray("\xEF\xBB\xBF") + utf8 : utf8;
}

bool RegistryHive::HasKey(const QString& path) const
{
    return std::any_of(sections_.begin(), sections_.end(), [&](const Section& s) {
        return s.ours && (same(s.path, path) || s.path.startsWith(path + u'\\', Qt::CaseInsensitive));
    });
}

void RegistryHive::AddKey(const QString& path)
{
    if (!HasKey(path))
        sectionFor(path);
}

const RegistryHive::Entry* RegistryHive::lastNamed(const QString& path, const QString& name) const
{
    for (qsizetype i = sections_.size() - 1; i >= 0; --i) {
        const Section& section = sections_[i];
        if (!section.ours || !same(section.path, path))
            continue;
        for (qsizetype j = section.entries.size() - 1; j >= 0; --j) {
            if (section.entries[j].named && same(section.entries[j].name, name))
                return &section.entries[j];
        }
    }
    return nullptr;
}

std::optional<RegistryHive::Value> RegistryHive::Find(const QString& path, const QString& name) const
{
    const Entry* entry = lastNamed(path, name);
    if (!entry || !entry->good)
        return std::nullopt;
    return entry->value;
}

QString& RegistryHive::lastPiece()
{
    if (sections_.isEmpty())
        return head_;
    Section& last = sections_.last();
    return last.entries.isEmpty() ? last.headerRaw : last.entries.last().raw;
}

// The last section of the key, added (after a blank line, as regedit lays them out) when missing.
RegistryHive::Section& RegistryHive::sectionFor(const QString& path)
{
    for (qsizetype i = sections_.size() - 1; i >= 0; --i) {
        if (sections_[i].ours && same(sections_[i].path, path))
            return sections_[i];
    }
    if (sections_.isEmpty() && head_.trimmed().isEmpty())
        head_ = formatLine + eol_ + (head_.isEmpty() ? eol_ : head_);
    QString& last = lastPiece();
    endLine(last, eol_);
    const QString gap = isBlankLine(last) ? QString() : eol_;
    const QString name = path.isEmpty() ? rootName : rootName + u'\\' + path;
    sections_.append({ path, gap + u'[' + name + u']' + eol_, { Entry { eol_ } } });
    return sections_.last();
}

void RegistryHive::SetDword(const QString& path, const QString& name, std::int32_t number)
{
    Entry entry { QString(), true, true, name, { REG_DWORD, QByteArray(4, '\0') } };
    qToLittleEndian(number, entry.value.data.data());
    const QString line = (name.isEmpty() ? QStringLiteral("@") : quoted(name)) + QStringLiteral("=dword:")
        + QStringLiteral("%1").arg(quint32(number), 8, 16, QLatin1Char('0'));

    // A bad line of that name stays as it was; the new line after it is the one that counts.
    if (const Entry* found = lastNamed(path, name); found && found->good) {
        Entry* old = const_cast<Entry*>(found);
        entry.raw = line + (old->raw.endsWith(u'\n') ? eol_ : QString());
        *old = entry;
        return;
    }
    Section& section = sectionFor(path);
    qsizetype at = 0;
    for (qsizetype j = 0; j < section.entries.size(); ++j) {
        if (section.entries[j].named)
            at = j + 1;
    }
    endLine(at == 0 ? section.headerRaw : section.entries[at - 1].raw, eol_);
    entry.raw = line + eol_;
    section.entries.insert(at, entry);
}
