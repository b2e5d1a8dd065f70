#include "platform/save_places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// The tokens of Valve's KeyValues text: quoted strings (with backslash escapes) and braces.
struct Token {
    enum Kind { String, Open, Close } kind;
    QString text;
};

// Going byte by byte is sound for UTF-8, as no byte of a multi-byte character equals a quote,
// brace, slash or backslash.
QList<Token> tokenize(const QByteArray& vdf)
{
    QList<Token> tokens;
    qsizetype i = 0;
    while (i < vdf.size()) {
        const char c = vdf[i];
        if (c == '{' || c == '}') {
            tokens.append(Token { c == '{' ? Token::Open : Token::Close, {} });
            ++i;
        } else if (c == '"') {
            QByteArray text;
            for (++i; i < vdf.size() && vdf[i] != '"'; ++i) {
                // The backslash is dropped and the next byte taken as it is, so an escaped quote
                // does not end the string and a doubled backslash becomes one.
                if (vdf[i] == '\\' && i + 1 < vdf.size())
                    ++i;
                text += vdf[i];
            }
            // Steps over the closing quote. A string that is never closed runs to the end of the
            // text and still counts.
            ++i;
            tokens.append(Token { Token::String, QString::fromUtf8(text) });
        } else if (c == '/' && i + 1 < vdf.size() && vdf[i + 1] == '/') {
            // Without a further newline the comment is the rest of the text, and i is negative,
            // unfit as an index.
            i = vdf.indexOf('\n', i);
            if (i < 0)
                break;
        } else {
            ++i;
        }
    }
    return tokens;
}

void addFolder(QStringList& places, const QString& path)
{
    // Empty for a path that does not exist. Links are resolved, so two roots that lead to one
    // library count once.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && QFileInfo(canonical).isDir() && !places.contains(canonical))
        places.append(canonical);
}

QStringList subfolders(const QString& path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

QStringList SteamLibraryFolders(const QByteArray& vdf)
{
    // Today's file: "libraryfolders" { "0" { "path" "..." ... } }; older ones: "1" "..." at the top.
    const QList<Token> tokens = tokenize(vdf);
    QStringList folders;
    int depth = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind != Token::String) {
            depth = std::max(0, depth + (token.kind == Token::Open ? 1 : -1));
            continue;
        }
        if (i + 1 >= tokens.size() || tokens[i + 1].kind != Token::String)
            continue;
        const QString& value = tokens[++i].text;
        bool numbered = false;
        token.text.toUInt(&numbered);
        if ((depth == 2 && token.text.compare(u"path", Qt::CaseInsensitive) == 0) || (depth == 1 && numbered))
            folders.append(value);
    }
    return folders;
}

QStringList SavePlaces(const QString& home)
{
    const QDir dir(home);
    QStringList libraries;
    for (const char* root :
        { ".local/share/Steam", ".steam/steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam",
            ".var/app/com.valvesoftware.Steam/data/Steam" }) {
        const QString library = dir.filePath(QString::fromLatin1(root));
        addFolder(libraries, library);
        QFile list(library + QStringLiteral("/steamapps/libraryfolders.vdf"));
        if (list.open(QIODevice::ReadOnly))
            for (const QString& extra : SteamLibraryFolders(list.readAll()))
                addFolder(libraries, extra);
    }

    QStringList places;
    for (const QString& library : libraries) {
        const QString compatdata = library + QStringLiteral("/steamapps/compatdata");
        QStringList apps = subfolders(compatdata);
        std::sort(apps.begin(), apps.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const QString& app : apps)
            addFolder(places, compatdata + u'/' + app + QStringLiteral("/pfx/drive_c/users/steamuser"));
    }
    const QString wineUsers = dir.filePath(QStringLiteral(".wine/drive_c/users"));
    for (const QString& user : subfolders(wineUsers))
        if (user != u"Public")
            addFolder(places, wineUsers + u'/' + user);
    return places;
}
