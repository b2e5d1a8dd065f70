#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

// The text of a hive file in the Windows registry export format ("Windows Registry Editor
// Version 5.00"), as UTF-8 (with or without a byte order mark) or UTF-16LE with one.
//
// Every line is kept as it was read, line ends included, so an unchanged hive gives back its
// bytes exactly. A line that does not parse (a bad value, a key under another root, text before
// the first key) is kept the same way and means nothing: a value whose last line does not parse
// counts as missing, everything else reads as if the line were not there. Only a text that cannot
// be decoded at all counts as undecodable, and that one must never be written back.
class RegistryHive {
public:
    struct Value {
        std::uint32_t type = 0;
        QByteArray data;
    };

    // Never fails: bytes that cannot be decoded give a hive with Decoded() false. No bytes, a byte
    // order mark alone, or a lone incomplete character give an empty hive.
    static RegistryHive Parse(const QByteArray& bytes);

    bool Decoded() const { return decoded_; }
    // Why the hive could not be decoded, for a message.
    QString Why() const { return why_; }

    // The hive's text in its own encoding; for an unchanged hive the bytes it was parsed from.
    QByteArray Bytes() const;

    // Key paths below HKEY_LOCAL_MACHINE, without a leading backslash, in any case.
    bool HasKey(const QString& path) const;
    void AddKey(const QString& path);
    // The value that the last line of that name in the key holds; none when that line does not
    // parse or there is no such line.
    std::optional<Value> Find(const QString& path, const QString& name) const;
    // Replaces the last good line of that name (unless a bad one follows it) or adds a line at the
    // end of the key's values; adds the key when it is missing.
    void SetDword(const QString& path, const QString& name, std::int32_t number);

    static constexpr std::uint32_t REG_SZ = 1;
    static constexpr std::uint32_t REG_BINARY = 3;
    static constexpr std::uint32_t REG_DWORD = 4;

private:
    // A value line with its continuation lines, or any other line, exactly as read.
    struct Entry {
        QString raw;
        bool named = false; // names a value (a good value line, or a bad one whose name parsed)
        bool good = false; // a value line that parsed
        QString name;
        Value value;
    };
    struct Section {
        QString path; // below the root; empty for the root itself
        QString headerRaw;
        QList<Entry> entries;
        bool ours = true; // false: a key under another root or a header that does not parse
    };
    enum class Encoding { Utf8, Utf8Bom, Utf16Le };

    const Entry* lastNamed(const QString& path, const QString& name) const;
    Section& sectionFor(const QString& path);
    QString& lastPiece();

    bool decoded_ = true;
    QString why_;
    Encoding encoding_ = Encoding::Utf8;
    QString eol_ = QStringLiteral("\r\n");
    QString head_; // everything before the first key
    QList<Section> sections_;
};
